// Input, plain-zlib streams and a plain-zlib check shared by the engine
// tests and the reader's tests under each inflate engine.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace kelvo::test {

// Noise with runs and repeats, like filtered rows.
inline std::vector<std::uint8_t> Mixed(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> data;
    while (data.size() < size) {
        const std::size_t run = rng() % 300;
        const int kind = static_cast<int>(rng() % 3);
        for (std::size_t i = 0; i < run && data.size() < size; ++i) {
            data.push_back(kind == 0   ? static_cast<std::uint8_t>(rng())
                           : kind == 1 ? std::uint8_t{0}
                                       : static_cast<std::uint8_t>(i % 7));
        }
    }
    return data;
}

// Inflates a zlib stream with plain zlib; fails on an incomplete stream or bytes after its end.
inline std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& stream,
                                         std::size_t expected) {
    std::vector<std::uint8_t> out(expected + 1);
    uLongf size = static_cast<uLongf>(out.size());
    uLong used = static_cast<uLong>(stream.size());
    EXPECT_EQ(uncompress2(out.data(), &size, stream.data(), &used), Z_OK);
    EXPECT_EQ(used, stream.size());
    out.resize(size);
    return out;
}

// zlib's own stream of raw at the level, primed with the dictionary if any.
inline std::vector<std::uint8_t> PlainDeflate(const std::vector<std::uint8_t>& raw, int level,
                                              const std::vector<std::uint8_t>& dictionary = {}) {
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) throw std::runtime_error("deflateInit");
    if (!dictionary.empty())
        deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size()));
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

// The zlib stream with its first header byte replaced and the check bits fixed.
inline std::vector<std::uint8_t> WithHeader(std::vector<std::uint8_t> stream, std::uint8_t cmf) {
    stream[0] = cmf;
    std::uint8_t flg = stream[1] & 0xE0;
    flg = static_cast<std::uint8_t>(flg + (31 - (cmf * 256 + flg) % 31) % 31);
    stream[1] = flg;
    return stream;
}

}  // namespace kelvo::test
