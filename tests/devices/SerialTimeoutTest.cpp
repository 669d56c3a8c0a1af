// Timed writes and reads of the serial port layer when the caller is held up: the time-out
// counts only once the port has been offered the bytes, and a reply already waiting when the
// time-out has passed is still read.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "PtyPortSupport.h"

namespace {

class SerialWriteTimeout : public LXPtyPortTest {};

// A thread preempted for longer than its time-out between starting the write and making it:
// device time runs a billion times faster than real time, so the 1 ms a time-out of 0 allows
// has passed before the write loop first looks at the clock, however quick the machine. The
// command must still reach the device whole (the port takes 7 bytes at once); it used to be
// skipped and reported as a time-out.
TEST_F(SerialWriteTimeout, ACallerHeldUpPastTheTimeOutStillWritesOnce)
{
    struct Case {
        const char* what;
        long timeoutMs;
    } cases[] = {{"time-out 0 (1 ms)", 0}, {"time-out 1 ms", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int written = -1;
        {
            LXClockSpeed speed(1e9);
            written = m_port.WriteTimed("050540\n", 7, c.timeoutMs);
        }
        EXPECT_EQ(written, 7);
        EXPECT_EQ(LXReadMaster(m_pty.Master()), "050540\n");
    }
}

// A line whose device has already sent its bytes: they are all waiting at the first read, and
// the line counts how often it was read.
class WaitingLine : public wxIOBase {
public:
    explicit WaitingLine(std::string bytes) : m_bytes(std::move(bytes)) {}
    int ClosePort() override { return 0; }
    int OpenPort(const char*, const SerialSettings*) override { return 0; }
    bool IsPortOpen() const override { return true; }
    int ReadBytes(void* buffer, std::size_t count) override
    {
        ++m_reads;
        const std::size_t n = std::min(count, m_bytes.size() - m_at);
        std::memcpy(buffer, m_bytes.data() + m_at, n);
        m_at += n;
        return static_cast<int>(n);
    }
    int WriteBytes(const void*, std::size_t count) override { return static_cast<int>(count); }

    std::string m_bytes;
    std::size_t m_at = 0;
    int m_reads = 0;
};

// A reader preempted past its time-out before its first look at the line, as above: the reply
// the device sent in time is read whole and reported as arrived (it used to be left on the line
// and reported as a time-out). With nothing waiting, the read still ends as a time-out; and a
// device that never stops talking still ends the read.
TEST(SerialReadTimeout, AReaderHeldUpPastTheTimeOutStillTakesTheWaitingReply)
{
    struct Case {
        const char* what;
        std::string line;
        int result;
        std::string out;
    } cases[] = {
        {"a whole reply waiting", "OK 050540\r", 1, "OK 050540"},
        {"part of a reply waiting", "OK 05", 0, "OK 05"},
        {"nothing waiting", "", 0, ""},
        {"an endless talker", std::string(100000, 'x'), 0, std::string(4096, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitingLine line(c.line);
        std::string out;
        int result = -2;
        {
            LXClockSpeed speed(1e9);
            result = line.ReadUntilEnd(out, "\r", 0, 0);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
