#pragma once
// Captures taken in the whole program as a user takes them: the program started as a separate
// process with a simulated back, waited for until it is ready for F8, and F8 pressed in its main
// window (through xdotool).

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/app/LXPrefsBlocks.h"
#include "common/LXProgramProcess.h"
#include "common/LXTestSupport.h"
#include "engine/nshot/NShotRecords.h"
#include "engine/settings/LXNShotTableList.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXZpdevSim.h"

// How many times slower the started program runs when it is built with a sanitizer: the test
// program is built with the same flags as the program it starts, so its own build tells. The
// first start on the largest backs is the longest wait: it captures a dark signature series (24
// full frames of 40 million pixels on "K0") and writes its files, all of it instrumented.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kProgramSlowdown = 6;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kProgramSlowdown = 3;
#else
inline constexpr int kProgramSlowdown = 1;
#endif

// How long a wait for the program may last: it only bounds a broken program (a working one ends
// each wait early). It counts the time the test was not held back by other work on the machine
// (common/LXWaitCeiling.h), so a loaded machine stretches it as far as it slows the program.
inline constexpr int kProgramPatienceMs = 180000 * kProgramSlowdown;

inline std::string ReadWholeFile(const std::string& path)
{
    return LXReadFileBytes(path);
}

inline std::size_t CountOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Paces the looks at a program's windows during a long wait: each look starts the X tools once
// per window of the program (xwininfo, then xprop for each), which costs a tenth of a second of
// processor time or more on a loaded machine. A box the program shows waits for its answer, so
// looking once in a while still finds every box; Due() is true at most once a period.
class WindowLooks {
public:
    explicit WindowLooks(std::chrono::milliseconds period = std::chrono::milliseconds(750)) : m_period(period) {}
    bool Due()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now < m_next)
            return false;
        m_next = now + m_period;
        return true;
    }

private:
    std::chrono::milliseconds m_period;
    std::chrono::steady_clock::time_point m_next{};
};

class ProgramCaptureTest : public LXProgramProcessTest {
protected:
    void SetUp() override
    {
        LXProgramProcessTest::SetUp();
        m_pictures = LXPathBytes(m_home) + "/ZUZozorivo";
        m_hardwareLog = LXPathBytes(m_programFolder) + "/ZP Daily Logs/ZPhardware.txt";
        m_frameLog = LXPathBytes(m_root) + "/frames.txt";
    }

    // Starts the program with a simulated back of that model and waits until it is ready for F8:
    // its serial devices are known (the last line their detection writes to the hardware log),
    // its camera scan has ended, and the windows of its start are gone (the splash, and the box of
    // a first start, which is answered here): a key pressed while one of them is still there may
    // be lost. The device clock runs `clockPace` times faster than real time.
    pid_t StartReady(std::vector<std::string> env, const std::string& model, int clockPace)
    {
        return StartReadyAnswering(std::move(env), model, clockPace, std::string(), std::string());
    }

    // As StartReady, but the first box titled `title` is answered with `key` (as xdotool names
    // keys: "alt+n" gives a question's "No") instead of Return.
    pid_t StartReadyAnswering(std::vector<std::string> env, const std::string& model, int clockPace,
                              const std::string& title, const std::string& key)
    {
        const std::string log = ReadWholeFile(m_hardwareLog);
        const std::size_t lensBefore = CountOf(log, "Lens Focal");
        const std::size_t scansBefore = CountOf(log, kCameraScanEnd);
        env.push_back("LORVEX_CAMERA_SIM=" + model);
        env.push_back("LORVEX_SIM_CLOCK=" + std::to_string(clockPace));
        env.push_back(std::string(kLXSimFrameLogVariable) + "=" + m_frameLog);
        const pid_t pid = Start(env);
        if (pid <= 0)
            return pid;
        WindowLooks looks;
        // What the last look found missing, for the message should the program not come up.
        std::string missing = "nothing looked at yet";
        std::string ended;
        std::string account;
        std::string keyed;    // the box answered with `key`
        std::string question; // the dark-signature question, answered with its Yes or with `key`
        const bool ready = LXWaitFor([&] {
            // A program that ended never comes up: the wait ends with it.
            if (!(ended = LXProcessEnd(pid)).empty())
                return true;
            const std::string now = ReadWholeFile(m_hardwareLog);
            // The scan's end is written once the box of a first start has been answered.
            const bool devices = CountOf(now, "Lens Focal") > lensBefore;
            const bool scanned = CountOf(now, kCameraScanEnd) > scansBefore;
            const bool handler = LXCatchesSignal(pid, SIGTERM);
            const bool up = devices && scanned && handler;
            // While the program is not up its windows are looked at (for a box to answer) at
            // most once every WindowLooks period, and on every look once it is up.
            const bool answer = looks.Due();
            if (!up && !answer)
                return false;
            std::string windows;
            for (const std::string& w : LXWindowsOf(pid)) {
                const bool box = w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos;
                const bool splash = w.find("_NET_WM_WINDOW_TYPE_SPLASH") != std::string::npos;
                if (box || splash)
                    windows += std::string(windows.empty() ? "" : ", ") + (box ? "a box" : "the splash");
                // "Parameter file not found - new file created." on the first start, and on the
                // largest backs the offer of a dark signature, accepted with its Yes (Alt+Y: No
                // is that question's default). Another box of the same title after the question
                // (what a "No" leads to) is an information and takes Return. A box on its way out
                // can no longer take the focus, and then gets no key.
                const std::string id = w.substr(0, w.find('\n'));
                if (!box || !answer || id == keyed)
                    continue;
                const std::string name = LXRunTool({"xprop", "-id", id, "_NET_WM_NAME"}).output;
                const bool special = !title.empty() && keyed.empty() && name.find("\"" + title + "\"") != std::string::npos;
                const bool offer = !special && name.find("\"Dynamic Dark") != std::string::npos &&
                                   (question.empty() || question == id);
                if ((special || offer) && name.find("\"Dynamic Dark") != std::string::npos)
                    question = id;
                if (LXRunTool({"xdotool", "windowfocus", "--sync", id}).exitCode == 0) {
                    LXRunTool({"xdotool", "key", special ? key : offer ? std::string("alt+y") : std::string("Return")});
                    if (special)
                        keyed = id;
                }
            }
            missing.clear();
            if (!devices)
                missing += "; its serial devices were not known (no new \"Lens Focal\" line in the hardware log)";
            if (!scanned)
                missing += "; its camera scan had not ended (no new \"" + std::string(kCameraScanEnd) + "\")";
            if (!handler)
                missing += "; it had no handler of its own for SIGTERM";
            if (!windows.empty())
                missing += "; " + windows + " still showed";
            if (!missing.empty())
                missing.erase(0, 2);
            return up && windows.empty();
        }, kProgramPatienceMs, &account);
        if (!ended.empty()) {
            ADD_FAILURE() << "the program " << ended << " before it came up; its output:\n"
                          << ReadWholeFile(LogOf(m_started.size() - 1));
            return -1;
        }
        EXPECT_TRUE(ready) << "the program did not come up (" << account << "): at the last look " << missing;
        return ready ? pid : -1;
    }

    // Presses F8 in the main window.
    void PressF8(pid_t pid)
    {
        const std::string id = LXWaitForMainWindowOf(pid);
        ASSERT_FALSE(id.empty()) << "no main window found";
        // The key goes where the input focus is: it is given to the main window, and looked at,
        // until the window holds it.
        std::string focused;
        const bool focus = LXWaitFor([&] {
            LXRunTool({"xdotool", "windowfocus", "--sync", id});
            focused = LXRunTool({"xdotool", "getwindowfocus"}).output;
            focused = focused.substr(0, focused.find('\n'));
            return focused == id;
        }, 30000);
        EXPECT_TRUE(focus) << "the main window " << id << " did not take the focus; it is on " << focused << ": "
                           << Situation(pid);
        LXRunTool({"xdotool", "key", "F8"});
    }

    // What the program shows and last wrote, for a failure's message: its windows (kind and
    // title), and the end of its hardware log.
    std::string Situation(pid_t pid) const
    {
        std::string text = "its windows:";
        for (const std::string& w : LXWindowsOf(pid)) {
            const std::string id = w.substr(0, w.find('\n'));
            std::string name = LXRunTool({"xdotool", "getwindowname", id}).output;
            while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
                name.pop_back();
            const char* kind = w.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos   ? "box"
                               : w.find("_NET_WM_WINDOW_TYPE_SPLASH") != std::string::npos ? "splash"
                                                                                            : "window";
            text += std::string(" ") + kind + " " + id + " \"" + name + "\";";
        }
        const std::string log = ReadWholeFile(m_hardwareLog);
        std::size_t from = log.size();
        for (int lines = 0; lines < 12 && from > 0; ++lines)
            from = log.rfind('\n', from - 1) == std::string::npos ? 0 : log.rfind('\n', from - 1);
        // The screen as it was (the status line says why a press was refused), kept in the
        // folder the test program runs in, which outlives the test's own folders.
        std::error_code ec;
        const std::string shot = (std::filesystem::current_path(ec) / ("situation-" + std::to_string(pid) + ".png")).string();
        const bool shown = LXRunTool({"import", "-window", "root", shot}).exitCode == 0;
        return text + (shown ? "\nthe screen: " + shot : std::string()) + "\nthe end of its hardware log:\n" +
               log.substr(from);
    }

    // The picture saved after F8 was pressed, once it is whole on the disk (no file is being
    // written): the first one in the pictures folder that is not in before; empty when none came.
    // When no picture came and `why` is given, it receives why the wait ended: that the program
    // `pid` ended, or how long the wait lasted.
    std::string WaitForNewPicture(const std::set<std::string>& before, pid_t pid = 0, std::string* why = nullptr) const
    {
        std::string dng;
        std::string ended;
        std::string account;
        LXWaitFor([&] {
            if (!Pictures(true).empty())
                return false;
            for (const std::string& name : Pictures())
                if (before.count(name) == 0)
                    dng = m_pictures + "/" + name;
            // A program that ended saves nothing more.
            return !dng.empty() || (pid > 0 && !(ended = LXProcessEnd(pid)).empty());
        }, kProgramPatienceMs, &account);
        if (dng.empty() && why != nullptr)
            *why = ended.empty() ? "(" + account + ")" : "and the program " + ended;
        return dng;
    }

    // After a first start (which makes the preferences and the set files), captures use the
    // N-shot table, the first table is the current one, and change makes of each table (its
    // index, the table) what the test needs: in the program's own files.
    void UseNShotTables(const std::function<void(int, NShotTable&)>& change)
    {
        const wxString prefsFolder = m_programFolder + "/ZP Prefs Files_7_1/ZPdataPrefs/";
        {
            const std::string prefs = LXPathBytes(prefsFolder + "ZP_Options_V03Data.bin");
            std::string bytes = ReadWholeFile(prefs);
            ASSERT_GT(bytes.size(), offsetof(lxStatePrefs, m_useNShotTable));
            bytes[offsetof(lxStatePrefs, m_useNShotTable)] = 1;
            std::ofstream(prefs, std::ios::binary | std::ios::trunc) << bytes;
        }
        LXNShotTableList tables(prefsFolder);
        ASSERT_TRUE(tables.Load());
        for (std::int16_t i = 0; i < tables.Count(); ++i) {
            NShotTable table = *tables.Item(i);
            table.isCurrent = i == 0 ? 1 : 0;
            change(i, table);
            ASSERT_TRUE(tables.Set(i, table));
        }
        ASSERT_TRUE(tables.Write());
    }

    // The titles of the process's boxes shown now.
    static std::vector<std::string> BoxTitles(pid_t pid)
    {
        std::vector<std::string> titles;
        for (const std::string& w : LXWindowsOf(pid)) {
            if (w.find("_NET_WM_WINDOW_TYPE_DIALOG") == std::string::npos)
                continue;
            std::string title = LXRunTool({"xdotool", "getwindowname", w.substr(0, w.find('\n'))}).output;
            while (!title.empty() && (title.back() == '\n' || title.back() == ' '))
                title.pop_back();
            titles.push_back(title);
        }
        return titles;
    }

    // Names in the pictures folder: the pictures, and what is being written.
    std::set<std::string> Pictures(bool temporary = false) const
    {
        std::set<std::string> names;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(m_pictures, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const bool leftover = LXIsWriteLeftover(LXPathFromBytes(name));
            if (leftover == temporary && (leftover || (name.size() > 4 && name.substr(name.size() - 4) == ".dng")))
                names.insert(name);
        }
        return names;
    }

    static constexpr const char* kCameraScanEnd = "*** END OF SCANNING FOR CAMERAS ***";

    std::string m_pictures;
    std::string m_hardwareLog;
    std::string m_frameLog;
};
