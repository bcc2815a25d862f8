// Writes a file whole or not at all: the content goes to a temporary file in the
// target's directory, which takes the target's place only on Commit; on any
// other way out it is removed and the target stays as it was.
#pragma once

#include <memory>
#include <string>

#include "platform/file_stream.h"

namespace kelvo {

class TReplacingFile {
public:
    // Raises EFCreateError with the target's path when the target is a
    // directory or an existing file that may not be written (a file without any
    // write permission counts as read-only even for the superuser), or when no
    // temporary file can be made beside it.
    explicit TReplacingFile(const std::string& target);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    TStream& Stream() { return *stream_; }
    const std::string& TemporaryName() const { return temporary_; }

    // Flushes the content to disk and renames it over the target; raises
    // EFCreateError with the target's path when that fails.
    void Commit();

private:
    std::string target_;
    std::string temporary_;
    std::unique_ptr<TFileStream> stream_;
    bool committed_ = false;
    bool replaced_ = false;  // the target existed
    unsigned mode_ = 0;
    unsigned owner_ = 0;
    unsigned group_ = 0;
};

}  // namespace kelvo
