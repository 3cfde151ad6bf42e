// SPDX-License-Identifier: MIT

#include "large_buffers.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tessel {

namespace {

// A large page, and the smallest buffer worth asking them for: two of them, so that at least
// one lies wholly inside it whatever its alignment.
constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;
constexpr std::size_t SMALL_PAGE = 4096;

}  // namespace

void advise_large_pages(void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < 2 * LARGE_PAGE) return;
    // The advice covers whole small pages inside the buffer; the system backs the large-page
    // aligned part of them with large pages. A refusal leaves the small pages.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t start = (first + SMALL_PAGE - 1) & ~(SMALL_PAGE - 1);
    const std::uintptr_t end = (first + bytes) & ~(SMALL_PAGE - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace tessel
