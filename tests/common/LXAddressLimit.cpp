/*
 * Forks a child, lowers its limit, runs the body there and folds the wait status into one int.
 */
#include "common/LXAddressLimit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int LXRunWithAddressLimit(std::size_t limit, int (*body)(void*), void* context)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)limit;
    return body(context);
#else
    // Text still buffered at the fork would exist in both processes and could come out twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        rlimit r{};
        r.rlim_cur = r.rlim_max = limit;
        setrlimit(RLIMIT_AS, &r);
        // _exit skips the exit handlers and static destructors inherited from the parent.
        _exit(body(context));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        ;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}
