/*
 * Picks the forms' font face from a preferred list by asking the system which families are
 * installed, then builds the font for a given dpi. ChooseFormFontFace tries the faces in order
 * through a test function. FontFamilyInstalled enumerates matching families on the screen's device
 * context, and its callback sets a flag when one is found. When no face is found, CreateFormFont
 * uses the system's message font instead.
 */
#include "win32/font_choice.h"

#include <cwchar>

#include "win32/dpi.h"

namespace kelvo {

namespace {

// The forms' own font under its Japanese and its English family name, then
// the Japanese interface fonts of newer and older Windows.
constexpr const wchar_t* kPreferredFaces[] = {L"ＭＳ Ｐゴシック", L"MS PGothic", L"Yu Gothic UI",
                                              L"Meiryo UI", L"MS UI Gothic"};
constexpr int kFormFontPixels = 12;

// Flags the family as found and returns 0, which stops the enumeration after the first match.
int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

class TScreenDc {
public:
    TScreenDc() : dc_(::GetDC(nullptr)) {}
    ~TScreenDc() { ::ReleaseDC(nullptr, dc_); }
    TScreenDc(const TScreenDc&) = delete;
    TScreenDc& operator=(const TScreenDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

}  // namespace

std::wstring ChooseFormFontFace(const std::function<bool(const std::wstring&)>& installed) {
    for (const wchar_t* face : kPreferredFaces) {
        if (installed(face)) return face;
    }
    return {};
}

bool FontFamilyInstalled(const std::wstring& face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    // A face of LF_FACESIZE (32) characters or more cannot fit with its null in lfFaceName, so it
    // counts as not installed.
    if (face.size() >= LF_FACESIZE) return false;
    std::wmemcpy(query.lfFaceName, face.c_str(), face.size() + 1);
    bool found = false;
    const TScreenDc screen;
    ::EnumFontFamiliesExW(screen.Get(), &query, NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

TFontHandle CreateFormFont(UINT dpi) {
    const std::wstring face = ChooseFormFontFace(FontFamilyInstalled);
    LOGFONTW font{};
    if (face.empty()) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        ::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
        font = metrics.lfMessageFont;
    } else {
        // A negative height asks for the character height in pixels; for example, 12 at 144 dpi
        // gives 18.
        font.lfHeight = -Scaled(kFormFontPixels, dpi);
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
        font.lfQuality = CLEARTYPE_QUALITY;
        std::wmemcpy(font.lfFaceName, face.c_str(), face.size() + 1);
    }
    return TFontHandle(::CreateFontIndirectW(&font));
}

}  // namespace kelvo
