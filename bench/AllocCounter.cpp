#include "AllocCounter.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts every heap allocation of this executable; noinline keeps GCC from pairing the inlined
// malloc/free with new/delete expressions and warning about a mismatch that is not there.
namespace {
std::atomic<long long> gAllocations{0};
}

[[gnu::noinline]] void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return ::operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace qvr::bench {

long long Allocations() { return gAllocations.load(std::memory_order_relaxed); }

bool AllocationCountingWorks() {
    long long before = Allocations();
    // A direct call is never elided, so it must show up in the count.
    void* probe = ::operator new(16);
    benchmark::DoNotOptimize(probe);
    ::operator delete(probe);
    return Allocations() != before;
}

}  // namespace qvr::bench
