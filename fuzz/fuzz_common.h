#pragma once
// Shared by the fuzz targets: a scratch directory as the current directory (the games read their
// files by relative path), writing one input there, and checksum repair for formats whose
// checksums would otherwise turn nearly every mutation away at the first page or chunk.
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// Makes a fresh directory the current one for the rest of the run and removes it at exit. In memory
// where possible: a disk file system flushes a file replaced by truncation or renaming on close.
inline void EnterScratchDir() {
    static std::filesystem::path dir;
    if (!dir.empty()) return;
    const char* base = std::getenv("TMPDIR");
    std::error_code ec;
    if (!base || !*base) base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/fuzz_XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    dir = tmpl;
    std::filesystem::current_path(dir);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    });
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

inline uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Every whole chunk after the signature gets the CRC of its type and data.
inline void FixPngCrcs(uint8_t* data, size_t size) {
    size_t at = 8;
    while (at + 12 <= size) {
        const uint32_t length = BigEndian32(data + at);
        if (length > size - at - 12) break;
        const uint32_t crc = uint32_t(crc32(0, data + at + 4, uInt(length) + 4));
        uint8_t* out = data + at + 8 + length;
        out[0] = uint8_t(crc >> 24), out[1] = uint8_t(crc >> 16), out[2] = uint8_t(crc >> 8), out[3] = uint8_t(crc);
        at += 12 + size_t(length);
    }
}

// Every whole page gets its CRC (polynomial 0x04c11db7, not reflected, computed with the CRC field 0).
inline void FixOggCrcs(uint8_t* data, size_t size) {
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            table[i] = r;
        }
    size_t at = 0;
    while (at + 27 <= size) {
        if (data[at] != 'O' || data[at + 1] != 'g' || data[at + 2] != 'g' || data[at + 3] != 'S') {
            ++at;
            continue;
        }
        const size_t segments = data[at + 26];
        if (at + 27 + segments > size) break;
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments; ++i) length += data[at + 27 + i];
        if (at + length > size) break;
        for (int i = 22; i < 26; ++i) data[at + i] = 0;
        uint32_t crc = 0;
        for (size_t i = 0; i < length; ++i) crc = (crc << 8) ^ table[((crc >> 24) & 0xff) ^ data[at + i]];
        for (int i = 0; i < 4; ++i) data[at + 22 + i] = uint8_t(crc >> (8 * i));
        at += length;
    }
}

// What one input may add to the heap at its peak. libFuzzer's limits see a single allocation
// (-malloc_limit_mb) or the whole process (-rss_limit_mb, far above): a file whose many small
// allocations add up to hundreds of megabytes passed both. The sanitizer's hooks see every
// allocation and every release; the first allocation past the limit ends the run with its stack,
// and libFuzzer keeps the input as a crash.
namespace heap {

inline std::atomic<long long> live{0};   // bytes the heap holds, less those it held before the hooks
inline std::atomic<long long> start{0};  // `live` when the input began
inline std::atomic<long long> limit{0};  // 0 between inputs

inline void OnAllocate(const volatile void*, size_t size) {
    const long long now = live.fetch_add((long long)size) + (long long)size;
    const long long cap = limit.load(std::memory_order_relaxed);
    if (cap == 0 || now - start.load(std::memory_order_relaxed) <= cap) return;
    limit = 0;  // the report below may allocate too
    // Through the sanitizer's own report: -close_fd_mask closes the target's stderr.
    static char message[128];
    std::snprintf(message, sizeof message, "ERROR: this input adds more than %lld MB to the heap at its peak", cap >> 20);
    __sanitizer_report_error_summary(message);
    __sanitizer_print_stack_trace();
    std::abort();
}

inline void OnRelease(const volatile void* p) {
    if (p && __sanitizer_get_ownership(p)) live.fetch_sub((long long)__sanitizer_get_allocated_size(p));
}

}  // namespace heap

// Call once, from LLVMFuzzerInitialize.
inline void WatchHeap() {
    if (!__sanitizer_install_malloc_and_free_hooks(heap::OnAllocate, heap::OnRelease)) {
        std::fprintf(stderr, "the sanitizer takes no more allocation hooks\n");
        std::abort();
    }
}

// Holds the heap of one input to `bytes` above where it stood when the bound was made.
class HeapBound {
public:
    explicit HeapBound(long long bytes) {
        heap::start = heap::live.load();
        heap::limit = bytes;
    }
    ~HeapBound() { heap::limit = 0; }
    HeapBound(const HeapBound&) = delete;
    HeapBound& operator=(const HeapBound&) = delete;
};

}  // namespace fuzz

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// A mutator that repairs the checksums after libFuzzer's own mutation, except now and then, so that
// the checks of the checksums themselves stay covered.
#define FUZZ_MUTATOR_WITH_CHECKSUMS(fix)                                                              \
    extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) { \
        size = LLVMFuzzerMutate(data, size, maxSize);                                                 \
        if (seed % 8 != 0) fix(data, size);                                                           \
        return size;                                                                                  \
    }
