// Fuzz target for the PNG writer: the input chooses a picture (pixel format,
// palette, size, pixels, orientation), an alpha mask, the writer's filter,
// level, IDAT size, interlacing, grey output and ancillary values. The file
// written must be valid for libpng (its warnings count as failures, and so
// does a pixel indexing past PLTE), and libpng and our reader must both give
// the colours and alpha the picture has. Any difference aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/pixel_format.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/round_trip_check.h"
#include "platform/memory_stream.h"
#include "png/png_types.h"
#include "png/png_write_stream.h"

namespace {

using kelvo::fuzz::TFuzzInput;

constexpr int kBits[] = {1, 4, 8, 15, 16, 24, 32};
// Pixels per picture at most, so that one run stays quick.
constexpr int kMaxPixels = 2048;

// Colour values for bKGD and tRNS: none, a palette entry (possibly past the
// table), or an explicit colour.
kelvo::TColor ColourValue(TFuzzInput& in) {
    switch (in.Byte() % 3) {
        case 0:
            return -1;
        case 1:
            return 0x01000000 | in.Byte();
        default:
            return static_cast<kelvo::TColor>(in.U32() & 0x00FFFFFF);
    }
}

struct Ancillary {
    kelvo::TPNGTime time{};
    kelvo::TPNGChromaticities chromaticities{};
    kelvo::TPNGGIFControl gif{};
};

// Values a caller may set. The writer passes gamma, chromaticities and
// significant bits through as given, so they are drawn from what the PNG
// format allows; everything the writer decides itself is left to the input.
void ChooseAncillary(TFuzzInput& in, kelvo::TRODOVOWriteStream& writer, Ancillary& a) {
    const std::uint8_t flags = in.Byte();
    writer.BackgroundColor = ColourValue(in);
    writer.TransparentColor = ColourValue(in);
    if (flags & 1) writer.Comment = in.Text(40);
    if (flags & 2) writer.Gamma = (16 + in.U32() % 100000000 + 0.5) / 100000.0;
    if (flags & 4) {
        writer.PhysUnit = static_cast<std::int32_t>(in.Byte() % 3);
        writer.PhysX = static_cast<std::int32_t>(in.U32() & 0x7FFFFFFF);
        writer.PhysY = static_cast<std::int32_t>(in.U32() & 0x7FFFFFFF);
    }
    if (flags & 8) {
        std::int32_t bits = 0;
        for (int channel = 0; channel < 4; ++channel) bits |= (1 + in.Byte() % 8) << (8 * channel);
        writer.SignificantBits = bits;
    }
    writer.UseCurrentTime = (flags & 16) != 0;
    if (flags & 32) {
        a.time = {static_cast<std::uint16_t>(in.U16()),
                  in.Byte(),
                  in.Byte(),
                  in.Byte(),
                  in.Byte(),
                  in.Byte()};
        writer.ModifiedTime = &a.time;
    }
    if (flags & 64) {
        // sRGB's primaries and white point.
        a.chromaticities = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
        writer.Chromaticities = &a.chromaticities;
    }
    if (flags & 128) {
        for (auto& b : a.gif) b = in.Byte();
        writer.GIFControl = &a.gif;
    }
}

void SetPalette(TFuzzInput& in, kelvo::TBitmap& picture, int entries) {
    if (entries == 0) return;
    kelvo::TLogPalette palette;
    for (int i = 0; i < entries; ++i)
        palette.palPalEntry.push_back({in.Byte(), in.Byte(), in.Byte(), 0});
    picture.SetPalette(kelvo::CreatePalette(palette));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzInput in(data, size);
    const std::uint8_t shape = in.Byte();
    const int bits = kBits[shape % 7];
    const bool grey = (shape & 0x08) != 0;
    const bool masked = (shape & 0x10) != 0;
    const bool maskFits = (shape & 0x20) == 0;
    const bool bottomUp = (shape & 0x40) != 0;
    const int width = 1 + static_cast<int>(in.Below(300));
    const int height = 1 + static_cast<int>(in.Below(static_cast<std::uint32_t>(
                               std::max(1, std::min(300, kMaxPixels / width)))));

    kelvo::TBitmap picture;
    picture.NewImage(width, height, kelvo::FormatForCodecBits(bits), bottomUp);
    // Palettes of any length up to 256 entries, on any format: shorter and
    // longer than the pixels address, or none.
    SetPalette(in, picture, static_cast<int>(in.Below(257)));

    kelvo::TRODOVOWriteStream writer;
    writer.Grayscale = grey;
    writer.Filter = static_cast<std::int32_t>(in.Byte() % 6);
    // One byte picks the level and the deflate engine, both choices of the
    // programs and zlib's single stream.
    const std::uint8_t level = in.Byte();
    writer.CompressLevel = static_cast<std::int32_t>(level % 11) - 1;
    writer.CompressEngine =
        level / 11 % 2 ? kelvo::TCompressEngine::Fast : kelvo::TCompressEngine::Zlib;
    writer.InterlaceType = in.Bit() ? 1 : 0;
    writer.SetIDATSize(static_cast<std::int32_t>(256 + in.Below(4000)));
    Ancillary ancillary;
    ChooseAncillary(in, writer, ancillary);

    kelvo::TBitmap mask;
    if (masked) {
        mask.NewImage(maskFits ? width : width + 1, height, kelvo::pf8bit, false);
        writer.AlphaMask = &mask;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int i = 0; i < picture.Stride(); ++i) row[i] = in.Pixel();
        if (masked)
            for (int x = 0; x < mask.Width(); ++x) mask.ScanLine(y)[x] = in.Pixel();
    }

    kelvo::TMemoryStream out;
    writer.WriteToStream(picture, out);
    const std::vector<std::uint8_t> png(out.Memory(), out.Memory() + out.Size());

    // The mask is taken exactly when it fits, and makes an alpha channel only
    // beside true colour or 8-bit grey.
    const bool alpha = masked && maskFits && (grey ? bits >= 8 : bits >= 15);
    kelvo::fuzz::CheckWrittenPng(png, picture, grey, alpha ? &mask : nullptr);
    return 0;
}
