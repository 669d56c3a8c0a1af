#include "LXSideBySide.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

extern char** environ;

namespace {

unsigned UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

LXSideBySideJobs::LXSideBySideJobs(unsigned width) : m_width(width == 0 ? UsableProcessors() : width) {}

LXSideBySideJobs::~LXSideBySideJobs()
{
    Finish();
}

void LXSideBySideJobs::Add(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::move(job));
        // A thread for each job until there are as many as the width.
        if (m_threads.size() < m_width)
            m_threads.emplace_back([this] { Work(); });
    }
    m_changed.notify_one();
}

void LXSideBySideJobs::Finish()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_finishing = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
    std::lock_guard<std::mutex> guard(m_lock);
    m_finishing = false;
}

void LXSideBySideJobs::Work()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_finishing; });
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

void LXSideBySide(std::size_t count, const std::function<void(std::size_t)>& job)
{
    LXSideBySideJobs jobs;
    for (std::size_t i = 0; i < count; ++i)
        jobs.Add([&job, i] { job(i); });
    jobs.Finish();
}

LXToolResult LXRunToolAlongside(const std::vector<std::string>& argv)
{
    LXToolResult result;
    if (argv.empty())
        return result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto 1 and 2 clears close-on-exec there: the program writes into its own pipe only.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        result.exitCode = 127;
        result.output = argv[0] + ": cannot be started";
        return result;
    }
    std::array<char, 4096> buf;
    for (;;) {
        const ssize_t n = ::read(fds[0], buf.data(), buf.size());
        if (n > 0)
            result.output.append(buf.data(), static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
