#include "bitmap/bitmap.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "bitmap/bmp_loader.h"
#include "bitmap/bmp_writer.h"
#include "bitmap/default_palettes.h"
#include "platform/exceptions.h"

namespace kelvo {

// A zero-filled block of pixel bytes. calloc lets large blocks come straight
// from fresh zero pages instead of being cleared by hand.
class TBitmap::Store {
public:
    explicit Store(std::size_t size) : size_(size), bytes_(Allocate(size, true)) {}
    Store(const Store& other) : size_(other.size_), bytes_(Allocate(other.size_, false)) {
        if (size_ != 0) std::memcpy(bytes_, other.bytes_, size_);
    }
    Store& operator=(const Store&) = delete;
    ~Store() { std::free(bytes_); }

    std::uint8_t* Data() { return bytes_; }
    const std::uint8_t* Data() const { return bytes_; }
    std::size_t Size() const { return size_; }

private:
    static std::uint8_t* Allocate(std::size_t size, bool zeroed) {
        void* p = zeroed ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1);
        if (!p) throw EOutOfMemory();
        return static_cast<std::uint8_t*>(p);
    }
    std::size_t size_;
    std::uint8_t* bytes_;
};

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::Assign(const TGraphic* graphic) {
    if (graphic == this) return;
    const auto* source = dynamic_cast<const TBitmap*>(graphic);
    if (graphic && !source) AssignError(graphic);
    if (source) {
        width_ = source->width_;
        height_ = source->height_;
        format_ = source->format_;
        stride_ = source->stride_;
        bottom_up_ = source->bottom_up_;
        store_ = source->store_;  // shared; the reference count is atomic
        palette_ = CopyPalette(source->Palette());
        transparent_color_ = source->transparent_color_;
        transparent_mode_ = source->transparent_mode_;
        SetTransparentQuietly(source->Transparent());
    } else {
        width_ = height_ = stride_ = 0;
        format_ = pfDevice;  // as a new bitmap
        bottom_up_ = false;
        store_.reset();
        palette_.reset();
    }
    Changed();
}

void TBitmap::TakePicture(TBitmap& source) {
    if (&source == this) return;
    width_ = std::exchange(source.width_, 0);
    height_ = std::exchange(source.height_, 0);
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
    if (width == width_ && height == height_) return;
    NewImage(width, height, format_, bottom_up_);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == pfCustom) throw EInvalidGraphic(std::string(msg::InvalidPixelFormat));
    if (format == format_) return;
    NewImage(width_, height_, format, bottom_up_);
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
    std::shared_ptr<Store> store;
    if (width != 0 && height != 0)
        store = std::make_shared<Store>(static_cast<std::size_t>(*bytes));
    width_ = width;
    height_ = height;
    format_ = format;
    stride_ = static_cast<std::int32_t>(*stride);
    bottom_up_ = bottomUp;
    store_ = std::move(store);
}

void TBitmap::Unshare() {
    // A count of 1 means no other bitmap can reach the store, so it stays ours.
    if (store_ && store_.use_count() > 1) store_ = std::make_shared<Store>(*store_);
}

std::size_t TBitmap::RowOffset(int y) const {
    if (y < 0 || y >= height_ || !store_)
        throw EInvalidGraphicOperation(std::string(msg::ScanLineOutOfRange));
    const int row = bottom_up_ ? height_ - 1 - y : y;
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(stride_);
}

std::uint8_t* TBitmap::ScanLine(int y) {
    const std::size_t offset = RowOffset(y);
    Unshare();
    return store_->Data() + offset;
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
    const std::size_t offset = RowOffset(y);
    return store_->Data() + offset;
}

std::span<std::uint8_t> TBitmap::PixelStore() {
    if (!store_) return {};
    Unshare();
    return {store_->Data(), store_->Size()};
}

std::span<const std::uint8_t> TBitmap::PixelStore() const {
    if (!store_) return {};
    return {store_->Data(), store_->Size()};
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
