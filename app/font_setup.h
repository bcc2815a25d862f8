// The forms' font. Its specified name is kept; IPA P Gothic, made to the same
// metrics, stands in for it wherever that font is not installed.
#pragma once

#include <QFont>
#include <QStringList>

namespace kelvo {

// Call once after the application object exists.
void InstallFontSubstitutions();

// "ＭＳ Ｐゴシック" at 12 pixels.
QFont FormFont();

}  // namespace kelvo
