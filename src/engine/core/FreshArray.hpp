// A large array straight from the C allocator. From calloc, its fresh pages read as zero and take memory
// only once written, so the parts never touched cost nothing; that is why the atlas and the draw list's
// fixed cells use it instead of a zero-filling vector.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace qvr {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// What a large calloc costs before it is written. Most C libraries hand out fresh pages that read as zero
// and take memory only once written (Lazy); the browser's allocator writes zeros over all of it (Written),
// so there a caller that counts on the saving takes unset memory and zeroes the parts as it comes to them.
// The front-end says which it runs on.
enum class CallocPages { Lazy, Written };

template <class T>
using FreshArray = std::unique_ptr<T[], FreeDeleter>;

// `count` elements, zero unless `zeroed` is false (then unset). Throws std::bad_alloc when out of memory.
template <class T>
FreshArray<T> MakeFreshArray(std::size_t count, bool zeroed = true) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    void* p = zeroed ? std::calloc(count, sizeof(T)) : std::malloc(count * sizeof(T));
    if (!p) throw std::bad_alloc();
    return FreshArray<T>(static_cast<T*>(p));
}

}  // namespace qvr
