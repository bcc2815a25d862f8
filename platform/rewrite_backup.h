// The old content of a file rewritten in place, kept in the user's cache
// folder until the new content is on disk, so that a process ended half-way
// loses nothing: a later start puts the old content back. Each copy sits beside
// a small record that names its file; both carry the writing process's id, and
// the copy is held open while the rewrite runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

class TRewriteBackup {
public:
    // `content` is the new content, which the record describes so that a
    // later start tells a rewrite that was finished from one that was not.
    TRewriteBackup(const void* content, std::size_t size) : content_(content), size_(size) {}
    // Leaves a copy that was not discarded for the next start to put back.
    ~TRewriteBackup();
    TRewriteBackup(const TRewriteBackup&) = delete;
    TRewriteBackup& operator=(const TRewriteBackup&) = delete;

    // Keeps `content` as the old content of `file` (no link), on disk before
    // it returns; 0 or the system's error, when nothing was kept.
    int Keep(const std::string& file, const void* content, std::size_t size);
    // The new content is on disk, or the old one back: the copy goes.
    void Discard() noexcept;

private:
    const void* content_;
    std::size_t size_;
    std::string copy_;
    std::string record_;
    std::intptr_t held_ = -1;
};

// Puts back the old content of each file whose rewrite a process that has
// ended left unfinished, and removes those copies: a line for each, in the
// program's words, for standard error or the window's log. A file that holds
// the whole new content already keeps it, without a word.
std::vector<std::string> RestoreInterruptedRewrites();

namespace msg {
inline constexpr std::string_view RewriteRestored =
    "中断された書き込みの前の内容にファイル %s を戻しました";
inline constexpr std::string_view RewriteNotRestored =
    "中断された書き込みの前の内容にファイル %s を戻せません（%s）。前の内容は %s にあります";
}  // namespace msg

}  // namespace kelvo
