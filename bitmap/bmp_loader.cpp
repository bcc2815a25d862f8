/*
 * Loads a bitmap file into a TBitmap and, when asked, an 8-bit alpha mask. TBmpLoad reads the
 * headers, then picks a path by compression: stored rows are read straight into the pixel store,
 * bit-field rows are decoded through a row buffer when no stored format matches, and run lengths
 * go to DecodeRle. Every pixel read goes through TPixelData. The caller's bitmaps are replaced
 * only after the whole load has succeeded.
 */
#include "bitmap/bmp_loader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/bmp_bitfields.h"
#include "bitmap/bmp_header.h"
#include "bitmap/bmp_rle.h"
#include "platform/exceptions.h"

namespace kelvo {
namespace {

[[noreturn]] void Invalid() {
    throw EInvalidGraphic(std::string(msg::InvalidBitmap));
}

// The pixel bytes of the file: never more than the file holds or declares.
class TPixelData {
public:
    TPixelData(TStream& stream, std::int64_t fileStart, std::int64_t fileSize, const TBmpHeader& h)
        : stream_(stream), position_(fileStart + h.pixelStart) {
        // Pixel data ends at the file's end, or earlier at the declared image size when that is
        // non-zero.
        left_ = std::max<std::int64_t>(0, fileSize - h.pixelStart);
        if (h.declaredImageSize != 0) left_ = std::min(left_, h.declaredImageSize);
    }

    std::int64_t Left() const { return left_; }

    // Reads up to `count` bytes into `buffer`; returns how many.
    std::int64_t Read(std::uint8_t* buffer, std::int64_t count) {
        const std::int64_t n = std::min(count, left_);
        if (n <= 0) return 0;
        // Seeks before each read, so the stream's position between reads does not matter.
        stream_.SetPosition(position_);
        stream_.ReadBuffer(buffer, static_cast<std::size_t>(n));
        position_ += n;
        left_ -= n;
        return n;
    }

private:
    TStream& stream_;
    std::int64_t position_;
    std::int64_t left_ = 0;
};

std::int64_t CheckedStride(int width, int height, int bitsPerPixel) {
    const auto stride = RowStride(width, bitsPerPixel);
    if (!stride || !PixelStoreBytes(*stride, height)) Invalid();
    return *stride;
}

void NewImageChecked(TBitmap& image, const TBmpHeader& h, TPixelFormat format, bool bottomUp) {
    // Checks the geometry first, so sizes these helpers reject raise the invalid-bitmap error
    // before NewImage is reached.
    CheckedStride(h.width, h.height, BitsPerStoredPixel(format));
    image.NewImage(h.width, h.height, format, bottomUp);
}

TPaletteHandle GreyPalette() {
    TLogPalette grey;
    grey.palPalEntry.resize(kMaxPaletteEntries);
    for (int i = 0; i < kMaxPaletteEntries; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        grey.palPalEntry[static_cast<std::size_t>(i)] = {v, v, v, 0};
    }
    return CreatePalette(grey);
}

// Pixels the file leaves out stay zero in the picture and opaque in the mask.
class TBmpLoad {
public:
    // header_ is declared before pixels_, so it is filled before pixels_ uses it; fileStart must
    // be the stream position that ReadBmpHeader reads from.
    TBmpLoad(TStream& stream, std::int64_t fileStart, std::int64_t fileSize, bool wantAlpha)
        : header_(ReadBmpHeader(stream, fileSize)),
          pixels_(stream, fileStart, fileSize, header_),
          want_alpha_(wantAlpha) {}

    void Run() {
        switch (header_.compression) {
            case TBmpCompression::Rle8:
            case TBmpCompression::Rle4:
                LoadRunLengths();
                break;
            case TBmpCompression::BitFields:
            case TBmpCompression::AlphaBitFields:
                LoadBitFields();
                break;
            case TBmpCompression::None:
                LoadStored(FormatForBmpBitCount(header_.bitCount), nullptr);
                break;
        }
        // Only a non-empty colour table becomes the picture's palette.
        if (!header_.palette.palPalEntry.empty()) image_.SetPalette(CreatePalette(header_.palette));
    }

    TBitmap& Image() { return image_; }
    TBitmap& Mask() { return mask_; }
    bool HasMask() const { return has_mask_; }
    int MissingRows() const { return missing_rows_; }

private:
    // The file's rows are the store's rows: read them in one block.
    void LoadStored(TPixelFormat format, const TBitFields* fields) {
        NewImageChecked(image_, header_, format, header_.bottomUp);
        const auto store = image_.PixelStore();
        const std::int64_t got =
            pixels_.Read(store.data(), static_cast<std::int64_t>(store.size()));
        const std::int64_t stride = image_.Stride();
        const std::int64_t padding = stride - RowPixelBytes();
        // A last row that lacks only its padding still counts. For example, width 3 at 24 bits has
        // 9 pixel bytes in a 12-byte stride, so with 2 rows, 21 bytes give (21 + 3) / 12 = 2 rows
        // and none missing, while 20 bytes give 1 row and one missing.
        missing_rows_ = header_.height - static_cast<int>(std::min<std::int64_t>(
                                             header_.height, (got + padding) / stride));
        // Alpha is decoded only from bit-field pixels that carry it, and only when the caller
        // asked for a mask; the store keeps the raw pixel bytes.
        if (!fields || !fields->HasAlpha() || !want_alpha_) return;
        StartMask();
        const auto mask = mask_.PixelStore();
        // Rows are decoded only as far as data arrived, and a partial row yields just its whole
        // pixels; the rest of the mask stays zero, which reads as opaque.
        for (std::int64_t row = 0; row * stride < got; ++row) {
            const std::int64_t present = std::min(stride, got - row * stride);
            has_mask_ |= DecodeBitFieldRow(*fields, store.data() + row * stride, PixelsIn(present),
                                           nullptr, mask.data() + row * mask_.Stride());
        }
    }

    void LoadBitFields() {
        const auto fields = MakeBitFields(header_.masks, header_.bitCount);
        if (!fields) Invalid();
        const TPixelFormat format = StoredFormat(*fields);
        if (format != pf24bit) return LoadStored(format, &*fields);

        // The source stride follows the file's bit count, not the 24-bit store's.
        const std::int64_t sourceStride =
            CheckedStride(header_.width, header_.height, header_.bitCount);
        NewImageChecked(image_, header_, pf24bit, header_.bottomUp);
        const bool alpha = fields->HasAlpha() && want_alpha_;
        if (alpha) StartMask();
        const auto store = image_.PixelStore();
        const auto mask = mask_.PixelStore();
        std::vector<std::uint8_t> row(static_cast<std::size_t>(sourceStride));
        missing_rows_ = header_.height;
        // Rows past the end of the data stay zero, and a row counts as present only when all its
        // pixel bytes arrived.
        for (int y = 0; y < header_.height && pixels_.Left() > 0; ++y) {
            const std::int64_t got = pixels_.Read(row.data(), sourceStride);
            if (got >= RowPixelBytes()) --missing_rows_;
            std::uint8_t* maskRow =
                alpha ? mask.data() + y * std::int64_t{mask_.Stride()} : nullptr;
            const bool anyAlpha =
                DecodeBitFieldRow(*fields, row.data(), PixelsIn(got),
                                  store.data() + y * std::int64_t{image_.Stride()}, maskRow);
            // A mask is kept only if some pixel had non-zero alpha.
            has_mask_ |= alpha && anyAlpha;
        }
    }

    void LoadRunLengths() {
        const bool four = header_.compression == TBmpCompression::Rle4;
        // Run-length files are always bottom row first, as the header check requires of them.
        NewImageChecked(image_, header_, four ? pf4bit : pf8bit, /*bottomUp=*/true);
        // All remaining pixel bytes are read at once, and DecodeRle's result becomes the
        // missing-row count.
        std::vector<std::uint8_t> data(static_cast<std::size_t>(pixels_.Left()));
        pixels_.Read(data.data(), pixels_.Left());
        missing_rows_ = DecodeRle(data, {image_.PixelStore(), image_.Stride(), header_.width,
                                         header_.height, four ? 4 : 8});
    }

    // The bytes of a row of the file that hold its pixels, without padding.
    std::int64_t RowPixelBytes() const {
        return (std::int64_t{header_.width} * header_.bitCount + 7) / 8;
    }

    // Pixels wholly inside the first `bytes` of a row.
    int PixelsIn(std::int64_t bytes) const {
        // A trailing partial pixel is dropped: 7 bytes of 32-bit pixels give 1 pixel.
        return static_cast<int>(
            std::min<std::int64_t>(header_.width, bytes / (header_.bitCount / 8)));
    }

    void StartMask() {
        mask_.NewImage(header_.width, header_.height, pf8bit, header_.bottomUp);
        // The grey palette shows each mask byte as the grey of the same value.
        mask_.SetPalette(GreyPalette());
    }

    TBmpHeader header_;
    TPixelData pixels_;
    bool want_alpha_;
    TBitmap image_;
    TBitmap mask_;
    bool has_mask_ = false;
    int missing_rows_ = 0;
};

}  // namespace

void LoadBmp(TStream& stream, TBitmap& picture, TBitmap* alphaMask) {
    TBmpLoadReport ignored;
    LoadBmp(stream, picture, alphaMask, ignored);
}

void LoadBmp(TStream& stream, TBitmap& picture, TBitmap* alphaMask, TBmpLoadReport& report) {
    const std::int64_t start = stream.Position();
    // The file runs from the current position to the stream's end; when nothing is left, the
    // picture ends empty and no error is raised.
    const std::int64_t size = std::max<std::int64_t>(0, stream.Size() - start);
    TBitmap empty;
    TBitmap* image = &empty;
    TBitmap* mask = nullptr;
    std::optional<TBmpLoad> load;
    if (size > 0) {
        // Without an alphaMask, no mask is decoded at all.
        load.emplace(stream, start, size, alphaMask != nullptr);
        load->Run();
        image = &load->Image();
        if (load->HasMask()) mask = &load->Mask();
    }
    if (alphaMask) {
        if (mask) {
            alphaMask->TakePicture(*mask);
        } else {
            // A file with no usable alpha clears the caller's mask.
            alphaMask->Assign(nullptr);
        }
    }
    picture.TakePicture(*image);
    report.MissingRows = load ? load->MissingRows() : 0;
}

}  // namespace kelvo
