#include "platform/pool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_ASAN 1
#endif
#endif

#ifdef POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr size_t kGrain = 16;
constexpr size_t kClasses = pool::kMaxBlock / kGrain;

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so it stays usable after the thread's Closer has run (objects
// destroyed later in the thread's or program's exit then go straight to the heap).
struct Shelves {
    FreeBlock* head[kClasses];
    size_t count[kClasses];
    bool closed;
};

thread_local Shelves shelves;

size_t classOf(size_t bytes) { return (bytes + kGrain - 1) / kGrain - 1; }
size_t blockSize(size_t cls) { return (cls + 1) * kGrain; }

// A waiting block is out of bounds to everyone but the pool: all but its link word.
void hide(FreeBlock* b, size_t bytes) {
#ifdef POOL_ASAN
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(b) + sizeof(FreeBlock), bytes - sizeof(FreeBlock));
#else
    (void)b;
    (void)bytes;
#endif
}
void show(void* b, size_t bytes) {
#ifdef POOL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(b, bytes);
#else
    (void)b;
    (void)bytes;
#endif
}

struct Closer {
    bool armed = false;
    ~Closer() {
        shelves.closed = true;
        for (size_t c = 0; c < kClasses; ++c) {
            while (FreeBlock* b = shelves.head[c]) {
                shelves.head[c] = b->next;
                show(b, blockSize(c));
                ::operator delete(b);
            }
            shelves.count[c] = 0;
        }
    }
};

thread_local Closer closer;

}  // namespace

namespace pool {

void* Allocate(size_t bytes) {
    if (bytes == 0 || bytes > kMaxBlock || shelves.closed) return ::operator new(bytes ? bytes : 1);
    const size_t c = classOf(bytes);
    if (FreeBlock* b = shelves.head[c]) {
        shelves.head[c] = b->next;
        --shelves.count[c];
        show(b, blockSize(c));
        return b;
    }
    closer.armed = true;  // makes sure the thread empties its shelves at its end
    return ::operator new(blockSize(c));
}

void Free(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (bytes == 0 || bytes > kMaxBlock || shelves.closed) {
        ::operator delete(block);
        return;
    }
    const size_t c = classOf(bytes);
    if (shelves.count[c] * blockSize(c) >= pool::kKeepBytes) {
        ::operator delete(block);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    b->next = shelves.head[c];
    shelves.head[c] = b;
    ++shelves.count[c];
    hide(b, blockSize(c));
}

}  // namespace pool
