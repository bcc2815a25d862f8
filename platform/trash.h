// Moving a file to the user's trash, from where it can be restored. On Windows
// the recycle bin of its drive. Elsewhere the freedesktop.org layout that file
// managers read and restore from: the home trash ($XDG_DATA_HOME/Trash) for a
// file on its volume, else the volume's own trash at its top folder; the file
// under files/, its original path and deletion time in info/NAME.trashinfo.
// A volume's trash is the user's folder in its shared .Trash (a real folder
// with the sticky bit) or its .Trash-UID; a trash folder that is a link, is not
// the user's or that others may write is never used, and then the file stays.
// A file is only ever moved, never copied and deleted.
#pragma once

#include <string>

#include "platform/exceptions.h"

namespace kelvo {

class ETrashError : public Exception {
public:
    using Exception::Exception;
};

// Returns where the file now lies (on Windows the recycle bin's folder, whose
// names inside are the system's own); raises ETrashError, leaving it in place.
std::string MoveToTrash(const std::string& path);

#ifndef _WIN32
// The path as a trash info file holds it: every byte but letters, digits,
// "-_.~/" percent-escaped.
std::string EscapeTrashPath(const std::string& path);
#endif

namespace msg {
inline constexpr std::string_view TrashMissingFile = "ファイル %s はありません";
inline constexpr std::string_view TrashNoPlace = "ごみ箱 %s を使えません（%s）";
inline constexpr std::string_view TrashMoveFailed = "ごみ箱 %s に移せません（%s）";
// Why a trash folder is refused.
inline constexpr std::string_view TrashIsLink = "シンボリックリンクです";
inline constexpr std::string_view TrashNotFolder = "フォルダではありません";
inline constexpr std::string_view TrashOtherOwner = "ほかのユーザーのフォルダです";
inline constexpr std::string_view TrashWritableByOthers = "ほかのユーザーも書き込めます";
}  // namespace msg

}  // namespace kelvo
