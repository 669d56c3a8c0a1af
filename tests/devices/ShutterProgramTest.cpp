// Programming the shutter from a text file, judged by the bytes the simulated lens then holds;
// and the speed and f-number tables.
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "DevicesTestSupport.h"
#include "engine/capture/LXCaptureSession.h"

namespace {

// Starts from a copy of kDefaultTexts, so the shared table stays unchanged. Blocks not named in
// changes keep their default text; a block index must lie inside the table, as t[block] does not
// check it.
std::vector<std::string> Defaults(std::initializer_list<std::pair<std::size_t, std::string>> changes)
{
    std::vector<std::string> t = kDefaultTexts;
    for (const auto& [block, text] : changes)
        t[block] = text;
    return t;
}

LXDialogAnswer Chosen(const wxString& path)
{
    LXDialogAnswer a;
    a.accepted = true;
    a.path = path;
    return a;
}

class ShutterProgramming : public LXLensTest {
protected:
    // Chooses a file with the given content (none: the chooser is cancelled) and programs COM1.
    // The probe runs at a speed that leaves replies time to come under load; once the first
    // block address arrives (nothing is read from there on), the clock runs fast, and
    // atFirstBlock (when given) runs.
    int Program(const std::optional<std::string>& content, const std::function<void()>& atFirstBlock = nullptr)
    {
        LXDialogAnswer answer;
        if (content) {
            // The temporary stream closes at the end of the next statement, so the whole file is
            // on disk before ProgramShutter reads it. Binary mode keeps the CR LF and
            // missing-line-break cases byte for byte.
            const wxString path = TempPath("lens.txt");
            std::ofstream(path.fn_str(), std::ios::binary) << *content;
            answer = Chosen(path);
        }
        m_dialogs.QueueAnswer(answer);
        LXSetDeviceClockSpeed(kLXReplySpeed);
        // Ends the watcher when no block address ever arrives, as with a cancelled chooser or a
        // refused file; without it the join below would wait forever.
        std::atomic<bool> done{false};
        // ProgramShutter blocks the test's own thread until it is finished, so the transcript has
        // to be watched from a second one.
        std::thread fast([&] {
            while (!done) {
                const auto t = Sim().Transcript();
                // rfind with position 0 matches only at the start of the command, so this is a
                // prefix test.
                if (std::any_of(t.begin(), t.end(), [](const auto& e) { return e.command.rfind("0406", 0) == 0; })) {
                    LXSetDeviceClockSpeed(50);
                    if (atFirstBlock)
                        atFirstBlock();
                    // Leaving the loop here makes atFirstBlock run at most once.
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const int result = wxGetApp().ProgramShutter("\\\\.\\COM1");
        done = true;
        // The join comes before the speed is set back; otherwise the watcher could still switch
        // the clock to 50 after the reset to 1.
        fast.join();
        LXSetDeviceClockSpeed(1);
        // The callers read the simulated lens's stored bytes straight after this, so it must have
        // worked through its input first.
        EXPECT_TRUE(m_host.WaitIdle());
        return result;
    }
};

struct FileCase {
    const char* name;
    // No value means that the chooser is cancelled; an empty string is a real file without lines,
    // which programs the defaults.
    std::optional<std::string> file;
    int result;
    std::vector<std::string> stored;  // empty: the device keeps what it had
};

TEST_F(ShutterProgramming, FilesAgainstTheStoredBytes)
{
    // In the "040610,B" row the single line is sent in place of block 0's. Block 1 first receives
    // "B", then its own default when its turn comes, and block 0 keeps the "old" it had before.
    const FileCase cases[] = {
        {"three lines replace blocks 0 to 2; a long text is cut to 16",
         "040600,Lens-A\n040610,Second\n040620,12345678901234567890\n", 0,
         Defaults({{0, "Lens-A"}, {1, "Second"}, {2, "1234567890123456"}})},
        {"an empty file programs the default program", "", 0, kDefaultTexts},
        {"a line without a comma leaves the block empty", "040600\n", 0, Defaults({{0, ""}})},
        {"a last line without a line break is used", "040600,Last", 0, Defaults({{0, "Last"}})},
        {"CR LF lines", "040600,Win\r\n040610,Dows\r\n", 0, Defaults({{0, "Win"}, {1, "Dows"}})},
        {"a third field is ignored", "040600,a,b\n", 0, Defaults({{0, "a"}})},
        {"line n takes block n's turn with its own address: block 1 is written twice, block 0 never",
         "040610,B\n", 0, Defaults({{0, "old"}})},
        {"a line with another command is refused before the port opens", "040600,A\n050700,B\n", 1, {}},
        {"a lower-case block address is refused", "0406a0,A\n", 1, {}},
        {"a cancelled chooser", std::nullopt, 1, {}},
    };
    // Every block starts as "old", which is no default text, so a block that was never written can
    // be told from one written with its default.
    const LXLensSimulator::Program before = ProgramOf(std::vector<std::string>(16, "old"));
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the command counts below would include those of the earlier rows.
        Clear();
        Sim().SetProgram(before);
        m_dialogs.Clear();
        EXPECT_EQ(Program(c.file), c.result);
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        const LXDialogRequest& chooser = m_dialogs.Requests()[0];
        EXPECT_EQ(chooser.kind, LXDialogKind::FileOpen);
        EXPECT_EQ(chooser.caption, "Select shutter/lens file");
        EXPECT_EQ(chooser.defaultPath, wxGetApp().m_baseFolder);
        EXPECT_EQ(chooser.wildcard, "Text Files (*.txt)|*.txt");
        // A refused file or a cancelled chooser must not even cause the probe, hence no commands
        // at all.
        if (c.stored.empty()) {
            EXPECT_EQ(Sim().GetProgram(), before);
            EXPECT_TRUE(Commands().empty());
        } else {
            EXPECT_EQ(Sim().GetProgram(), ProgramOf(c.stored));
            // One probe, then 16 addresses each with 16 byte lines; no other line.
            EXPECT_EQ(Count("050540"), 1);
            // Each block takes one address line and 16 byte lines, 17 in all; 16 blocks make 272,
            // and the probe brings it to 273.
            EXPECT_EQ(Commands().size(), 1u + 16u * 17u);
        }
    }
    // Further rows run after the refused line, so this check relies on Clear() leaving the
    // hardware log as it is.
    EXPECT_NE(HardwareLog().find("050700,B"), std::string::npos) << "the refused line is logged";
}

// The result tells how far the programming came: 1 without a usable file, 2 when the port does not
// open, 4 when the probe gets no answer. The next test adds 5 for a failed write; 0 is success.
TEST_F(ShutterProgramming, ThePortAndTheProbe)
{
    LXClockSpeed speed(20);
    m_dialogs.QueueAnswer(Chosen(TempPath("none.txt")));
    EXPECT_EQ(wxGetApp().ProgramShutter("\\\\.\\COM1"), 1) << "a file that cannot be opened";

    std::ofstream(TempPath("lens.txt").fn_str()) << "040600,X\n";
    m_dialogs.QueueAnswer(Chosen(TempPath("lens.txt")));
    EXPECT_EQ(wxGetApp().ProgramShutter("\\\\.\\COM5"), 2) << "no device behind COM5";

    LXLensFaults silent;
    silent.silent = true;
    Sim().SetFaults(silent);
    m_dialogs.QueueAnswer(Chosen(TempPath("lens.txt")));
    EXPECT_EQ(wxGetApp().ProgramShutter("\\\\.\\COM1"), 4);
    // Programming gives a silent lens two probes and then stops, whereas CheckforSerialLens sends
    // six. No block address may follow an unanswered probe.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"050540", "050540"}));

    // "Err" counts as an answer.
    LXLensFaults err;
    err.replyErr = true;
    Sim().SetFaults(err);
    Clear();
    EXPECT_EQ(Program("040600,X\n"), 0);
    EXPECT_EQ(Sim().GetProgram()[0], 'X');
}

// The line goes dead (the lens is unplugged) while the blocks are written: the programming
// stops there and says so, never reporting a half-programmed lens as programmed.
TEST_F(ShutterProgramming, AWriteThatFailsStopsAndIsReported)
{
    // The stop runs on the watcher thread while the writing goes on, so the block at which it
    // fails is not fixed. Only the result and the log message are checked.
    EXPECT_EQ(Program("040600,Lens-A\n040610,Mk II\n", [this] { m_host.Stop(); }), 5);
    EXPECT_NE(HardwareLog().find("Shutter programming stopped"), std::string::npos) << HardwareLog();
}

// The file supplies just blocks 0 and 1, which are joined with a blank to form the shutter name.
// The lens name comes from the default texts that fill the remaining blocks.
TEST_F(ShutterProgramming, AProgrammedShutterIdentifiesAsProgrammed)
{
    ASSERT_EQ(Program("040600,Lens-A\n040610,Mk II\n"), 0);
    // Program() leaves the clock at 1, so the reply speed has to be set again for the
    // identification.
    LXClockSpeed replies(kLXReplySpeed);
    ASSERT_TRUE(wxGetApp().CheckforSerialLens(1, "\\\\.\\COM1"));
    EXPECT_EQ(LXLoadNarrow(wxGetApp().m_shutterName), "Lens-A Mk II");
    EXPECT_EQ(LXLoadNarrow(wxGetApp().m_lensName), "HyperSpectral UV-IR_APOCHROMAT");
}

// Codes between multiples of ten are interpolated in a straight line and the fraction dropped:
// code 5 lies halfway between 16 and 33 ms, 24.5, and gives 24. Codes above 120 stay at 60000 ms.
TEST(ShutterTables, SpeedCodesToMilliseconds)
{
    // Starts non-empty to show that a successful call clears the message.
    wxString err = "old";
    ASSERT_TRUE(wxGetApp().InitShutterTables(err));
    EXPECT_TRUE(err.empty());
    struct Case {
        std::uint32_t code, ms;
    } cases[] = {{0, 16}, {5, 24}, {10, 33}, {15, 49}, {35, 187}, {119, 57200}, {120, 60000},
                 {125, 60000}, {135, 60000}, {0xFFFFFFFFu, 60000}};
    for (const Case& c : cases)
        EXPECT_EQ(wxGetApp().ShutterSpeedMs(c.code), c.ms) << c.code;
    EXPECT_STREQ(wxGetApp().m_speedLabels[3], " 1/8");
    EXPECT_STREQ(wxGetApp().m_speedLabels[12], "1min");
    EXPECT_STREQ(wxGetApp().m_speedLabels[13], "Bulb");
}

// Ten indices make one stop, with straight-line steps between: index 119 is 45 plus nine tenths of
// the 19 up to 64, which is 62.1.
TEST(ShutterTables, FNumbers)
{
    wxString err;
    wxGetApp().InitShutterTables(err);
    const wxArrayString& f = wxGetApp().m_fNumbers;
    ASSERT_EQ(f.size(), 121u);
    struct Case {
        int index;
        const char* text;
    } cases[] = {{0, "1.0"}, {1, "1.04"}, {10, "1.4"}, {30, "2.8"}, {50, "5.6"}, {61, "8.3"},
                 {101, "33.3"}, {110, "45"}, {119, "62.1"}, {120, "64"}};
    for (const Case& c : cases)
        EXPECT_EQ(f[static_cast<size_t>(c.index)], c.text) << c.index;
}

TEST(ShutterTables, StartUpClearsTheSerialTablesAndResetsTheLensBlock)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    // Each field set here gets a value that differs from its reset value, so a field the reset
    // skips makes a check below fail.
    app.m_shutterCom = 4;
    app.m_wheelCount = 2;
    app.m_wheelComs[0] = 3;
    app.m_wheelSerials[1] = "A";
    app.m_wheelPositions[2] = 3;
    app.m_currentWheel = 2;
    runState.nshotUsesWheels = 1;
    LXStoreNarrow(app.m_lensName, "old lens");
    app.m_lensFocal = 50;
    app.m_irisMax = 60;
    app.m_lensMinFIndex = 3;
    app.m_lensInfoFlag = 0;
    wxString err;
    app.InitShutterTables(err);
    EXPECT_EQ(app.m_shutterCom, -1);
    EXPECT_EQ(app.m_shutterPort, nullptr);
    EXPECT_EQ(app.m_wheelCount, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(app.m_wheelComs[i], -1);
        EXPECT_TRUE(app.m_wheelSerials[i].empty());
        EXPECT_EQ(app.m_wheelPositions[i], 0);
    }
    EXPECT_EQ(app.m_currentWheel, 0);
    EXPECT_EQ(runState.nshotUsesWheels, 0);
    EXPECT_EQ(LXLoadNarrow(app.m_lensName), "");
    EXPECT_EQ(LXField(app.m_lensFocal), 0);
    EXPECT_EQ(LXField(app.m_irisMax), 0);
    // As indices into the f-number table, 50 is f/5.6 and 110 is f/45.
    EXPECT_EQ(LXField(app.m_lensMinFIndex), 50);
    EXPECT_EQ(LXField(app.m_lensMaxFIndex), 110);
    EXPECT_EQ(LXField(app.m_lensInfoFlag), 1);

    // Codes below 10 are raised to 10 and codes above 120 lowered to 120. The stored -1 ends at
    // 120, not 10, as it would when compared as an unsigned number.
    struct SpeedCase {
        std::int32_t stored, kept, ms;
    } speeds[] = {{5, 10, 33}, {10, 10, 33}, {60, 60, 1000}, {200, 120, 60000}, {-1, 120, 60000}};
    for (const SpeedCase& c : speeds) {
        app.m_speedCode = c.stored;
        app.ResetShutterState();
        EXPECT_EQ(LXField(app.m_speedCode), c.kept) << c.stored;
        EXPECT_EQ(LXField(app.m_shutterTimeMs), c.ms) << c.stored;
    }
}

}  // namespace
