// Fault trials of the whole program with the simulated camera back: captures taken with F8 and
// the program killed (SIGKILL) at random moments while the picture is written, or asked to end
// (SIGTERM) at random moments after F8; and a pictures folder on a small file system that fills
// up. After each trial every picture file must be whole (exiftool and LibRaw read it) and hold
// exactly the samples of the frame the simulated back delivered for it (its frame log), every
// capture asked for must be on the disk after a SIGTERM, nothing may crash, and the next start
// must leave no temporary file behind.
//
// LORVEX_FAULT_TRIALS sets the number of trials (three in five are kills, the others SIGTERM);
// a handful run by default.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "CaptureTestFiles.h"
#include "engine/app/LXPrefsBlocks.h"
#include "ProgramCaptureSupport.h"
#include "common/LXProgramProcess.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXZpdevSim.h"

namespace fs = std::filesystem;

namespace {

// The started programs run their device clock this many times faster than real time, so that the
// wheels' homing at start-up, the shutter's pauses and the simulated back's exposure pass
// quickly. The longest device-time wait that real work has to fit into, the capture's wait for
// its frame (the exposure and 30 s), still leaves 3 s of real time.
constexpr int kClockPace = 10;

// A capture of the simulated back: from F8 to its frame takes about 600 ms of device time, from
// the frame to its picture on the disk about 350 ms of real time on an idle machine (the saving
// runs at the disk's pace, whatever the clock).
constexpr int kCaptureDeviceMs = 600;
constexpr int kCaptureSavingMs = 350;

// A moment of the capture drawn as at real device time (ms after F8), brought to the faster
// clock: the wait for the frame passes kClockPace times faster, the saving as it is, and the time
// after the picture was saved is cut to a quarter. Each part keeps its share of the draws, so a
// moment falls before the frame, while it is worked on and saved, or after, as often as before.
int CaptureMomentMs(int drawnMs)
{
    if (drawnMs < kCaptureDeviceMs)
        return drawnMs / kClockPace;
    const int saving = drawnMs - kCaptureDeviceMs;
    if (saving < kCaptureSavingMs)
        return kCaptureDeviceMs / kClockPace + saving;
    return kCaptureDeviceMs / kClockPace + kCaptureSavingMs + (saving - kCaptureSavingMs) / 4;
}

int TrialCount()
{
    const char* text = std::getenv("LORVEX_FAULT_TRIALS");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : 5;
}

// True while a signal sent to the process has not yet been taken by one of its threads (the
// ShdPnd mask of /proc/<pid>/status). A second signal of the same kind sent meanwhile would merge
// with it.
bool SignalPending(pid_t pid, int signal)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ShdPnd:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1ULL;
    return false;
}

// What the outside readers make of one picture, all three run side by side: exiftool's
// validation, LibRaw's identification and LibRaw's raw samples (a PGM beside the picture).
struct Reading {
    std::string name;
    std::string path;
    LXToolResult validation;
    LXToolResult identity;
    LXToolResult samples;
};

struct Tally {
    int trials = 0;
    int pictures = 0;       // picture files checked
    int cutShort = 0;       // a picture file an outside reader refused
    int untrue = 0;         // a picture whose samples are not those of a frame the back delivered
    int lost = 0;           // captures asked for and not on the disk after a SIGTERM
    int crashed = 0;        // ended by a signal other than the one sent, or hung
    int leftovers = 0;      // temporary files a start did not remove
};

}  // namespace

class FaultTrial : public ProgramCaptureTest {
protected:
    void SetUp() override
    {
        ProgramCaptureTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* tool : {"xdotool", "exiftool", "raw-identify", "unprocessed_raw"})
            if (!LXHaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
    }

    void TearDown() override
    {
        if (m_mounted)
            ::umount2(m_pictures.c_str(), MNT_DETACH);
        ProgramCaptureTest::TearDown();
    }

    // Starts the program with the simulated R746 back and waits until it is ready for F8.
    pid_t StartReady(std::vector<std::string> env = {})
    {
        return ProgramCaptureTest::StartReady(std::move(env), "R746", kClockPace);
    }

    // Temporary files of the program anywhere under the test's root.
    std::set<std::string> Leftovers() const
    {
        std::set<std::string> found;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(LXPathBytes(m_root), ec), end; !ec && it != end; it.increment(ec))
            if (LXIsWriteLeftover(LXPathFromBytes(it->path().filename().string())))
                found.insert(it->path().string());
        return found;
    }

    // Which of the given leftovers a start has not removed (the program's own writes under way
    // have other names).
    static std::set<std::string> StillThere(const std::set<std::string>& leftovers)
    {
        std::set<std::string> still;
        for (const std::string& path : leftovers)
            if (fs::exists(path))
                still.insert(path);
        return still;
    }

    // The outside readers' view of each named picture; the pictures are read side by side too.
    std::vector<Reading> ReadPictures(const std::set<std::string>& names) const
    {
        std::vector<Reading> readings;
        std::vector<std::array<std::future<LXToolResult>, 3>> runs;
        for (const std::string& name : names) {
            const std::string path = m_pictures + "/" + name;
            readings.push_back({name, path, {}, {}, {}});
            runs.push_back({RunToolAside({"exiftool", "-validate", "-error", "-a", path}),
                            RunToolAside({"raw-identify", "-v", path}), RunToolAside({"unprocessed_raw", "-q", path})});
        }
        for (std::size_t i = 0; i < readings.size(); ++i) {
            readings[i].validation = runs[i][0].get();
            readings[i].identity = runs[i][1].get();
            readings[i].samples = runs[i][2].get();
        }
        return readings;
    }

    // A picture file is whole when exiftool finds no error in it and LibRaw identifies it with
    // the simulated back's frame size.
    static bool Whole(const Reading& r)
    {
        const LXToolResult& v = r.validation;
        const LXToolResult& id = r.identity;
        const bool whole = v.exitCode == 0 && v.output.find("Error") == std::string::npos && id.exitCode == 0 &&
                           id.output.find("Image size:") != std::string::npos;
        EXPECT_TRUE(whole) << r.name << "\n" << v.output << "\n" << id.output;
        return whole;
    }

    // Judges each picture in the folder (whole, and holding a frame delivered since `from`) and
    // removes the samples the readers left beside it; the tallies count what was found.
    void JudgePictures(std::size_t from, int* pictures = nullptr, int* cutShort = nullptr, int* untrue = nullptr)
    {
        for (const Reading& r : ReadPictures(Pictures())) {
            const bool whole = Whole(r);
            const bool held = whole && HoldsADeliveredFrame(r, from);
            fs::remove(r.path + ".pgm");
            if (pictures != nullptr) {
                ++*pictures;
                *cutShort += !whole;
                *untrue += whole && !held;
            }
        }
    }

    // The frames the simulated back delivered so far (its frame log), oldest first.
    std::vector<LXZpSimFrameShape> DeliveredFrames() const
    {
        std::vector<LXZpSimFrameShape> frames;
        std::istringstream lines(ReadWholeFile(m_frameLog));
        for (std::string line; std::getline(lines, line);) {
            LXZpSimFrameShape shape;
            if (LXZpSimParseShapeLine(line, shape))
                frames.push_back(shape);
        }
        return frames;
    }

    // A picture holds what the back delivered: LibRaw reads from it the samples of one of the
    // frames delivered since `from`, exactly, at the picture's place in that frame (the pixels
    // around the sensor's flaws, which the saving corrects, aside).
    bool HoldsADeliveredFrame(const Reading& r, std::size_t from)
    {
        const std::string& name = r.name;
        int w = 0, h = 0;
        std::vector<std::uint16_t> saved;
        const bool read = r.samples.exitCode == 0 && LXReadPgm16(LXPathFromBytes(r.path + ".pgm"), w, h, saved);
        EXPECT_TRUE(read) << name << ": " << r.samples.output;
        if (!read)
            return false;
        const std::vector<LXZpSimFrameShape> frames = DeliveredFrames();
        std::string tried;
        for (std::size_t f = from; f < frames.size(); ++f) {
            const LXZpSimFrameShape& shape = frames[f];
            int fw = 0, fh = 0, ax = 0, ay = 0, aw = 0, ah = 0;
            if (!LXZpSimFrameSize(shape, fw, fh) || !LXZpSimActiveArea(shape, ax, ay, aw, ah) || aw != w || ah != h) {
                tried += " frame " + std::to_string(shape.frameNumber) + " of another size;";
                continue;
            }
            const std::vector<std::uint16_t> frame = LXZpSimRenderFrame(shape);
            auto nearFlaw = [&](int x, int y) {
                for (const zpFlawEntry& e : shape.flaws)
                    if (x >= e.x0 / shape.binX - 2 && x <= e.x1 / shape.binX + 2 && y >= e.y0 / shape.binY - 2 &&
                        y <= e.y1 / shape.binY + 2)
                        return true;
                return false;
            };
            std::size_t differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (saved[static_cast<std::size_t>(y) * w + x] != frame[static_cast<std::size_t>(ay + y) * fw + ax + x] &&
                        !nearFlaw(x, y))
                        ++differing;
            if (differing == 0)
                return true;
            tried += " frame " + std::to_string(shape.frameNumber) + ": " + std::to_string(differing) + " samples differ;";
        }
        ADD_FAILURE() << name << " holds none of the " << frames.size() - from << " frames delivered:" << tried;
        return false;
    }

    // Puts the pictures folder on a small file system with room for one picture of the simulated
    // back (its check asks for twice the raw data and the preview beside it); false where no
    // tmpfs can be mounted.
    bool MountSmallDisk()
    {
        std::error_code ec;
        fs::create_directories(m_pictures, ec);
        m_mounted = ::mount("lorvex-test", m_pictures.c_str(), "tmpfs", 0, "size=60m") == 0;
        return m_mounted;
    }

    // Puts the pictures folder on a file system that cannot be written; false where no tmpfs can
    // be mounted.
    bool MountReadOnlyDisk()
    {
        std::error_code ec;
        fs::create_directories(m_pictures, ec);
        m_mounted = ::mount("lorvex-test", m_pictures.c_str(), "tmpfs", MS_RDONLY, "size=60m") == 0;
        return m_mounted;
    }

    // Gives the small disk room for every waiting capture.
    void GrowSmallDisk()
    {
        ASSERT_EQ(::mount("lorvex-test", m_pictures.c_str(), "tmpfs", MS_REMOUNT, "size=400m"), 0);
    }

    // Takes `count` captures with F8, one after the other, as a user does on a small disk: each
    // capture is over once its picture is on the disk or the window has said that it waits for
    // disk space ("SAVING HALTED"); its boxes are then answered, and the next one is taken.
    void TakeCaptures(pid_t pid, int count)
    {
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE("capture " + std::to_string(i + 1));
            const std::size_t delivered = DeliveredFrames().size();
            const std::size_t pictures = Pictures().size();
            PressF8(pid);
            ASSERT_TRUE(LXWaitFor([&] { return DeliveredFrames().size() > delivered; }, kProgramPatienceMs))
                << "not taken";
            ASSERT_TRUE(LXWaitFor([&] {
                const std::vector<std::string> titles = BoxTitles(pid);
                return Pictures().size() > pictures ||
                       std::find(titles.begin(), titles.end(), "SAVING HALTED") != titles.end();
            }, kProgramPatienceMs)) << "neither saved nor said to wait for disk space";
            AnswerBoxes(pid);
        }
    }

    // Answers every box of the process as a user would (its default button).
    static void AnswerBoxes(pid_t pid)
    {
        for (const std::string& w : LXWindowsOf(pid)) {
            if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") == std::string::npos)
                continue;
            const std::string id = w.substr(0, w.find('\n'));
            if (LXRunTool({"xdotool", "windowfocus", "--sync", id}).exitCode == 0)
                LXRunTool({"xdotool", "key", "Return"});
        }
    }

    // The hardware log's lines that begin with `start`, from the `from`-th byte on.
    std::vector<std::string> LogLines(const std::string& start, std::size_t from = 0) const
    {
        std::vector<std::string> lines;
        const std::string log = ReadWholeFile(m_hardwareLog);
        std::istringstream after(log.substr(std::min(from, log.size())));
        for (std::string line; std::getline(after, line);)
            if (line.rfind(start, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // The captures a close said it waits for (the log's "Closing: waiting for" lines after the
    // `from`-th byte).
    std::set<std::string> WaitingNames(std::size_t from) const
    {
        std::set<std::string> names;
        const std::string before = "disk space: ";
        for (const std::string& line : LogLines("Closing: waiting for ", from))
            names.insert(line.substr(line.find(before) + before.size()));
        return names;
    }

    bool m_mounted = false;
};

TEST_F(FaultTrial, KilledOrEndedAtAnyMomentNoCaptureIsLostOrTorn)
{
    const int trials = TrialCount();
    std::mt19937 rng(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    Tally kill, term;
    std::set<std::string> leftBehind;  // by the end of the previous trial
    for (int t = 0; t < trials; ++t) {
        const bool killing = t % 5 < 3;
        Tally& tally = killing ? kill : term;
        ++tally.trials;
        const pid_t pid = StartReady();
        ASSERT_GT(pid, 0);
        // What the previous trial's end left is gone once the program is up.
        const std::set<std::string> still = StillThere(leftBehind);
        tally.leftovers += static_cast<int>(still.size());
        EXPECT_TRUE(still.empty()) << "trial " << t << ": " << *still.begin();
        const std::set<std::string> before = Pictures();
        const std::size_t framesBefore = DeliveredFrames().size();
        PressF8(pid);
        int status = 0;
        if (killing) {
            if (t % 2 == 0) {
                // While the picture is being written: 0 to 50 ms after its temporary file (or
                // the picture itself) appeared.
                const bool writing = LXWaitFor(
                    [&] { return Pictures().size() > before.size() || !Pictures(true).empty(); }, kProgramPatienceMs);
                EXPECT_TRUE(writing) << "trial " << t << ": no picture was written";
                std::this_thread::sleep_for(std::chrono::microseconds(rng() % 50000));
            } else {
                // At any moment of the capture: drawn from 0 to 3 s after F8 at real device time.
                std::this_thread::sleep_for(std::chrono::milliseconds(CaptureMomentMs(rng() % 3000)));
            }
            ::kill(pid, SIGKILL);
            status = WaitForExit(pid, kProgramPatienceMs);
            if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
                ++tally.crashed;
        } else {
            // At any moment of the capture, once F8 has had 50 ms to reach the program: drawn from
            // 0 to 1.95 s after that at real device time.
            std::this_thread::sleep_for(std::chrono::milliseconds(50 + CaptureMomentMs(rng() % 1950)));
            ::kill(pid, SIGTERM);
            status = WaitForExit(pid, kProgramPatienceMs);
            const bool normal = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            tally.crashed += !normal;
            EXPECT_TRUE(normal) << "trial " << t << ": status " << status << "\n" << ReadWholeFile(LogOf(m_started.size() - 1));
            const std::size_t added = Pictures().size() - before.size();
            tally.lost += added == 1 ? 0 : 1;
            EXPECT_EQ(added, 1u) << "trial " << t << ": the capture asked for is not on the disk";
        }
        leftBehind = Leftovers();
        // Each picture is judged once and then removed, so that many trials fit on the disk.
        JudgePictures(framesBefore, &tally.pictures, &tally.cutShort, &tally.untrue);
        for (const std::string& name : Pictures())
            fs::remove(m_pictures + "/" + name);
    }
    // The start after the last trial cleans up too.
    const pid_t last = StartReady();
    ASSERT_GT(last, 0);
    EXPECT_TRUE(StillThere(leftBehind).empty());
    ::kill(last, SIGTERM);
    EXPECT_EQ(WaitForExit(last, kProgramPatienceMs), 0);

    for (const auto& [name, t] : {std::pair<const char*, Tally&>{"SIGKILL", kill}, {"SIGTERM", term}})
        std::printf("%s trials: %d, pictures checked: %d, cut short: %d, not the delivered frame: %d, captures lost: "
                    "%d, crashes or hangs: %d, leftovers after a start: %d\n",
                    name, t.trials, t.pictures, t.cutShort, t.untrue, t.lost, t.crashed, t.leftovers);
}

// The pictures folder on a small file system: the capture that does not fit waits in memory,
// the window stays usable (a further F8 is taken), and once there is room again the waiting
// captures are saved without anything else being done; nothing is ever torn.
TEST_F(FaultTrial, AFullDiskKeepsTheCapturesAndSavingResumesByItself)
{
    if (!MountSmallDisk())
        GTEST_SKIP() << "no tmpfs can be mounted here (the saving thread's own test covers a full disk)";
    const pid_t pid = StartReady();
    ASSERT_GT(pid, 0);
    // The boxes of the small disk: "Warning - Low Disk Space" after each capture, "SAVING HALTED"
    // once a capture does not fit. Titles are noted by window as the boxes come up.
    std::map<std::string, std::string> titles;  // window id -> title, of every box seen
    auto boxesUp = [&] {
        std::vector<std::string> up;
        for (const std::string& w : LXWindowsOf(pid))
            if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos) {
                const std::string id = w.substr(0, w.find('\n'));
                std::string& title = titles[id];
                if (title.empty()) {
                    title = LXRunTool({"xdotool", "getwindowname", id}).output;
                    while (!title.empty() && (title.back() == '\n' || title.back() == ' '))
                        title.pop_back();
                }
                up.push_back(id);
            }
        return up;
    };
    auto seen = [&](const std::string& title) {
        return std::count_if(titles.begin(), titles.end(), [&](const auto& box) { return box.second == title; });
    };
    auto seenTitles = [&] {
        std::string text;
        for (const auto& [id, title] : titles)
            text += " \"" + title + "\"";
        return text;
    };
    // Answers every box up as a user would (Return goes to the box that has the focus: a box that
    // came up meanwhile would be answered unseen, so boxes are answered when none is expected to
    // come); true when none was up.
    auto answerBoxes = [&] {
        const std::vector<std::string> up = boxesUp();
        for (const std::string& id : up) {
            LXRunTool({"xdotool", "windowfocus", "--sync", id});
            LXRunTool({"xdotool", "key", "Return"});
        }
        return up.empty();
    };
    const std::string lowDisk = "Warning - Low Disk Space", halt = "SAVING HALTED";

    PressF8(pid);
    ASSERT_TRUE(LXWaitFor([&] { return boxesUp().size() == 1 && seen(lowDisk) == 1 && Pictures().size() == 1; },
                          kProgramPatienceMs))
        << "the first capture was not saved, or its box did not come:" << seenTitles();
    ASSERT_TRUE(LXWaitFor(answerBoxes, kProgramPatienceMs));
    // The second capture halts the saving: a box says so (beside its low-disk box; both are
    // answered once both are up), and nothing is started on the disk.
    bool halted = false;
    for (int attempt = 0; attempt < 3 && !halted; ++attempt) {
        PressF8(pid);
        halted = LXWaitFor([&] {
            boxesUp();
            return seen(halt) > 0;
        }, 15000);
    }
    ASSERT_TRUE(halted) << "no box about the full disk:" << seenTitles();
    const auto haltSeen = std::chrono::steady_clock::now();
    // From here on, while the saving is halted, every look at the disk finds the one picture
    // and nothing being written; the saving thread looks for room every second meanwhile.
    std::string started;
    auto looksAtTheDisk = [&](const std::function<bool()>& done) {
        return LXWaitFor([&] {
            const std::size_t pictures = Pictures().size(), writing = Pictures(true).size();
            if ((pictures != 1 || writing != 0) && started.empty())
                started = std::to_string(pictures) + " pictures, " + std::to_string(writing) + " being written";
            return done();
        }, kProgramPatienceMs);
    };
    auto watchUntil = [&](std::chrono::steady_clock::time_point end) {
        looksAtTheDisk([&] {
            answerBoxes();
            return std::chrono::steady_clock::now() >= end;
        });
    };
    // The window takes the next capture: once the back has delivered it, it waits in memory too.
    // It is asked for once the second capture's boxes have been answered, while the halted
    // saving is still being watched.
    ASSERT_TRUE(looksAtTheDisk([&] { return boxesUp().size() == 2 && seen(lowDisk) == 2; }))
        << "the second capture's box did not come:" << seenTitles();
    ASSERT_TRUE(looksAtTheDisk(answerBoxes));
    const std::size_t delivered = DeliveredFrames().size();
    PressF8(pid);
    EXPECT_TRUE(looksAtTheDisk([&] {
        answerBoxes();
        return DeliveredFrames().size() > delivered;
    })) << "the capture asked for on a full disk was not taken";
    const auto thirdSeen = std::chrono::steady_clock::now();
    // The halted saving is watched for 2 s, the third capture for 1.5 s after its frame.
    watchUntil(haltSeen + std::chrono::milliseconds(2000));
    EXPECT_EQ(Pictures().size(), 1u);
    EXPECT_TRUE(Pictures(true).empty()) << "a picture was started on a full disk";
    watchUntil(thirdSeen + std::chrono::milliseconds(1500));
    EXPECT_EQ(Pictures().size(), 1u);
    EXPECT_TRUE(Pictures(true).empty()) << "a picture was started on a full disk";
    EXPECT_EQ(started, "") << "a picture was started on a full disk";

    // Room again: both waiting captures are saved by themselves.
    GrowSmallDisk();
    EXPECT_TRUE(LXWaitFor([&] {
        answerBoxes();
        return Pictures().size() == 3;
    }, kProgramPatienceMs)) << Pictures().size() << " pictures";
    ::kill(pid, SIGTERM);
    const int status = WaitForExit(pid, kProgramPatienceMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    JudgePictures(0);
    EXPECT_TRUE(Leftovers().empty());
}

// The low-disk warning after each capture does not wait for an answer: F8 is taken while it is
// shown, and a SIGTERM (a logout) with the box open ends the program with nobody answering it,
// with every capture that waited on the disk and whole. (The box was modal: F8 did nothing while
// it was open, and the SIGTERM waited for it to be closed.)
TEST_F(FaultTrial, ASigtermWithTheLowDiskSpaceBoxOpenEndsTheProgramAndSavesEveryCapture)
{
    // A first start makes the preferences; then the warning's threshold is put above any disk's
    // free space, so that every capture warns.
    pid_t pid = StartReady();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    ASSERT_EQ(WaitForExit(pid, kProgramPatienceMs), 0);
    {
        const std::string prefs = LXPathBytes(m_programFolder + "/ZP Prefs Files_7_1/ZPdataPrefs/ZP_Options_V03Data.bin");
        std::string bytes = ReadWholeFile(prefs);
        ASSERT_GE(bytes.size(), offsetof(lxStatePrefs, m_diskSpaceThresholdGB) + sizeof(double));
        const double thresholdGB = 1e9;
        const std::int16_t warn = 1;
        std::memcpy(&bytes[offsetof(lxStatePrefs, m_diskSpaceThresholdGB)], &thresholdGB, sizeof thresholdGB);
        std::memcpy(&bytes[offsetof(lxStatePrefs, m_diskSpaceWarning)], &warn, sizeof warn);
        std::ofstream(prefs, std::ios::binary | std::ios::trunc) << bytes;
    }

    pid = StartReady();
    ASSERT_GT(pid, 0);
    const std::size_t framesBefore = DeliveredFrames().size();
    const std::size_t picturesBefore = Pictures().size();
    const std::string caption = "Warning - Low Disk Space";
    auto warningsUp = [&] {
        int n = 0;
        for (const std::string& w : LXWindowsOf(pid)) {
            std::string title = LXRunTool({"xdotool", "getwindowname", w.substr(0, w.find('\n'))}).output;
            while (!title.empty() && (title.back() == '\n' || title.back() == ' '))
                title.pop_back();
            n += title == caption ? 1 : 0;
        }
        return n;
    };
    PressF8(pid);
    ASSERT_TRUE(LXWaitFor([&] { return warningsUp() == 1; }, kProgramPatienceMs)) << "no low-disk warning";
    EXPECT_EQ(LXModalDialogsOf(pid), 0) << "the warning holds the window";
    // With the warning up, F8 takes the next capture; its warning updates the one shown.
    PressF8(pid);
    ASSERT_TRUE(LXWaitFor([&] { return DeliveredFrames().size() >= framesBefore + 2; }, kProgramPatienceMs))
        << "F8 was not taken while the warning was shown";
    const std::size_t delivered = DeliveredFrames().size() - framesBefore;
    EXPECT_EQ(warningsUp(), 1);

    ::kill(pid, SIGTERM);
    const int status = WaitForExit(pid, kProgramPatienceMs);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "\n" << ReadWholeFile(LogOf(m_started.size() - 1));
    EXPECT_EQ(Pictures().size() - picturesBefore, delivered) << "a capture that waited is not on the disk";
    EXPECT_TRUE(Pictures(true).empty());
    JudgePictures(framesBefore);
}

// A second termination request while the first close waits (here for the capture on its way)
// ends the program at once, and says so on stderr.
TEST_F(FaultTrial, ASecondTerminationRequestEndsAtOnce)
{
    const pid_t pid = StartReady();
    ASSERT_GT(pid, 0);
    // The first request comes once the back has delivered the capture's frame, so that the close
    // waits for its picture; the second once the first has reached the program.
    const std::size_t delivered = DeliveredFrames().size();
    PressF8(pid);
    ASSERT_TRUE(LXWaitFor([&] { return DeliveredFrames().size() > delivered; }, kProgramPatienceMs)) << "no capture taken";
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(LXWaitFor([&] { return !SignalPending(pid, SIGTERM); }, kProgramPatienceMs));
    ::kill(pid, SIGTERM);
    const int status = WaitForExit(pid, kProgramPatienceMs);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_NE(ReadWholeFile(LogOf(m_started.size() - 1)).find("a second termination request: ending at once"),
              std::string::npos);
}

// A logout (SIGTERM) while captures wait for disk space: the close says at once why it waits, in a
// box that waits for nothing ("Closing - Not Enough Disk Space": how many, how much room, that a
// second request loses them), and the hardware log names each capture; the program keeps
// waiting, and once there is room it saves them all and ends normally. (The close waited, with
// no word, for the last capture "in progress": it was waiting for the disk, and nothing ended.)
TEST_F(FaultTrial, ASigtermWhileCapturesWaitForDiskSpaceSaysWhyAndSavesThemOnceThereIsRoom)
{
    if (!MountSmallDisk())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const pid_t pid = StartReady();
    ASSERT_GT(pid, 0);
    const std::size_t logStart = ReadWholeFile(m_hardwareLog).size();
    const std::size_t framesBefore = DeliveredFrames().size();
    TakeCaptures(pid, 3);
    ::kill(pid, SIGTERM);
    const std::string notice = "Closing - Not Enough Disk Space";
    ASSERT_TRUE(LXWaitFor([&] {
        const std::vector<std::string> titles = BoxTitles(pid);
        return std::find(titles.begin(), titles.end(), notice) != titles.end();
    }, kProgramPatienceMs)) << "no word of why the close waits";
    // The last capture may still be on its way to the saving when the close comes: the log then
    // names it as it joins the waiting ones.
    std::set<std::string> waiting;
    EXPECT_TRUE(LXWaitFor([&] { return (waiting = WaitingNames(logStart)).size() == 2; }, kProgramPatienceMs))
        << ReadWholeFile(m_hardwareLog);
    EXPECT_EQ(Pictures().size(), 1u);
    for (const std::string& path : waiting)
        EXPECT_EQ(Pictures().count(fs::path(path).filename().string()), 0u) << path;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the program did not wait for the disk";

    GrowSmallDisk();
    const int status = WaitForExit(pid, kProgramPatienceMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(Pictures().size(), 3u);
    for (const std::string& path : waiting)
        EXPECT_EQ(Pictures().count(fs::path(path).filename().string()), 1u) << path;
    JudgePictures(framesBefore);
    EXPECT_TRUE(LogLines("Closed without saving", logStart).empty());
    EXPECT_FALSE(fs::exists(LXPathBytes(m_programFolder) + "/ZP Data Files/LXunsaved.txt"));
}

// Captures that wait for disk space while the close waits are named in the hardware log when
// the program ends before they are saved: by a second SIGTERM (which ends it at once), and by a
// kill (a logout's time limit), at the next start. Each loss is named once. (A second SIGTERM
// lost them without a word.)
TEST_F(FaultTrial, CapturesLostToASecondSigtermOrAKillAreNamedInTheLog)
{
    if (!MountSmallDisk())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string notice = "Closing - Not Enough Disk Space";
    auto noticeUp = [&](pid_t pid) {
        return LXWaitFor([&] {
            const std::vector<std::string> titles = BoxTitles(pid);
            return std::find(titles.begin(), titles.end(), notice) != titles.end();
        }, kProgramPatienceMs);
    };
    auto namedAs = [&](const std::string& start, std::size_t from) {
        std::set<std::string> names;
        for (const std::string& line : LogLines(start, from))
            names.insert(line.substr(start.size()));
        return names;
    };
    const std::string secondRequest = "Closed without saving (a second termination request): ";
    const std::string atNextStart = "Lost when the program was ended before it could save: ";

    // A second SIGTERM: the first picture fits, the next two wait.
    pid_t pid = StartReady();
    ASSERT_GT(pid, 0);
    std::size_t logStart = ReadWholeFile(m_hardwareLog).size();
    TakeCaptures(pid, 3);
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(noticeUp(pid)) << "no word of why the close waits";
    std::set<std::string> lost;
    EXPECT_TRUE(LXWaitFor([&] { return (lost = WaitingNames(logStart)).size() == 2; }, kProgramPatienceMs));
    ASSERT_TRUE(LXWaitFor([&] { return !SignalPending(pid, SIGTERM); }, kProgramPatienceMs));
    ::kill(pid, SIGTERM);
    int status = WaitForExit(pid, kProgramPatienceMs);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_EQ(namedAs(secondRequest, logStart), lost) << ReadWholeFile(m_hardwareLog);
    EXPECT_EQ(Pictures().size(), 1u);

    // A kill once the close waits: the next start names them, and the start after it no more.
    pid = StartReady();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(namedAs(atNextStart, logStart).empty()) << "named again at the next start";
    logStart = ReadWholeFile(m_hardwareLog).size();
    TakeCaptures(pid, 2);
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(noticeUp(pid)) << "no word of why the close waits";
    EXPECT_TRUE(LXWaitFor([&] { return (lost = WaitingNames(logStart)).size() == 2; }, kProgramPatienceMs));
    ::kill(pid, SIGKILL);
    WaitForExit(pid, kProgramPatienceMs);
    for (int start = 0; start < 2; ++start) {
        pid = StartReady();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(namedAs(atNextStart, logStart), lost) << ReadWholeFile(m_hardwareLog);
        EXPECT_EQ(LogLines(atNextStart, logStart).size(), 2u) << "named more than once";
        ::kill(pid, SIGTERM);
        EXPECT_EQ(WaitForExit(pid, kProgramPatienceMs), 0);
    }
}

// The box that says the saving halted follows the captures that wait, as the user sees it: it is
// never answered, and once the disk has room again and the waiting captures are saved it goes by
// itself; the capture bar's free disk space, shown in red below the warning's threshold, and the
// low-disk warning of the last capture follow the disk. (The box stayed, saying that 2 captures
// wait, and the bar stayed red at the full disk's free space.)
TEST_F(FaultTrial, TheHaltedBoxFollowsTheWaitingCapturesAndGoesOnceTheyAreSaved)
{
    if (!MountSmallDisk())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    LX_REQUIRE_TOOL("import");
    LX_REQUIRE_TOOL("convert");
    // A first start makes the preferences; then the low-disk threshold is put between the small
    // disk's free space and the grown one's.
    pid_t pid = StartReady();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    ASSERT_EQ(WaitForExit(pid, kProgramPatienceMs), 0);
    {
        const std::string prefs =
            LXPathBytes(m_programFolder + "/ZP Prefs Files_7_1/ZPdataPrefs/ZP_Options_V03Data.bin");
        std::string bytes = ReadWholeFile(prefs);
        ASSERT_GE(bytes.size(), offsetof(lxStatePrefs, m_diskSpaceThresholdGB) + sizeof(double));
        const double thresholdGB = 0.2;
        std::memcpy(&bytes[offsetof(lxStatePrefs, m_diskSpaceThresholdGB)], &thresholdGB, sizeof thresholdGB);
        std::ofstream(prefs, std::ios::binary | std::ios::trunc) << bytes;
    }
    pid = StartReady();
    ASSERT_GT(pid, 0);
    const std::string halt = "SAVING HALTED", lowDisk = "Warning - Low Disk Space";
    auto boxes = [&](const std::string& title) {
        const std::vector<std::string> titles = BoxTitles(pid);
        return std::count(titles.begin(), titles.end(), title);
    };
    // Answers the low-disk warnings only; the halted box is left as it is.
    auto answerWarnings = [&] {
        for (const std::string& w : LXWindowsOf(pid)) {
            if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") == std::string::npos)
                continue;
            const std::string id = w.substr(0, w.find('\n'));
            if (LXRunTool({"xdotool", "getwindowname", id}).output.rfind(lowDisk, 0) != 0)
                continue;
            if (LXRunTool({"xdotool", "windowfocus", "--sync", id}).exitCode == 0)
                LXRunTool({"xdotool", "key", "Return"});
        }
    };
    // Pixels of the warning colour in the capture bar's free-space text (right of the sliders,
    // left of the entry fields), as the screen shows them.
    auto redDiskText = [&] {
        const std::string id = LXWaitForMainWindowOf(pid);
        std::istringstream geometry(LXRunTool({"xwininfo", "-id", id}).output);
        int x = -1, y = -1;
        for (std::string line; std::getline(geometry, line);) {
            if (line.find("Absolute upper-left X:") != std::string::npos)
                x = std::stoi(line.substr(line.find(':') + 1));
            if (line.find("Absolute upper-left Y:") != std::string::npos)
                y = std::stoi(line.substr(line.find(':') + 1));
        }
        EXPECT_GE(x, 0) << "main window \"" << id << "\" not found";
        const std::string shot = LXPathBytes(m_root) + "/bar.png";
        LXRunTool({"import", "-window", "root", "-crop", fmt::format("200x110+{}+{}", x + 790, y), "+repage", shot});
        const LXToolResult red = LXRunTool({"convert", shot, "-fx", "r>0.7 && g<0.45 && b<0.45 ? 1 : 0", "-format",
                                            "%[fx:round(mean*w*h)]", "info:"});
        return std::atoi(red.output.c_str());
    };

    PressF8(pid);
    ASSERT_TRUE(LXWaitFor([&] {
        answerWarnings();
        return Pictures().size() == 1;
    }, kProgramPatienceMs)) << "the first capture was not saved";
    // The second capture halts the saving; the third joins it.
    PressF8(pid);
    ASSERT_TRUE(LXWaitFor([&] {
        answerWarnings();
        return boxes(halt) == 1;
    }, kProgramPatienceMs)) << "no box about the full disk";
    ASSERT_TRUE(LXWaitFor([&] {
        answerWarnings();
        return boxes(lowDisk) == 0;
    }, kProgramPatienceMs));
    // The third capture's warning is left up too.
    PressF8(pid);
    ASSERT_TRUE(LXWaitFor([&] { return boxes(lowDisk) == 1; }, kProgramPatienceMs))
        << "the capture asked for on a full disk was not taken";
    EXPECT_EQ(boxes(halt), 1);
    EXPECT_TRUE(LXWaitFor([&] { return redDiskText() > 0; }, kProgramPatienceMs))
        << "the full disk's free space is not shown in red";

    // Room again: both waiting captures are saved, and the boxes go by themselves.
    GrowSmallDisk();
    ASSERT_TRUE(LXWaitFor([&] { return Pictures().size() == 3 && Pictures(true).empty(); }, kProgramPatienceMs))
        << Pictures().size() << " pictures";
    EXPECT_TRUE(LXWaitFor([&] { return boxes(halt) == 0; }, 15000))
        << "the halted box stays after the captures were saved";
    EXPECT_TRUE(LXWaitFor([&] { return boxes(lowDisk) == 0; }, 15000))
        << "the low-disk warning stays after the disk has room";
    EXPECT_TRUE(LXWaitFor([&] { return redDiskText() == 0; }, 15000)) << "the bar's free space stays red";
    ::kill(pid, SIGTERM);
    const int status = WaitForExit(pid, kProgramPatienceMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    JudgePictures(0);
}

// A pictures folder that cannot be written: each capture is saved in the program folder's
// relocation folder, whole, and the window says that it was saved and where, in a notice that
// holds nothing (a second F8 is taken while it is up). It said the capture was saved "without
// the main file" and "as it stood", in a box that held the window.
TEST_F(FaultTrial, ACaptureWhoseFolderCannotBeWrittenIsSavedElsewhereAndTheWindowSaysWhere)
{
    if (!MountReadOnlyDisk())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const pid_t pid = StartReady();
    ASSERT_GT(pid, 0);
    const std::string relocation = LXPathBytes(m_programFolder) + "/ZUZozorivo/Raw";
    const std::string savingLog = LXPathBytes(m_programFolder) + "/ZP Data Files/LXsaving.txt";
    // The pictures in the relocation folder (temporary: the files being written there).
    auto relocated = [&](bool temporary = false) {
        std::set<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(relocation, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".dng" &&
                LXIsWriteLeftover(LXPathFromBytes(it->path().filename().string())) == temporary)
                names.insert(it->path().string());
        return names;
    };
    // Every box seen, by title, while the captures are taken.
    std::set<std::string> seen;
    auto look = [&] {
        for (const std::string& title : BoxTitles(pid))
            seen.insert(title);
    };
    for (std::size_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE("capture " + std::to_string(n));
        PressF8(pid);
        // Saved once it is whole under its name and the saving log says where it went.
        ASSERT_TRUE(LXWaitFor([&] {
            look();
            return relocated().size() == n && relocated(true).empty() &&
                   CountOf(ReadWholeFile(savingLog), "= 18 saved in ") == n;
        }, kProgramPatienceMs)) << relocated().size() << " pictures in " << relocation;
        EXPECT_TRUE(LXWaitFor([&] {
            look();
            return seen.count("SAVED ELSEWHERE") == 1;
        }, kProgramPatienceMs)) << "the window did not say where the capture went";
        EXPECT_EQ(LXModalDialogsOf(pid), 0) << "a box holds the window";
    }
    EXPECT_EQ(seen.count("Saving"), 0u) << "told that the picture was saved as it stood";
    EXPECT_EQ(seen.count("SAVING FAILED"), 0u);
    // One notice, updated for the second capture.
    const std::vector<std::string> titles = BoxTitles(pid);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "SAVED ELSEWHERE"), 1);
    EXPECT_TRUE(Pictures().empty());

    // The saving log keeps the step that failed and where each file went.
    const std::string log = ReadWholeFile(savingLog);
    for (const std::string& path : relocated()) {
        EXPECT_NE(log.find("= 18 saved in " + path + "\n"), std::string::npos) << log;
        const Reading r{fs::path(path).filename().string(), path,
                        LXRunTool({"exiftool", "-validate", "-error", "-a", path}),
                        LXRunTool({"raw-identify", "-v", path}), {}};
        Whole(r);
    }
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid, kProgramPatienceMs), 0);
}

// An N-shot run of a lit table ended by SIGTERM: the close switches every light off. The
// simulated bridges' transcript (every transfer the program sent them) shows a light switched
// on during the run, and every bridge's last switching command is "off".
TEST_F(FaultTrial, AnNShotRunEndedBySigtermLeavesEveryLightOff)
{
    // A first start makes the preferences and the set files; then N-shot capture is switched on
    // and the current table lights the first panel in every shot, in the program's own files.
    pid_t pid = StartReady();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    ASSERT_EQ(WaitForExit(pid, kProgramPatienceMs), 0);
    UseNShotTables([](int i, NShotTable& table) {
        if (i == 0) {
            table.panelChecked[0] = 1;
            for (int s = 0; s < kNShotShots; ++s)
                table.shotLight[s].power[0] = 20.0;
        }
    });
    if (HasFatalFailure())
        return;

    const std::string transcript = LXPathBytes(m_root) + "/bridges.txt";
    pid = StartReady({std::string(kLXSimBridgeTranscriptVariable) + "=" + transcript});
    ASSERT_GT(pid, 0);
    // Each bridge's switching commands, in order: A8 on, AC on for a time, A0 off.
    auto switches = [&] {
        std::map<int, std::vector<int>> byBridge;
        std::istringstream lines(ReadWholeFile(transcript));
        for (std::string line; std::getline(lines, line);) {
            int bridge = -1;
            unsigned command = 0, data = 0;
            if (std::sscanf(line.c_str(), "%d %x %x", &bridge, &command, &data) == 3 &&
                (command == 0xA8 || command == 0xAC || command == 0xA0))
                byBridge[bridge].push_back(static_cast<int>(command));
        }
        return byBridge;
    };
    auto anyOn = [&] {
        for (const auto& [bridge, commands] : switches())
            if (std::find_if(commands.begin(), commands.end(), [](int c) { return c != 0xA0; }) != commands.end())
                return true;
        return false;
    };
    PressF8(pid);
    ASSERT_TRUE(LXWaitFor(anyOn, kProgramPatienceMs)) << "the run lit no light:\n" << ReadWholeFile(transcript);
    ::kill(pid, SIGTERM);
    const int status = WaitForExit(pid, kProgramPatienceMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    for (const auto& [bridge, commands] : switches()) {
        SCOPED_TRACE("bridge " + std::to_string(bridge));
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), 0xA0) << "still lit after the program ended";
    }
}
