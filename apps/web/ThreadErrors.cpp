// The thread and mutex error paths of the browser's C++ library. libc++ raises them as std::system_error,
// whose message text brings printf and the errno texts into the bundle for errors that only a misused lock
// or a thread that cannot start would raise. The link redirects libc++'s thrower here
// (apps/web/CMakeLists.txt); this one raises a std::runtime_error with the same context and the error's
// number, which the engine's containment catches and logs the same way. Nothing in the browser build
// catches std::system_error by type.
#include <stdexcept>
#include <string>

// The linker's name for the redirected std::__throw_system_error(int, const char*).
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" [[noreturn]] void __wrap__ZNSt3__220__throw_system_errorEiPKc(int code, const char* what) {
    throw std::runtime_error(std::string(what) + ": error " + std::to_string(code));
}
