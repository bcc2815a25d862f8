/*
 * Walks a PNG stream chunk by chunk and fills the reader's results. ReadImage clears the previous
 * read, checks the signature and loops over chunks; each handler reads its fields and subtracts
 * what it consumed from ChunkRemaining, and SkipChunkRest drops the rest before the unchecked CRC.
 * Ancillary chunks count only inside the header part, between IHDR and the first IDAT, which
 * decodes the whole image. After the walk the palette is lengthened, the transparent colour is set
 * and a palette-derived mask is filled.
 */
#include "png/png_read_stream.h"

#include <algorithm>
#include <cstring>

#include "png/rodovo_error.h"

namespace kelvo {

namespace {

// Compared byte for byte with the first 8 bytes of the stream by CheckPngSignature.
constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Puts the first character in the high byte, so Tag("IDAT") equals kIDAT in the image-data code;
// being constexpr, it can serve as a case label.
constexpr std::uint32_t Tag(const char (&name)[5]) {
    return std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

// Marks a palette transparency table that PrepareBitmap has yet to resolve.
constexpr TColor kPaletteTableLoaded = 0x01FFFFFF;

}  // namespace

// RefillImageData is static and finds the reader through Owner, so both must be wired before any
// image data is inflated.
TRODOVOReadStream::TRODOVOReadStream() {
    RowInflater.Owner = this;
    RowInflater.RefillInput = &TRODOVOReadStream::RefillImageData;
}

// Ends the inflater and frees the row block even when the reader is destroyed without finishing a
// read.
TRODOVOReadStream::~TRODOVOReadStream() {
    ReleaseImageData();
}

void TRODOVOReadStream::ResetState() {
    AlphaTarget = nullptr;
    HasAlpha = false;
    Grayscale = false;
    InterlaceType = 0;
    ColorType = -1;
    ActiveKey.clear();
    AlphaFromPalette = false;
    BackgroundColor = -1;
    TransparentColor = -1;
    SignificantBits = 0;
    Gamma = 0.0;
    // Filled with 0xFF so that the inversion in ReadTransparency turns entries beyond the tRNS
    // data into 0, which is fully opaque.
    TransparencyTable.fill(0xFF);
    if (ModifiedTime) *ModifiedTime = TPNGTime{};
    if (GIFControl) GIFControl->fill(0);
    if (Chromaticities) *Chromaticities = TPNGChromaticities{};
    SourceBitDepth = 0;
}

// The order matters: results and caller records are cleared before the signature is read, and the
// chunk walk runs under the release guard.
void TRODOVOReadStream::ReadImage() {
    StartProgress();
    BeginProgressPhase(0, 0, 30);
    ResetState();
    CheckPngSignature();
    // The inflater and the row buffers go on every way out of the read.
    struct Release {
        TRODOVOReadStream& reader;
        ~Release() { reader.ReleaseImageData(); }
    } release{*this};
    ReadChunks();
    // Only after the image was decoded, so that indexes beyond a short palette name black entries.
    if (ColorType == 3 && Has(ImageDone)) CoverIndexesWithPalette(*Bitmap);
    // The transparent colour is applied only after a complete read and only without an alpha
    // channel.
    if (!EndOfData && !Aborted && !HasAlpha && TransparentColor != -1) {
        Bitmap->SetTransparent(true);
        Bitmap->SetTransparentColor(TransparentColor);
    }
    // AlphaFromPalette is set by PrepareBitmap when tRNS holds more than one fully transparent
    // entry or partial values; the mask then counts as alpha.
    if (AlphaFromPalette && AlphaTarget) {
        FillAlphaFromPalette(*Bitmap, *AlphaTarget, TransparencyTable.data());
        HasAlpha = true;
    }
    EndProgress();
}

void TRODOVOReadStream::CheckPngSignature() {
    // When off, no bytes are consumed and the first word read is a chunk length.
    if (!CheckSignature) return;
    std::uint8_t signature[8] = {};
    ReadBuffer(signature, 8);
    if (std::memcmp(signature, kSignature, 8) != 0) throw ERODOVO(msg::NotPngFormat);
}

void TRODOVOReadStream::ReadChunks() {
    // Ends at the end of the data, on abort or after IEND.
    while (!EndOfData && !Aborted && !Has(EndSeen)) {
        // Lengths of 2^31 and more read as negative: nothing of them is skipped.
        ChunkRemaining = static_cast<std::int32_t>(ReadDWord());
        ChunkType = ReadDWord();
        switch (ChunkType) {
            case Tag("IHDR"):
                ReadHeader();
                break;
            case Tag("IDAT"):
                ReadImageData();
                break;
            case Tag("IEND"):
                ChunkFlags |= EndSeen;
                break;
            case Tag("PLTE"):
                // Only the first PLTE is taken, and never for grey, whose palette is the grey
                // ramp.
                if (InHeaderPart() && !Has(PaletteSeen) && ColorType != 0) ReadPalette();
                break;
            case Tag("tRNS"):
                // An alpha channel already carries transparency, so tRNS is dropped.
                if (InHeaderPart() && !HasAlpha) ReadTransparency();
                break;
            case Tag("bKGD"):
                if (InHeaderPart()) ReadBackground();
                break;
            case Tag("sBIT"):
                if (InHeaderPart() && !Has(PaletteSeen) && (ColorType == 2 || ColorType == 3))
                    ReadSignificantBits();
                break;
            case Tag("cHRM"):
                // Taken only at its exact length and when the caller supplied a record.
                if (InHeaderPart() && !Has(PaletteSeen) && ChunkRemaining == 32 && Chromaticities)
                    ReadChromaticity();
                break;
            case Tag("gAMA"):
                if (InHeaderPart() && !Has(PaletteSeen)) ReadGamma();
                break;
            case Tag("pHYs"):
                if (InHeaderPart()) ReadPhysicalSize();
                break;
            case Tag("tEXt"):
                if (ChunkRemaining > 0) ReadText();
                break;
            case Tag("tIME"):
                if (ChunkRemaining == 7 && ModifiedTime) ReadTime();
                break;
            case Tag("gIFg"):
                if (InHeaderPart() && !Has(PaletteSeen) && ChunkRemaining == 4 && GIFControl)
                    ReadGifControl();
                break;
            case Tag("kvLR"):
                if (InHeaderPart() && !Has(PrivateSeen)) ReadPrivate();
                break;
            default:
                break;
        }
        SkipChunkRest();
        ReadDWord();  // the CRC, never checked
    }
}

void TRODOVOReadStream::SkipChunkRest() {
    // A negative remainder, left by a handler that read past a short chunk, skips nothing.
    if (ChunkRemaining > 0) Skip(static_cast<std::int32_t>(ChunkRemaining));
}

std::uint32_t TRODOVOReadStream::ReadSample() {
    const std::uint32_t sample = ReadWord();
    // Each sample takes a 2-byte word: at depth 16, 0x1234 gives 0x12; at lower depths the low
    // byte is kept.
    return SourceBitDepth == 16 ? sample >> 8 : sample & 0xFF;
}

// Grey samples of 1, 2 and 4 bits are scaled to the grey the palette shows for them.
std::uint32_t TRODOVOReadStream::ReadGreySample() {
    const std::uint32_t sample = ReadSample();
    if (SourceBitDepth != 1 && SourceBitDepth != 2 && SourceBitDepth != 4) return sample;
    const std::uint32_t top = (1u << SourceBitDepth) - 1;
    // Depth 2: top is 3, 255/3 is 85, so sample 2 gives 170; a sample of 7 clamps to 3 and gives
    // 255. Depth 4 multiplies by 17.
    return std::min(sample, top) * (255 / top);
}

void TRODOVOReadStream::ReadHeader() {
    if (Has(HeaderSeen)) throw ERODOVO(msg::TwoHeaders);
    // Stored as they stand; sizes no bitmap can take are refused at the image data.
    Width = static_cast<std::int32_t>(ReadDWord());
    Height = static_cast<std::int32_t>(ReadDWord());
    SourceBitDepth = ReadByte();
    // Only the low 3 bits count: bit 2 flags alpha, so 4 is grey with alpha and 6 truecolour with
    // alpha, while 1, 5 and 7 are refused.
    std::int32_t c = ReadByte() & 7;
    if (c == 1 || c == 5 || c == 7) throw ERODOVO(msg::ErrorColorType);
    if (c & 4) {
        HasAlpha = true;
        c &= 3;
    }
    if (c == 0) Grayscale = true;
    ColorType = c;
    // Compression and filter method bytes of 0 or 1 are accepted.
    if (ReadByte() >= 2) throw ERODOVO(msg::NoCompression);
    if (ReadByte() >= 2) throw ERODOVO(msg::NoFilter);
    const std::int32_t interlace = ReadByte();
    if (interlace >= 2) throw ERODOVO(msg::NoInterlace);
    InterlaceType = interlace;
    ChunkFlags |= HeaderSeen;
    StepProgress(0);
    // The 13 data bytes of IHDR.
    ChunkRemaining -= 13;
}

void TRODOVOReadStream::ReadPalette() {
    // Entries are length/3, clamped to 0..256, so a 770-byte chunk gives 256 entries and leaves 2
    // bytes for SkipChunkRest; a negative length gives none but still marks the palette seen.
    const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(ChunkRemaining / 3, 0, 256));
    std::uint8_t* quads = PaletteBuffer();
    for (std::int32_t i = 0; i < n; ++i) {
        quads[4 * i + 2] = ReadByte();
        quads[4 * i + 1] = ReadByte();
        quads[4 * i] = ReadByte();
    }
    ChunkRemaining -= 3 * n;
    PaletteCount = n;
    ChunkFlags |= PaletteSeen;
    StepProgress(0);
}

void TRODOVOReadStream::ReadTransparency() {
    if (ColorType == 0) {
        // The grey is repeated in all three bytes: 0x80 gives 0x808080.
        TransparentColor = static_cast<TColor>(ReadGreySample() * 0x010101);
        ChunkRemaining -= 2;
    } else if (ColorType == 2) {
        const std::uint32_t red = ReadSample();
        const std::uint32_t green = ReadSample();
        const std::uint32_t blue = ReadSample();
        TransparentColor = static_cast<TColor>(red | green << 8 | blue << 16);
        ChunkRemaining -= 6;
    } else if (ColorType == 3) {
        // Palette transparency before PLTE has nothing to index and is skipped whole.
        if (!Has(PaletteSeen)) return;
        const auto n =
            static_cast<std::int32_t>(std::min<std::int64_t>(ChunkRemaining, PaletteCount));
        if (n > 0) ReadBuffer(TransparencyTable.data(), n);
        for (std::uint8_t& entry : TransparencyTable)
            entry = static_cast<std::uint8_t>(255 - entry);
        ChunkRemaining -= std::max(n, 0);
        // PrepareBitmap later turns this marker into a single transparent index or a mask.
        TransparentColor = kPaletteTableLoaded;
    }
    StepProgress(0);
}

void TRODOVOReadStream::ReadBackground() {
    if (ColorType == 0) {
        BackgroundColor = static_cast<TColor>(ReadGreySample() * 0x010101);
        ChunkRemaining -= 2;
    } else if (ColorType == 2) {
        const std::uint32_t red = ReadSample();
        const std::uint32_t green = ReadSample();
        const std::uint32_t blue = ReadSample();
        BackgroundColor = static_cast<TColor>(red | green << 8 | blue << 16);
        ChunkRemaining -= 6;
    } else if (ColorType == 3) {
        // Index 5 becomes 0x01000005; the flag in the top byte marks a palette index.
        BackgroundColor = static_cast<TColor>(ReadByte() + 0x01000000u);
        ChunkRemaining -= 1;
    }
    StepProgress(0);
}

void TRODOVOReadStream::ReadSignificantBits() {
    const std::uint32_t red = ReadByte();
    const std::uint32_t green = ReadByte();
    const std::uint32_t blue = ReadByte();
    // Red 5, green 6, blue 5 pack to 0x050605; the alpha byte, read only with an alpha channel,
    // goes in the top byte.
    SignificantBits = red | green << 8 | blue << 16;
    ChunkRemaining -= 3;
    if (HasAlpha) {
        SignificantBits += std::uint32_t{ReadByte()} << 24;
        ChunkRemaining -= 1;
    }
    StepProgress(0);
}

void TRODOVOReadStream::ReadChromaticity() {
    TPNGChromaticities& c = *Chromaticities;
    for (std::uint32_t* value :
         {&c.WhiteX, &c.WhiteY, &c.RedX, &c.RedY, &c.GreenX, &c.GreenY, &c.BlueX, &c.BlueY})
        *value = ReadDWord();
    ChunkRemaining -= 32;
    StepProgress(0);
}

void TRODOVOReadStream::ReadGamma() {
    // The file stores gamma times 100000, so 45455 becomes 0.45455.
    Gamma = ReadDWord() / 100000.0;
    ChunkRemaining -= 4;
    StepProgress(0);
}

void TRODOVOReadStream::ReadPhysicalSize() {
    PhysX = ReadDWord();
    PhysY = ReadDWord();
    PhysUnit = ReadByte();
    ChunkRemaining -= 9;
    StepProgress(0);
}

void TRODOVOReadStream::ReadText() {
    std::string text = Comment;
    if (!text.empty()) text += "\r\n";
    // A length beyond the data left is an over-read: nothing is allocated for it.
    if (ChunkRemaining > std::int64_t{DataSize} - Consumed) {
        EndOfData = true;
        ChunkRemaining = 0;
        return;
    }
    std::string data(static_cast<std::size_t>(ChunkRemaining), '\0');
    ReadBuffer(data.data(), static_cast<std::int32_t>(ChunkRemaining));
    ChunkRemaining = 0;
    const std::size_t end = data.find('\0');
    // Only the "Comment" keyword is kept: "Comment", a zero byte, then "hi" appends "hi" and CRLF
    // to Comment, separated by CRLF from earlier text; other keywords return without a progress
    // step.
    if (data.compare(0, end, "Comment") != 0) return;
    if (end != std::string::npos && end + 1 < data.size()) {
        text.append(data, end + 1);
        text += "\r\n";
        Comment = std::move(text);
    }
    StepProgress(0);
}

void TRODOVOReadStream::ReadTime() {
    // The year is read as one word into a host-order field.
    ModifiedTime->Year = ReadWord();
    ModifiedTime->Month = ReadByte();
    ModifiedTime->Day = ReadByte();
    ModifiedTime->Hour = ReadByte();
    ModifiedTime->Minute = ReadByte();
    ModifiedTime->Second = ReadByte();
    ChunkRemaining -= 7;
    StepProgress(0);
}

void TRODOVOReadStream::ReadGifControl() {
    ReadBuffer(GIFControl->data(), 4);
    ChunkRemaining -= 4;
    StepProgress(0);
}

void TRODOVOReadStream::ReadPrivate() {
    // Marked seen before the marker is checked, so only the first private chunk is ever looked at.
    ChunkFlags |= PrivateSeen;
    const std::uint32_t marker = ReadDWord();
    ChunkRemaining -= 4;
    // A wrong marker or no bytes after it leaves the rest to SkipChunkRest and no key active.
    if (ChunkRemaining <= 0 || marker != Tag("ZPK3")) return;
    if (ReadByte() != 0) {
        // A non-empty ActiveKey is what makes DecodePasses pass each row to OnRowDecode; the
        // request handler may supply or change it.
        ActiveKey = Key;
        if (OnKeyRequest) OnKeyRequest(this, ActiveKey);
    }
    ChunkRemaining -= 1;
    ReadByte();  // the second flag has no bearing on reading
    ChunkRemaining -= 1;
}

}  // namespace kelvo
