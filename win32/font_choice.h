// The forms' font: "ＭＳ Ｐゴシック" at 12 pixels where it is installed, else the
// system's Japanese interface font, else the message font of the system.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "win32/win32_handles.h"

namespace kelvo {

// The first face of the preferred ones for which `installed` holds; empty when
// none does.
std::wstring ChooseFormFontFace(const std::function<bool(const std::wstring&)>& installed);

bool FontFamilyInstalled(const std::wstring& face);

// A new font for windows shown at `dpi`.
TFontHandle CreateFormFont(UINT dpi);

}  // namespace kelvo
