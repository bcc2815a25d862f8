// Fuzz target for the deflate engines alone: any bytes, fed in uneven calls
// with sync flushes between them and output windows of any size, must come
// out of plain zlib's inflate exactly as they went in. libdeflate runs with
// small pieces so that nearly every input crosses the joins between them.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "png/engines/deflate_engine.h"
#include "png/engines/igzip_deflate_engine.h"
#include "png/engines/libdeflate_engine.h"
#include "png/engines/zlib_deflate_engine.h"

namespace {

std::unique_ptr<kelvo::TDeflateEngine> ChooseEngine(kelvo::fuzz::TFuzzInput& in) {
    const std::uint8_t choice = in.Byte();
    switch (choice % 3) {
        case 0:
            return std::make_unique<kelvo::TLibdeflateEngine>(choice / 3 % 13, 1 + in.Below(4096));
        case 1:
            return std::make_unique<kelvo::TIgzipDeflateEngine>(choice / 3 % 4);
        default:
            return std::make_unique<kelvo::TZlibDeflateEngine>(choice / 3 % 11 - 1);
    }
}

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& stream, std::size_t expected) {
    std::vector<std::uint8_t> out(expected + 1);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) std::abort();
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    // The whole stream, Adler-32 included, and nothing after it.
    if (status != Z_STREAM_END || z.avail_in != 0) std::abort();
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelvo::fuzz::TFuzzInput in(data, size);
    const auto engine = ChooseEngine(in);
    const std::size_t calls = 1 + in.Below(8);
    const std::size_t window = 1 + in.Below(300);
    // The rest of the input, repeated to a length of its own choosing, so that
    // short inputs still make long matches and several pieces.
    const std::size_t length = in.Below(1 << 15);
    std::vector<std::uint8_t> rest;
    while (in.Left() > 0) rest.push_back(in.Byte());
    std::vector<std::uint8_t> source(rest.empty() ? 0 : std::max(length, rest.size()));
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = rest[i % rest.size()];
    if (engine->Start(true, nullptr, 0) != 0) std::abort();

    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> room(window);
    const std::size_t step = source.size() / calls + 1;
    for (std::size_t at = 0, call = 0; call <= calls; ++call) {
        const std::size_t take = std::min(step, source.size() - at);
        const bool last = call == calls;
        const auto flush = last       ? kelvo::TDeflateFlush::Finish
                           : call % 2 ? kelvo::TDeflateFlush::Sync
                                      : kelvo::TDeflateFlush::None;
        kelvo::TEngineIo io{source.data() + at, last ? source.size() - at : take, room.data(),
                            room.size()};
        for (;;) {
            const std::int32_t status = engine->Deflate(io, flush);
            if (status < 0) std::abort();
            stream.insert(stream.end(), room.data(), io.out);
            if (status == kelvo::TDeflateEngine::kDone) break;
            // Out of room: more next time, as the segment workers give.
            if (room.size() < 1024) room.resize(room.size() * 2);
            io.out = room.data();
            io.outLeft = room.size();
        }
        at = static_cast<std::size_t>(io.in - source.data());
    }
    if (Inflate(stream, source.size()) != source) std::abort();
    return 0;
}
