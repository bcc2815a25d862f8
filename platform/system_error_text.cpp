#include "platform/system_error_text.h"

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"

namespace kelvo {

std::string SystemErrorText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "アクセスが拒否されました";
        case EROFS:
            return "読み取り専用のファイルシステムです";
        case ENOSPC:
        case EDQUOT:
            return "ディスクの空き容量が足りません";
        case EFBIG:
            return "ファイルが大きすぎます";
        case ENAMETOOLONG:
            return "名前が長すぎます";
        case ENOENT:
            return "ファイルまたはフォルダがありません";
        case ENOTDIR:
            return "パスの途中がフォルダではありません";
        case EISDIR:
            return "フォルダです";
        case EWOULDBLOCK:
            return "ほかのプログラムが使用中です";
        case kNotRegularFile:
            return "通常のファイルではありません";
        default: {
            char buffer[256] = {};
            // The GNU strerror_r returns its text, which may not be in `buffer`.
            return ::strerror_r(error, buffer, sizeof buffer);
        }
    }
}

}  // namespace kelvo
