/*
 * Maps the forms' font name to the IPA Gothic families for lookup, and builds that font at a fixed
 * 12 pixels.
 */
#include "app/font_setup.h"

namespace kelvo {

namespace {
const QString kFormFontName = QStringLiteral("ＭＳ Ｐゴシック");
}  // namespace

void InstallFontSubstitutions() {
    QFont::insertSubstitutions(
        kFormFontName, QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック")});
}

QFont FormFont() {
    QFont font(kFormFontName);
    font.setPixelSize(12);
    return font;
}

}  // namespace kelvo
