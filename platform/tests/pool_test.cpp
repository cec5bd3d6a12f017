#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/pool.h"

namespace {

TEST(Pool, FreedBlocksComeBackForTheSameSizeAndLargeOnesWork) {
    for (size_t bytes : {size_t(1), size_t(16), size_t(17), size_t(100), pool::kMaxBlock}) {
        void* a = pool::Allocate(bytes);
        std::memset(a, 0xab, bytes);
        pool::Free(a, bytes);
        void* b = pool::Allocate(bytes);
        EXPECT_EQ(a, b) << bytes;
        std::memset(b, 0xcd, bytes);
        pool::Free(b, bytes);
    }
    // Too large to keep: the heap's own.
    std::vector<void*> big;
    for (int i = 0; i < 3; ++i) {
        big.push_back(pool::Allocate(pool::kMaxBlock + 1));
        std::memset(big.back(), 0, pool::kMaxBlock + 1);
    }
    for (void* p : big) pool::Free(p, pool::kMaxBlock + 1);
}

// Freed blocks of one size wait only up to the pool's bytes for that size; the rest go to the heap.
// On a thread of its own, so that the shelves start empty: those kept come back last in, first out.
TEST(Pool, KeepsFreedBlocksOfASizeOnlyUpToItsBytes) {
    std::thread([] {
        constexpr size_t bytes = 64, kept = pool::kKeepBytes / bytes;
        std::vector<void*> blocks(kept * 2);
        for (void*& b : blocks) b = pool::Allocate(bytes);
        for (void* b : blocks) pool::Free(b, bytes);
        std::vector<void*> again(kept);
        for (void*& b : again) b = pool::Allocate(bytes);
        for (size_t i = 0; i < kept; ++i) ASSERT_EQ(again[i], blocks[kept - 1 - i]) << "block " << i;
        for (void* b : again) pool::Free(b, bytes);
    }).join();
}

struct Tracked {
    std::shared_ptr<int> token = std::make_shared<int>(1);
};

// A pooled object let go by a thread-local destroyed after the thread's pool was emptied (as
// globals are after the main thread's) must still be freed, not shelved in a pool that is gone.
TEST(Pool, ObjectsFreedAfterTheThreadsPoolClosedAreReleased) {
    std::weak_ptr<int> token;
    std::thread([&] {
        struct Holder {
            std::shared_ptr<Tracked> object;
        };
        thread_local Holder holder;  // made before the pool, so destroyed after it
        holder.object = MakePooled<Tracked>();
        token = holder.object->token;
        auto other = MakePooled<Tracked>();  // freed into the pool while it is open
    }).join();
    EXPECT_TRUE(token.expired());
}

}  // namespace
