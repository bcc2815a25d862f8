// Which files a command line converts: bitmap file names as given, and the
// bitmap files inside named folders when recursing, each with its path below
// the folder it was found in. Every named input is accounted for: one that
// cannot be read is a failure, a listed name that gives no bitmap a warning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

struct TSourceFile {
    std::string Source;
    // Below the named folder, for a file found in one; else empty.
    std::string Relative;
};

// A line about a named input that gives no file to convert.
struct TInputNote {
    std::string Name;
    std::string Reason;
    bool Failure = true;  // else a warning
};

struct TNamedInputs {
    std::vector<std::string> Arguments;  // from the command line
    std::vector<std::string> Listed;     // from --files-from
    bool ListGiven = false;
    bool Recursive = false;
};

struct TCollection {
    std::vector<TSourceFile> Files;
    std::vector<TInputNote> Notes;  // in the order met
    // A folder was walked or a list read: no bitmap there is nothing to
    // convert, not a command line without files.
    bool Searched = false;

    int Failures() const;
};

// In argument order, the listed names after the arguments; the files found in
// one folder in byte order of their paths. A command-line name that is not a
// bitmap's is left out without a word, as a shell's wildcard gives such names;
// a listed one gets a warning. Raises EUsage for a folder named on the command
// line without `Recursive`.
TCollection CollectFiles(const TNamedInputs& inputs);

namespace msg {
inline constexpr std::string_view FolderNeedsRecursive =
    "%s はフォルダです（フォルダの中のBMPファイルを変換するには -r を付けてください）";
inline constexpr std::string_view FolderUnreadable = "フォルダ %s は読めません";
inline constexpr std::string_view InputUnreadable = "%s は読めません";
inline constexpr std::string_view NotABitmapName = "拡張子が .BMP ではありません";
inline constexpr std::string_view ListedFolderNeedsRecursive =
    "フォルダです（フォルダの中のBMPファイルを変換するには -r を付けてください）";
// A warning: the name is left out, and the run goes on without counting it.
inline constexpr std::string_view InputSkipped = "変換しません : %s : %s";
// Named folders and lists that hold no bitmap: an empty inbox, no usage error.
inline constexpr std::string_view NothingToConvert = "変換するBMPファイルはありません";
}  // namespace msg

}  // namespace kelvo
