/*
 * Holds a bitmap's size, pixel format, stride, row order, pixel store and palette, and keeps them
 * consistent as the bitmap is resized, reformatted, copied or moved. After Assign two bitmaps
 * share one pixel store until a writable row or store is requested. NewImage allocates new stores,
 * and SetSize and SetPixelFormat go through it before calling Changed. Rows are addressed top to
 * bottom whatever order they are stored in.
 */
#include "bitmap/bitmap.h"

#include <string>
#include <utility>

#include "bitmap/bmp_loader.h"
#include "bitmap/bmp_writer.h"
#include "bitmap/default_palettes.h"
#include "platform/exceptions.h"

namespace kelvo {

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::Assign(const TGraphic* graphic) {
    if (graphic == this) return;
    const auto* source = dynamic_cast<const TBitmap*>(graphic);
    // A graphic that is not a bitmap goes to AssignError. A null graphic clears this bitmap to the
    // state of a new one.
    if (graphic && !source) AssignError(graphic);
    if (source) {
        width_ = source->width_;
        height_ = source->height_;
        format_ = source->format_;
        stride_ = source->stride_;
        bottom_up_ = source->bottom_up_;
        store_ = source->store_;  // shared until either side writes
        palette_ = CopyPalette(source->Palette());
        transparent_color_ = source->transparent_color_;
        transparent_mode_ = source->transparent_mode_;
        SetTransparentQuietly(source->Transparent());
    } else {
        width_ = height_ = stride_ = 0;
        format_ = pfDevice;  // as a new bitmap
        bottom_up_ = false;
        store_.Reset();
        palette_.reset();
    }
    Changed();
}

void TBitmap::TakePicture(TBitmap& source) {
    if (&source == this) return;
    width_ = std::exchange(source.width_, 0);
    height_ = std::exchange(source.height_, 0);
    // The source is left 0×0 with zero stride. It keeps its pixel format, and the transparency
    // settings are not moved.
    format_ = source.format_;
    stride_ = std::exchange(source.stride_, 0);
    bottom_up_ = std::exchange(source.bottom_up_, false);
    store_ = std::move(source.store_);
    palette_ = std::move(source.palette_);
    Changed();
}

void TBitmap::SetWidth(int width) {
    SetSize(width, height_);
}
void TBitmap::SetHeight(int height) {
    SetSize(width_, height);
}

void TBitmap::SetSize(int width, int height) {
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    // An unchanged size after clamping returns early and keeps the pixels. Any other size gets a
    // fresh store, and the old pixels are not carried over.
    if (width == width_ && height == height_) return;
    NewImage(width, height, format_, bottom_up_);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == pfCustom) throw EInvalidGraphic(std::string(msg::InvalidPixelFormat));
    if (format == format_) return;
    NewImage(width_, height_, format, bottom_up_);
    // Only the 4- and 8-bit formats get a default palette; other formats keep the current one.
    if (format == pf4bit) palette_ = DefaultPalette16();
    if (format == pf8bit) palette_ = DefaultPalette256();
    Changed();
}

void TBitmap::NewImage(int width, int height, TPixelFormat format, bool bottomUp) {
    if (format == pfCustom) throw EInvalidGraphic(std::string(msg::InvalidPixelFormat));
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    const auto stride = RowStride(width, BitsPerStoredPixel(format));
    const auto bytes = stride ? PixelStoreBytes(*stride, height) : std::nullopt;
    if (!bytes) throw EOutOfMemory();
    TSharedPixelStore store;
    // If either helper yields no value, EOutOfMemory is thrown. A zero width or height leaves the
    // store empty but still sets the stride. Every member changes only after all checks and the
    // allocation, so a throw leaves the bitmap as it was. NewImage never calls Changed itself.
    if (width != 0 && height != 0) store = TSharedPixelStore(static_cast<std::size_t>(*bytes));
    width_ = width;
    height_ = height;
    format_ = format;
    stride_ = static_cast<std::int32_t>(*stride);
    bottom_up_ = bottomUp;
    store_ = std::move(store);
}

void TBitmap::Unshare() {
    store_.MakeOwn();
}

std::size_t TBitmap::RowOffset(int y) const {
    if (y < 0 || y >= height_ || !store_)
        throw EInvalidGraphicOperation(std::string(msg::ScanLineOutOfRange));
    // A bottom-up store keeps row 0 last: with height 4, y = 0 maps to stored row 3.
    const int row = bottom_up_ ? height_ - 1 - y : y;
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(stride_);
}

std::uint8_t* TBitmap::ScanLine(int y) {
    // The range check runs before Unshare, so a bad row throws without copying a shared store.
    // Unshare then keeps writes through this pointer away from bitmaps sharing the store after
    // Assign.
    const std::size_t offset = RowOffset(y);
    Unshare();
    return store_.Data() + offset;
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
    const std::size_t offset = RowOffset(y);
    return store_.Data() + offset;
}

std::span<std::uint8_t> TBitmap::PixelStore() {
    if (!store_) return {};
    Unshare();
    return {store_.Data(), store_.Size()};
}

std::span<const std::uint8_t> TBitmap::PixelStore() const {
    if (!store_) return {};
    return {store_.Data(), store_.Size()};
}

void TBitmap::SetPalette(TPaletteHandle palette) {
    palette_ = std::move(palette);
    Changed();
}

void TBitmap::SetTransparentColor(TColor color) {
    transparent_color_ = color;
    transparent_mode_ = color == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
    Changed();
}

void TBitmap::LoadFromStream(TStream& stream) {
    LoadBmp(stream, *this, nullptr);
}

void TBitmap::SaveToStream(TStream& stream) {
    SaveBmp(*this, stream);
}

}  // namespace kelvo
