#include "png/row_inflater.h"

#include <cstdlib>
#include <new>

#include "png/row_unfilter.h"

namespace kelvo {
namespace {

voidpf ZAlloc(voidpf, uInt items, uInt size) {
    return std::malloc(std::size_t{items} * std::size_t{size});
}

void ZFree(voidpf, voidpf address) {
    std::free(address);
}

}  // namespace

std::int32_t TRowInflater::StartInflate() {
    if (InputBuffer) EndInflate();
    InputBuffer.reset(new (std::nothrow) std::uint8_t[kInputBufferSize]);
    if (!InputBuffer) return -1;
    ZStream = z_stream{};
    ZStream.next_in = InputBuffer.get();
    ZStream.avail_in = 0;
    ZStream.zalloc = ZAlloc;
    ZStream.zfree = ZFree;
    InputBufferSize = kInputBufferSize;
    if (inflateInit(&ZStream) != Z_OK) return -1;
    started_ = true;
    return 0;
}

std::int32_t TRowInflater::ReadRow() {
    ZStream.next_out = CurrentRow;
    ZStream.avail_out = static_cast<uInt>(RowLength);
    while (ZStream.avail_out > 0) {
        if (ZStream.avail_in == 0) {
            const std::int32_t refill = RefillInput ? RefillInput(*this) : -1;
            if (refill != 0) return refill;
        }
        const int status = inflate(&ZStream, Z_NO_FLUSH);
        if (status < 0) return status;
        // A stream asking for a preset dictionary would ask again forever;
        // PNG data never has one.
        if (status == Z_NEED_DICT) return Z_DATA_ERROR;
        // The compressed data ended before the image did.
        if (status == Z_STREAM_END && ZStream.avail_out > 0) return -1;
    }
    return UnfilterRow();
}

std::int32_t TRowInflater::UnfilterRow() {
    const std::size_t bpp = PixelBits >= 8 ? static_cast<std::size_t>(PixelBits + 7) / 8 : 1;
    const bool known = kelvo::UnfilterRow(CurrentRow[0], CurrentRow + 1, PreviousRow + 1,
                                          static_cast<std::size_t>(RowLength - 1), bpp);
    return known ? 0 : -1;
}

void TRowInflater::ResetInflate() {
    if (started_) inflateReset(&ZStream);
    ZStream.next_in = InputBuffer.get();
    ZStream.avail_in = 0;
}

void TRowInflater::EndInflate() noexcept {
    InputBuffer.reset();
    InputBufferSize = 0;
    if (started_) inflateEnd(&ZStream);
    started_ = false;
}

}  // namespace kelvo
