// Hides <coroutine> versus <experimental/coroutine>: the browser toolchain's libc++ 14 has only the latter.
#pragma once

#if defined(__clang__) && defined(_LIBCPP_VERSION) && __has_include(<experimental/coroutine>) && \
    !__has_include(<coroutine>)
#include <experimental/coroutine>
namespace qvr::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace qvr::coro
#elif defined(__clang__) && defined(_LIBCPP_VERSION) && __clang_major__ < 15 && __has_include(<experimental/coroutine>)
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
