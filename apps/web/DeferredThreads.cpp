// Threads for a page without them. The browser build has no pthreads (they would need SharedArrayBuffer
// and cross-origin isolation), and Emscripten's stub makes every std::thread constructor throw. The local
// services start worker threads whose work the host releases at a fixed frame and then joins, so here a
// thread runs on the main thread at the moment it is joined (at once when detached): the completion lands
// in the same frame as on the desktop.
//
// What this cannot do: a thread that the main thread waits for before joining it (a condition variable
// it must signal) would wait forever, since a wait on the page returns at once without anyone running.
// Services like that need a same-thread path of their own for the browser.
#include <pthread.h>

#include <cerrno>
#include <new>

namespace {

struct DeferredThread {
    void* (*run)(void*);
    void* arg;
};

void* RunNow(pthread_t thread) {
    auto* t = reinterpret_cast<DeferredThread*>(thread);
    void* result = t->run(t->arg);
    delete t;
    return result;
}

}  // namespace

// These replace the weak stubs of Emscripten's single-threaded libc.
extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*run)(void*), void* arg) {
    auto* t = new (std::nothrow) DeferredThread{run, arg};
    if (!t) return EAGAIN;
    *thread = reinterpret_cast<pthread_t>(t);
    return 0;
}

int pthread_join(pthread_t thread, void** result) {
    if (!thread) return EINVAL;
    void* r = RunNow(thread);
    if (result) *result = r;
    return 0;
}

int pthread_detach(pthread_t thread) {
    if (!thread) return EINVAL;
    RunNow(thread);
    return 0;
}

}  // extern "C"
