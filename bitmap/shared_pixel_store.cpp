/*
 * Each handle points at one heap Block holding the bytes, their size and an atomic count of the
 * handles that share it. Copying a handle raises the count, moving one hands over the pointer, and
 * every way a handle lets go of a block goes through Release, which deletes the block when its
 * last handle leaves. Writers call MakeOwn before writing through Data, so a shared block is
 * copied first. Data and Size dereference the block, so they need a handle that holds one.
 */
#include "bitmap/shared_pixel_store.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/exceptions.h"

namespace kelvo {

struct TSharedPixelStore::Block {
    std::atomic<long> sharers{1};
    std::size_t size = 0;
    std::uint8_t* bytes = nullptr;

    // calloc lets large blocks come straight from fresh zero pages instead of
    // being cleared by hand.
    static Block* New(std::size_t size, bool zeroed) {
        // A zero size still asks for one byte, so a null result always means the allocation
        // failed.
        void* p = zeroed ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1);
        if (!p) throw EOutOfMemory();
        // nothrow, so that the byte buffer can still be freed before raising when the Block itself
        // cannot be allocated.
        auto* block = new (std::nothrow) Block;
        if (!block) {
            std::free(p);
            throw EOutOfMemory();
        }
        block->size = size;
        block->bytes = static_cast<std::uint8_t*>(p);
        return block;
    }
    ~Block() { std::free(bytes); }
};

TSharedPixelStore::TSharedPixelStore(std::size_t size) : block_(Block::New(size, true)) {}

TSharedPixelStore::TSharedPixelStore(const TSharedPixelStore& other) noexcept
    : block_(other.block_) {
    // Relaxed is enough for the increment because the new sharer reached the block through a
    // handle that already holds it.
    if (block_) block_->sharers.fetch_add(1, std::memory_order_relaxed);
}

TSharedPixelStore::TSharedPixelStore(TSharedPixelStore&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)) {}

TSharedPixelStore& TSharedPixelStore::operator=(const TSharedPixelStore& other) noexcept {
    // The count is raised before the old block is released, so self-assignment, or assignment
    // between handles of one block, never drops the count to zero in between.
    if (other.block_) other.block_->sharers.fetch_add(1, std::memory_order_relaxed);
    Release(std::exchange(block_, other.block_));
    return *this;
}

TSharedPixelStore& TSharedPixelStore::operator=(TSharedPixelStore&& other) noexcept {
    if (this != &other) Release(std::exchange(block_, std::exchange(other.block_, nullptr)));
    return *this;
}

TSharedPixelStore::~TSharedPixelStore() {
    Release(block_);
}

void TSharedPixelStore::Reset() noexcept {
    Release(std::exchange(block_, nullptr));
}

void TSharedPixelStore::Release(Block* block) noexcept {
    // Release: this sharer's reads and copies of the bytes come before the
    // count drops, for whoever sees the lower count (acquire) and then writes
    // in place or frees the block.
    if (block && block->sharers.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block;
}

void TSharedPixelStore::MakeOwn() {
    // The acquire load pairs with Release's decrement, so a handle that finds itself alone has
    // seen the other sharers' last reads before it writes in place.
    if (!block_ || block_->sharers.load(std::memory_order_acquire) == 1) return;
    // No zeroing is needed, because every byte is overwritten by the copy.
    Block* copy = Block::New(block_->size, false);
    if (block_->size != 0) std::memcpy(copy->bytes, block_->bytes, block_->size);
    // The shared block is released only after the copy has succeeded; if New throws, this handle
    // still holds the shared block.
    Release(std::exchange(block_, copy));
}

std::uint8_t* TSharedPixelStore::Data() {
    return block_->bytes;
}
const std::uint8_t* TSharedPixelStore::Data() const {
    return block_->bytes;
}
std::size_t TSharedPixelStore::Size() const {
    return block_->size;
}

}  // namespace kelvo
