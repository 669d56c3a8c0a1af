// The kept shutter port and the shot commands, judged by what the simulated lens received.
#include "DevicesTestSupport.h"
#include "ui/frame/LXFrame.h"

namespace {

class ShutterShots : public LXLensTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the port is opened against the lens it provides. Opening
        // sends a mode command, and the Clear() at the end keeps it out of what the tests compare.
        LXLensTest::SetUp();
        m_speed = std::make_unique<LXClockSpeed>(kLXReplySpeed);
        wxGetApp().m_shutterCom = 1;
        wxGetApp().OpenSerialShutter();
        Clear();
    }
    void TearDown() override
    {
        // The speed guard is released before the base class tears down, the reverse of the order
        // in SetUp.
        m_speed.reset();
        LXLensTest::TearDown();
    }
    using Sent = std::vector<std::string>;
    // Held by pointer because it must not take effect before SetUp has run the base class's part.
    std::unique_ptr<LXClockSpeed> m_speed;
};

TEST_F(ShutterShots, OpeningAndClosingTheKeptPortSendModeOne)
{
    LXApp& app = wxGetApp();
    app.CloseSerialShutter();
    EXPECT_EQ(app.m_shutterPort, nullptr);
    EXPECT_EQ(app.m_shutterCom, 1) << "the COM number is kept";
    app.OpenSerialShutter();
    ASSERT_NE(app.m_shutterPort, nullptr);
    // One command from the close and one from the open. Mode 1 is sent as "080000" and mode 0 as
    // "080001"; the simulator's mode holds the digit sent, hence the 0 below.
    EXPECT_EQ(Commands(), (Sent{"080000", "080000"}));
    EXPECT_EQ(Sim().State().mode, 0);

    // No shutter known: nothing is opened or sent.
    app.m_shutterPort.reset();
    app.m_shutterCom = -1;
    app.OpenSerialShutter();
    app.CloseSerialShutter();
    EXPECT_EQ(app.m_shutterPort, nullptr);
    EXPECT_EQ(Commands().size(), 2u);
}

// The close releases the kept port as "Exit" always did: mode 1, then the port closed. The
// release runs beside the rest of the close; the program's end waits for it.
TEST_F(ShutterShots, TheCloseReleasesTheKeptPort)
{
    LXApp& app = wxGetApp();
    ASSERT_NE(app.m_shutterPort, nullptr);
    app.CloseDown();
    // The release runs on its own after CloseDown(), so the checks must wait for it here.
    app.FinishShutterRelease();
    EXPECT_EQ(app.m_shutterPort, nullptr);
    EXPECT_EQ(Commands(), (Sent{"080000"}));
    EXPECT_EQ(Sim().State().mode, 0);
}

TEST_F(ShutterShots, ReopeningWhileHeldReleasesTheHeldPortFirst)
{
    // The open is exclusive: a port still held (a rescan installed the shutter while it was
    // open) would refuse the new open, so the held one is released first.
    LXApp& app = wxGetApp();
    ASSERT_NE(app.m_shutterPort, nullptr);
    EXPECT_NO_THROW(app.OpenSerialShutter());
    ASSERT_NE(app.m_shutterPort, nullptr);
    EXPECT_TRUE(app.m_shutterPort->IsPortOpen());
    // A single mode command, where CloseSerialShutter() followed by OpenSerialShutter() sends two.
    EXPECT_EQ(Commands(), std::vector<std::string>{"080000"});
}

TEST_F(ShutterShots, ATriggerBoxIsSwitchedOffWhenTheShutterOpens)
{
    LXApp& app = wxGetApp();
    // The kept port is closed while no trigger is counted, and its mode command is then cleared
    // away, so the empty list below speaks for the open alone.
    app.CloseSerialShutter();
    Clear();
    app.m_triggerCount = 1;
    m_dialogs.Clear();
    app.OpenSerialShutter();
    EXPECT_TRUE(Commands().empty()) << "the mode command is held back while the trigger is counted";
    EXPECT_EQ(app.m_triggerCount, 0);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Shutter/Trigger Error");
    EXPECT_EQ(m_dialogs.Requests()[0].text,
              "ZephTrig trigger and an electronic shutter have been found.\n"
              "These two devices may not be connected at the same time.\n"
              "Please remove one of them to continue, and relaunch.\n"
              "ZephTrig device has been deactivated.\n");
}

TEST_F(ShutterShots, Aperture)
{
    LXApp& app = wxGetApp();
    EXPECT_TRUE(app.SetSerialAperture(0, false));
    EXPECT_TRUE(app.SetSerialAperture(0, false)) << "the position last sent is not sent again";
    EXPECT_TRUE(app.SetSerialAperture(0, true));
    EXPECT_TRUE(app.SetSerialAperture(25, false));
    // Four calls, three sends: only the unforced repeat is dropped. The command carries the
    // position plus one, so 0 goes out as 01 and 25 as 1A, which is 26.
    EXPECT_EQ(Commands(), (Sent{"020100", "020100", "021A00"}));
    EXPECT_EQ(Sim().State().aperture, 25);

    // A reply that comes too late: false, and the position still counts as sent.
    LXLensFaults late;
    late.lateMs = 1500;
    Sim().SetFaults(late);
    EXPECT_FALSE(app.SetSerialAperture(30, false));
    EXPECT_EQ(app.m_lastAperture, 30);
    // The failed position is remembered, so an unforced repeat returns true without sending; a
    // caller who wants another attempt has to pass true.
    EXPECT_TRUE(app.SetSerialAperture(30, false));
    EXPECT_EQ(Count("021F00"), 1);
}

TEST_F(ShutterShots, ArmAndDisarm)
{
    LXApp& app = wxGetApp();
    struct Case {
        std::uint32_t code;
        std::uint8_t holdOpen, nshotTable;
        const char* sent;
    } cases[] = {
        {0, 0, 0, "0A0100"},
        {115, 0, 0, "0A6F00"},
        {0xFFFFFFFFu, 0, 0, "0A6F00"},
        {40, 1, 0, "0A0000"},
        {40, 1, 1, "0A2900"},
    };
    // The command carries the speed code plus one, with the code capped at 110: 115 becomes 111,
    // or 6F. Holding the shutter open sends 00 instead, unless the n-shot table is in use; then 40
    // goes out as 29, which is 41.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Clear();
        app.m_holdShutterOpen = c.holdOpen;
        app.m_useNShotTable = c.nshotTable;
        EXPECT_TRUE(app.ArmSerialShutter(c.code));
        EXPECT_TRUE(app.ArmSerialShutter(c.code)) << "armed already: nothing sent";
        EXPECT_EQ(app.m_shutterArmed, 1);
        EXPECT_TRUE(Sim().State().armed);
        EXPECT_TRUE(app.DisarmSerialShutter());
        EXPECT_TRUE(app.DisarmSerialShutter()) << "not armed: nothing sent";
        // One arm command and the three escapes of one disarm. The repeated calls above return
        // true but must add nothing.
        EXPECT_EQ(Commands(), (Sent{c.sent, "\x1B", "\x1B", "\x1B"}));
        EXPECT_FALSE(Sim().State().armed);
    }
    // The application object outlives this test, so the two settings are put back.
    app.m_holdShutterOpen = 0;
    app.m_useNShotTable = 0;

    // Armed without a port: the flag clears and the command fails.
    app.m_shutterArmed = 1;
    app.m_shutterPort.reset();
    EXPECT_FALSE(app.DisarmSerialShutter());
    EXPECT_EQ(app.m_shutterArmed, 0);
    EXPECT_TRUE(app.ArmSerialShutter(10)) << "no port: nothing to arm";
    EXPECT_EQ(app.m_shutterArmed, 0);
}

// With a trigger counted, arming, disarming, aperture and time report success without sending,
// while fire and mode report failure. The armed flag is not touched in either direction.
TEST_F(ShutterShots, ATriggerBoxSilencesEveryShotCommand)
{
    LXApp& app = wxGetApp();
    app.m_triggerCount = 1;
    EXPECT_TRUE(app.ArmSerialShutter(10));
    EXPECT_EQ(app.m_shutterArmed, 0) << "the armed flag is left as it was";
    EXPECT_TRUE(app.SetSerialAperture(3, true));
    EXPECT_TRUE(app.SetSerialShutterTime(10, true));
    EXPECT_FALSE(app.FireSerialShutter(10, true));
    EXPECT_FALSE(app.SetSerialShutterMode(0));
    app.m_shutterArmed = 1;
    EXPECT_TRUE(app.DisarmSerialShutter());
    EXPECT_EQ(app.m_shutterArmed, 1);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ShutterShots, TimesFireAndMode)
{
    LXApp& app = wxGetApp();
    // The rows build on each other, as a time equal to the last one sent is skipped. Milliseconds
    // are held between 16 and 65535, so 5 goes out as 0010 and 70000 as FFFF. Speed code 60 means
    // 1000 ms, 03E8, and code 15 means 49 ms, 0031.
    struct Case {
        const char* name;
        std::function<bool()> call;
        bool result;
        Sent sent;
    } cases[] = {
        {"5 ms is sent as 16", [&] { return app.SetSerialShutterTime(5, false); }, true, {"0B0010"}},
        {"the same time twice: one send", [&] { return app.SetSerialShutterTime(5, false); }, true, {}},
        {"a speed code", [&] { return app.SetSerialShutterTime(60, true); }, true, {"0B03E8"}},
        {"the same number in ms is another time", [&] { return app.SetSerialShutterTime(60, false); }, true, {"0B003C"}},
        {"0 is sent each time (1)", [&] { return app.SetSerialShutterTime(0, true); }, true, {"0B0010"}},
        {"0 is sent each time (2)", [&] { return app.SetSerialShutterTime(0, true); }, true, {"0B0010"}},
        {"longer than the command holds", [&] { return app.SetSerialShutterTime(70000, false); }, true, {"0BFFFF"}},
        {"fire 5 ms", [&] { return app.FireSerialShutter(5, false); }, true, {"070010"}},
        {"fire a speed code", [&] { return app.FireSerialShutter(15, true); }, true, {"070031"}},
        {"fire 100 s", [&] { return app.FireSerialShutter(100000, false); }, true, {"07FFFF"}},
        {"mode 0", [&] { return app.SetSerialShutterMode(0); }, true, {"080001"}},
        {"mode 1", [&] { return app.SetSerialShutterMode(1); }, true, {"080000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(Commands(), c.sent);
    }
    EXPECT_EQ(LXField(app.m_serialShutterTime), 0xFFFF) << "the time last sent";
    const std::string log = HardwareLog();
    // The log names the time asked for, not the 65535 ms that was sent.
    EXPECT_NE(log.find("*** Shutter time of 70000 ms"), std::string::npos) << log;
    EXPECT_NE(log.find("*** Shutter time of 100000 ms"), std::string::npos) << log;
    // The three fire rows; setting a time does not count as a shot, and Clear() leaves the count
    // alone.
    EXPECT_EQ(Sim().State().shots, 3);

    // A shutter held open takes "0B0000" for a speed code.
    app.m_holdShutterOpen = 1;
    Clear();
    EXPECT_TRUE(app.SetSerialShutterTime(60, true));
    EXPECT_TRUE(app.SetSerialShutterTime(60, false));
    // Holding open replaces only times given as speed codes; 60 ms is still sent as 003C.
    EXPECT_EQ(Commands(), (Sent{"0B0000", "0B003C"}));

    // A silent shutter: the reading commands fail; fire does not wait for a reply.
    LXClockSpeed fast(50);
    LXLensFaults silent;
    silent.silent = true;
    Sim().SetFaults(silent);
    EXPECT_FALSE(app.SetSerialShutterMode(0));
    // 1000 ms differs from the 60 ms sent last, so the command really goes out and its missing
    // reply is noticed.
    EXPECT_FALSE(app.SetSerialShutterTime(1000, false));
    EXPECT_TRUE(app.FireSerialShutter(1000, false));
}

TEST_F(ShutterShots, ReopeningForgetsTheLastApertureAndTime)
{
    LXApp& app = wxGetApp();
    EXPECT_TRUE(app.SetSerialAperture(4, false));
    EXPECT_TRUE(app.SetSerialShutterTime(250, false));
    app.CloseSerialShutter();
    app.OpenSerialShutter();
    // Drops the mode commands of the close and the reopening, so just the two repeated values
    // remain to compare.
    Clear();
    EXPECT_TRUE(app.SetSerialAperture(4, false));
    EXPECT_TRUE(app.SetSerialShutterTime(250, false));
    // Both values equal those sent before the port was closed; they go out again only because the
    // opening forgets them.
    EXPECT_EQ(Commands(), (Sent{"020500", "0B00FA"}));

    // Without a port the commands fail (the time is still remembered, as sent).
    app.m_shutterPort.reset();
    EXPECT_FALSE(app.SetSerialAperture(5, false));
    EXPECT_FALSE(app.FireSerialShutter(100, false));
    EXPECT_FALSE(app.SetSerialShutterMode(1));
}

// Each call on the frame must arrive as the same command the application object would send: speed
// code 20 is 66 ms, or 0042, for both time and fire.
TEST_F(ShutterShots, TheMainWindowCommandsReachTheShutter)
{
    LXApp& app = wxGetApp();
    auto* frame = new LXFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(400, 300));
    EXPECT_TRUE(frame->SetSerialAperture(2, false));
    EXPECT_TRUE(frame->ArmSerialShutter(10));
    EXPECT_TRUE(frame->SetSerialShutterTime(20, true));
    EXPECT_TRUE(frame->FireSerialShutter(20, true));
    EXPECT_TRUE(frame->SetSerialShutterMode(0));
    EXPECT_TRUE(frame->DisarmSerialShutter());
    // The frame has no parent that would delete it, so the test does so itself.
    delete frame;
    EXPECT_EQ(Commands(), (Sent{"020300", "0A0B00", "0B0042", "070042", "080001", "\x1B", "\x1B", "\x1B"}));
    EXPECT_EQ(app.m_shutterArmed, 0);
}

TEST_F(ShutterShots, DevicePortsForTheTerminal)
{
    LXApp& app = wxGetApp();
    EXPECT_EQ(app.OpenDevicePort(0, 0, 0), nullptr) << "the kept port holds the device";
    app.CloseSerialShutter();
    // Closing kept the COM number, so the shutter's port can be found and opened again here.
    auto port = app.OpenDevicePort(0, 0, 0);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->Settings().baud, 9600);
    // The wheel entry set next points to the same COM 1, which opens for one holder at a time, so
    // this port must be closed first.
    port.reset();
    app.m_wheelComs[1] = 1;
    // The returned port is a temporary and closes at the end of the statement, which leaves COM 1
    // free again.
    EXPECT_NE(app.OpenDevicePort(1, 0, 1), nullptr);
    EXPECT_EQ(app.OpenDevicePort(1, 0, 0), nullptr) << "wheel 0 has no COM number";
    // Index 7 lies beyond the four wheel entries and must be refused, not read.
    EXPECT_EQ(app.OpenDevicePort(1, 0, 7), nullptr);
    app.m_panelBridges[0] = 1;
    EXPECT_EQ(app.OpenDevicePort(2, 0, 0), nullptr) << "a panel's table entry is a bridge index";
    EXPECT_EQ(app.OpenDevicePort(3, 0, 0), nullptr);
    // The tables belong to the shared application object, so the entries are set back for the
    // tests that follow.
    app.m_panelBridges[0] = -1;
    app.m_wheelComs[1] = -1;
}

}  // namespace
