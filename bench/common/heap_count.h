// Heap allocations made so far by the whole process: a benchmark reads it before and after its
// loop to show that a steady frame allocates nothing. Linking folio_heap_count swaps in the
// counting operator new.
#pragma once

#include <cstdint>

namespace folio::bench {

uint64_t HeapAllocations();

} // namespace folio::bench
