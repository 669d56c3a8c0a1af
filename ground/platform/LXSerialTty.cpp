/*
 * Drives a serial line through the Linux terminal calls. A descriptor is opened and locked by
 * LXTtyOpen, given its line settings by LXTtyConfigure, then read and written without blocking
 * until LXTtyClose. The caller holds the descriptor and does the waiting: a transfer answers Done
 * with a count that may be short, Nothing to try again later, or Failed. The write observers are
 * the one state shared by the whole process; they hear of the writes on every descriptor, and
 * their list is guarded by a lock.
 */
#include "ground/platform/LXSerialTty.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct BaudCode {
    int rate;
    speed_t code;
};

constexpr BaudCode kBauds[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Only exact rates match; for another one, such as 250000, code is left unset, so callers must
// check the answer before using it.
bool BaudCodeOf(int rate, speed_t& code)
{
    for (const BaudCode& b : kBauds) {
        if (b.rate == rate) {
            code = b.code;
            return true;
        }
    }
    return false;
}

tcflag_t WordSize(int bits)
{
    switch (bits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

struct WriteObservers {
    std::mutex lock;
    std::vector<std::pair<int, std::function<void(int, std::ptrdiff_t)>>> list;
    // Mirrors whether list has entries; changed only under lock.
    std::atomic<bool> any{false};  // the writes of a real device never take the lock
    int nextKey = 1;
};

WriteObservers& Observers()
{
    static WriteObservers observers;
    return observers;
}

void TellWriteObservers(int fd, std::ptrdiff_t bytes)
{
    WriteObservers& o = Observers();
    if (!o.any.load(std::memory_order_acquire))
        return;
    // Observers run with the lock held, so one must not add or remove observers or call
    // LXTtyWrite: the mutex is not recursive. In return, once a removal has come back, that
    // observer is no longer running.
    std::lock_guard<std::mutex> guard(o.lock);
    for (const auto& entry : o.list)
        entry.second(fd, bytes);
}

}  // namespace

int LXTtyAddWriteObserver(std::function<void(int fd, std::ptrdiff_t bytes)> observer)
{
    WriteObservers& o = Observers();
    std::lock_guard<std::mutex> guard(o.lock);
    const int key = o.nextKey++;
    o.list.emplace_back(key, std::move(observer));
    o.any.store(true, std::memory_order_release);
    return key;
}

void LXTtyRemoveWriteObserver(int key)
{
    WriteObservers& o = Observers();
    std::lock_guard<std::mutex> guard(o.lock);
    std::erase_if(o.list, [key](const auto& entry) { return entry.first == key; });
    o.any.store(!o.list.empty(), std::memory_order_release);
}

LXTtyOpenResult LXTtyOpen(const char* path, int& fd)
{
    // O_NONBLOCK keeps the open from waiting for a carrier and later transfers from blocking;
    // O_CLOEXEC keeps a started program from inheriting the descriptor and with it the lock.
    fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // EBUSY is the answer when another holder has set TIOCEXCL. Any other failure, a refused
    // permission included, counts as Missing.
    if (fd < 0)
        return errno == EBUSY ? LXTtyOpenResult::Busy : LXTtyOpenResult::Missing;
    // TIOCEXCL does not stop root (CI runs as root); the lock refuses every second holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
        return LXTtyOpenResult::Busy;
    }
    ::ioctl(fd, TIOCEXCL);
    return LXTtyOpenResult::Ok;
}

bool LXTtyBaudSupported(int baud)
{
    speed_t code;
    return BaudCodeOf(baud, code);
}

bool LXTtyConfigure(int fd, const LXTtyLine& line)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    speed_t code;
    if (!BaudCodeOf(line.baud, code))
        return false;
    ::cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // cfmakeraw leaves some of these flags alone, so what an earlier user of the port set is
    // cleared before the wanted ones are added.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the carrier line, so a device that never raises it still works.
    t.c_cflag |= CLOCAL | CREAD | WordSize(line.wordLength);
    if (line.parity == 1)
        t.c_cflag |= PARENB | PARODD;
    else if (line.parity == 2)
        t.c_cflag |= PARENB;
    if (line.stopBits == 2)
        t.c_cflag |= CSTOPB;
    if (line.rtsCts)
        t.c_cflag |= CRTSCTS;
    if (line.xonXoff)
        t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    // Reads return at once with what has arrived; the port layer does its own waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, code) != 0 || ::cfsetospeed(&t, code) != 0)
        return false;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

bool LXTtySetBaud(int fd, int baud)
{
    speed_t code;
    if (!BaudCodeOf(baud, code))
        return false;
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    if (::cfsetispeed(&t, code) != 0 || ::cfsetospeed(&t, code) != 0)
        return false;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

LXTtyIo LXTtyRead(int fd, void* buffer, std::size_t n, std::size_t& count)
{
    count = 0;
    // A read of 0 bytes would look like an empty line or a hang-up below.
    if (n == 0)
        return LXTtyIo::Nothing;
    const ssize_t r = ::read(fd, buffer, n);
    if (r > 0) {
        count = static_cast<std::size_t>(r);
        return LXTtyIo::Done;
    }
    if (r < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return LXTtyIo::Nothing;
        return LXTtyIo::Failed;
    }
    // A raw read with VMIN 0 returns 0 both when nothing has arrived and after a hang-up; only
    // the second leaves POLLHUP standing.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        return LXTtyIo::Failed;
    return LXTtyIo::Nothing;
}

LXTtyIo LXTtyWrite(int fd, const void* bytes, std::size_t n, std::size_t& count)
{
    count = 0;
    if (n == 0)
        return LXTtyIo::Nothing;
    // Observers are told before the bytes can leave, then corrected: if 4 of 10 are taken they
    // hear 10 and -6, and after a failure 10 and -10.
    TellWriteObservers(fd, static_cast<std::ptrdiff_t>(n));
    const ssize_t r = ::write(fd, bytes, n);
    // Saved because the observers called next may change errno.
    const int error = errno;
    if (r < static_cast<ssize_t>(n))
        TellWriteObservers(fd, -static_cast<std::ptrdiff_t>(r > 0 ? n - static_cast<std::size_t>(r) : n));
    if (r > 0) {
        count = static_cast<std::size_t>(r);
        return LXTtyIo::Done;
    }
    if (r == 0 || error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
        return LXTtyIo::Nothing;
    return LXTtyIo::Failed;
}

// A failed query also answers 0, the same as an empty queue.
int LXTtyPendingOutput(int fd)
{
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

bool LXTtyPurge(int fd)
{
    return ::tcflush(fd, TCIOFLUSH) == 0;
}

bool LXTtyBreak(int fd, bool on)
{
    return ::ioctl(fd, on ? TIOCSBRK : TIOCCBRK) == 0;
}

bool LXTtyRaiseModemLines(int fd, int bits)
{
    return ::ioctl(fd, TIOCMBIS, &bits) == 0;
}

bool LXTtyLowerModemLines(int fd, int bits)
{
    return ::ioctl(fd, TIOCMBIC, &bits) == 0;
}

// -1 means failure; 0 is a valid answer with no line raised.
int LXTtyModemLines(int fd)
{
    int bits = 0;
    if (::ioctl(fd, TIOCMGET, &bits) != 0)
        return -1;
    return bits;
}

void LXTtyClose(int& fd)
{
    if (fd >= 0) {
        // The exclusive flag belongs to the terminal, not to this descriptor: a pseudo-terminal
        // whose master stays open would keep refusing other openers after the close.
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
    // Makes a second close do nothing, even if the number has been reused.
    fd = -1;
}
