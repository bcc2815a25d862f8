// Preloaded into kelvo-convert by the tests: when KELVO_TEST_SUBSTITUTE_PNG
// names a file, every rename onto a ".png" path first copies that file over
// the one being renamed, so the program commits an output it did not write.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool EndsWithPng(const char* path) {
    const std::size_t n = std::strlen(path);
    return n >= 4 && std::strcmp(path + n - 4, ".png") == 0;
}

bool Copy(const char* from, const char* to) {
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to, O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = out >= 0;
    char buffer[65536];
    ssize_t n = 0;
    while (ok && (n = ::read(in, buffer, sizeof buffer)) > 0) ok = ::write(out, buffer, n) == n;
    ok = ok && n == 0;
    if (out >= 0) ::close(out);
    ::close(in);
    return ok;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    const char* substitute = std::getenv("KELVO_TEST_SUBSTITUTE_PNG");
    if (substitute && EndsWithPng(to) && !Copy(substitute, from)) return -1;
    return real(from, to);
}
