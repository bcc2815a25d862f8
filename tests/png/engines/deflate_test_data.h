// Input and a plain-zlib check shared by the deflate engine and segment tests.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <random>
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

}  // namespace kelvo::test
