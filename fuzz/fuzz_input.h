// Takes a fuzz input apart into the choices of one run: small numbers first,
// then whatever bytes are left. An exhausted input reads as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvo::fuzz {

class TFuzzInput {
public:
    TFuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t U16() { return Byte() | static_cast<std::uint32_t>(Byte()) << 8; }
    std::uint32_t U32() { return U16() | U16() << 16; }
    bool Bit() { return (Byte() & 1) != 0; }
    std::size_t Left() const { return size_ - at_; }
    // A number from 0 to count - 1.
    std::uint32_t Below(std::uint32_t count) { return count ? U16() % count : 0; }
    // Up to `longest` bytes as text.
    std::string Text(std::size_t longest) {
        std::string text(Below(static_cast<std::uint32_t>(longest) + 1), '\0');
        for (char& c : text) c = static_cast<char>(Byte());
        return text;
    }
    // The rest of the input, then a pattern derived from it, without end.
    std::uint8_t Pixel() {
        if (at_ < size_) return data_[at_++];
        state_ = state_ * 1664525u + 1013904223u + static_cast<std::uint32_t>(size_);
        return static_cast<std::uint8_t>(state_ >> 24);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::uint32_t state_ = 0;
};

}  // namespace kelvo::fuzz
