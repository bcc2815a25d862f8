// Differential fuzz target for the reader's inflate engines: the input is a
// picture's header choices and an image-data stream, put into a PNG in chunks
// of a chosen size. The reader's outcome under its default engine must equal
// its outcome under zlib: the same error, or the same pixels and mask.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "bitmap/bitmap.h"
#include "fuzz/fuzz_input.h"
#include "platform/exceptions.h"
#include "platform/memory_stream.h"
#include "png/png_read_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Big-endian, the byte order PNG uses for chunk lengths, IHDR sizes and CRCs.
void Put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The CRC covers the type and the data but not the length, which is why `start` is taken after the
// length is written; IEND's CRC covers only its four type bytes.
void Chunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t size) {
    Put32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    Put32(out, static_cast<std::uint32_t>(
                   crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// The defaulted comparison is member by member, so two engines that fail with different message
// texts count as a difference.
struct Outcome {
    std::string error;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> mask;
    bool operator==(const Outcome&) const = default;
};

Outcome Read(const Bytes& file, kelvo::TInflateLibrary library) {
    Outcome o;
    kelvo::TRODOVOReadStream reader;
    kelvo::TBitmap picture;
    kelvo::TBitmap mask;
    reader.InflateEngine = library;
    reader.AlphaBitmap = &mask;
    kelvo::TMemoryStream stream;
    stream.WriteBuffer(file.data(), file.size());
    stream.SetPosition(0);
    try {
        reader.ReadFromStream(picture, stream, 0);
    } catch (const kelvo::Exception& e) {
        o.error = e.what();
    }
    // Pixels and mask are taken after a failure too, so whatever a failed read leaves behind must
    // also match between engines.
    const auto pixels = picture.PixelStore();
    o.pixels.assign(pixels.begin(), pixels.end());
    const auto alpha = mask.PixelStore();
    o.mask.assign(alpha.begin(), alpha.end());
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelvo::fuzz::TFuzzInput in(data, size);
    // Colour type and bit depth pairs that a PNG may hold.
    static constexpr std::uint8_t kKinds[][2] = {{0, 1}, {0, 2},  {0, 4},  {0, 8}, {0, 16},
                                                 {2, 8}, {2, 16}, {3, 1},  {3, 2}, {3, 4},
                                                 {3, 8}, {4, 8},  {4, 16}, {6, 8}, {6, 16}};
    // kind holds {colour type, bit depth}; an exhausted input gives index 0, 1-bit grey.
    const auto& kind = kKinds[in.Below(sizeof kKinds / sizeof kKinds[0])];
    const std::uint32_t width = 1 + in.Below(64);
    const std::uint32_t height = 1 + in.Below(64);
    const std::uint8_t interlace = in.Bit() ? 1 : 0;
    const std::size_t piece = 1 + in.Below(4096);
    // The bytes not used for choices become the image-data stream, as given and without a zlib
    // wrapper of its own.
    const std::uint8_t* stream = data + (size - in.Left());
    const std::size_t streamSize = in.Left();

    Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    Put32(header, width);
    Put32(header, height);
    // IHDR wants the depth before the colour type, hence kind[1] first; compression and filter
    // method are 0.
    header.insert(header.end(), {kind[1], kind[0], 0, 0, interlace});
    Chunk(file, "IHDR", header.data(), header.size());
    // A full 256-entry palette, so no index at depths up to 8 can point past PLTE.
    if (kind[0] == 3) {
        Bytes palette(3 * 256);
        for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i);
        Chunk(file, "PLTE", palette.data(), palette.size());
    }
    // For example, 10000 bytes with piece 4096 give IDATs of 4096, 4096 and 1808; an empty stream
    // gives none.
    for (std::size_t at = 0; at < streamSize; at += piece) {
        Chunk(file, "IDAT", stream + at, std::min(piece, streamSize - at));
    }
    Chunk(file, "IEND", nullptr, 0);

    // zlib's outcome is the reference the default engine must match.
    const Outcome zlib = Read(file, kelvo::TInflateLibrary::Zlib);
    const Outcome ours = Read(file, kelvo::kDefaultInflate);
    if (!(ours == zlib)) std::abort();
    return 0;
}
