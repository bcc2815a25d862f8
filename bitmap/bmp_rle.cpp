/*
 * DecodeRle reads the run-length data two bytes at a time and passes each run, escape and absolute
 * run to a TRleCursor, which keeps the write position over the target's rows and drops any pixel
 * that falls outside the picture. The cursor's x and y only grow, so the loop stops once y passes
 * the top row. When the data runs out first, the cursor's position tells how many rows were never
 * reached. 4-bit pixels are packed two per byte, high nibble first, and Put keeps the other nibble
 * of the byte it writes.
 */
#include "bitmap/bmp_rle.h"

#include <algorithm>
#include <cstring>

namespace kelvo {
namespace {

enum Escape : std::uint8_t { kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2 };

// The write position; x and y may run past the picture, writes there are dropped.
class TRleCursor {
public:
    explicit TRleCursor(const TRleTarget& target) : t_(target) {}

    bool PastTop() const { return y_ >= t_.height; }
    // Rows from y upward count as not reached, except that row y counts as reached once x has got
    // to the width. Example: height 10, y 3 with x at the width gives 10 - 4 = 6, and with x 0 it
    // gives 7. The cap at height makes a y past the top give 0.
    int RowsNotReached() const {
        const std::int64_t reached =
            std::min<std::int64_t>(y_ + (x_ >= t_.width ? 1 : 0), t_.height);
        return static_cast<int>(t_.height - reached);
    }
    void NextLine() {
        x_ = 0;
        ++y_;
    }
    void Move(int dx, int dy) {
        x_ += dx;
        y_ += dy;
    }

    // `count` pixels of `value`; for 4 bits, the two nibbles of `value` alternate.
    void Run(int count, std::uint8_t value) {
        // For 8 bits the visible part of a run is one memset clipped to the row's end. x still
        // advances by the whole count, so a run past the edge leaves x beyond the width until the
        // next end of line.
        if (t_.bitsPerPixel == 8) {
            if (Visible()) {
                const std::int64_t n = std::min<std::int64_t>(count, t_.width - x_);
                std::memset(Row() + x_, value, static_cast<std::size_t>(n));
            }
            x_ += count;
            return;
        }
        // 4-bit runs go pixel by pixel through Put because a run can start on either nibble of a
        // byte. Example: count 3 with value 0xAB gives A, B, A.
        for (int i = 0; i < count; ++i)
            Put(static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F));
    }

    void Put(std::uint8_t index) {
        if (Visible()) {
            std::uint8_t* row = Row();
            if (t_.bitsPerPixel == 8) {
                row[x_] = index;
            } else {
                std::uint8_t& b = row[x_ / 2];
                // An even x is the byte's high nibble.
                b = x_ % 2 == 0 ? static_cast<std::uint8_t>((b & 0x0F) | index << 4)
                                : static_cast<std::uint8_t>((b & 0xF0) | (index & 0x0F));
            }
        }
        ++x_;
    }

private:
    bool Visible() const { return x_ < t_.width && y_ < t_.height; }
    std::uint8_t* Row() const { return t_.store.data() + y_ * t_.stride; }

    const TRleTarget& t_;
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;
};

}  // namespace

int DecodeRle(std::span<const std::uint8_t> data, const TRleTarget& target) {
    TRleCursor cursor(target);
    const bool four = target.bitsPerPixel == 4;
    std::size_t i = 0;
    // A single trailing byte cannot form a pair and is ignored.
    while (i + 2 <= data.size() && !cursor.PastTop()) {
        const std::uint8_t count = data[i];
        const std::uint8_t code = data[i + 1];
        i += 2;
        if (count != 0) {
            cursor.Run(count, code);
            continue;
        }
        if (code == kEndOfLine) {
            cursor.NextLine();
        } else if (code == kEndOfBitmap) {
            return 0;
        } else if (code == kDelta) {
            // A delta without its two offset bytes counts as the data ending.
            if (i + 2 > data.size()) return cursor.RowsNotReached();
            // Both offsets are unsigned bytes, so a delta only moves right and toward the top.
            cursor.Move(data[i], data[i + 1]);
            i += 2;
        } else {
            // Absolute run of `code` pixels, padded to a 16-bit boundary.
            const std::size_t bytes = four ? (code + 1u) / 2 : code;
            // When the data ends inside the run, only the bytes that are present are drawn.
            const std::size_t present = std::min(bytes, data.size() - i);
            for (std::size_t k = 0; k < present; ++k) {
                const std::uint8_t b = data[i + k];
                if (!four) {
                    cursor.Put(b);
                } else {
                    cursor.Put(static_cast<std::uint8_t>(b >> 4));
                    // For an odd count, the low nibble of the last byte is padding and is not
                    // drawn. Example: code 3 takes 2 bytes and gives the high, low and high
                    // nibbles.
                    if (2 * k + 1 < code) cursor.Put(static_cast<std::uint8_t>(b & 0x0F));
                }
            }
            // Example: an 8-bit run of 3 skips 4 bytes, and a 4-bit run of 5 uses 3 bytes and
            // skips 4. An index past the end simply fails the loop test.
            i += bytes + (bytes & 1);
        }
    }
    return cursor.PastTop() ? 0 : cursor.RowsNotReached();
}

}  // namespace kelvo
