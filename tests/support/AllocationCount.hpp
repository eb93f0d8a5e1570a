// Heap allocations, counted by a replacement of the global operator new that only counts and forwards to
// malloc. Linking AllocationCount.cpp (CMake: qvr_alloc_count) puts it in the whole executable: the
// benchmarks, and the engine tests that hold the mixer to allocating nothing.
#pragma once

namespace qvr {

// Made through operator new since the program started, on every thread.
long long AllocationCount();

// True when the counting operator new is the one in effect; a zero count means nothing otherwise.
bool AllocationCountingWorks();

// The allocations made since it was made.
class AllocationCounter {
public:
    AllocationCounter() : start_(AllocationCount()) {}
    long long Count() const { return AllocationCount() - start_; }

private:
    long long start_;
};

}  // namespace qvr
