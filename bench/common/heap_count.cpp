/*
 * Replaces the global operator new with one that bumps a process-wide atomic count before it calls
 * malloc, and lets benchmarks read that count.
 */
#include "heap_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> allocations{0};
} // namespace

// The counting allocator pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhaustion here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace folio::bench {

uint64_t HeapAllocations() {
    return allocations.load(std::memory_order_relaxed);
}

} // namespace folio::bench
