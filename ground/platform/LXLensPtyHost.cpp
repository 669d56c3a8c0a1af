#include "ground/platform/LXLensPtyHost.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "ground/platform/LXSerialTty.h"

// ---- LXPtyPair ----------------------------------------------------------------------------

LXPtyPair::~LXPtyPair()
{
    Close();
}

bool LXPtyPair::Open(std::string& error)
{
    Close();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        Close();
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        Close();
        return false;
    }
    m_slavePath = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slave < 0) {
        error = "cannot open " + m_slavePath + ": " + std::strerror(errno);
        Close();
        return false;
    }
    struct stat st {};
    m_slaveDevice = ::fstat(m_slave, &st) == 0 ? st.st_rdev : 0;
    // Raw from the start: no echo and no line editing before the program programs the line.
    termios t{};
    if (::tcgetattr(m_slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
    }
    return true;
}

void LXPtyPair::CloseMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

void LXPtyPair::Close()
{
    if (m_slave >= 0)
        ::close(m_slave);
    m_slave = -1;
    m_slaveDevice = 0;
    CloseMaster();
    m_slavePath.clear();
}

// ---- LXLensPtyHost ------------------------------------------------------------------------

LXLensPtyHost::LXLensPtyHost(std::shared_ptr<LXLensSimulator> simulator) : m_simulator(std::move(simulator)) {}

LXLensPtyHost::~LXLensPtyHost()
{
    Stop();
}

bool LXLensPtyHost::Start(std::string& error)
{
    Stop();
    if (!m_pty.Open(error))
        return false;
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        m_pty.Close();
        return false;
    }
    m_simulator->Reconnect();
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    m_observer = LXTtyAddWriteObserver([this](int fd, std::ptrdiff_t bytes) { Written(fd, bytes); });
    return true;
}

void LXLensPtyHost::Stop()
{
    if (m_observer != 0)
        LXTtyRemoveWriteObserver(m_observer);
    m_observer = 0;
    if (m_thread.joinable()) {
        m_stop = true;
        const char c = 1;
        [[maybe_unused]] const ssize_t w = ::write(m_wake[1], &c, 1);
        m_thread.join();
    }
    EndHold();
    for (int& fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    m_pty.Close();
}

// Threads other than the host's own call this under m_holdLock, under which the host's thread
// closes the master side on a hang-up.
int LXLensPtyHost::Unread() const
{
    int n = 0;
    const int master = m_pty.Master();
    return master >= 0 && ::ioctl(master, FIONREAD, &n) == 0 ? n : 0;
}

void LXLensPtyHost::Written(int fd, std::ptrdiff_t bytes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != m_pty.SlaveDevice())
        return;
    {
        std::lock_guard<std::mutex> guard(m_holdLock);
        if (m_pty.Master() < 0)
            return;
        if (bytes < 0) {
            // What the write did not take is not coming.
            m_owed -= std::min(m_owed, static_cast<std::size_t>(-bytes));
            if (m_owed == 0)
                m_hold.reset();
            return;
        }
        m_owed += static_cast<std::size_t>(bytes);
        if (!m_hold) {
            m_hold = std::make_unique<LXDeviceClockHold>();
            m_lastRead = std::chrono::steady_clock::now();
        }
    }
    const char c = 0;
    [[maybe_unused]] const ssize_t w = ::write(m_wake[1], &c, 1);
}

void LXLensPtyHost::Caught(std::size_t bytes)
{
    std::lock_guard<std::mutex> guard(m_holdLock);
    const auto now = std::chrono::steady_clock::now();
    if (bytes > 0)
        m_lastRead = now;
    m_owed -= std::min(m_owed, bytes);
    // The pseudo-terminal moves written bytes to the master side a moment later (kernel work):
    // bytes owed but not yet there are waited for, unless the line seems to have dropped them.
    if (m_hold && (m_owed == 0 || (Unread() == 0 && now - m_lastRead > std::chrono::milliseconds(kLXLensLostBytesMs)))) {
        m_hold.reset();
        m_owed = 0;
    }
}

void LXLensPtyHost::EndHold()
{
    std::lock_guard<std::mutex> guard(m_holdLock);
    m_hold.reset();
    m_owed = 0;
}

bool LXLensPtyHost::WaitIdle(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto unread = [this] {
        std::lock_guard<std::mutex> guard(m_holdLock);
        return Unread();
    };
    std::unique_lock<std::mutex> lock(m_roundLock);
    for (;;) {
        if (!m_thread.joinable())
            return true;
        // Bytes the thread has read are handed over within its round: once nothing is waiting,
        // two more rounds make sure the last of them reached the simulator.
        const bool empty = unread() == 0;
        const unsigned target = m_rounds + 2;
        const char c = 0;
        [[maybe_unused]] const ssize_t w = ::write(m_wake[1], &c, 1);
        if (!m_roundDone.wait_until(lock, deadline, [&] { return m_rounds >= target; }))
            return false;
        if (empty && unread() == 0)
            return true;
    }
}

void LXLensPtyHost::EndRound()
{
    {
        std::lock_guard<std::mutex> guard(m_roundLock);
        ++m_rounds;
    }
    m_roundDone.notify_all();
}

void LXLensPtyHost::Run()
{
    std::string out;
    while (!m_stop) {
        // Sleep until bytes arrive, the next reply is due, or Stop() wakes the thread; at most
        // 50 ms of real time, so that a change of the clock's speed is noticed.
        auto wakeAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        if (out.empty()) {
            if (const auto due = m_simulator->NextDue()) {
                const auto real = LXDeviceToReal(*due);
                if (real < wakeAt)
                    wakeAt = real;
            }
        }
        const auto left = std::max(wakeAt - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        const int master = m_pty.Master();
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {master, static_cast<short>(out.empty() ? POLLIN : POLLIN | POLLOUT), 0}};
        const nfds_t count = master >= 0 ? 2 : 1;
        if (::ppoll(fds, count, &ts, nullptr) < 0 && errno != EINTR)
            break;
        if (m_stop)
            break;
        if (fds[0].revents & POLLIN) {
            char drain[16];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (master < 0) {
            EndHold();
            EndRound();
            continue;
        }
        std::size_t got = 0;
        if (fds[1].revents & POLLIN) {
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                got = static_cast<std::size_t>(n);
                m_simulator->Receive(buf, got);
            }
        }
        out += m_simulator->TakeDue();
        while (!out.empty()) {
            const ssize_t n = ::write(master, out.data(), out.size());
            if (n <= 0)
                break;  // the line takes nothing now; tried again on the next round
            out.erase(0, static_cast<std::size_t>(n));
        }
        if (out.empty() && m_simulator->HungUp()) {
            {
                // Other threads look at the master side under this lock (Written, WaitIdle).
                std::lock_guard<std::mutex> guard(m_holdLock);
                m_pty.CloseMaster();
            }
            EndHold();
        }
        Caught(got);
        EndRound();
    }
    EndHold();
    EndRound();
}
