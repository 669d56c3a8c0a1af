// The lens record of a picture taken behind the serial lens: the f-number and exposure time that
// the file states must be the ones the lens and shutter really gave the shot, as the simulated
// rig saw them when the exposure ended. An N-shot table sets its own aperture and time for each
// shot, whatever the capture bar shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "CaptureTestFiles.h"
#include "FrameLogSupport.h"
#include "ReceptionTestSupport.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/devices/LXShutterBlocks.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXComPorts.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXLensPtyHost.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

// A shot of the table: its f-stop code and exposure time.
struct LensShot {
    int shot;
    std::int16_t fStop;
    double speed;
};

// The stated f-number and exposure time of a file, as exiftool reads them (0 when missing): its
// run, then what it said.
struct Stated {
    double fNumber = 0;
    double exposure = 0;
};

std::future<LXToolResult> RunExiftoolStated(const wxString& path)
{
    return RunToolAside({"exiftool", "-s3", "-n", "-FNumber", "-ExposureTime", Utf8(path)});
}

Stated ReadStated(const LXToolResult& r)
{
    Stated s;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::istringstream in(r.output);
    in >> s.fNumber >> s.exposure;
    return s;
}

}  // namespace

class ShotLensRecordTest : public FrameLogReceptionTest {
protected:
    void SetUp() override
    {
        FrameLogReceptionTest::SetUp();
        // Serial replies are waited for on the device clock: slow enough for the lens's
        // pseudo-terminal to answer in time.
        LXSetDeviceClockSpeed(4);
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        LXSimRigReset();
        EndRunAndShutter(app);
        m_lens.Stop();
        LXSetSerialFolderOverride(std::string());
        FrameLogReceptionTest::TearDown();
    }

    // The simulated lens on COM1, found and identified as the start-up detection does, and
    // opened as the program's serial shutter. Its flash contact releases the camera backs.
    void AttachLens()
    {
        LXApp& app = wxGetApp();
        std::string error;
        // The program's default shutter program describes the lens (its widest aperture among it).
        m_lens.Simulator().SetProgram(LXDefaultShutterProgramBytes());
        m_lens.Simulator().SetFireHook([](int ms) { LXZpSimReleaseAll(ms); });
        ASSERT_TRUE(m_lens.Start(error)) << error;
        const std::string ports = TempPath("ports").utf8_string();
        std::filesystem::create_directories(ports);
        std::filesystem::create_symlink(m_lens.SlavePath(), ports + "/COM1");
        LXSetSerialFolderOverride(ports);
        wxString tables;
        ASSERT_TRUE(app.InitShutterTables(tables)) << tables;
        ASSERT_TRUE(app.CheckforSerialLens(1, "\\\\.\\COM1"));
        app.OpenSerialShutter();
        ASSERT_NE(app.m_shutterPort, nullptr);
        // The lens's widest aperture as it identified itself: the rig's f-numbers count from it.
        ASSERT_GT(LXField(app.m_lensMinF), 0);
        LXSimRigWire(&m_lens.Simulator(), app.m_lensMinF, {}, nullptr);
    }

    LXLensPtyHost m_lens;
};

// Two shots of a table at apertures and times of their own, the capture bar at the lens's widest
// aperture and another time: each picture states its own shot's f-number and time, which are
// those its frame was exposed with.
TEST_F(ShotLensRecordTest, EachShotStatesTheApertureAndTimeItWasTakenWith)
{
    LX_REQUIRE_TOOL("exiftool");
    Connect("R8068", "LENS001");
    AttachLens();
    ASSERT_FALSE(HasFatalFailure());
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    app.m_apertureCode = 0;
    app.m_speedCode = 10;  // 1/30 s

    const LensShot shots[] = {{0, 28, 0.5}, {2, 48, 0.25}};
    for (int i = 0; i < kNShotTableCount; ++i)
        LXFillDefaultNShotTable(app.m_nshotTables[i], i + 1);
    NShotTable& table = app.m_nshotTables[0];
    table.isCurrent = 1;
    table.nextTable = 0;
    std::memset(table.shotEnabled, 0, sizeof table.shotEnabled);
    std::memset(table.panelChecked, 0, sizeof table.panelChecked);
    std::memset(table.wheelPosition, 0, sizeof table.wheelPosition);
    for (const LensShot& s : shots) {
        table.shotEnabled[s.shot] = 1;
        table.fStop[s.shot] = s.fStop;
        table.speed[s.shot] = s.speed;
        table.delay[s.shot] = 0;
    }
    ASSERT_NO_FATAL_FAILURE(StartTableCapture());
    ASSERT_TRUE(LXPumpEventsUntil(
        [&] {
            return SavedReports() == std::size(shots) && m_frame->CaptureState() == 0 &&
                   runState.nshotActive == 0 && runState.capturing == 0;
        },
        120000))
        << "saved " << SavedReports();
    app.m_useNShotTable = 0;

    const std::vector<LXZpSimFrameShape> frames = DeliveredFrames();
    ASSERT_EQ(frames.size(), std::size(shots));
    ASSERT_EQ(app.PictureCount(), static_cast<int>(std::size(shots)));
    // Exiftool reads every picture side by side; each is checked in turn.
    std::vector<std::future<LXToolResult>> reads;
    for (std::size_t i = 0; i < std::size(shots); ++i) {
        const wxString path = LXLoadNarrow(app.GetPicture(static_cast<int>(i))->m_path);
        reads.push_back(RunExiftoolStated(path));
    }
    for (std::size_t i = 0; i < std::size(shots); ++i) {
        SCOPED_TRACE("shot " + std::to_string(shots[i].shot + 1));
        const wxString path = LXLoadNarrow(app.GetPicture(static_cast<int>(i))->m_path);
        const Stated stated = ReadStated(reads[i].get());
        ASSERT_TRUE(wxFileName::FileExists(path)) << path;
        LXKeepTestFile(path, wxString::Format("lens_shot_%d.dng", shots[i].shot + 1));
        // The rig as the frame saw it: stopped down from the widest aperture, open for the
        // table's time.
        EXPECT_GT(frames[i].fNumber, app.m_lensMinF * 1.5);
        EXPECT_EQ(frames[i].exposureMs, static_cast<int>(shots[i].speed * 1000));
        EXPECT_NEAR(stated.fNumber, frames[i].fNumber, frames[i].fNumber * 0.03) << "the f-number the lens stood at";
        EXPECT_NEAR(stated.exposure, shots[i].speed, 1e-6) << "the time the shutter was open";
    }
}
