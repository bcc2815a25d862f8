#include "platform/replacing_file.h"

#include <atomic>
#include <cstdio>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/memory_stream.h"
#include "platform/path_delimiters.h"
#include "platform/replacing_file_system.h"
#include "platform/stop_signals.h"

namespace kelvo {

namespace {

std::atomic<unsigned> temporaryCounter{0};

// A name of fixed length, so that any target name the file system takes
// leaves room for it, made new so that two writers never share one. Empty,
// with `error` set, when none can be made.
std::string CreateTemporary(const std::string& target, int& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".kelvo-%08x%08x.tmp", replacing::ProcessId(),
                      temporaryCounter++);
        std::string path(std::string_view(target).substr(0, NameStart(target)));
        path += name;
        error = replacing::CreateNewFile(path);
        if (error == 0) return path;
        if (!replacing::AlreadyExists(error)) break;
    }
    return {};
}

}  // namespace

TReplacingFile::TReplacingFile(const std::string& target)
    : target_(target),
      found_(std::make_unique<replacing::TTarget>(replacing::InspectTarget(target))) {
    if (found_->refusal != 0) throw EFCreateError(target, found_->refusal);
    int error = 0;
    temporary_ = CreateTemporary(found_->file, error);
    if (temporary_.empty()) {
        // A folder we may not write: an existing file is rewritten in place.
        if (!found_->exists || !replacing::FolderRefused(error)) throw EFCreateError(target, error);
        stream_ = std::make_unique<TMemoryStream>();
        return;
    }
    try {
        stream_ = std::make_unique<TFileStream>(temporary_, fmOpenReadWrite | fmShareExclusive);
    } catch (const EStreamError& e) {
        replacing::RemoveFile(temporary_);
        throw EFCreateError(target, e.SystemError());
    }
    AddLiveTemporary(temporary_);
}

TReplacingFile::~TReplacingFile() {
    stream_.reset();
    if (!committed_ && !temporary_.empty()) replacing::RemoveFile(temporary_);
    if (!temporary_.empty()) RemoveLiveTemporary(temporary_);
}

void TReplacingFile::Commit() {
    if (temporary_.empty()) return RewriteInPlace();
    int error = static_cast<TFileStream&>(*stream_).FlushToDisk();
    stream_.reset();
    if (error == 0) error = replacing::PutInPlace(temporary_, *found_);
    if (error != 0) throw EFCreateError(target_, error);
    committed_ = true;
}

void TReplacingFile::RewriteInPlace() {
    auto& memory = static_cast<TMemoryStream&>(*stream_);
    const auto size = static_cast<std::size_t>(memory.Size());
    bool written = false;
    int error = 0;
    try {
        TFileStream out(found_->file, fmOpenWrite | fmShareDenyWrite);
        // Emptying the file is the point of no return: everything before it
        // could still fail without touching the target.
        out.SetSize(0);
        written = out.Write(memory.Memory(), size) == size;
        error = written ? out.FlushToDisk() : out.LastSystemError();
        written = written && error == 0;
    } catch (const EStreamError& e) {
        error = e.SystemError();
    }
    stream_.reset();
    if (!written) throw EFCreateError(target_, error);
    committed_ = true;
}

}  // namespace kelvo
