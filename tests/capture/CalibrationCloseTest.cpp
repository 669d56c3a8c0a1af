// A termination request (logout, SIGTERM) while the program captures a dark signature series
// beside its window: the whole program is started as a user starts it, on a camera back that
// has no signature yet, the offered signature is accepted, and one SIGTERM is sent once the
// series has begun. The request stops the series at once and the program ends on its own with
// success: no box appears (the camera records were once released under the series, so the
// signature of ISO 0 was looked for and two false boxes held the exit), the log says what was
// stopped, and nothing of the series is left half-written: no signature or accumulation file,
// no temporary file. (The close used to wait for the whole series, minutes on these backs.)
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramCaptureSupport.h"
#include "TempFoldersInMemory.h"
#include "common/LXProgramProcess.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXZpdevSim.h"

namespace fs = std::filesystem;

namespace {

// Bounds only a broken program: a series of full-size frames at the back's real exposures (its
// reference frames expose for 10 s each) and the signature build on a loaded 2-core machine.
constexpr int kPatienceMs = 900000;

std::string ReadFile(const std::string& path)
{
    return LXReadFileBytes(path);
}

}  // namespace

class CalibrationCloseTest : public LXProgramProcessTest {
protected:
    // The serial of the program's simulated K4 back, whose folder keeps its calibration files.
    static constexpr const char* kSerial = "K4-0001";

    void SetUp() override
    {
        {
            // The program and its data live in the test's folder: the series leaves a gigabyte
            // of calibration files, each flushed to the disk before it is put in place.
            const LXTempFoldersInMemory inMemory(4ull << 30);
            LXProgramProcessTest::SetUp();
        }
        if (HasFatalFailure())
            return;
        for (const char* tool : {"xdotool", "xwininfo", "xprop"})
            if (!LXHaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        m_backFolder = fs::path(LXPathBytes(m_programFolder)) / "ZP Data Files" / kSerial;
    }

    // The titles of the dialogs the process shows, each with its window id.
    std::vector<std::pair<std::string, std::string>> Dialogs(pid_t pid) const
    {
        std::vector<std::pair<std::string, std::string>> dialogs;
        for (const std::string& w : LXWindowsOf(pid)) {
            if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") == std::string::npos)
                continue;
            const std::string id = w.substr(0, w.find('\n'));
            std::string title = LXRunTool({"xdotool", "getwindowname", id}).output;
            while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
                title.pop_back();
            dialogs.emplace_back(id, title);
        }
        return dialogs;
    }

    // Answers a dialog as a user accepting the offered signature: OK with its default button, the
    // offer with its Yes (Alt+Y: No is that question's default).
    static void Answer(const std::string& id, const std::string& title)
    {
        LXRunTool({"xdotool", "windowfocus", "--sync", id});
        LXRunTool({"xdotool", "key", title == "Dynamic Dark" ? "alt+y" : "Return"});
    }

    // True while the series runs: the first accumulation waits under a temporary name in the
    // back's folder until the second one is complete, and both then replace the old files.
    bool SeriesRunning() const
    {
        std::error_code ec;
        for (fs::directory_iterator it(m_backFolder, ec), end; !ec && it != end; it.increment(ec))
            if (LXIsWriteLeftover(LXPathFromBytes(it->path().filename().string())))
                return true;
        return false;
    }

    fs::path m_backFolder;
};

TEST_F(CalibrationCloseTest, ATerminationRequestDuringTheSignatureSeriesStopsItAndEndsWithoutErrors)
{
    // Simulated devices only, on a device clock ten times real time (the program's time-outs
    // keep seconds of real time), each dark exposure waiting at most 400 ms of real time before
    // the rest of its device time passes at once: the back's eight 10 s reference exposures
    // still keep the series running for seconds between its two accumulations, long enough for
    // the request to come there.
    const std::vector<std::string> env = {"LORVEX_CAMERA_SIM=K4", "LORVEX_DEVICES=sim", "LORVEX_SIM_CLOCK=10",
                                          kLXSimDarkExposureWaitVariable + std::string("=400")};
    const pid_t pid = Start(env);
    ASSERT_GT(pid, 0);

    // A first start on this back: the new parameter file is announced, then the signature is
    // offered; both are answered as a user would. The request comes while the series is under
    // way, between its two accumulations.
    std::set<std::string> answered;
    bool accepted = false;
    WindowLooks looks;
    const bool running = LXWaitFor([&] {
        // (The head gain file written before the offer is a temporary file for a moment too.)
        if (accepted && SeriesRunning() && LXCatchesSignal(pid, SIGTERM))
            return true;
        if (!looks.Due())
            return ::waitpid(pid, nullptr, WNOHANG) != 0;
        for (const auto& [id, title] : Dialogs(pid)) {
            if (!answered.insert(id).second)
                continue;
            accepted = accepted || title == "Dynamic Dark";
            Answer(id, title);
        }
        return ::waitpid(pid, nullptr, WNOHANG) != 0;
    }, kPatienceMs);
    ASSERT_TRUE(running && accepted && SeriesRunning())
        << "the signature series did not start; boxes answered: " << answered.size() << "\n" << ReadFile(LogOf(0));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);

    // Until the program has ended no box may appear; one that does is answered, so that a faulty
    // program still ends, and reported.
    std::vector<std::string> afterClose;
    int status = -1;
    const bool ended = LXWaitFor([&] {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        // A box holds the program until it is answered: a look now and then finds it.
        if (!looks.Due())
            return false;
        for (const auto& [id, title] : Dialogs(pid)) {
            if (!answered.insert(id).second)
                continue;
            afterClose.push_back(title);
            Answer(id, title);
        }
        return false;
    }, kPatienceMs);
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << ReadFile(LogOf(0));
    std::string boxes;
    for (const std::string& title : afterClose)
        boxes += " \"" + title + "\"";
    EXPECT_TRUE(afterClose.empty()) << "boxes shown after the termination request:" << boxes;

    // The series was stopped, and said so; of a series that never ended nothing is in place.
    const std::string hardwareLog = ReadFile(LXPathBytes(m_programFolder) + "/ZP Daily Logs/ZPhardware.txt");
    EXPECT_NE(hardwareLog.find("Dark signature series stopped by the close"), std::string::npos) << hardwareLog;
    const fs::path& folder = m_backFolder;
    for (const char* suffix :
         {"MinExpsrAccumDark.raw", "RefExpsrAccumDark.raw", "_1_1.ads", "_1_2.ads", "_1_4.ads"}) {
        const std::string name = kSerial + std::string(suffix);
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    }
    std::error_code ec;
    for (fs::recursive_directory_iterator it(LXPathBytes(m_root), ec), end; !ec && it != end; it.increment(ec))
        EXPECT_FALSE(LXIsWriteLeftover(LXPathFromBytes(it->path().filename().string()))) << it->path();
}
