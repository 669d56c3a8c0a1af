// The camera back on the main window: a scan opens and connects simulated backs of each sensor
// kind, the removal of one of one or two backs, the reset, the parameter loader's errors, the
// re-queue and the shut-down.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/statusbr.h>

#include "CalibrationTestSupport.h"
#include "MainWindowFixture.h"
#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"
#include "common/LXScreenShots.h"
#include "engine/capture/LXCameraGlue.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXLensSimulator.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXZpdevSim.h"
#include "formats/processing/LXDarkSelect.h"

namespace {

std::int32_t NoteInt(const char (&note)[32])
{
    const auto* b = reinterpret_cast<const unsigned char*>(note);
    return static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

}  // namespace

// The connection runs through the main window's handlers: the real window takes the stand-in's place.
class ConnectionTest : public OnMainWindow<CalibrationTest> {
protected:
    void SetUp() override
    {
        CalibrationTest::SetUp();
        // The connection's captures are short frames: the clock may run fast.
        LXSetDeviceClockSpeed(50);
        wxGetApp().m_statusObserver = [this](int field, const wxString& text) {
            if (field == 8)
                m_status8.push_back(text);
        };
    }

    void Scan()
    {
        wxCommandEvent scan(wxEVT_MENU, 10148);
        m_frame->OnZephCamera(scan);
    }

    // Lets the queued calls (saving-thread start, bar refresh) run, and whatever they queue.
    void Settle() { ASSERT_TRUE(LXPumpPendingEvents()); }

    std::vector<wxString> m_status8;
};

// Each sensor kind: what the connection writes into the working record, the ISO flag, the log
// lines, the saving thread and the first capture.
TEST_F(ConnectionTest, AScanConnectsEachSensorKind)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* model;
        bool largeSensor;  // notes and regions come from the sensor's region table
        bool iso;
    };
    const Case cases[] = {
        {"K0", true, true}, {"K4", true, true}, {"R746", false, true}, {"R8068", false, true}
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Each model is a camera of its own, with its own parameter folder.
        const std::string serial = std::string("SIM000") + std::to_string(1 + (&c - cases));
        const int handle = LXZpSimAttach(c.model, serial, 3);
        ASSERT_GE(handle, 0);
        // Notes of the camera's stored parameters that only the two large sensors' readers replace.
        ASSERT_EQ(zpOpenCamera(), 0);
        zpParamCamera();
        ASSERT_NE(zpCurrentParams(), nullptr);
        for (char* note : {zpCurrentParams()->achNoteA, zpCurrentParams()->achNoteB, zpCurrentParams()->achNoteC,
                           zpCurrentParams()->achNoteD})
            std::strcpy(note, "<666>");
        zpCloseFirewire();  // writes the parameter block
        m_dialogs.Clear();

        Scan();
        EXPECT_EQ(app.m_cameraOpened, 1);
        EXPECT_EQ(app.m_cameraScanDone, 1);
        EXPECT_EQ(app.m_deviceCount, 1);
        EXPECT_EQ(app.m_cameraHasIso, c.iso ? 1 : 0);
        // A standard dark is ready at once: the first capture waits for its frame.
        EXPECT_EQ(app.CaptureCount(), 1);

        const PMTRS_STX& params = *zpCurrentParams();
        const CameraRecord& record = *zpDeviceRecord(0);
        const LXZpSimModel& model = *LXZpSimFindModel(c.model);
        if (c.largeSensor) {
            EXPECT_EQ(NoteInt(params.achNoteA), model.activeX);
            EXPECT_EQ(NoteInt(params.achNoteB), model.activeY);
            EXPECT_EQ(NoteInt(params.achNoteC), model.fullWidth);
            EXPECT_EQ(NoteInt(params.achNoteD), model.fullHeight);
            // The first region starts at the active area's left edge and reaches across it.
            EXPECT_EQ(record.regionLeft[0], 0);
            EXPECT_GT(record.regionRight[0], 0);
            EXPECT_GT(record.regionBottom[0], record.regionTop[0]);
        } else {
            EXPECT_STREQ(params.achNoteA, "<666>");
            EXPECT_STREQ(params.achNoteD, "<666>");
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(record.regionRight[i], 0);
        }

        Settle();
        EXPECT_EQ(app.m_savingRunning, 1);
        m_frame->StopSavingThread();
        m_frame->DropQueuedCaptures();
        zpCloseFirewire();
        LXZpSimReset();
    }
    const wxString log = HardwareLog();
    EXPECT_TRUE(log.Contains("\n*** SCANNING FOR CAMERAS ***\n\nScanning for firewire cameras\n"));
    EXPECT_TRUE(log.Contains("\n*** END OF SCANNING FOR CAMERAS ***\n"));
}

TEST_F(ConnectionTest, AScanWithoutACameraQueuesNothingAndStartsNoSaving)
{
    LXApp& app = wxGetApp();
    Scan();
    Settle();
    EXPECT_EQ(app.m_cameraOpened, 0);
    EXPECT_EQ(app.m_cameraScanDone, 1);
    EXPECT_EQ(app.CaptureCount(), 0);
    EXPECT_EQ(app.m_savingRunning, 0);
    EXPECT_TRUE(HardwareLog().Contains("\n*** END OF SCANNING FOR CAMERAS ***\n"));
}

// The first capture is queued only when the dark correction is ready: a large sensor whose
// signature file cannot be loaded gets none; one without any signature falls back to the
// standard dark after telling the user, and captures.
// A first start on the default simulated back: the scan's splash (kept as a picture for a person
// to look at), a new parameter file, a capture queued at once, and the simulated shutter's fire
// bringing its frame.
TEST_F(ConnectionTest, AFreshStartOnTheDefaultBackQueuesACaptureThatTheShutterReleases)
{
    LXApp& app = wxGetApp();
    wxString err;
    app.LoadBitmaps(err);
    {
        wxWeakRef<wxWindow> splash = ShowWaitSplash(297, 13000);
        ASSERT_TRUE(splash) << "the scan's splash picture";
        // Photographed once its drawing has settled.
        const wxImage screen = LXShootSettled([&splash] { return splash ? splash->GetScreenRect() : wxRect(); });
        ASSERT_TRUE(screen.IsOk()) << "the screen could not be read";
        ASSERT_TRUE(splash);
        wxRect r = splash->GetScreenRect();
        r.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
        ASSERT_FALSE(r.IsEmpty()) << "the splash is off the screen";
        const wxString shot = TempPath("splash.png");
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        EXPECT_TRUE(screen.GetSubImage(r).SaveFile(shot, wxBITMAP_TYPE_PNG));
        LXKeepTestFile(shot, "camera-scan-splash.png");
        if (splash)
            splash->Destroy();
    }

    ASSERT_GE(LXZpSimAttach("R746", "SIM0001", 3), 0);
    const wxString paramFolder = app.m_dataFolder + "SIM0001";
    Scan();
    Settle();
    ASSERT_EQ(app.m_cameraOpened, 1);
    EXPECT_EQ(Boxes("Parameter File"), 1) << "a new camera gets a new parameter file, and is told so";
    EXPECT_TRUE(wxDirExists(paramFolder));
    ASSERT_EQ(app.CaptureCount(), 1) << "the standard dark needs no file to start with";

    LXLensSimulator lens;
    lens.SetFireHook([](int ms) { LXZpSimReleaseAll(ms); });
    lens.Receive("0700C8\n", 7);
    ASSERT_TRUE(LXPumpEventsUntil([this] { return !m_received.empty(); }, 20000));
    EXPECT_EQ(m_received.size(), 1u);
}

TEST_F(ConnectionTest, TheFirstCaptureWaitsForAReadyDark)
{
    LXApp& app = wxGetApp();
    ASSERT_GE(LXZpSimAttach("K4", "SIM0001", 3), 0);
    Scan();
    Settle();
    ASSERT_EQ(app.m_cameraOpened, 1);
    m_frame->DropQueuedCaptures();
    ASSERT_EQ(app.CaptureCount(), 0);
    m_dialogs.Clear();

    // No signature: the signature capture is offered and declined, the standard dark takes over
    // (the user is told) and the capture is queued.
    app.dynamicDark = 1;
    m_dialogs.QueueButton(wxNO);
    m_frame->OnZephConnect();
    ASSERT_EQ(Boxes("Dynamic Dark"), 2);
    EXPECT_TRUE(m_dialogs.Requests()[0].text.Contains("Capture Dark Signature file now?"));
    EXPECT_EQ(app.CaptureCount(), 1);
    m_frame->DropQueuedCaptures();

    // A signature file that cannot be read: no capture.
    const PMTRS_STX& params = *zpCurrentParams();
    const wxString path = LXLoadNarrow(zpDeviceRecord(0)->paramFolder) + "/" +
                          LXDarkSignatureName(LXLoadNarrow(params.achCameraSN), params.siCameraHbin,
                                              params.siCameraIso);
    {
        std::ofstream bad(LXPathBytes(path), std::ios::binary);
        bad << "not a signature";
    }
    app.dynamicDark = 1;
    m_frame->OnZephConnect();
    EXPECT_EQ(app.CaptureCount(), 0);
}

TEST_F(ConnectionTest, RemovingTheOnlyBackEmptiesTheListAndStopsSaving)
{
    LXApp& app = wxGetApp();
    const int handle = LXZpSimAttach("R8068", "SIM0001", 3);
    LXZpSimSetHang(handle, true);
    Scan();
    Settle();
    ASSERT_EQ(app.m_savingRunning, 1);
    ASSERT_EQ(app.CaptureCount(), 1);

    ASSERT_TRUE(LXZpSimDetach(handle));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_deviceCount == 0; }, 10000));
    EXPECT_EQ(app.m_cameraOpened, 0);
    EXPECT_EQ(app.CaptureCount(), 0);
    EXPECT_EQ(app.m_savingRunning, 0);
}

// Capture > "Cancel queued captures" gives up the capture the back waits for; without a back
// there is nothing to cancel and nothing is said.
TEST_F(ConnectionTest, CancelQueuedCapturesGivesUpTheWaitingCapture)
{
    LXApp& app = wxGetApp();
    auto cancel = [&] {
        wxCommandEvent command(wxEVT_MENU, 10159);
        m_frame->ProcessWindowEvent(command);
        Settle();
    };
    m_frame->SetStatusField(7, "before");
    cancel();
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(7), "before");

    const int handle = LXZpSimAttach("R8068", "SIM0001", 3);
    LXZpSimSetHang(handle, true);
    Scan();
    Settle();
    ASSERT_EQ(app.CaptureCount(), 1);
    cancel();
    EXPECT_EQ(app.CaptureCount(), 0);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(7), "Queued captures cancelled");
    // The back is still there: the next capture command queues again.
    m_frame->QueueCapture(false);
    EXPECT_EQ(app.CaptureCount(), 1);
    cancel();
    EXPECT_EQ(app.CaptureCount(), 0);
}

// With two backs, removing the second keeps the first back's outstanding capture.
TEST_F(ConnectionTest, RemovingOneOfTwoBacksKeepsTheFirstBacksCapture)
{
    LXApp& app = wxGetApp();
    const int first = LXZpSimAttach("R8068", "SIM0001", 3);
    const int second = LXZpSimAttach("R8068", "SIM0002", 4);
    LXZpSimSetHang(first, true);
    Scan();
    Settle();
    ASSERT_EQ(app.m_deviceCount, 2);
    ASSERT_EQ(app.CaptureCount(), 1);
    ASSERT_EQ(LXRecordCaptureQueued(*zpDeviceRecord(0)).load(), 1);

    ASSERT_TRUE(LXZpSimDetach(second));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_deviceCount == 1; }, 10000));
    EXPECT_EQ(app.CaptureCount(), 1);
    EXPECT_EQ(app.m_cameraOpened, 1);
}

TEST_F(ConnectionTest, AResetScansAgainAfterItsWait)
{
    LXApp& app = wxGetApp();
    LXZpSimAttach("R8068", "SIM0001", 3);
    Scan();
    Settle();
    m_frame->DropQueuedCaptures();
    app.m_cameraOpened = 0;
    LXSetDeviceClockSpeed(1000);
    const wxString before = HardwareLog();
    wxCommandEvent reset(wxEVT_MENU, 10149);
    m_frame->OnCameraReset(reset);
    EXPECT_EQ(app.m_cameraOpened, 1);
    EXPECT_EQ(app.CaptureCount(), 1);
    EXPECT_TRUE(HardwareLog().Mid(before.length()).Contains("*** SCANNING FOR CAMERAS ***"));
}

TEST_F(ConnectionTest, TheParameterLoadersErrorIsShownUnderItsCaption)
{
    wxGetApp().OnCameraNotification(10154, 28);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !m_dialogs.Requests().empty(); }, 5000));
    const LXDialogRequest& box = m_dialogs.Requests().front();
    EXPECT_EQ(box.caption, "Zephra Back Errors");
    EXPECT_EQ(box.text, zpParamStatusText(28));
    EXPECT_FALSE(box.text.empty());
}

TEST_F(ConnectionTest, RequeueReplacesTheWaitingCaptureAndShutdownClosesTheLibrary)
{
    LXApp& app = wxGetApp();
    const int handle = LXZpSimAttach("R8068", "SIM0001", 3);
    LXZpSimSetHang(handle, true);
    Scan();
    ASSERT_EQ(app.CaptureCount(), 1);
    const int number = app.FirstCapture()->m_settings.m_captureNumber;

    wxCommandEvent requeue(wxEVT_MENU, 10188);
    m_frame->OnRequeueCapture(requeue);
    ASSERT_EQ(app.CaptureCount(), 1);
    EXPECT_NE(app.FirstCapture()->m_settings.m_captureNumber, number);
    EXPECT_EQ(LXRecordCaptureQueued(*zpDeviceRecord(0)).load(), 1);

    wxCommandEvent shutdown(wxEVT_MENU, 10155);
    m_frame->OnCameraShutdown(shutdown);
    EXPECT_FALSE(zpLibraryOpen());
    EXPECT_FALSE(LXZpLibraryThreadRunning());
}
