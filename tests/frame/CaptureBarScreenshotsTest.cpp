// Pictures of the capture control bar for a person to look at (clipped or overlapping controls):
// with LORVEX_KEEP_TEST_FILES set, each state of the bar is kept as "bar-<state>.png". What the
// bar shows is checked by CaptureBarTest; here only that each state was drawn.
#include <cstring>

#include <wx/filename.h>
#include <wx/stattext.h>

#include "FrameTestSupport.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/QHYCamera.h"
#include "common/LXQhyTestCamera.h"
#include "common/LXScreenShots.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXQhySdk.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXZpdevSim.h"

// Puts the bar into one state after another in the real frame and saves a picture of the pane for
// each. Application settings are prepared first, Show builds the frame, and Keep then shoots the
// screen, crops it to the pane and counts the drawn pixels. Changes that the bar takes in while
// being built need Reopen; the others are made on the live bar. The state lives in the global
// application object and the simulators, so it outlasts a test unless it is put back.
class CaptureBarScreenshotsTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        wxString err;
        app.InitShutterTables(err);
        app.LoadBitmaps(err);
        m_savedDataFolder = app.m_dataFolder;
        app.m_dataFolder = m_root + "/ZP Data Files/";
        // With the scans marked as done, the bar writes its camera texts; before that it leaves
        // them untouched.
        app.m_scanDone = 1;
        app.m_cameraScanDone = 1;
        app.m_workingFolder = m_root;
        m_savedSetsFolder = app.m_setsEnv.folder;
        app.m_setsEnv.folder = m_root + "/sets";
        wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        // A fixed 40 GiB keeps the disk readout independent of the machine.
        LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{40} << 30; });
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        LXZpSimReset();
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        // The frame goes first, while the camera and the bitmaps its controls use still exist.
        DestroyFrame();
        app.SetQHYCamera(nullptr);
        LXQhyClearDevices();
        zpCloseFirewire();
        LXZpSimReset();
        LXSetFreeDiskProvider({});
        app.m_dataFolder = m_savedDataFolder;
        app.m_setsEnv.folder = m_savedSetsFolder;
        app.m_livePreview = 0;
        app.m_showTimer = 0;
        app.m_startAsPanel = 0;
        app.m_rangeOn = app.m_rangeKey = app.m_meterHistogram = app.m_meterBox = 0;
        std::memset(&app.m_lastFileSettings.m_entryField1Shown, 0, 4);
        std::memset(&app.m_fileSettings.m_entryField1Shown, 0, 4);
        app.ReleaseBitmaps();
        LXFrameTest::TearDown();
    }

    LXHorzZeph* Show()
    {
        MakeFrame(true, false);
        m_frame->SetSize(0, 0, 1280, 400);
        m_frame->Show();
        Drain();
        return m_frame->m_horizWindow->CaptureBar();
    }

    // The first call hides the shown bar and the second builds a new one, so bar pointers taken
    // earlier are dead; use the returned one. The bar must be showing on entry.
    LXHorzZeph* Reopen()
    {
        m_frame->ShowHorizPanel(10058);
        m_frame->ShowHorizPanel(10058);
        Drain();
        return m_frame->m_horizWindow->CaptureBar();
    }

    // Photographs the screen once the pane has settled, cuts out the pane and keeps it.
    void Keep(const wxString& name)
    {
        lxHorizWindow* pane = m_frame->m_horizWindow;
        m_frame->Raise();
        pane->Refresh();
        pane->Update();
        const wxImage whole = LXShootSettled([pane] { return pane->GetScreenRect(); });
        ASSERT_TRUE(whole.IsOk());
        wxRect rect = pane->GetScreenRect();
        // GetSubImage needs a rectangle wholly inside the image, and the pane may reach past the
        // screen's edge.
        rect.Intersect(wxRect(0, 0, whole.GetWidth(), whole.GetHeight()));
        ASSERT_FALSE(rect.IsEmpty()) << name;
        const wxImage cut = whole.GetSubImage(rect);
        // The bar is drawn: its strip holds more than the background colour.
        int drawn = 0;
        const unsigned char* p = cut.GetData();
        for (int i = 0; i < cut.GetWidth() * cut.GetHeight(); ++i, p += 3)
            drawn += (p[0] != 218 || p[1] != 218 || p[2] != 218) ? 1 : 0;
        // Asks for more than four full rows' worth of non-background pixels: a cut 1280 wide needs
        // over 5120.
        EXPECT_GT(drawn, cut.GetWidth() * 4) << name;
        const wxString path = m_root + "/bar-" + name + ".png";
        ASSERT_TRUE(cut.SaveFile(path, wxBITMAP_TYPE_PNG));
        LXKeepTestFile(path, "bar-" + name + ".png");
    }

    wxString m_savedDataFolder, m_savedSetsFolder;
};

TEST_F(CaptureBarScreenshotsTest, CameraStates)
{
    Show();
    Keep("no-camera");

    ASSERT_GE(LXZpSimAttach("R746", "SN0001"), 0);
    ASSERT_EQ(zpOpenCamera(), 0);
    Reopen();
    Keep("simulated-back");

    LXApp& app = wxGetApp();
    app.m_livePreview = 1;
    m_frame->m_horizWindow->CaptureBar()->UpdateCaptureButton();
    Keep("live-preview");
    app.m_livePreview = 0;
    // The simulated back is closed before the QHYCCD camera is set, so that the rebuilt bar has
    // only one camera to show.
    zpCloseFirewire();
    LXZpSimReset();

    LXQhyDevice qhy;
    qhy.id = "QHY600M-sim01";
    qhy.width = 640;
    qhy.height = 480;
    qhy.binningModes = {1, 2, 3, 4};
    LXQhyAddDevice(qhy);
    app.SetQHYCamera(LXOpenSimulatedQhy(qhy.id));
    Reopen();
    Keep("qhyccd");
}

TEST_F(CaptureBarScreenshotsTest, DisplayStates)
{
    LXApp& app = wxGetApp();
    app.m_startAsPanel = 1;
    Show();
    Keep("compact");
    app.m_startAsPanel = 0;
    LXHorzZeph* bar = Reopen();

    // The meter starts off, and each click moves it one step, so the names must stay in the order
    // of its cycle.
    for (const char* state : {"meter-histogram", "meter-only-histogram", "meter-off"}) {
        wxCommandEvent click(wxEVT_BUTTON, 6003);
        click.SetEventObject(bar->m_meterButton);
        bar->m_meterButton->ProcessWindowEvent(click);
        Drain();
        Keep(state);
    }

    app.m_showTimer = 1;
    bar = Reopen();
    // Arms the stopwatch; StartTimerAfterCapture does not start an unarmed one.
    bar->ToggleTimer();
    app.m_stopwatchStart -= 75;
    bar->StartTimerAfterCapture();
    Keep("stopwatch-running");
    app.m_showTimer = 0;

    // Bytes 4154 and 4155 switch the two entries on; 4156 and 4157 give the IPTC fields they fill,
    // here 4 and 7.
    for (LXfileSettings* fs : {&app.m_fileSettings, &app.m_lastFileSettings}) {
        auto* b = reinterpret_cast<std::uint8_t*>(fs);
        b[4154] = 1;
        b[4155] = 1;
        b[4156] = 4;
        b[4157] = 7;
    }
    bar = Reopen();
    // SetValue sends the text event as typing does, which marks both entries as pending.
    bar->m_entryCombo[0]->SetValue("Specimen 12");
    Drain();
    Keep("pending-entries");

    // The 40 GiB reported as free lies below this threshold, so the readout takes the warning
    // colour.
    app.m_diskSpaceThresholdGB = 100.0;
    bar->ShowDiskSpace();
    Keep("disk-warning");
}
