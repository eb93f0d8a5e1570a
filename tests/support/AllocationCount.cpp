#include "support/AllocationCount.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

// noinline keeps GCC from pairing the inlined malloc/free with new/delete expressions and warning about a
// mismatch that is not there.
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

namespace qvr {

long long AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }

bool AllocationCountingWorks() {
    const long long before = AllocationCount();
    // A direct call is never elided, and the volatile keeps its result from being dropped.
    void* volatile probe = ::operator new(16);
    ::operator delete(probe);
    return AllocationCount() != before;
}

}  // namespace qvr
