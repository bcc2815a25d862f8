#include "platform/replacing_file.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/memory_stream.h"
#include "platform/path_delimiters.h"
#include "platform/process_liveness.h"
#include "platform/replacing_file_system.h"
#include "platform/rewrite_backup.h"
#include "platform/stop_signals.h"

namespace kelvo {

namespace {

constexpr std::string_view kTemporaryPrefix = ".kelvo-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryDigits = 16;  // process id and counter, 8 hex digits each

std::atomic<unsigned> temporaryCounter{0};

std::string FolderOf(const std::string& path) {
    return std::string(std::string_view(path).substr(0, NameStart(path)));
}

// A name of fixed length, so that any target name the file system takes
// leaves room for it, made new so that two writers never share one. It starts
// with the process's id, by which a later run tells an orphan.
std::string NewTemporaryName(const std::string& folder) {
    char name[32];
    std::snprintf(name, sizeof name, ".kelvo-%08x%08x.tmp", ProcessId(), temporaryCounter++);
    return folder + name;
}

// The process a temporary's name says made it; false for other names.
bool MakerOf(const std::string& name, unsigned& pid) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryDigits + kTemporarySuffix.size())
        return false;
    const std::string digits = name.substr(kTemporaryPrefix.size(), 8);
    char* end = nullptr;
    pid = static_cast<unsigned>(std::strtoul(digits.c_str(), &end, 16));
    return end == digits.c_str() + digits.size();
}

// Temporaries that a process ended by force left behind: once per folder and
// process, those whose maker is gone and that nobody holds are removed.
void RemoveOrphans(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!swept.insert(folder).second) return;
    }
    for (const std::string& name :
         replacing::NamesIn(folder, std::string(kTemporaryPrefix), std::string(kTemporarySuffix))) {
        unsigned pid = 0;
        if (MakerOf(name, pid) && pid != ProcessId() && ProcessGone(pid))
            replacing::RemoveUnlessHeld(folder + name);
    }
}

// A new temporary file beside the target, open in `handle` and named in
// `name`; empty when it has no name (it gets one on commit). Returns 0 or the
// system's error.
int CreateTemporary(const std::string& folder, std::intptr_t& handle, std::string& name) {
    int error = replacing::CreateNamelessFile(folder, handle);
    if (!replacing::NamelessUnsupported(error)) return error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = NewTemporaryName(folder);
        error = replacing::CreateNewFile(name, handle);
        if (error == 0) return 0;
        if (!replacing::AlreadyExists(error)) break;
    }
    name.clear();
    return error;
}

}  // namespace

TReplacingFile::TReplacingFile(const std::string& target)
    : target_(target),
      found_(std::make_unique<replacing::TTarget>(replacing::InspectTarget(target))) {
    if (found_->refusal != 0) throw EFCreateError(target, found_->refusal);
    const std::string folder = FolderOf(found_->file);
    RemoveOrphans(folder);
    std::intptr_t handle = -1;
    const int error = CreateTemporary(folder, handle, temporary_);
    if (error != 0) {
        // A folder we may not write: an existing file is rewritten in place.
        if (!found_->exists || !replacing::FolderRefused(error)) throw EFCreateError(target, error);
        stream_ = std::make_unique<TMemoryStream>();
        return;
    }
    nameless_ = temporary_.empty();
    if (nameless_) temporary_ = replacing::NamelessPath(handle);
    stream_ = std::make_unique<TFileStream>(handle, temporary_);
    if (!nameless_) AddLiveTemporary(temporary_);
}

TReplacingFile::~TReplacingFile() {
    stream_.reset();
    if (!committed_ && !nameless_ && !temporary_.empty()) replacing::RemoveFile(temporary_);
    if (!nameless_ && !temporary_.empty()) RemoveLiveTemporary(temporary_);
}

void TReplacingFile::Commit() {
    if (temporary_.empty()) return RewriteInPlace();
    auto& file = static_cast<TFileStream&>(*stream_);
    int error = file.FlushToDisk();
    if (error == 0 && nameless_) error = GiveName(file.SystemHandle());
    stream_.reset();
    if (error == 0) error = replacing::PutInPlace(temporary_, *found_);
    if (error != 0) throw EFCreateError(target_, error);
    committed_ = true;
}

// The nameless file gets a temporary's name for the last step, which replaces
// the target in one go; between the two a stop removes it as any temporary.
int TReplacingFile::GiveName(std::intptr_t handle) {
    const std::string folder = FolderOf(found_->file);
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = NewTemporaryName(folder);
        AddLiveTemporary(name);
        error = replacing::LinkNameless(handle, name);
        if (error == 0) {
            temporary_ = name;
            nameless_ = false;
            return 0;
        }
        RemoveLiveTemporary(name);
        if (!replacing::AlreadyExists(error)) break;
    }
    return error;
}

void TReplacingFile::RewriteInPlace() {
    auto& memory = static_cast<TMemoryStream&>(*stream_);
    const auto size = static_cast<std::size_t>(memory.Size());
    TRewriteBackup backup(memory.Memory(), size);
    const int error = replacing::RewriteInPlace(found_->file, memory.Memory(), size, &backup);
    stream_.reset();
    if (error != 0) throw EFCreateError(target_, error);
    committed_ = true;
}

}  // namespace kelvo
