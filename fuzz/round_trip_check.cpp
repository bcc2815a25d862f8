/*
 * Checks a written PNG twice, first through libpng's strict decode and then through the program's
 * own reader, comparing the sizes and every row against the colours the picture should show; any
 * mismatch prints what failed and aborts, so the fuzzer records a crash.
 */
#include "fuzz/round_trip_check.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "fuzz/picture_colours.h"
#include "platform/memory_stream.h"
#include "png/png_read_stream.h"
#include "tests/support/png_oracle.h"

namespace kelvo::fuzz {

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "round trip: %s\n", what);
    std::abort();
}

}  // namespace

void CheckWrittenPng(std::span<const std::uint8_t> png, const TBitmap& picture, bool grey,
                     const TBitmap* mask) {
    const int width = picture.Width();
    const int height = picture.Height();
    test::RgbaImage oracle;
    try {
        oracle = test::DecodePngSamples(png, {.strict = true});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "libpng: %s\n", e.what());
        std::abort();  // libpng refused the file, or warned about it
    }
    Check(oracle.width == width && oracle.height == height, "libpng's size");

    TMemoryStream file;
    file.WriteBuffer(png.data(), png.size());
    file.SetPosition(0);
    TBitmap decoded;
    TBitmap decodedMask;
    TRODOVOReadStream reader;
    // Set before reading so that any alpha the reader finds lands in decodedMask, which both the
    // alpha check and the row comparison use.
    reader.AlphaBitmap = &decodedMask;
    reader.ReadFromStream(decoded, file, 0);
    Check(decoded.Width() == width && decoded.Height() == height, "our reader's size");
    // A palette's tRNS becomes a mask as well; the picture has no alpha there.
    Check(!mask || (reader.HasAlpha && !decodedMask.Empty()), "our reader's alpha");

    for (int y = 0; y < height; ++y) {
        const std::vector<test::Rgba> want = WrittenRow(picture, grey, mask, y);
        for (int x = 0; x < width; ++x)
            Check(oracle.At(x, y) == want[static_cast<std::size_t>(x)], "libpng's colours");
        // Without an expected mask the reader's mask is not passed in, so its alpha is not
        // compared.
        Check(DecodedRow(decoded, mask ? &decodedMask : nullptr, y) == want,
              "our reader's colours");
    }
}

}  // namespace kelvo::fuzz
