#include "LXThreadStarts.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<std::uint64_t> g_programThreadStarts{0};

using LXPthreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// True when the thread's start routine lies in the C++ standard library: the trampoline of
// std::thread and std::jthread.
bool StartsInStandardLibrary(void* (*start)(void*))
{
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(start), &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "libstdc++") != nullptr;
}

}  // namespace

// Every thread of the process passes through here: the dynamic linker finds this definition in
// the program before the C library's (or a sanitizer's), which it then calls.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument)
{
    static const auto next = reinterpret_cast<LXPthreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    const int result = next(thread, attributes, start, argument);
    if (result == 0 && StartsInStandardLibrary(start))
        g_programThreadStarts.fetch_add(1);
    return result;
}

std::uint64_t LXProgramThreadStarts()
{
    return g_programThreadStarts.load();
}
