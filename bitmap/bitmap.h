// TBitmap: the in-memory picture the whole system passes around. Rows are
// addressed top row first whatever order they are stored in; the pixel store
// is shared between bitmaps after Assign and copied on the first write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "bitmap/pixel_format.h"
#include "bitmap/shared_pixel_store.h"
#include "platform/graphic.h"
#include "platform/palette.h"

namespace kelvo {

// 0x00BBGGRR, 0x01000000 + palette index, or one of the constants below.
using TColor = std::int32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

enum class TTransparentMode { tmAuto, tmFixed };

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;

    std::string ClassName() const override { return "TBitmap"; }

    // Takes over a bitmap's picture, palette and transparency, sharing its
    // pixel store until either side writes; nullptr clears this bitmap. Other
    // graphic classes raise EConvertError.
    void Assign(const TGraphic* source) override;
    // Moves `source`'s picture and palette into this bitmap; `source` ends empty.
    void TakePicture(TBitmap& source);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);
    bool Empty() const override { return width_ == 0 || height_ == 0; }

    TPixelFormat PixelFormat() const { return format_; }
    // pfCustom raises "画像フォーマットが不正です". pf4bit and pf8bit install a
    // default palette. Existing pixels are not converted.
    void SetPixelFormat(TPixelFormat format);

    // Row y, top row first; raises "スキャンライン のインデックスが範囲を越えました"
    // outside 0..Height()-1. The mutable form ends any sharing first.
    std::uint8_t* ScanLine(int y);
    const std::uint8_t* ScanLine(int y) const;
    std::int32_t Stride() const { return stride_; }

    // Replaces the picture by a zeroed one without announcing it (the caller
    // announces the finished picture); rows are stored bottom row first when
    // `bottomUp`. Raises EOutOfMemory when the store would reach the size limit.
    void NewImage(int width, int height, TPixelFormat format, bool bottomUp);
    // The whole store in storage order (Height() × Stride() bytes), unshared.
    std::span<std::uint8_t> PixelStore();
    std::span<const std::uint8_t> PixelStore() const;
    bool BottomUp() const { return bottom_up_; }

    HPALETTE Palette() const { return palette_.get(); }
    // The bitmap owns the handle from now on.
    void SetPalette(TPaletteHandle palette);

    TColor TransparentColor() const { return transparent_color_; }
    void SetTransparentColor(TColor color);
    TTransparentMode TransparentMode() const { return transparent_mode_; }

    // Loads a Windows bitmap file from the stream's position to its end.
    void LoadFromStream(TStream& stream) override;
    // Writes the picture as a Windows bitmap file (nothing for an empty picture).
    void SaveToStream(TStream& stream) override;

private:
    void Reallocate();
    void Unshare();
    std::size_t RowOffset(int y) const;

    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = pfDevice;
    std::int32_t stride_ = 0;
    bool bottom_up_ = false;
    TSharedPixelStore store_;
    TPaletteHandle palette_;
    TColor transparent_color_ = clDefault;
    TTransparentMode transparent_mode_ = TTransparentMode::tmAuto;
};

namespace msg {
inline constexpr std::string_view InvalidPixelFormat = "画像フォーマットが不正です";
inline constexpr std::string_view ScanLineOutOfRange =
    "スキャンライン のインデックスが範囲を越えました";
inline constexpr std::string_view InvalidBitmap = "ビットマップイメージが不正です";
}  // namespace msg

}  // namespace kelvo
