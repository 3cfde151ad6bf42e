// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <vector>

namespace tessel {

// Memory for a buffer of many pages (a photo's pixels) asks the system for large pages where
// it hands them out on request (Linux's transparent huge pages in "madvise" mode): each page
// touched for the first time costs a fault, and in a large picture's run the faults of small
// pages add up to a good part of its decode. Nothing else changes: the buffer is an ordinary
// vector, and where the system has no large pages it gets small ones as before.
void advise_large_pages(void* data, std::size_t bytes) noexcept;

// n value-initialised elements, in large pages when they take enough memory to gain from
// them.
template <typename T>
std::vector<T> large_buffer(std::size_t n) {
    std::vector<T> buffer;
    buffer.reserve(n);
    advise_large_pages(buffer.data(), n * sizeof(T));
    buffer.resize(n);
    return buffer;
}

}  // namespace tessel
