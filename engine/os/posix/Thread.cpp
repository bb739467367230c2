// POSIX backend of engine/os/Thread.h: detached threads.
// Depends on: pthreads.
#include "engine/os/Thread.h"

#include <pthread.h>

#include <new>

namespace os {
namespace {

struct Start {
    ThreadFunc fn;
    void* arg;
};

void* trampoline(void* p) {
    // Copied to this thread's stack so the heap block is freed before fn runs, even if fn never
    // returns.
    Start s = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    s.fn(s.arg);
    return nullptr;
}

}  // namespace

bool startThread(ThreadFunc fn, void* arg) {
    if (!fn) return false;
    Start* s = new (std::nothrow) Start{fn, arg};
    if (!s) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete s;
        return false;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t t;
    // On success the new thread owns s and may already have freed it; on failure trampoline never
    // runs, so s is deleted here.
    int rc = pthread_create(&t, &attr, trampoline, s);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete s;
        return false;
    }
    return true;
}

}  // namespace os
