// Which files a command line converts: bitmap file names as given, and the
// bitmap files inside named folders when recursing, each with its path below
// the folder it was found in; folders that cannot be read are reported.
#pragma once

#include <string>
#include <vector>

namespace kelvo {

struct TSourceFile {
    std::string Source;
    // Below the named folder, for a file found in one; else empty.
    std::string Relative;
};

struct TFolderFailure {
    std::string Folder;
    std::string Reason;
};

struct TCollection {
    std::vector<TSourceFile> Files;
    std::vector<TFolderFailure> Unreadable;
};

// In argument order; the files found in one folder in byte order of their
// paths. Raises EUsage for a folder named without `recursive`.
TCollection CollectFiles(const std::vector<std::string>& arguments, bool recursive);

namespace msg {
inline constexpr std::string_view FolderNeedsRecursive =
    "%s はフォルダです（フォルダの中のBMPファイルを変換するには -r を付けてください）";
inline constexpr std::string_view FolderUnreadable = "フォルダ %s は読めません";
}  // namespace msg

}  // namespace kelvo
