/*
 * Checks the services that the application object offers to the rest of the program: message
 * boxes, running outside tools, carrying camera notifications to the GUI thread, and the values
 * worked out for the title, range marks and thumbnails. The tests set fields on the one global
 * application, call a service and look at the result, with message boxes recorded instead of
 * shown. Tests that need a window lend the application a frame, and take it back before destroying
 * it. Events are then pumped once more, since wxWidgets puts off deleting a top-level window.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include <wx/thread.h>

#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "ground/records/PMTRS_STX.h"
#include "ui/frame/LXFrame.h"

namespace fs = std::filesystem;

namespace {

// Fixture that records dialogs for the length of each test. The recorder goes in after the base is
// set up and comes out before the base is taken down. The application outlives the fixture, so
// what a test leaves in its fields is still there for the next one.
class Services : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        m_dialogs.Install();
    }
    void TearDown() override
    {
        m_dialogs.Uninstall();
        LXTempDirTest::TearDown();
    }
    LXApp& app = wxGetApp();
};

// Looks for the text as a case-sensitive part of a line. An empty list gives false, so a tool that
// printed nothing fails the check.
bool Contains(const wxArrayString& lines, const wxString& text)
{
    for (const wxString& l : lines)
        if (l.Contains(text))
            return true;
    return false;
}

}  // namespace

// A style of 0 stands for the default, so callers with a plain notice need not name the buttons.
TEST_F(Services, ShowMessageDefaultsToOneCentredOkButton)
{
    app.ShowMessage("File Naming", "Last Suffix: 999 Overrun.", 0);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "File Naming");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Last Suffix: 999 Overrun.");
    EXPECT_EQ(m_dialogs.Requests()[0].style, wxOK | wxCENTRE);
}

TEST_F(Services, RunBatchCommandRunsTheMetadataTools)
{
    LX_REQUIRE_TOOL("exiftool");
    LX_REQUIRE_TOOL("identify");
    wxArrayString out;
    EXPECT_EQ(app.RunBatchCommand(m_root, "exiftool -ver", &out), 0);
    ASSERT_FALSE(out.IsEmpty());
    double version = 0;
    EXPECT_TRUE(out[0].ToCDouble(&version)) << out[0];
    EXPECT_GT(version, 10.0);

    // Emptied so that the next check cannot be met by lines from the first tool.
    out.Clear();
    EXPECT_EQ(app.RunBatchCommand(m_root, "identify -version", &out), 0);
    EXPECT_TRUE(Contains(out, "ImageMagick"));
}

TEST_F(Services, RunBatchCommandUsesTheFolderAndNoShell)
{
    LX_REQUIRE_TOOL("exiftool");
    // A file name that a shell would take apart: it must reach the tool as one argument.
    const wxString folder = TempPath("work dir");
    fs::create_directories(std::string(folder.utf8_str()));
    // A shell would end the command at the semicolon and run touch, leaving hacked.txt in the
    // folder. Its absence below shows that no shell took part.
    const wxString tricky = "a b;touch hacked.txt $(x).jpg";
    std::ofstream(std::string((folder + "/" + tricky).utf8_str())) << "not a picture";
    wxArrayString out;
    // The list form hands over each element as one argument, so no quotes are needed. The bare
    // file name is found only if the tool runs in the given folder.
    const int rc = app.RunBatchCommand(folder, {"exiftool", "-s", "-FileName", tricky}, &out);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(Contains(out, tricky)) << (out.IsEmpty() ? wxString() : out[0]);
    EXPECT_FALSE(fs::exists(std::string((folder + "/hacked.txt").utf8_str())));

    // The same through the text form, quoted; and relative to the folder it runs in.
    out.Clear();
    EXPECT_EQ(app.RunBatchCommand(folder, "exiftool -s -FileName \"" + tricky + "\"", &out), 0);
    EXPECT_TRUE(Contains(out, tricky));
    EXPECT_FALSE(fs::exists(std::string((folder + "/hacked.txt").utf8_str())));
}

// A command that cannot start gives -1, whether the tool or its folder is missing or the text is
// empty. This keeps it apart from a tool's own exit code, such as the 2 that ls returns for a
// missing file.
TEST_F(Services, RunBatchCommandReportsWhatCannotStart)
{
    EXPECT_EQ(app.RunBatchCommand(m_root, "no-such-tool-lorvex --help"), -1);
    EXPECT_EQ(app.RunBatchCommand(TempPath("missing"), "ls"), -1);
    EXPECT_EQ(app.RunBatchCommand(m_root, ""), -1);
    // A tool that runs and fails gives its own exit code.
    EXPECT_EQ(app.RunBatchCommand(m_root, "ls no-such-file"), 2);
}

TEST_F(Services, CameraRouterDeliversEveryCodeOnTheGuiThread)
{
    auto* frame = new LXFrame(nullptr, wxID_ANY, "router", wxDefaultPosition, wxSize(200, 100));
    std::map<int, int> menuIds;
    std::map<int, std::pair<int, wxString>> menuValues;
    bool allOnGui = true;
    // The handlers write to these locals without a lock, which is sound as long as they run on the
    // GUI thread. The flag stays false after a single call from another thread.
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) {
        ++menuIds[e.GetId()];
        menuValues[e.GetId()] = {e.GetInt(), e.GetString()};
        allOnGui = allOnGui && wxIsMainThread();
    });
    int captures = 0, liveFrames = 0, captureNumber = -1;
    app.m_frame = frame;
    app.m_cameraRoute.captureReceived = [&](int number) {
        ++captures;
        captureNumber = number;
        allOnGui = allOnGui && wxIsMainThread();
    };
    app.m_cameraRoute.liveFrame = [&] {
        ++liveFrames;
        allOnGui = allOnGui && wxIsMainThread();
    };
    app.m_cameraRoute.statusText = [](int status) { return wxString::Format("Library status %d", status); };
    app.CreateCaptureList();
    // Two captures are needed to tell the removal of the newest from the emptying of the whole
    // list.
    LXcapture* older = app.NewCapture();
    app.NewCapture();

    // The codes are sent from a second thread, as a camera library would do. Of the 51 codes in
    // the range, most must have no effect.
    std::thread library([&] {
        for (int code = 10140; code <= 10190; ++code)
            app.OnCameraNotification(code, 7);
    });
    // The thread is joined before events are pumped. A notification that waited for the GUI thread
    // to answer would hang here.
    library.join();
    EXPECT_TRUE(LXPumpEventsUntil([&] { return captures == 1 && liveFrames == 1 && menuIds.size() == 4 &&
                                               !m_dialogs.Requests().empty(); }));
    LXPumpEventsUntil([] { return false; }, 100);  // nothing further arrives

    EXPECT_TRUE(allOnGui);
    // Comparing the whole map shows both that these four codes arrived once each and that no other
    // code in the range became a menu event.
    EXPECT_EQ(menuIds, (std::map<int, int>{{10148, 1}, {10149, 1}, {10150, 1}, {10154, 1}}));
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(captureNumber, 7);  // 10157 carries the capture's number
    EXPECT_EQ(liveFrames, 1);
    // The posted codes carry their value; the camera-back error also its text.
    EXPECT_EQ(menuValues[10150].first, 7);
    EXPECT_EQ(menuValues[10154], std::make_pair(7, wxString("Library status 7")));
    // 10181 removed only the newest capture, then told the user.
    ASSERT_EQ(app.CaptureCount(), 1);
    EXPECT_EQ(app.FirstCapture(), older);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Camera Error");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Library status 7");
    EXPECT_TRUE(m_dialogs.Requests()[0].style & wxICON_INFORMATION);

    // Without a frame nothing is posted or queued from another thread.
    app.m_frame = nullptr;
    // 10181 removed a capture and showed a message above, so unchanged counts mean that the code
    // was dropped.
    std::thread late([&] { app.OnCameraNotification(10181, 1); });
    late.join();
    LXPumpEventsUntil([] { return false; }, 100);
    EXPECT_EQ(app.CaptureCount(), 1);
    EXPECT_EQ(m_dialogs.Requests().size(), 1u);

    // The route's functions refer to locals of this test and must be gone before it returns.
    app.m_cameraRoute = LXcameraRoute{};
    app.DestroyCaptureList();
    frame->Destroy();
    LXPumpEventsUntil([] { return false; }, 50);
}

// The title shows the working folder until there is a current picture, then that picture's path,
// with a suffix for diagnostic data: 4 gives MSB, 2 gives LSB and 0 gives none.
TEST_F(Services, TitleRangeMarksAndThumbnailSize)
{
    auto* frame = new LXFrame(nullptr, wxID_ANY, "t", wxDefaultPosition, wxSize(300, 200));
    app.m_frame = frame;
    app.m_exeName = "lorvex";
    app.m_workingFolder = "/w/pics/";
    app.CreatePictureList();
    app.UpdateFrameTitle();
    EXPECT_EQ(frame->GetTitle(), "lorvex - /w/pics/");
    LXpicture* p = app.NewPicture();
    std::strcpy(p->m_path, "/w/pics/shot_001.dng");
    app.SetCurrentIndex(0);
    app.UpdateFrameTitle();
    EXPECT_EQ(frame->GetTitle(), "lorvex - /w/pics/shot_001.dng");
    p->m_header.m_params = LXNewParams();
    p->m_header.m_params->diagBytes = 4;
    app.UpdateFrameTitle();
    EXPECT_EQ(frame->GetTitle(), "lorvex - /w/pics/shot_001.dng (Diagnostic - MSB)");
    p->m_header.m_params->diagBytes = 2;
    app.UpdateFrameTitle();
    EXPECT_EQ(frame->GetTitle(), "lorvex - /w/pics/shot_001.dng (Diagnostic - LSB)");
    p->m_header.m_params->diagBytes = 0;
    // Brings the title back to the plain path, the known state for the shutdown check.
    app.UpdateFrameTitle();
    app.m_shuttingDown = 1;
    // The folder changes and the index points past the single picture, so a refresh would show in
    // the title.
    app.m_workingFolder = "/elsewhere/";
    app.SetCurrentIndex(5);
    app.UpdateFrameTitle();
    EXPECT_EQ(frame->GetTitle(), "lorvex - /w/pics/shot_001.dng");  // unchanged while shutting down
    app.m_shuttingDown = 0;

    struct Case {
        int panel;
        std::uint8_t flag0, flag1, rangeColours;
        bool on;
    };
    // On panel 10385 the colour preference alone decides. On the other two panels it is ignored
    // and the two flags count: both set turns the marks on, the first without the second does not.
    for (const Case& c : {Case{0, 1, 1, 0, true}, Case{0, 1, 0, 1, false}, Case{10058, 1, 1, 0, true},
                          Case{10385, 1, 1, 0, false}, Case{10385, 0, 0, 1, true}}) {
        frame->m_shownPanel = c.panel;
        app.m_rangeOn = c.flag0;
        app.m_rangeKey = c.flag1;
        app.RangePrefs().coloursOn = c.rangeColours;
        EXPECT_EQ(app.RangeMarksOn(), c.on) << c.panel << " " << int(c.flag0) << int(c.flag1);
    }
    app.m_rangeOn = 0;
    app.m_rangeKey = 0;
    frame->m_shownPanel = 0;

    app.m_thumbMaxSize = 192;
    app.m_thumbDisplayPercent = 50;
    app.m_thumbSidePanelPercent = 30;
    const int overview = app.m_overviewWidth;
    // The overview width chooses the percentage: at 0 it is the display's, 192 x 50 / 100 = 96,
    // and at 640 the side panel's.
    app.m_overviewWidth = 0;
    EXPECT_EQ(app.GetThumbnailSize(), 96);
    EXPECT_FALSE(app.UseAltThumbnailScale());
    app.m_overviewWidth = 640;
    EXPECT_EQ(app.GetThumbnailSize(), 57);  // 192 x 30 / 100, truncated
    EXPECT_TRUE(app.UseAltThumbnailScale());
    app.m_overviewWidth = overview;

    app.m_frame = nullptr;
    app.DestroyPictureList();
    frame->Destroy();
    LXPumpEventsUntil([] { return false; }, 50);
}

// The file services the application hands out carry its folders, sizes and display images.
TEST_F(Services, TheApplicationsValuesAreCopied)
{
    LXApp& app = wxGetApp();
    // Saved because the application is shared by the tests that follow.
    const wxString working = app.m_workingFolder, colour = app.m_colorFolder, tone = app.m_toneFolder;
    const std::int16_t thumb = app.m_thumbMaxSize, grey = app.m_greyView;
    const int pane = app.m_applPane;
    app.m_workingFolder = "/pictures/work";
    app.m_colorFolder = "/pictures/icc";
    app.m_toneFolder = "/pictures/tone";
    app.m_thumbMaxSize = 224;
    app.m_applPane = 512;
    app.m_greyView = 1;
    const LXFile services = app.FileServices();
    EXPECT_EQ(services.m_workingFolder, "/pictures/work");
    EXPECT_EQ(services.m_colorFolder, "/pictures/icc");
    EXPECT_EQ(services.m_toneFolder, "/pictures/tone");
    EXPECT_EQ(services.m_thumbSide, 224);
    // The one pane size, 512, sets both the preview side here and the side of the views below.
    EXPECT_EQ(services.m_previewSide, 512);
    EXPECT_EQ(services.m_greyView, 1);
    // The views point at the application's own images, not at copies, so the application must
    // outlive their use.
    EXPECT_EQ(LXField(services.m_views.display), &app.m_displayImage);
    EXPECT_EQ(LXField(services.m_views.develop), &app.m_developImage);
    EXPECT_EQ(LXField(services.m_views.preview), &app.m_previewImage);
    EXPECT_EQ(LXField(services.m_views.geometry), &app.m_viewGeometry);
    EXPECT_EQ(services.m_views.side, 512);
    EXPECT_EQ(services.m_views.greyView, 1);
    EXPECT_NE(LXField(services.m_views.labToRgb), nullptr);
    // EXPECT does not leave the test on a mismatch, so the old values are put back even then.
    app.m_workingFolder = working;
    app.m_colorFolder = colour;
    app.m_toneFolder = tone;
    app.m_thumbMaxSize = thumb;
    app.m_applPane = pane;
    app.m_greyView = grey;
}
