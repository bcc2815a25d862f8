/*
 * Turns an error code into the reason a failure line shows. The program's two own codes and each
 * sorted kind get a fixed Japanese text, and a code of kind Other falls back to the system's own
 * wording from SystemOwnErrorText.
 */
#include "platform/system_error_text.h"

#include "platform/exceptions.h"
#include "platform/system_error_kind.h"

namespace kelvo {

std::string SystemErrorText(int error) {
    // These two are tested before SystemErrorKind is asked, so their text wins whatever kind the
    // platform would give the same number.
    if (error == kNotRegularFile) return "通常のファイルではありません";
    if (error == kForeignLink) return "ほかのユーザーが置いたシンボリックリンクです";
    switch (SystemErrorKind(error)) {
        case TSystemErrorKind::AccessDenied:
            return "アクセスが拒否されました";
        case TSystemErrorKind::ReadOnlyMedium:
            return "読み取り専用のファイルシステムです";
        case TSystemErrorKind::DiskFull:
            return "ディスクの空き容量が足りません";
        case TSystemErrorKind::TooLarge:
            return "ファイルが大きすぎます";
        case TSystemErrorKind::NameTooLong:
            return "名前が長すぎます";
        case TSystemErrorKind::InvalidName:
            return "名前が正しくありません";
        case TSystemErrorKind::NotFound:
            return "ファイルまたはフォルダがありません";
        case TSystemErrorKind::NotAFolder:
            return "パスの途中がフォルダではありません";
        case TSystemErrorKind::IsFolder:
            return "フォルダです";
        case TSystemErrorKind::InUse:
            return "ほかのプログラムが使用中です";
        case TSystemErrorKind::NotReady:
            return "デバイスの準備ができていません";
        case TSystemErrorKind::Network:
            return "ネットワークのエラーです";
        case TSystemErrorKind::Other:
            break;
    }
    return SystemOwnErrorText(error);
}

}  // namespace kelvo
