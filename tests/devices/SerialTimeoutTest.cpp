// Timed writes of the serial port layer when the caller is held up: the time-out counts only
// once the port has been offered the bytes.
#include <string>

#include "DevicesTestSupport.h"
#include "devices/SerialPort.h"

namespace {

class SerialWriteTimeout : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_pty.Open(error)) << error;
        ASSERT_EQ(m_port.OpenPort(m_pty.SlavePath().c_str(), nullptr), 0);
    }
    void TearDown() override
    {
        m_port.ClosePort();
        m_pty.Close();
        LXTempDirTest::TearDown();
    }

    LXPtyPair m_pty;
    wxSerialPort m_port;
};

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

}  // namespace
