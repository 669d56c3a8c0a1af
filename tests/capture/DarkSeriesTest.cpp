// The dark-signature series of the two large sensors on full-size simulated frames: the
// accumulation files, the signatures built from them and what a signature does with a later
// dark; and the failures of a series, which build nothing and leave every older file as it was.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <wx/dir.h>

#include "CalibrationTestSupport.h"
#include "MainWindowFixture.h"
#include "ground/records/LXPictureRecords.h"
#include "engine/capture/LXDarkSeries.h"
#include "formats/processing/LXAdaptiveDark.h"

namespace {

// The files of a folder, each with its size and a hash of its bytes (each 1 MB chunk hashed as a
// whole, the chunks' hashes folded in order), the files hashed side by side: the folders hold a
// gigabyte of calibration files.
std::map<wxString, std::pair<std::uint64_t, std::uint64_t>> FolderFiles(const wxString& folder)
{
    wxArrayString names;
    wxDir::GetAllFiles(folder, &names, wxEmptyString, wxDIR_FILES);
    auto hashFile = [](const wxString& path) {
        std::uint64_t hash = 1469598103934665603ull, size = 0;
        std::vector<char> buffer(1 << 20);
        wxFFile f(path, "rb");
        while (f.IsOpened() && !f.Eof()) {
            const std::size_t n = f.Read(buffer.data(), buffer.size());
            if (n == 0)
                break;
            hash = (hash ^ std::hash<std::string_view>{}(std::string_view(buffer.data(), n))) * 1099511628211ull;
            size += n;
        }
        return std::make_pair(size, hash);
    };
    std::vector<std::future<std::pair<std::uint64_t, std::uint64_t>>> hashes;
    for (const wxString& path : names)
        hashes.push_back(std::async(std::launch::async, hashFile, path));
    std::map<wxString, std::pair<std::uint64_t, std::uint64_t>> files;
    for (std::size_t i = 0; i < names.size(); ++i)
        files[wxFileName(names[i]).GetFullName()] = hashes[i].get();
    return files;
}

std::uint64_t FileSize(const wxString& path)
{
    return static_cast<std::uint64_t>(wxFileName(path).GetSize().GetValue());
}

// While it lives, every thread of the process runs on only a few of the processors it may use
// (threads started meanwhile inherit that from the thread that starts them); afterwards every
// thread may run on all of them again.
class ConfinedToProcessors {
public:
    explicit ConfinedToProcessors(int count)
    {
        CPU_ZERO(&m_all);
        CPU_ZERO(&m_few);
        if (::sched_getaffinity(0, sizeof m_all, &m_all) != 0)
            return;
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &m_all)) {
                CPU_SET(cpu, &m_few);
                ++taken;
            }
        Apply(m_few);
    }
    ~ConfinedToProcessors()
    {
        if (CPU_COUNT(&m_all) > 0)
            Apply(m_all);
    }
    ConfinedToProcessors(const ConfinedToProcessors&) = delete;
    ConfinedToProcessors& operator=(const ConfinedToProcessors&) = delete;

    // The processors the threads run on now (0 when the process's own could not be read).
    int Count() const { return CPU_COUNT(&m_few); }

private:
    static void Apply(const cpu_set_t& set)
    {
        std::error_code ec;
        for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
            ::sched_setaffinity(std::stoi(it->path().filename().string()), sizeof set, &set);
    }

    cpu_set_t m_all;
    cpu_set_t m_few;
};

}  // namespace

// The dark signature series is the main window's: the real window takes the stand-in's place.
class DarkSeriesTest : public OnMainWindow<CalibrationTest> {
protected:
    // The names of the calibration files a series of the camera leaves.
    std::vector<wxString> SeriesFiles(const wxString& serial)
    {
        return {LXMinExposureAccumName(serial), LXRefExposureAccumName(serial), serial + "_1_1.ads",
                serial + "_1_2.ads", serial + "_1_4.ads"};
    }
};

// On K0 and K4: the two accumulation files hold the full readout, the three signatures their
// planes and the simulator's hot pixels; the unity-gain signature predicts a dark taken at
// another exposure, so that what is left of it is the frame's read noise.
TEST_F(DarkSeriesTest, ASeriesBuildsSignaturesThatTakeADarkDownToItsReadNoise)
{
    struct Case {
        const char* model;
        int testExposure;  // the later dark, between the series' two exposures
        // How far the corrected baseline may lie from the lift. ("K0" anchors it to a masked area
        // far down the frame, where its wandering black level stands elsewhere: that area's level
        // is brought to the image's rows, which the whole half took up as dark before.)
        double baseline;
    };
    const Case cases[] = {{"K0", 3000, 2.0}, {"K4", 4000, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const int handle = Connect(c.model, c.model);
        const LXZpSimModel& model = *LXZpSimFindModel(c.model);
        // Three hot pixels inside the active area (frame coordinates, which are active-relative).
        const std::vector<std::pair<int, int>> hot = {{100, 200}, {3000, 1500}, {6000, 4000}};
        std::vector<zpFlawEntry> flaws;
        for (const auto& [x, y] : hot)
            flaws.push_back({1, x, y, x, y});
        LXZpSimSetFlaws(handle, flaws);

        const std::uint32_t made = LXZpSimFramesMade(handle);
        ASSERT_EQ(zpDarkSignature(c.model, false), 0);
        AdaptiveDarkSignature signature;
        int code = 0;
        signature.Init(c.model, code);
        ASSERT_EQ(code, 0);
        std::int32_t schedule[4] = {};
        signature.GetCaptureSchedule(schedule);
        EXPECT_EQ(LXZpSimFramesMade(handle) - made, static_cast<std::uint32_t>(schedule[1] + schedule[3]));
        EXPECT_NE(LXField(Params().darkTime), 0);

        // Exact sizes: W x H 16-bit sums, and the signature format with its three defects.
        const wxString folder = Folder();
        const std::uint64_t frameBytes = 2ull * static_cast<std::uint64_t>(Record().largeWidth) * Record().largeHeight;
        EXPECT_EQ(FileSize(folder + LXMinExposureAccumName(c.model)), frameBytes);
        EXPECT_EQ(FileSize(folder + LXRefExposureAccumName(c.model)), frameBytes);
        for (const char* suffix : {"_1_1.ads", "_1_2.ads", "_1_4.ads"})
            EXPECT_EQ(FileSize(folder + c.model + suffix), signature.FileSize(static_cast<int>(hot.size()))) << suffix;

        ASSERT_EQ(signature.Load((folder + c.model + "_1_4.ads").fn_str()), 0);
        std::vector<std::int16_t> tables(kAdsDefectBlockSize / 2);
        ASSERT_EQ(signature.CopyTables(tables.data()), 0);
        ASSERT_EQ(tables[0], static_cast<std::int16_t>(hot.size()));
        for (std::size_t i = 0; i < hot.size(); ++i) {
            EXPECT_EQ(tables[1 + i], 1);  // a single pixel
            EXPECT_EQ(tables[1 + kAdsMaxDefects + i], hot[i].first);
            EXPECT_EQ(tables[1 + 2 * kAdsMaxDefects + i], hot[i].second);
        }

        // A dark at another exposure, as a capture of the camera would arrive.
        LXZpSimFrameShape shape;
        shape.model = c.model;
        shape.seed = 5;
        shape.frameNumber = 999;
        shape.iso = 300;  // the library's unit of ISO 400 on this sensor
        if (std::string(c.model) == "K4")
            shape.iso = 400;
        shape.exposureMs = c.testExposure;
        shape.fullReadout = true;
        shape.closedShutter = true;
        std::vector<std::uint16_t> dark = LXZpSimRenderFrame(shape);
        ASSERT_EQ(dark.size(), static_cast<std::size_t>(signature.FrameWidth()) * signature.FrameHeight());
        // The active area is lifted by 100, so that the corrected samples are not cut at 0; the
        // masked lines the signature measures stay as they are.
        std::int32_t regions[75];
        ASSERT_EQ(signature.GetRegions(regions), 0);
        const int left = regions[6], right = regions[7], top = regions[8], bottom = regions[9];
        const std::size_t W = signature.FrameWidth();
        std::vector<std::uint16_t> active;
        active.reserve(static_cast<std::size_t>(right - left + 1) * static_cast<std::size_t>(bottom - top + 1));
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                dark[y * W + x] = static_cast<std::uint16_t>(dark[y * W + x] + 100);
                active.push_back(dark[y * W + x]);
            }
        std::int16_t levels[16];
        ASSERT_EQ(signature.Correct(levels, dark.data(), 0.1), 0);
        // Away from the hot pixels, the edges and the region borders the corrected area is the
        // lift and the read noise.
        const std::size_t activeWidth = static_cast<std::size_t>(right - left + 1);
        std::vector<std::uint16_t> inner, innerRaw;
        for (int y = 100; y < bottom - top - 100; y += 3)
            for (int x = 100; x < right - left - 100; x += 3) {
                inner.push_back(dark[static_cast<std::size_t>(y) * activeWidth + x]);
                innerRaw.push_back(active[static_cast<std::size_t>(y) * activeWidth + x]);
            }
        const LXSampleStats corrected = LXStatsOf(inner.data(), nullptr, inner.size());
        const LXSampleStats raw = LXStatsOf(innerRaw.data(), nullptr, innerRaw.size());
        const double readNoise = 2.0 + 0.5 * LXZpSimIsoGain(model, shape.iso);
        EXPECT_NEAR(corrected.mean, 100.0, c.baseline);
        EXPECT_LT(corrected.sd, readNoise * 1.2);
        EXPECT_GT(raw.sd, readNoise * 2.0);
        signature.Free();
        zpCloseFirewire();
        LXZpSimReset();
    }
}

// A series that fails (the library's error, a back that hangs, a back removed, accumulation files
// that cannot replace the old ones) stops, builds nothing and leaves every older calibration file
// of the camera byte for byte as it was, with no temporary file behind.
TEST_F(DarkSeriesTest, AFailedSeriesLeavesTheOlderFilesAsTheyWere)
{
    struct Case {
        const char* what;
        int expected;
    };
    const Case cases[] = {
        {"error", kZpdevHardwareFailure},
        {"hang", kZpdevTimeout},
        {"unwritable", 113},
        {"removal", kZpdevDeviceNotFound},
    };
    int handle = Connect("K4", "SIM0009");
    const wxString folder = Folder();
    for (const wxString& name : SeriesFiles("SIM0009")) {
        wxFFile f(folder + name, "wb");
        f.Write(wxString("older ") + name);
    }
    const auto before = FolderFiles(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        std::thread remover;
        std::atomic<bool> done{false};
        if (what == "error")
            LXZpSimFailDarkCapture(handle, kZpdevHardwareFailure, 9);  // in the second series
        if (what == "hang")
            LXZpSimSetHang(handle, true);
        if (what == "unwritable")
            LXSetRenameProvider([](const wxString&, const wxString&) { return EACCES; });
        if (what == "removal") {
            const std::uint32_t made = LXZpSimFramesMade(handle);
            remover = std::thread([handle, made, &done] {
                while (!done && LXZpSimFramesMade(handle) < made + 2)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                LXZpSimDetach(handle);
            });
        }
        EXPECT_EQ(zpDarkSignature("K4", false), c.expected);
        done = true;
        if (remover.joinable())
            remover.join();
        LXZpSimSetHang(handle, false);
        LXSetRenameProvider(nullptr);
        EXPECT_TRUE(FolderFiles(folder) == before);
    }
}

// A series on a machine whose every core is busy, with the device clock at real pace: each of its
// waits is counted on the device clock (its exposures, polls and time-outs), and the simulated
// back holds that clock while it makes a frame, as a back has its frame at the end of its
// readout however slow the computer is; so a slow machine makes the series slower, never a
// failure. (A time-out counted in real time gave up on a loaded machine.) The machine is two of
// this one's cores, to which the whole test is confined: the series meets the same load there,
// and the other cores are left to the tests that run beside it.
TEST_F(DarkSeriesTest, ASeriesOnAMachineWhoseCoresAreAllBusySucceedsAtRealPace)
{
    LXSetDeviceClockSpeed(1);
    Connect("K4", "BUSY0001");
    const ConfinedToProcessors machine(2);
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    // Twice as many spinning threads as cores, as a load of 2 per core.
    for (int i = 0; i < 2 * std::max(1, machine.Count()); ++i)
        busy.emplace_back([&stop] {
            volatile std::uint64_t n = 0;
            while (!stop.load(std::memory_order_relaxed))
                n = n + 1;
        });
    const int rc = zpDarkSignature("K4", false);
    stop = true;
    for (std::thread& t : busy)
        t.join();
    EXPECT_EQ(rc, 0) << zpParamStatusText(rc);
    EXPECT_NE(LXField(Params().darkTime), 0);
}

// The signature command: a successful run is loaded and chosen and the next capture queued; a
// failed run is reported although the older signature still loads; declining changes nothing.
TEST_F(DarkSeriesTest, TheSignatureCommandReportsWhatTheSeriesGave)
{
    LXApp& app = wxGetApp();
    const int handle = Connect("K4", "SIM0010");
    Params().siCameraIso = 400;
    Params().siCameraHbin = 1;
    app.dynamicDark = 0;

    // Declined: nothing is captured.
    m_dialogs.QueueButton(wxNO);
    std::uint32_t made = LXZpSimFramesMade(handle);
    EXPECT_FALSE(m_frame->CaptureDarkSignature(false));
    EXPECT_EQ(LXZpSimFramesMade(handle), made);
    ASSERT_EQ(Boxes("Dynamic Dark"), 1);
    EXPECT_FALSE(m_dialogs.Requests()[0].text.Contains("did not find"));
    EXPECT_TRUE(m_dialogs.Requests()[0].text.EndsWith("Capture Dark Signature file now?\n"));

    m_dialogs.Clear();
    EXPECT_TRUE(m_frame->CaptureDarkSignature(false));
    EXPECT_EQ(Boxes("Dynamic Dark"), 1);  // the question only
    EXPECT_EQ(Boxes("Dark Correct file"), 0);
    EXPECT_EQ(app.dynamicDark, 1);
    EXPECT_EQ(Params().darkDynamic, 1);
    EXPECT_STREQ(Params().achFileCorDark, "SIM0010_1_4.ads");
    EXPECT_EQ(app.CaptureCount(), 1);
    const auto built = FolderFiles(Folder());

    // A series that fails: reported, though the signature built before still loads.
    m_frame->DropQueuedCaptures();
    m_dialogs.Clear();
    std::memset(Params().achFileCorDark, 0, sizeof Params().achFileCorDark);
    LXZpSimFailDarkCapture(handle, kZpdevHardwareFailure, 3);
    EXPECT_FALSE(m_frame->CaptureDarkSignature(true));
    ASSERT_EQ(Boxes("Dynamic Dark"), 2);
    EXPECT_TRUE(m_dialogs.Requests()[0].text.StartsWith("Lorvex did not find a calibration signature"));
    // One box says that and what failed.
    EXPECT_TRUE(m_dialogs.Requests().back().text.StartsWith(
        "PLEASE NOTE a valid signature file was not captured.\nUntil one is, captures are corrected with the "
        "earlier signature, which still loads.\n"))
        << m_dialogs.Requests().back().text;
    EXPECT_TRUE(m_dialogs.Requests().back().text.Contains(
        wxString::Format("series stopped: %s (%d)", zpParamStatusText(kZpdevHardwareFailure), kZpdevHardwareFailure)))
        << m_dialogs.Requests().back().text;
    EXPECT_EQ(Boxes("Dark Correct file"), 0);
    EXPECT_STREQ(Params().achFileCorDark, "SIM0010_1_4.ads");
    EXPECT_EQ(app.CaptureCount(), 0);
    EXPECT_TRUE(FolderFiles(Folder()) == built);
}

// With clamping asked, every "K0" frame of a series is row-clamped before it is added: the rows of
// the accumulated image area are even, while the masked reference columns keep the black level's
// wander that the clamp measured.
TEST_F(DarkSeriesTest, AClampedSeriesAccumulatesEvenRows)
{
    Connect("K0", "SIM0011");
    ASSERT_EQ(zpDarkSignature("K0", true), 0);
    std::string acc = ReadBytes(Folder() + LXMinExposureAccumName("SIM0011"));
    const int W = Record().largeWidth, H = Record().largeHeight;
    ASSERT_EQ(acc.size(), 2ull * W * H);
    auto sample = [&](int x, int y) {
        const std::size_t i = 2 * (static_cast<std::size_t>(y) * W + x);
        return static_cast<double>(static_cast<unsigned char>(acc[i]) | (static_cast<unsigned char>(acc[i + 1]) << 8));
    };
    // Means over blocks of 64 rows: of the left half's image columns, and of its masked reference
    // columns 33 to 50.
    std::vector<double> image, masked;
    for (int y0 = 38; y0 + 64 <= 5450; y0 += 64) {
        double a = 0, m = 0;
        for (int y = y0; y < y0 + 64; ++y) {
            for (int x = 76; x <= 3681; x += 7)
                a += sample(x, y);
            for (int x = 33; x <= 50; ++x)
                m += sample(x, y);
        }
        image.push_back(a / (64.0 * ((3681 - 76) / 7 + 1)));
        masked.push_back(m / (64.0 * 18));
    }
    auto spread = [](const std::vector<double>& v) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        return *hi - *lo;
    };
    // Eight frames were summed: a spread of 8 is one level in a frame.
    EXPECT_LT(spread(image), 8.0);
    EXPECT_GT(spread(masked), 24.0);
}
