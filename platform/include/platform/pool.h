#pragma once
// Small blocks recycled per size, for objects a game makes and drops every few frames (list
// links, worker actions). Each block is its own heap allocation, so a block still in use shows up
// as a leak like any other; only freed blocks wait in the pool, a bounded number of them per size,
// and each thread's pool is emptied when the thread ends.
#include <cstddef>
#include <memory>
#include <utility>

namespace pool {

// Blocks up to this size are recycled; larger ones go straight to the heap.
constexpr size_t kMaxBlock = 512;
// Bytes of freed blocks kept waiting per size: enough for the churn of a large game, little after
// it ends. Blocks freed beyond it go back to the heap.
constexpr size_t kKeepBytes = 256 * 1024;

void* Allocate(size_t bytes);
void Free(void* block, size_t bytes) noexcept;

}  // namespace pool

template <class T>
struct PoolAllocator {
    using value_type = T;
    static_assert(alignof(T) <= 16, "pool blocks are aligned to 16 bytes");

    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(size_t n) { return static_cast<T*>(pool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { pool::Free(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const PoolAllocator<U>&) const noexcept { return false; }
};

// make_shared with the object and its count in one pooled block.
template <class T, class... Args>
std::shared_ptr<T> MakePooled(Args&&... args) {
    return std::allocate_shared<T>(PoolAllocator<T>(), std::forward<Args>(args)...);
}
