// A zero-filled block of pixel bytes that bitmaps share after Assign, with the
// count of its sharers. Bitmaps on different threads may share one block: a
// sharer that finds itself alone has seen every other sharer's last use of it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kelvo {

class TSharedPixelStore {
public:
    TSharedPixelStore() = default;
    // A new block of `size` zero bytes; raises EOutOfMemory.
    explicit TSharedPixelStore(std::size_t size);
    TSharedPixelStore(const TSharedPixelStore& other) noexcept;  // shares the block
    TSharedPixelStore(TSharedPixelStore&& other) noexcept;
    TSharedPixelStore& operator=(const TSharedPixelStore& other) noexcept;
    TSharedPixelStore& operator=(TSharedPixelStore&& other) noexcept;
    ~TSharedPixelStore();

    explicit operator bool() const { return block_ != nullptr; }
    void Reset() noexcept;

    // Copies the block when another handle shares it, so that writing through
    // Data() touches no one else's pixels; raises EOutOfMemory.
    void MakeOwn();
    std::uint8_t* Data();
    const std::uint8_t* Data() const;
    std::size_t Size() const;

private:
    struct Block;
    explicit TSharedPixelStore(Block* block) noexcept : block_(block) {}
    static void Release(Block* block) noexcept;

    Block* block_ = nullptr;
};

}  // namespace kelvo
