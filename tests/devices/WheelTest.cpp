// Filter wheels on simulated CP210x bridges behind pseudo-terminal COM ports: identification,
// the main window's wheel commands and the turning of the wheels for a shot.
#include <stdexcept>

#include <wx/log.h>

#include "DevicesTestSupport.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/devices/FilterWheel.h"
#include "ui/frame/LXFrame.h"
#include "engine/app/LXFrameIds.h"
#include "ground/platform/LXCp210x.h"
#include "ground/platform/LXWheelSim.h"

namespace {

// Collects the messages of the toolkit's log while it lives, each with its level.
class LogCapture : public wxLog {
public:
    // SetActiveTarget returns the target it replaces, and the destructor puts that one back.
    // Captures must therefore end in the reverse order of their creation, which block scope
    // guarantees.
    LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<std::string> messages;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // Overriding the record step gives the bare message with its level, before the toolkit
        // adds a time stamp. Only wxLOG_Error gets the "error: " prefix; a warning counts as
        // "other: ".
        messages.push_back((level == wxLOG_Error ? "error: " : "other: ") + msg.utf8_string());
    }

private:
    // Declared after messages, so the list is already constructed when the initializer of this
    // member makes the object the active log target.
    wxLog* m_previous;
};

// Three simulated wheels on COM2, COM3 and COM4 (slots 0-2 of the wheel table), and a port
// without any bridge on COM5.
class Wheels : public LXTempDirTest {
protected:
    // Builds four pseudo-terminal pairs and links them as COM2 to COM5. Slot k of the wheel table
    // belongs to COM k + 2, so slot 1 is COM3; the fourth pair gets no wheel and no slot.
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        app.m_baseFolder = m_programFolder + "/";
        wxString err;
        app.InitShutterTables(err);
        m_ports = TempPath("ports");
        std::filesystem::create_directories(m_ports.utf8_string());
        for (int k = 0; k < 4; ++k) {
            m_pairs[k] = std::make_unique<LXPtyPair>();
            std::string error;
            ASSERT_TRUE(m_pairs[k]->Open(error)) << error;
            std::filesystem::create_symlink(m_pairs[k]->SlavePath(),
                                            (m_ports + wxString::Format("/COM%d", k + 2)).utf8_string());
            if (k < 3) {
                m_wheels[k] = std::make_shared<LXSimWheel>("SERIAL" + std::to_string(k));
                // The wheel is registered under the pseudo-terminal's own path, not under the COM
                // link. The fixture keeps a shared pointer so that tests can set faults and read
                // counters while the program drives the same wheel.
                LXAttachSimulatedWheel(m_pairs[k]->SlavePath(), m_wheels[k]);
                app.m_wheelComs[k] = k + 2;
                app.m_wheelSerials[k] = wxString::Format("SERIAL%d", k);
            }
        }
        app.m_wheelCount = 3;
        // From here on COM numbers are looked up among the links made above. TearDown clears this
        // override and the clock factor, since both outlast the fixture.
        LXSetSerialFolderOverride(m_ports.utf8_string());
        LXSetDeviceClockSpeed(50);
        m_frame = new LXFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(400, 300));
    }
    void TearDown() override
    {
        delete m_frame;
        LXApp& app = wxGetApp();
        app.m_shutterPort.reset();
        app.m_promptAfterWheelTurn = 0;
        app.m_wheelsHomeNext = 0;
        wxString err;
        app.InitShutterTables(err);
        // The wheels are detached before their pairs close, so no registration is left under a
        // path that has ceased to exist.
        LXDetachAllSimulatedWheels();
        for (auto& p : m_pairs)
            p.reset();
        LXSetSerialFolderOverride(std::string());
        LXSetDeviceClockSpeed(1);
        LXTempDirTest::TearDown();
    }

    LXSimWheel& Sim(int k) { return *m_wheels[k]; }
    // Where the program believes each wheel stands. Sim(k).Position() is where the simulated wheel
    // really stands, and several tests below check that the two agree or differ as expected.
    std::int16_t* Positions() { return wxGetApp().m_wheelPositions; }

    wxString m_ports;
    std::unique_ptr<LXPtyPair> m_pairs[4];
    std::shared_ptr<LXSimWheel> m_wheels[3];
    LXFrame* m_frame = nullptr;
};

TEST_F(Wheels, IdentificationOfTheBridgeOnAPort)
{
    struct Case {
        const char* name;
        int com;
        std::uint8_t part;
        const char* model;
        const char* error;
        bool ready;
    };
    const Case cases[] = {
        {"CP2104", 2, 4, "CP2104", "", true},
        {"CP2103", 2, 3, "CP2103", "", true},
        {"unsupported part", 2, 2, "", "Found unsupported CP210x part 0x2 on COM2", false},
        {"unknown part", 2, 7, "", "Found unknown CP210x part 0x7 on COM2", false},
        {"no bridge on the port", 5, 0, "", "", false},
    };
    // Only wheel 0 is changed, so the part code matters to the COM2 cases alone. On COM5 there is
    // no bridge to ask, and that yields empty fields without an error text, unlike a bridge of the
    // wrong kind.
    for (const Case& c : cases) {
        Sim(0).SetPart(c.part);
        FilterWheel w(c.com, nullptr);
        const FilterWheel::PartInfo info = w.GetPartInfo();
        EXPECT_EQ(info.model, c.model) << c.name;
        EXPECT_EQ(info.error, c.error) << c.name;
        EXPECT_EQ(info.ready, c.ready) << c.name;
        EXPECT_EQ(info.serial, c.ready ? "SERIAL0" : "") << c.name;
        EXPECT_EQ(info.product, c.ready ? "Lorvex Studio Simulated Filter Wheel" : "") << c.name;
    }
    // A busy wheel is identified but not ready; a latch that cannot be read throws.
    Sim(0).SetPart(4);
    Sim(0).SetStuckBusy(true);
    EXPECT_FALSE(FilterWheel(2, nullptr).GetPartInfo().ready);
    Sim(0).SetLatchReadError(255);
    // Built outside the try block: the constructor has to succeed even with the latch unreadable,
    // and only GetPartInfo may throw.
    FilterWheel w(2, nullptr);
    try {
        w.GetPartInfo();
        ADD_FAILURE() << "no error";
    } catch (const FilterWheel::Error& e) {
        EXPECT_STREQ(e.what(), "Failed to read latch value from COM2: Device not found (255)");
    }
}

TEST_F(Wheels, StatusTexts)
{
    const std::pair<int, const char*> cases[] = {
        {1, "Invalid handle (1)"},     {3, "Device IO failed (3)"}, {8, "Command failed (8)"},
        {9, "Invalid access type (9)"}, {255, "Device not found (255)"}, {7, "Unknown error 7"},
        {0, "Unknown error 0"},
    };
    for (auto [status, text] : cases)
        EXPECT_EQ(CP210xErrorText(status), text) << status;
}

TEST_F(Wheels, TurningForAShotTakesTheForwardSteps)
{
    LXApp& app = wxGetApp();
    // A reference into the app's own tables, picked by the session's current index, so the
    // positions written below are the ones SetColorWheels reads.
    NShotTable& table = app.m_nshotTables[LXSession().runState.nshotTableIndex];
    struct Case {
        const char* name;
        int from;
        int target;
        bool homeNext;
        int advances;
    };
    // A wheel has positions 0 to 3 and moves only forward, so the steps are the target minus the
    // start, modulo 4. From 3 to 1 it passes 3, 0, 1, two advances. With home next the shot's
    // target is ignored: from 1 it passes 2, 3, 0, three advances.
    const Case cases[] = {
        {"3 to 1", 3, 1, false, 2},
        {"already there", 2, 2, false, 0},
        {"0 to 3", 0, 3, false, 3},
        {"home next from 1", 1, 3, true, 3},
    };
    for (const Case& c : cases) {
        // Belief and real position start equal; otherwise the right number of steps would still
        // end in the wrong place.
        Sim(0).SetPosition(c.from);
        Positions()[0] = static_cast<std::int16_t>(c.from);
        table.wheelPosition[4][0] = static_cast<std::int16_t>(c.target);
        app.m_wheelsHomeNext = c.homeNext ? 1 : 0;
        app.m_wheelCount = 1;
        // The simulated wheel counts its advances over its whole life, so each case is judged by
        // the difference.
        const int before = Sim(0).Advances();
        m_frame->SetColorWheels(4, true);
        const int want = c.homeNext ? 0 : c.target;
        EXPECT_EQ(Sim(0).Advances() - before, c.advances) << c.name;
        EXPECT_EQ(Positions()[0], want) << c.name;
        EXPECT_EQ(Sim(0).Position(), want) << c.name << ": the wheel really is there";
    }
}

// A latch read is how the program sees whether a wheel is still busy. Without waiting, only the
// advance that ends a movement may skip it; an earlier one must be waited for before the next
// pulse goes out.
TEST_F(Wheels, WithoutWaitingTheLastAdvanceReadsNoLatch)
{
    LXApp& app = wxGetApp();
    NShotTable& table = app.m_nshotTables[LXSession().runState.nshotTableIndex];
    table.wheelPosition[0][0] = 2;
    table.wheelPosition[0][1] = 1;
    table.wheelPosition[0][2] = 0;
    m_frame->SetColorWheels(0, false);
    EXPECT_EQ(Positions()[0], 2);
    EXPECT_EQ(Positions()[1], 1);
    EXPECT_EQ(Positions()[2], 0);
    EXPECT_EQ(Sim(1).LatchReads(), 0) << "one advance, the last, without waiting";
    EXPECT_GT(Sim(0).LatchReads(), 0) << "the first of two advances waits";

    // Wheel 2 is still at 0, so a single turn is also its last advance and adds no read. Homing it
    // from 1 then takes the three steps 2, 3, 0.
    const int reads = Sim(2).LatchReads();
    EXPECT_TRUE(m_frame->TurnColorWheel(2, false));
    EXPECT_EQ(Sim(2).LatchReads(), reads);
    EXPECT_EQ(Positions()[2], 1);
    EXPECT_TRUE(m_frame->SetColorWheelHome(2, false));
    EXPECT_EQ(Positions()[2], 0);
}

TEST_F(Wheels, AWheelOnTheLensPortBorrowsIt)
{
    LXApp& app = wxGetApp();
    // Slot 1 of the wheel table is COM3 too, so wheel 1 and the lens share one port. The wheel has
    // to work through the port already open and leave it open when the FilterWheel object goes
    // away.
    app.m_shutterCom = 3;
    app.m_shutterPort = SerialDevice::Open(3);
    FilterWheel borrowed = app.GetFilterWheel(1);
    EXPECT_FALSE(borrowed.OwnsPort());
    EXPECT_TRUE(app.GetFilterWheel(0).OwnsPort());
    EXPECT_TRUE(m_frame->TurnColorWheel(1, true));
    EXPECT_TRUE(m_frame->ChkColorWheel(1));
    EXPECT_EQ(Sim(1).Position(), 1);
    EXPECT_TRUE(app.m_shutterPort->IsPortOpen()) << "the lens's port stays open";
    EXPECT_TRUE(m_frame->TurnColorWheel(0, true)) << "another wheel opens and closes its own port";
    EXPECT_NE(SerialDevice::Open(2), nullptr) << "its port was released";
}

TEST_F(Wheels, WheelNumbersOutsideTheTable)
{
    LogCapture log;
    // With three wheels the valid numbers are 0 to 2. The window's commands answer others with
    // false and stay silent, while GetFilterWheel throws.
    for (int n : {-1, 3, 4}) {
        EXPECT_FALSE(m_frame->ChkColorWheel(n)) << n;
        EXPECT_FALSE(m_frame->TurnColorWheel(n, true)) << n;
        EXPECT_FALSE(m_frame->SetColorWheelHome(n, true)) << n;
    }
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(Sim(0).Advances() + Sim(1).Advances() + Sim(2).Advances(), 0);
    try {
        wxGetApp().GetFilterWheel(3);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Invalid wheel number 3, only 3 wheels are available");
    }
}

TEST_F(Wheels, FailuresLeaveThePositionAndSayWhy)
{
    struct Case {
        const char* name;
        int writeError;
        int readError;
        bool stuck;
        const char* message;
        bool unknownAfter;
    };
    // What decides is whether the pulse went out. If it was refused, the wheel cannot have moved
    // and its position stays known. If the trouble came afterwards, it may have moved, so the
    // position is marked unknown although the stored number stays.
    const Case cases[] = {
        {"pulse refused", 8, 0, false,
         "error: Error turning color wheel on COM2: Failed to set GPIO1 pin on COM2 to low value: Command failed (8)", false},
        {"busy line unreadable", 0, 1, false,
         "error: Error turning color wheel on COM2: Failed to read latch value from COM2: Invalid handle (1)", true},
        {"stuck busy", 0, 0, true, "error: Color wheel on COM2 did not respond within the expected time.", true},
    };
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        Positions()[0] = 1;
        app.m_wheelPositionUnknown[0] = 0;
        // All three faults are set in each round, zeros included, which clears what the round
        // before left behind.
        Sim(0).SetLatchWriteError(c.writeError);
        Sim(0).SetLatchReadError(c.readError);
        Sim(0).SetStuckBusy(c.stuck);
        LogCapture log;
        EXPECT_FALSE(m_frame->TurnColorWheel(0, true)) << c.name;
        // Comparing the whole list also proves that one failure gives exactly one message.
        EXPECT_EQ(log.messages, (std::vector<std::string>{c.message})) << c.name;
        EXPECT_EQ(Positions()[0], 1) << c.name;
        EXPECT_EQ(app.m_wheelPositionUnknown[0], c.unknownAfter ? 1 : 0) << c.name;
    }
}

// The failed turn marks the position as unknown. The next SetColorWheels sees the mark, homes the
// wheel from its real place 1 to 0, takes two advances to the shot's 2 and clears the mark.
TEST_F(Wheels, AWheelLostAfterItsPulseIsHomedBeforeItsNextShot)
{
    LXApp& app = wxGetApp();
    app.m_wheelCount = 1;
    NShotTable& table = app.m_nshotTables[LXSession().runState.nshotTableIndex];
    table.wheelPosition[1][0] = 2;
    Sim(0).SetStuckBusy(true);
    {
        LogCapture log;
        EXPECT_FALSE(m_frame->TurnColorWheel(0, true));
    }
    // The wheel did move on; the table still believes 0.
    EXPECT_EQ(Sim(0).Position(), 1);
    EXPECT_EQ(Positions()[0], 0);
    Sim(0).SetStuckBusy(false);
    EXPECT_TRUE(m_frame->SetColorWheels(1, true));
    EXPECT_EQ(Sim(0).Homings(), 1);
    EXPECT_EQ(Positions()[0], 2);
    EXPECT_EQ(Sim(0).Position(), 2) << "without the homing it would stand at 3";
    EXPECT_EQ(app.m_wheelPositionUnknown[0], 0);
}

TEST_F(Wheels, ShotPositionsOutsideTheWheelMoveNothing)
{
    LXApp& app = wxGetApp();
    app.m_wheelCount = 1;
    NShotTable& table = app.m_nshotTables[LXSession().runState.nshotTableIndex];
    // 4 is the first value past the last position, 3. The log counts wheels from 1, so slot 0
    // appears there as "Wheel 1".
    table.wheelPosition[0][0] = 4;
    EXPECT_FALSE(m_frame->SetColorWheels(0, true));
    table.wheelPosition[0][0] = -1;
    m_frame->SetColorWheels(0, true);
    m_frame->SetColorWheels(25, true);
    EXPECT_EQ(Sim(0).Advances(), 0);
    const std::string log = LXReadFile(app.m_baseFolder + "ZP Daily Logs/ZPhardware.txt");
    EXPECT_NE(log.find("*** Wheel 1: position 4 of shot 1 is not a wheel position"), std::string::npos) << log;
    EXPECT_NE(log.find("*** Wheel 1: position -1 of shot 1"), std::string::npos) << log;
    EXPECT_NE(log.find("*** Wheel 1: shot 25 is not in the N-shot table"), std::string::npos) << log;
}

TEST_F(Wheels, ThePauseAfterTurningAsksEvenWithoutWheels)
{
    LXApp& app = wxGetApp();
    app.m_wheelCount = 0;
    app.m_promptAfterWheelTurn = 1;
    m_frame->SetColorWheels(0, true);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "COLOR WHEEL PAUSE");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Hit Ok to continue");
}

TEST_F(Wheels, KeyboardCommandsActOnTheCurrentWheel)
{
    LXApp& app = wxGetApp();
    // Hands the command straight to the handler, so the test covers what a command does and not
    // which key is bound to it.
    const auto press = [&](int id) {
        wxCommandEvent e(wxEVT_MENU, id);
        m_frame->OnAccelerator(e);
    };
    // The answer must be queued before the command, because the chooser is answered while the
    // command runs.
    m_dialogs.QueueChoice(2);
    press(LXId::kAccChooseWheel);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    const LXDialogRequest& r = m_dialogs.Requests()[0];
    EXPECT_EQ(r.caption, "Current Filter Wheel");
    EXPECT_EQ(r.text, "Select Wheel");
    EXPECT_EQ(std::vector<wxString>(r.choices.begin(), r.choices.end()),
              (std::vector<wxString>{"SERIAL0", "SERIAL1", "SERIAL2"}));
    EXPECT_EQ(r.selection, 0);
    // Wide enough for the title beside the title bar's icon and three buttons (the serials alone
    // gave a chooser that showed "Current ... r Wheel").
    EXPECT_GE(r.size.x, m_frame->GetTextExtent(r.caption).x + 120);
    EXPECT_EQ(app.m_currentWheel, 2);

    press(LXId::kAccTurnWheel);
    EXPECT_EQ(Sim(2).Position(), 1);
    EXPECT_EQ(Positions()[2], 1);
    press(LXId::kAccHomeWheel);
    EXPECT_EQ(Sim(2).Position(), 0);
    EXPECT_EQ(Positions()[2], 0);

    m_dialogs.QueueChoice(-1);
    press(LXId::kAccChooseWheel);
    EXPECT_EQ(app.m_currentWheel, 2) << "a closed chooser changes nothing";
    app.m_wheelCount = 1;
    // The requests of the earlier choosers are dropped first, so an empty list proves that this
    // command opened none.
    m_dialogs.Clear();
    press(LXId::kAccChooseWheel);
    EXPECT_TRUE(m_dialogs.Requests().empty()) << "one wheel leaves nothing to choose";
}

}  // namespace
