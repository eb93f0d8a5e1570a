// Heap allocation counting for the benchmarks: AllocCounter.cpp replaces the global operator new of the
// bench executable, and every benchmark reads the same count.
#pragma once

namespace qvr::bench {

// Heap allocations made through operator new since the program started (all threads).
long long Allocations();

// True when the counting operator new is the one in effect; a zero count means nothing otherwise.
bool AllocationCountingWorks();

}  // namespace qvr::bench
