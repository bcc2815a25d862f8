/*
 * Writes a PNG file from a bitmap. WriteImage drives everything: it picks the mask, writes the
 * signature, then each chunk in a fixed order, then the image data, then IEND. WriteHeader runs
 * first because it sets SourceBits-derived state (ImageBits, GrayOutput, HasAlpha, RowKind, the
 * accepted mask) that every later chunk writer reads. Each chunk is built big-endian in a
 * ChunkData and framed by WriteChunk. Deflated image data comes back through the WriteIDAT
 * callback that the constructor installs, and ReleaseImageState frees the compressor and row
 * buffers however the write ends.
 */
#include "png/png_write_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "bitmap/pixel_format.h"
#include "platform/system_time.h"
#include "png/palette_reach.h"
#include "png/png_colors.h"
#include "png/rodovo_error.h"

namespace kelvo {

namespace {

constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr char kSoftware[] = "RODOVO ver 3.4";
// The largest value a PNG four-byte unsigned field may hold (2^31 - 1); gAMA and pHYs values are
// clamped to it.
constexpr std::uint32_t kPngIntMax = 0x7FFFFFFF;

// Big-endian chunk data built up in a small vector.
class ChunkData {
public:
    void U8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
    void U16(std::uint32_t v) {
        U8(v >> 8);
        U8(v);
    }
    // Big-endian by composing two U16 calls: 0x01020304 is pushed as 01 02 03 04.
    void U32(std::uint32_t v) {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Bytes(const void* data, std::size_t count) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + count);
    }
    const std::uint8_t* Data() const { return bytes_.data(); }
    // Chunk lengths are 32-bit in PNG; chunks built here stay far below that.
    std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Accepts a leap second (60), as tIME allows; day is not checked against the month's length.
bool ValidTime(const TPNGTime& t) {
    return t.Year > 0 && t.Month >= 1 && t.Month <= 12 && t.Day >= 1 && t.Day <= 31 &&
           t.Hour <= 23 && t.Minute <= 59 && t.Second <= 60;
}

// A missing palette counts as zero entries, and a longer one is capped at kMaxPaletteEntries.
int PaletteCount(const TBitmap& bitmap) {
    const HPALETTE palette = bitmap.Palette();
    return palette
               ? std::min<int>(static_cast<int>(palette->palPalEntry.size()), kMaxPaletteEntries)
               : 0;
}

}  // namespace

TRODOVOWriteStream::TRODOVOWriteStream() {
    // Routes every block of compressed output from the row compressor back to this object as an
    // IDAT chunk.
    Compressor.Owner = this;
    Compressor.OnOutput = &TRODOVOWriteStream::WriteIDAT;
}

TRODOVOWriteStream::~TRODOVOWriteStream() {
    ReleaseImageState();
}

void TRODOVOWriteStream::SetIDATSize(std::int32_t value) {
    // Throws before assigning, so an out-of-range value leaves the previous size in place.
    if (value < 256 || value > 100000) throw ERODOVO(msg::ErrIDATSize);
    IDATSize_ = value;
}

void TRODOVOWriteStream::WriteChunk(const char* type, const std::uint8_t* data,
                                    std::uint32_t length) {
    const auto* typeBytes = reinterpret_cast<const Bytef*>(type);
    // zlib's initial CRC; the CRC covers the four type bytes and the data, but not the length, as
    // PNG requires.
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32(crc, typeBytes, 4);
    WriteDWord(length);
    WriteBuffer(type, 4);
    // A null or empty payload still yields a valid chunk: length 0, type, and the CRC of the type
    // alone (IEND).
    if (data && length > 0) {
        WriteBuffer(data, static_cast<std::int32_t>(length));
        crc = crc32(crc, data, length);
    }
    WriteDWord(static_cast<std::uint32_t>(crc));
}

std::int32_t TRODOVOWriteStream::WriteIDAT(TRowDeflater& ctx) {
    auto* self = static_cast<TRODOVOWriteStream*>(ctx.Owner);
    // The bytes deflate produced are the buffer's capacity minus what it left unused.
    const auto length = static_cast<std::uint32_t>(ctx.OutSize) - ctx.ZStream.avail_out;
    self->WriteChunk("IDAT", ctx.OutBuffer, length);
    // Always reports success; write failures surface as exceptions from WriteChunk.
    return 0;
}

void TRODOVOWriteStream::ReleaseImageState() noexcept {
    RowDeflaterFree(Compressor);
    RowBlock.reset();
}

void TRODOVOWriteStream::WriteImage() {
    // Reset here because WriteHeader and the chunk writers read these and must not see the last
    // image's values.
    AcceptedMask = nullptr;
    HasAlpha = false;
    GrayOutput = false;
    // The compressor and the row block go on every way out of this write.
    struct Release {
        TRODOVOWriteStream& writer;
        ~Release() { writer.ReleaseImageState(); }
    } release{*this};

    // A picture without any rows still makes the empty stream; rows without
    // columns would make a header no decoder accepts.
    if (Bitmap->Width() == 0 && Bitmap->Height() > 0) throw ERODOVO(msg::WriteImageSizeError);
    SourceBits = CodecBitsPerPixel(Bitmap->PixelFormat());
    // 15- and 16-bit sources are expanded to 8 bits per channel, so they are stored as 24-bit RGB.
    ImageBits = SourceBits == 15 || SourceBits == 16 ? 24 : SourceBits;
    const TBitmap* mask = AlphaMask;
    // A mask is used only when it is a separate 8-bit bitmap of the same size; WriteHeader may
    // still drop it.
    if (mask && mask != Bitmap && !mask->Empty() && mask->Width() == Bitmap->Width() &&
        mask->Height() == Bitmap->Height() && mask->PixelFormat() == pf8bit)
        AcceptedMask = mask;

    StartProgress();
    BeginProgressPhase(1, 10, 30);
    WriteBuffer(kSignature, sizeof kSignature);
    WriteHeader();
    WriteTime();
    WriteText("Comment", Comment);
    WriteText("Software", kSoftware);
    WritePrivate();
    WriteGIFControl();
    WriteGamma();
    WriteChromaticities();
    WriteSignificantBits();
    WritePalette();
    WriteBackground();
    WriteTransparency();
    WritePhysicalSize();
    StepProgress(10);

    // An abort during the header chunks or the image data leaves the stream without IEND and skips
    // EndProgress.
    if (Aborted) return;
    WriteImageData();
    if (Aborted) return;
    WriteChunk("IEND", nullptr, 0);
    EndProgress();
}

void TRODOVOWriteStream::WriteHeader() {
    const bool masked = AcceptedMask != nullptr;
    std::int32_t depth = 8;
    std::int32_t colourType;
    std::int32_t pixelBits;
    GrayOutput = Grayscale;
    // Example: 8-bit unmasked colour goes to palette type 3 at depth 8; 4-bit grey goes to type 0
    // at depth 4; 24-bit grey with a mask goes to type 4 with 16 bits per pixel.
    if (SourceBits <= 8 && !Grayscale) {
        depth = SourceBits;
        colourType = 3;
        pixelBits = SourceBits;
        RowKind = PngRowKind::Palette;
    } else if (SourceBits <= 4) {
        depth = SourceBits;
        colourType = 0;
        pixelBits = SourceBits;
        RowKind = PngRowKind::Gray;
    } else if (Grayscale) {
        ImageBits = 8;
        colourType = masked ? 4 : 0;
        pixelBits = masked ? 16 : 8;
        RowKind = masked ? PngRowKind::GrayAlpha : PngRowKind::Gray;
    } else {
        colourType = masked ? 6 : 2;
        pixelBits = masked ? 32 : 24;
        RowKind = masked ? PngRowKind::Rgba : PngRowKind::Rgb;
    }
    HasAlpha = colourType == 4 || colourType == 6;
    // The palette and low-depth grey branches have no alpha channel, so any mask is dropped there.
    if (!HasAlpha) AcceptedMask = nullptr;
    Compressor.PixelBits = pixelBits;
    Compressor.ImageBits = ImageBits;

    ChunkData data;
    data.U32(static_cast<std::uint32_t>(Bitmap->Width()));
    data.U32(static_cast<std::uint32_t>(Bitmap->Height()));
    data.U8(static_cast<std::uint32_t>(depth));
    data.U8(static_cast<std::uint32_t>(colourType));
    // Compression and filter method 0 are the only ones PNG defines.
    data.U8(0);
    data.U8(0);
    data.U8(static_cast<std::uint32_t>(InterlaceType));
    WriteChunk("IHDR", data.Data(), data.Size());
    SourceStride = static_cast<std::int32_t>(AlignedRowBytes(Bitmap->Width(), ImageBits));
}

void TRODOVOWriteStream::WriteTime() {
    TPNGTime t;
    // Current time takes precedence over a supplied ModifiedTime; with neither, no tIME is
    // written.
    if (UseCurrentTime) {
        const TSystemTime now = GetSystemTime();
        t = {now.wYear,
             static_cast<std::uint8_t>(now.wMonth),
             static_cast<std::uint8_t>(now.wDay),
             static_cast<std::uint8_t>(now.wHour),
             static_cast<std::uint8_t>(now.wMinute),
             static_cast<std::uint8_t>(now.wSecond)};
    } else if (ModifiedTime) {
        t = *ModifiedTime;
    } else {
        return;
    }
    if (!ValidTime(t)) return;
    ChunkData data;
    data.U16(t.Year);
    data.U8(t.Month);
    data.U8(t.Day);
    data.U8(t.Hour);
    data.U8(t.Minute);
    data.U8(t.Second);
    WriteChunk("tIME", data.Data(), data.Size());
}

void TRODOVOWriteStream::WriteText(const std::string& keyword, const std::string& text) {
    // PNG keywords are limited to 79 bytes; an over-long keyword or empty text drops the chunk
    // silently.
    if (keyword.size() > 79 || text.empty()) return;
    ChunkData data;
    data.Bytes(keyword.data(), keyword.size());
    data.U8(0);
    data.Bytes(text.data(), text.size());
    WriteChunk("tEXt", data.Data(), data.Size());
}

void TRODOVOWriteStream::WritePrivate() {
    ChunkData data;
    data.Bytes("ZPK3", 4);
    // Flag byte is 1 only when the row hook will actually run, matching the condition
    // WriteImageData uses.
    data.U8(RowHook && !HookKey.empty() ? 1 : 0);
    data.U8(0);
    data.U16(0);
    WriteChunk("kvLR", data.Data(), data.Size());
}

void TRODOVOWriteStream::WriteGIFControl() {
    if (!GIFControl) return;
    const TPNGGIFControl& g = *GIFControl;
    // All four bytes zero is treated as no GIF control and writes nothing.
    if (g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0) return;
    WriteChunk("gIFg", g.data(), 4);
}

void TRODOVOWriteStream::WriteGamma() {
    // gAMA stores gamma times 100000: 0.45455 gives 45455. Zero, negative and NaN skip the chunk.
    const double g = std::trunc(Gamma * 100000.0);
    if (!(g > 0)) return;  // also leaves out NaN
    ChunkData data;
    data.U32(g >= kPngIntMax ? kPngIntMax : static_cast<std::uint32_t>(g));
    WriteChunk("gAMA", data.Data(), data.Size());
}

void TRODOVOWriteStream::WriteChromaticities() {
    // A zero white point counts as unset.
    if (!Chromaticities || Chromaticities->WhiteX == 0 || Chromaticities->WhiteY == 0) return;
    const TPNGChromaticities& c = *Chromaticities;
    ChunkData data;
    for (std::uint32_t v :
         {c.WhiteX, c.WhiteY, c.RedX, c.RedY, c.GreenX, c.GreenY, c.BlueX, c.BlueY})
        data.U32(v);
    WriteChunk("cHRM", data.Data(), data.Size());
}

void TRODOVOWriteStream::WriteSignificantBits() {
    const std::int32_t alpha = HasAlpha ? 8 << 24 : 0;
    // These override any caller value: a 16-bit source with alpha gives sBIT bytes 5, 6, 5, 8.
    if (SourceBits == 15) SignificantBits = 5 | 5 << 8 | 5 << 16 | alpha;
    if (SourceBits == 16) SignificantBits = 5 | 6 << 8 | 5 << 16 | alpha;
    // Grey output is skipped because the packed value holds colour channels only.
    if (SignificantBits <= 0 || GrayOutput) return;
    ChunkData data;
    const auto bits = static_cast<std::uint32_t>(SignificantBits);
    data.U8(bits);
    data.U8(bits >> 8);
    data.U8(bits >> 16);
    if (HasAlpha) data.U8(bits >> 24);
    WriteChunk("sBIT", data.Data(), data.Size());
}

void TRODOVOWriteStream::WritePalette() {
    if (GrayOutput || ImageBits > 8) return;
    // A PNG palette holds no more entries than the bit depth can address, and
    // no fewer than the pixels use: a bitmap's pixels may index past its colour
    // table, and those pixels are black.
    const int limit = 1 << ImageBits;
    // Example with ImageBits 4: 10 entries and a highest pixel index of 12 give 13 entries,
    // indices 10 to 12 black; 16 or more entries give exactly 16.
    const int entries = std::min(PaletteCount(*Bitmap), limit);
    const int count =
        entries == limit ? limit : std::max(entries, HighestPaletteIndex(*Bitmap, ImageBits) + 1);
    if (count == 0) return;
    ChunkData data;
    for (int i = 0; i < count; ++i) {
        const TPaletteEntry e = i < entries
                                    ? Bitmap->Palette()->palPalEntry[static_cast<std::size_t>(i)]
                                    : TPaletteEntry{0, 0, 0, 0};
        data.U8(e.peRed);
        data.U8(e.peGreen);
        data.U8(e.peBlue);
    }
    WriteChunk("PLTE", data.Data(), data.Size());
}

TColor TRODOVOWriteStream::ResolveColour(TColor colour) const {
    // Palette-relative colours resolve only for sources of 8 bits or fewer; an index with no entry
    // becomes white.
    if (!IsPaletteRelative(colour) || SourceBits > 8) return colour;
    const TColor entry = PaletteColorAt(*Bitmap, colour & 0xFF);
    return entry == -1 ? 0x00FFFFFF : entry;
}

void TRODOVOWriteStream::WriteBackground() {
    if (BackgroundColor == -1) return;
    ChunkData data;
    if (GrayOutput) {
        data.U16(
            static_cast<std::uint32_t>(GrayLevelOf(SourceBits, ResolveColour(BackgroundColor))));
    } else if (ImageBits <= 8) {
        const int count = PaletteCount(*Bitmap);
        const std::int32_t index = IsPaletteRelative(BackgroundColor)
                                       ? (BackgroundColor & 0xFF)
                                       : NearestPaletteIndex(*Bitmap, BackgroundColor);
        // Without entries there is no nearest one (-1), and no colour to name.
        if (count == 0 || index < 0 || index >= std::min(count, 1 << ImageBits)) return;
        data.U8(static_cast<std::uint32_t>(index));
    } else {
        data.U16(RedOf(BackgroundColor));
        data.U16(GreenOf(BackgroundColor));
        data.U16(BlueOf(BackgroundColor));
    }
    WriteChunk("bKGD", data.Data(), data.Size());
}

void TRODOVOWriteStream::WriteTransparency() {
    // tRNS is only for images without an alpha channel.
    if (TransparentColor == -1 || HasAlpha) return;
    ChunkData data;
    if (GrayOutput) {
        data.U16(
            static_cast<std::uint32_t>(GrayLevelOf(SourceBits, ResolveColour(TransparentColor))));
    } else if (ImageBits <= 8) {
        const int count = PaletteCount(*Bitmap);
        const std::int32_t index = IsPaletteRelative(TransparentColor)
                                       ? (TransparentColor & 0xFF)
                                       : NearestPaletteIndex(*Bitmap, TransparentColor);
        // An entry the palette does not have cannot be made transparent.
        if (count == 0 || index >= std::min(count, 1 << ImageBits)) return;
        // tRNS lists alphas up to the chosen index: index 2 gives 255, 255, 0; later entries stay
        // opaque by PNG's default.
        for (std::int32_t i = 0; i <= index; ++i) data.U8(i == index ? 0 : 255);
    } else {
        data.U16(RedOf(TransparentColor));
        data.U16(GreenOf(TransparentColor));
        data.U16(BlueOf(TransparentColor));
    }
    WriteChunk("tRNS", data.Data(), data.Size());
}

void TRODOVOWriteStream::WritePhysicalSize() {
    if (PhysX < 1 || PhysY < 1) return;
    std::uint32_t x = static_cast<std::uint32_t>(PhysX);
    std::uint32_t y = static_cast<std::uint32_t>(PhysY);
    // PhysUnit 1 writes unit 1 (metre); 0 or any value other than 2 writes unit 0.
    std::uint32_t unit = PhysUnit == 1 ? 1 : 0;
    if (PhysUnit == 2) {
        const auto perMetre = [](std::int64_t v) {
            // Inches to metres: 72 per inch gives 7200 / 254 * 100 = 2834.6, truncated to 2834.
            const double metres = std::trunc(static_cast<double>(v * 100) / 254.0 * 100.0);
            return static_cast<std::uint32_t>(std::min<double>(metres, kPngIntMax));
        };
        x = perMetre(PhysX);
        y = perMetre(PhysY);
        unit = 1;
    }
    ChunkData data;
    data.U32(x);
    data.U32(y);
    data.U8(unit);
    WriteChunk("pHYs", data.Data(), data.Size());
}

}  // namespace kelvo
