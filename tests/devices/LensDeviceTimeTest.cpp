// The simulated lens answers in device time: however late its thread runs on a busy machine, a
// command is complete at the device time the program wrote it, its reply comes before the
// program's time-out, and device time goes on once the lens has read what was written.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "DevicesTestSupport.h"
#include "common/LXWaitCeiling.h"
#include "engine/devices/LXShutterProtocol.h"
#include "engine/devices/SerialPort.h"

namespace {

// The lens's thread held up inside the shutter's flash contact for a while of real time, as the
// scheduler of a loaded machine may hold it up anywhere.
class StalledFlash {
public:
    explicit StalledFlash(LXLensSimulator& lens)
    {
        lens.SetFireHook([this](int) {
            std::unique_lock<std::mutex> lock(m_lock);
            m_firedAtMs = LXDeviceMilliseconds();
            m_entered = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_let; });
        });
    }
    // Waits (real time, generously) until the lens's thread is inside the contact.
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_entered; });
    }
    void Let()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_let = true;
        m_changed.notify_all();
    }
    double FiredAtMs()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_firedAtMs;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false, m_let = false;
    double m_firedAtMs = -1;
};

// Device time has gone on past `fromMs` (waited for generously in real time).
bool DeviceTimeGoesOn(double fromMs)
{
    LXWaitCeiling deadline(30000);
    while (LXDeviceMilliseconds() <= fromMs) {
        if (deadline.Passed())
            return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

// The lens's thread is held up, after the fire command and before it reads the probe written
// behind it, for three times the program's reply time-out (in real time at the pace of the
// device clock): the fire still counts at the moment it was written, and the probe still gets its
// reply in time.
TEST(LensDeviceTime, ALateLensThreadStillAnswersBeforeTheTimeOut)
{
    LXLensPtyHost host;
    std::string error;
    ASSERT_TRUE(host.Start(error)) << error;
    StalledFlash flash(host.Simulator());
    wxSerialPort port;
    ASSERT_EQ(port.OpenPort(host.SlavePath().c_str(), nullptr), 0);
    LXClockSpeed speed(kLXReplySpeed);
    const auto holdUp = std::chrono::milliseconds(static_cast<int>(3 * kLXShutterTimeoutMs / kLXReplySpeed));

    const std::string fire = "07000A\n";
    ASSERT_EQ(port.WriteTimed(fire.data(), fire.size(), kLXShutterTimeoutMs), static_cast<int>(fire.size()));
    const double writtenMs = LXDeviceMilliseconds();
    std::thread late([&flash, holdUp] {
        if (flash.WaitEntered())
            std::this_thread::sleep_for(holdUp);
        flash.Let();
    });
    const LXShutterReply probe = LXShutterExchange(port, "050540");
    late.join();

    EXPECT_EQ(probe.read, 1) << "the reply came before the time-out";
    EXPECT_GE(probe.okAt, 0) << probe.text;
    EXPECT_GE(flash.FiredAtMs(), 0.0);
    EXPECT_LE(flash.FiredAtMs(), writtenMs) << "the flash fired at the device time of its command";
    ASSERT_TRUE(host.WaitIdle());
    const auto transcript = host.Simulator().Transcript();
    ASSERT_EQ(transcript.size(), 2u);
    EXPECT_EQ(transcript[0].command, "07000A");
    EXPECT_EQ(transcript[1].command, "050540");
    EXPECT_LT(transcript[1].ms - transcript[0].ms, kLXShutterTimeoutMs)
        << "the hold-up cost no device time";

    // Once the lens has read everything, device time goes on.
    EXPECT_TRUE(DeviceTimeGoesOn(LXDeviceMilliseconds())) << "device time stands still";
    port.ClosePort();
    host.Stop();
}

// Device time stands still only while written bytes wait for the lens: a reply the program leaves
// unread, a stopped host and a hung-up line leave it running.
TEST(LensDeviceTime, OnlyBytesWaitingForTheLensStopDeviceTime)
{
    LXClockSpeed speed(1000);
    LXLensPtyHost host;
    std::string error;
    ASSERT_TRUE(host.Start(error)) << error;
    wxSerialPort port;
    ASSERT_EQ(port.OpenPort(host.SlavePath().c_str(), nullptr), 0);

    // A reply nobody reads.
    const std::string probe = "050540\n";
    ASSERT_EQ(port.WriteTimed(probe.data(), probe.size(), kLXShutterTimeoutMs), static_cast<int>(probe.size()));
    ASSERT_TRUE(host.WaitIdle());
    EXPECT_TRUE(DeviceTimeGoesOn(LXDeviceMilliseconds())) << "an unread reply stopped device time";

    // A line that hangs up in the middle of a reply.
    LXLensFaults faults;
    faults.hangUpAfter = 2;
    host.Simulator().SetFaults(faults);
    ASSERT_EQ(port.WriteTimed(probe.data(), probe.size(), kLXShutterTimeoutMs), static_cast<int>(probe.size()));
    ASSERT_TRUE(host.WaitIdle());
    EXPECT_TRUE(DeviceTimeGoesOn(LXDeviceMilliseconds())) << "a hung-up line stopped device time";
    port.ClosePort();

    // Bytes written to the line of a stopped host (another program's pseudo-terminal).
    LXLensPtyHost stopped;
    ASSERT_TRUE(stopped.Start(error)) << error;
    wxSerialPort other;
    ASSERT_EQ(other.OpenPort(stopped.SlavePath().c_str(), nullptr), 0);
    stopped.Stop();
    other.WriteTimed(probe.data(), probe.size(), kLXShutterTimeoutMs);
    EXPECT_TRUE(DeviceTimeGoesOn(LXDeviceMilliseconds())) << "a stopped host stopped device time";
    other.ClosePort();
}
