// The image-data half of the PNG reader: the refill of the row inflater across
// IDAT chunks, the size checks, the row buffers, the passes and the row hook,
// and the reader's preparation of the bitmap and its mask.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bitmap/pixel_format.h"
#include "png/adam7.h"
#include "png/png_read_stream.h"
#include "png/rodovo_error.h"

namespace kelvo {

namespace {

constexpr std::uint32_t kIDAT = 0x49444154;
constexpr TColor kPaletteTableLoaded = 0x01FFFFFF;

// Adam7 passes that are not walked: each pass is judged by its first column or
// its first row alone.
bool PassSkipped(int pass, std::int32_t width, std::int32_t height) {
    switch (pass) {
        case 1:
            return width < 5;
        case 2:
            return height < 5;
        case 3:
            return width < 3;
        case 4:
            return height < 3;
        case 5:
            return width < 2;
        case 6:
            return height < 2;
        default:
            return false;
    }
}

std::int32_t StoredBits(std::int32_t bitCount) {
    return bitCount == 0 ? 24 : bitCount;
}

// A rows-sized stride that CheckImageSize has already proven to fit.
std::int64_t Stride(std::int64_t width, std::int32_t bits) {
    return RowStride(width, bits).value_or(0);
}

}  // namespace

std::int32_t TRODOVOReadStream::RefillImageData(TRowInflater& inflater) {
    auto& self = *static_cast<TRODOVOReadStream*>(inflater.Owner);
    while (self.ChunkRemaining <= 0) {
        self.Skip(4);  // the CRC of the chunk just used up
        self.ChunkRemaining = static_cast<std::int32_t>(self.ReadDWord());
        self.ChunkType = self.ReadDWord();
        if (self.ChunkType != kIDAT) return -1;
    }
    const auto count = static_cast<std::int32_t>(
        std::min<std::int64_t>(self.ChunkRemaining, inflater.InputBufferSize));
    inflater.NextIn = inflater.InputBuffer.get();
    inflater.AvailIn = static_cast<std::uint32_t>(count);
    self.ReadBuffer(inflater.InputBuffer.get(), count);
    self.ChunkRemaining -= count;
    // A stopped read delivered nothing; what is in the buffer is stale.
    return self.EndOfData || self.Aborted ? -1 : 0;
}

void TRODOVOReadStream::ReadImageData() {
    if (Has(ImageDone)) {
        // A trailing chunk of image data: skipped whole, once.
        if (WholeImageData && ChunkRemaining > 0) throw ERODOVO(msg::ReadImageError);
        if (ChunkRemaining > 0) Skip(static_cast<std::int32_t>(ChunkRemaining));
        ChunkRemaining = 0;
        return;
    }
    RowInflater.Library = InflateEngine;
    if (RowInflater.StartInflate() != 0) throw ERODOVO(msg::ErrorZlib);
    SelectPixelFormat();
    PrepareBitmap();
    AllocateRows();
    struct Cleanup {
        TRODOVOReadStream& reader;
        ~Cleanup() {
            reader.RowInflater.ResetInflate();
            reader.ReleaseImageData();
            reader.BeginProgressPhase(0, 0, 0);
        }
    } cleanup{*this};
    DecodePasses();
    if (WholeImageData && !EndOfData && !Aborted &&
        (RowInflater.FinishStream() != 0 || ChunkRemaining != 0))
        throw ERODOVO(msg::ReadImageError);
    ChunkFlags |= ImageDone;
}

void TRODOVOReadStream::SelectPixelFormat() {
    Conversion = SelectConversion(ColorType, HasAlpha, SourceBitDepth, Use16BitColor,
                                  SignificantBits, InterlaceType);
    BitCount = Conversion.BitCount;
    PixelBits = Conversion.PixelBits;
    RowInflater.PixelBits = PixelBits;
    if (ColorType == 2) SourceBitDepth = Conversion.SourceBitDepth;
    CheckImageSize();
}

// Every row and picture the image needs must fit the bitmap surface's limits,
// checked in 64 bits before anything is allocated or the bitmap is touched.
void TRODOVOReadStream::CheckImageSize() const {
    if (Width < 0 || Height < 0) throw ERODOVO(msg::ErrorImageSize);
    const auto pngRow = RowStride(Width, PixelBits);
    const auto target = RowStride(Width, StoredBits(BitCount));
    const auto mask = RowStride(Width, 8);
    if (!pngRow || !target || !mask || !PixelStoreBytes(*target, Height))
        throw ERODOVO(msg::ErrorImageSize);
    // The row buffers are held to the same ceiling as a picture, also for an
    // image of no rows or one row.
    if (RowBlockBytes() >= kPixelStoreLimit) throw ERODOVO(msg::ErrorImageSize);
    const bool masked = AlphaBitmap && (HasAlpha || TransparentColor == kPaletteTableLoaded);
    if (masked && !PixelStoreBytes(*mask, Height)) throw ERODOVO(msg::ErrorImageSize);
}

// Current and previous row (r + 4 bytes each), converted row, mask row.
std::int64_t TRODOVOReadStream::RowBlockBytes() const {
    const std::int64_t r = Stride(Width, PixelBits);
    return 2 * (r + 4) + (Stride(Width, StoredBits(BitCount)) + 4) + Stride(Width, 8);
}

void TRODOVOReadStream::AllocateRows() {
    FreeRows();
    const std::int64_t r = Stride(Width, PixelBits);
    Pass.OutputStride = static_cast<std::int32_t>(Stride(Width, StoredBits(BitCount)));
    const std::int64_t output = Pass.OutputStride;
    // Zeroed pages of a large block come fresh from the system, untouched until a row is decoded.
    RowBlock.reset(
        static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(RowBlockBytes()), 1)));
    if (!RowBlock) throw EOutOfMemory();
    std::uint8_t* at = RowBlock.get();
    RowInflater.CurrentRow = at;
    RowInflater.PreviousRow = at + (r + 4);
    ConvertedRow = at + 2 * (r + 4);
    AlphaRow = ConvertedRow + (output + 4);
}

void TRODOVOReadStream::FreeRows() noexcept {
    RowBlock.reset();
    RowInflater.CurrentRow = nullptr;
    RowInflater.PreviousRow = nullptr;
    ConvertedRow = nullptr;
    AlphaRow = nullptr;
}

void TRODOVOReadStream::ReleaseImageData() noexcept {
    RowInflater.EndInflate();
    FreeRows();
}

void TRODOVOReadStream::SetPass(std::int32_t pass) {
    const std::int32_t width = Bitmap->Width();
    // Columns count in pixels up to 8 bits per pixel, in bytes above.
    const std::int32_t unit = BitCount == 16 ? 2 : BitCount == 24 ? 3 : 1;
    Adam7Pass geometry{0, 1, 0, 1};
    std::int64_t passWidth = width;
    if (Conversion.PassCount == 7) {
        geometry = kAdam7Passes[static_cast<std::size_t>(pass)];
        passWidth = Adam7PassWidth(pass, width);
    }
    Pass.PassWidth = static_cast<std::int32_t>(passWidth);
    Pass.PassStart = geometry.firstColumn * unit;
    Pass.PassStep = geometry.columnStep * unit;
    Pass.AlphaStart = geometry.firstColumn;
    Pass.AlphaStep = geometry.columnStep;
    RowInflater.RowLength = static_cast<std::int32_t>((passWidth * PixelBits + 7) / 8 + 1);
}

void TRODOVOReadStream::DecodePasses() {
    const std::int32_t width = Bitmap->Width();
    const std::int32_t height = Bitmap->Height();
    const bool interlaced = Conversion.PassCount == 7;
    const std::int64_t total = interlaced ? Adam7TotalRows(height) : height;
    BeginProgressPhase(1, static_cast<std::int32_t>(total), 98);
    const bool hooked = !ActiveKey.empty() && OnRowDecode;
    std::int32_t n = 1;  // rows over all passes
    for (std::int32_t pass = 0; pass < Conversion.PassCount; ++pass) {
        if (interlaced && PassSkipped(pass, width, height)) continue;
        SetPass(pass);
        const Adam7Pass geometry =
            interlaced ? kAdam7Passes[static_cast<std::size_t>(pass)] : Adam7Pass{0, 1, 0, 1};
        TRowInflater& rows = RowInflater;
        std::memset(rows.PreviousRow, 0, static_cast<std::size_t>(rows.RowLength));
        for (std::int32_t y = geometry.firstRow; y < height; y += geometry.rowStep) {
            // A picture without columns has rows to read but nothing to place them in.
            std::uint8_t* line = width > 0 ? Bitmap->ScanLine(y) : nullptr;
            std::uint8_t* alphaLine = AlphaTarget && width > 0 ? AlphaTarget->ScanLine(y) : nullptr;
            if (rows.ReadRow() != 0) throw ERODOVO(msg::ReadImageError);
            std::uint8_t* data = rows.CurrentRow + 1;
            if (hooked) {
                // The next row unfilters against this one as decoded, not as the hook leaves it.
                std::memcpy(rows.PreviousRow, rows.CurrentRow,
                            static_cast<std::size_t>(rows.RowLength));
                OnRowDecode(this, data, rows.RowLength - 1, n - 1, ActiveKey);
            }
            // A plain row converts straight into its scanlines; only rows placed
            // as they are and rows of passes go through the placers.
            std::uint8_t* out = !interlaced && line ? line : ConvertedRow;
            std::uint8_t* alpha = !interlaced && alphaLine ? alphaLine : AlphaRow;
            const std::uint8_t* converted = Conversion.Converter(data, Pass.PassWidth, out, alpha);
            if (line && converted != line) Conversion.Placer(line, converted, Pass);
            if (alphaLine && alpha != alphaLine) Conversion.AlphaPlacer(alphaLine, AlphaRow, Pass);
            if (!hooked) std::swap(rows.CurrentRow, rows.PreviousRow);
            if (n % 4 == 2 || height < 4) StepProgress(n);
            ++n;
            if (Aborted) break;
        }
        if (EndOfData || Aborted) break;
    }
}

void TRODOVOReadStream::PrepareBitmap() {
    if (ColorType == 0) PaletteCount = WriteGreyRamp(PaletteBuffer(), SourceBitDepth);
    if (TransparentColor == kPaletteTableLoaded) {
        // One fully transparent entry and all others opaque is a transparent
        // colour; anything else needs a mask.
        std::int32_t clear = -1;
        bool single = true;
        for (std::int32_t i = 0; i < 256 && single; ++i) {
            const std::uint8_t entry = TransparencyTable[static_cast<std::size_t>(i)];
            if (entry == 255 && clear < 0) {
                clear = i;
            } else if (entry != 0) {
                single = false;
            }
        }
        if (single && clear >= 0) {
            TransparentColor = 0x01000000 + clear;
        } else {
            TransparentColor = -1;
            AlphaFromPalette = true;
        }
    }
    TZPKCustomGraphicReadStream::PrepareBitmap();
    if ((HasAlpha || AlphaFromPalette) && AlphaBitmap) {
        TBitmap& mask = *AlphaBitmap;
        mask.Assign(nullptr);
        mask.SetTransparent(false);
        mask.SetPixelFormat(pf8bit);
        mask.SetSize(Width, Height);
        TLogPalette greys;
        greys.palPalEntry.resize(kMaxPaletteEntries);
        for (int k = 0; k < kMaxPaletteEntries; ++k) {
            const auto grey = static_cast<std::uint8_t>(k);
            greys.palPalEntry[static_cast<std::size_t>(k)] = {grey, grey, grey, 0};
        }
        mask.SetPalette(CreatePalette(greys));
        AlphaTarget = AlphaBitmap;
    }
}

}  // namespace kelvo
