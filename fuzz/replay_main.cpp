// Replays a fuzz target over the files and folders named on the command line,
// so that seed corpora and saved crashers run under ctest without libFuzzer.
// Exits with 77 (skipped) when none of the paths exists.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int kSkipped = 77;

void RunFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    std::cout << "replaying " << path.string() << " (" << bytes.size() << " bytes)" << std::endl;
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    int found = 0;
    std::size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path path = argv[i];
        if (fs::is_regular_file(path)) {
            ++found;
            RunFile(path);
            ++files;
        } else if (fs::is_directory(path)) {
            ++found;
            std::vector<fs::path> inside;
            for (const auto& entry : fs::recursive_directory_iterator(path))
                if (entry.is_regular_file()) inside.push_back(entry.path());
            std::sort(inside.begin(), inside.end());
            for (const auto& file : inside) RunFile(file);
            files += inside.size();
        } else {
            std::cout << "not found, skipped: " << path.string() << std::endl;
        }
    }
    std::cout << files << " inputs replayed" << std::endl;
    return found == 0 ? kSkipped : 0;
}
