/*
 * Asks the kernel to back big buffers with 2 MiB pages; a null pointer or a buffer under 8 MiB is
 * left alone.
 */
#include "core/storage/LargePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace brimlet::LargePages {

void advise(void* data, size_t bytes) {
    constexpr uintptr_t kLargePage = 2 * 1024 * 1024;
    if (data == nullptr || bytes < 4 * kLargePage) return;
    // The whole large pages inside the buffer.
    auto begin = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    // Rounded down, so the advice never reaches past the buffer.
    auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace brimlet::LargePages
