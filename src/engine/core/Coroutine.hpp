// Hides <coroutine> versus <experimental/coroutine>: the browser toolchain's libc++ 13 has only the latter.
// Clang before 15 with libc++ takes the latter wherever it is there, the former otherwise.
#pragma once

#if defined(__clang__) && defined(_LIBCPP_VERSION) && __has_include(<experimental/coroutine>) && \
    (!__has_include(<coroutine>) || __clang_major__ < 15)
#include <experimental/coroutine>
namespace qvr::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace qvr::coro
#else
#include <coroutine>
namespace qvr::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace qvr::coro
#endif
