// Writes a file whole or not at all: the content goes to a temporary file in the
// target's directory, which takes the target's place only on Commit; on any
// other way out it is removed and the target stays as it was. Where the file
// system allows, the temporary has no name until Commit, so that not even a
// process killed outright leaves one behind; a named one carries its process's
// id, and a later writer in that folder removes those whose process is gone.
// A target that may be written in a folder that may not is rewritten in place
// on Commit from content held in memory until then, with a copy of the old
// content kept until the new one is on disk (see rewrite_backup.h). A symbolic
// link stays a link: the file it leads to is the one replaced, unless the link
// lies in a shared sticky folder and belongs to another user.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/stream.h"

namespace kelvo {

namespace replacing {
struct TTarget;
}

class TReplacingFile {
public:
    // Raises EFCreateError with the target's path when the target is a
    // directory or an existing file that may not be written (a file without any
    // write permission, or with the read-only attribute, counts as read-only
    // even for the superuser), when it is reached through a link another user
    // planted in a shared sticky folder, or when it is new and no temporary file
    // can be made beside it.
    explicit TReplacingFile(const std::string& target);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    TStream& Stream() { return *stream_; }
    // Where the content goes until Commit (for a temporary without a name, the
    // path through which this process reaches it); empty while the content is
    // held in memory.
    const std::string& TemporaryName() const { return temporary_; }

    // Flushes the content to disk and puts it in the target's place; raises
    // EFCreateError with the target's path when that fails.
    void Commit();

private:
    void RewriteInPlace();
    int GiveName(std::intptr_t handle);

    std::string target_;  // as given, for messages
    std::unique_ptr<replacing::TTarget> found_;
    std::string temporary_;
    std::unique_ptr<TStream> stream_;
    bool nameless_ = false;
    bool committed_ = false;
};

}  // namespace kelvo
