// The main window's part of the reception of camera-back captures: the picture drawn in the view,
// the capture keys and Ctrl+Q, the strip's captions and a capture taken while a warning has the
// focus. A simulated back delivers real frames to a real LXFrame and the real saving thread writes
// them; message boxes, beeps, free memory and free disk are recorded or injected. The
// reception's own logic is tested without a display (CaptureReceptionTest.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <set>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "CaptureTestFiles.h"
#include "MainWindowFixture.h"
#include "ReceptionTestSupport.h"
#include "common/LXRealMenu.h"
#include "engine/app/LXApp.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxViewWindow.h"

// These cases keep their suite's name; here the reception fixture has the real window.
namespace reception_on_window {
using ReceptionTest = OnMainWindow<::ReceptionTest>;

TEST_F(ReceptionTest, AReleasedCaptureIsRequeuedFirstThenListedPreviewedAndSaved)
{
    Connect();
    LXApp& app = wxGetApp();
    CaptureOne();

    // The camera was made ready again before the frame was worked on.
    const auto queued = std::find(m_status.begin(), m_status.end(), "Capture Queued");
    const auto handed = std::find(m_status.begin(), m_status.end(), "Capture to thread");
    ASSERT_NE(queued, m_status.end());
    ASSERT_NE(handed, m_status.end());
    EXPECT_LT(queued - m_status.begin(), handed - m_status.begin());
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "beep"), 1);
    EXPECT_EQ(WaitingCaptures(), 1) << "the next capture waits for its release";

    // The picture is listed, fully described.
    ASSERT_EQ(app.PictureCount(), 1);
    LXpicture& picture = *app.GetPicture(0);
    const wxString path = LXLoadNarrow(picture.m_path);
    EXPECT_TRUE(path.StartsWith(Base())) << path;
    EXPECT_TRUE(path.EndsWith("_001.dng")) << path;
    const LXheader& h = picture.m_header;
    EXPECT_EQ(h.m_width, 1600);
    EXPECT_EQ(h.m_height, 1200);
    EXPECT_EQ(h.m_samplesPerPixel, 1);
    EXPECT_EQ(h.m_bitsPerPixel, 16);
    EXPECT_EQ(LXLoadNarrow(h.m_make), "Zephra");
    EXPECT_TRUE(LXLoadNarrow(h.m_model).Contains(" SN: SIM0001")) << LXLoadNarrow(h.m_model);
    EXPECT_EQ(h.m_exif.m_exifPixelX, 1600);
    EXPECT_EQ(h.m_exif.m_exifSensingMethod, 2);
    EXPECT_EQ(LXField(h.m_imageBytes), 1600 * 1200 * 2);
    ASSERT_NE(LXField(h.m_params), nullptr);
    EXPECT_EQ(h.m_params->shotCount, 1);
    EXPECT_EQ(h.m_params->tripleShot, 0);
    EXPECT_EQ(LXField(h.m_settingsSize), static_cast<std::int32_t>(kLXfileSettingsSize));
    EXPECT_EQ(LXField(h.m_fileSettings.versionMark), 2);

    // The view holds the quick preview of this picture until the saved one replaces it.
    EXPECT_EQ(LXLoadNarrow(app.m_developImage.m_name), path);
    EXPECT_NE(LXField(app.m_displayImage.m_colourPixels), nullptr);
    EXPECT_NE(LXField(picture.m_thumbnail), nullptr);

    // The saving thread wrote it.
    ASSERT_EQ(SavedReports(), 1u);
    EXPECT_EQ(m_reports.back().text, path);
    EXPECT_TRUE(wxFileName::FileExists(path));
    // Exiftool reads it while the view draws; it is judged at the end.
    std::future<LXToolResult> byExiftool;
    if (LXHaveTool("exiftool"))
        byExiftool = RunToolAside({"exiftool", "-s", "-ISO", "-Make", Utf8(path)});
    EXPECT_TRUE(Boxes("Capture Error").empty());

    // The main window's view draws the captured picture.
    ASSERT_NE(m_frame->m_viewWindow, nullptr);
    m_frame->m_viewWindow->SetSize(0, 0, 1000, 750);
    ASSERT_TRUE(m_frame->m_viewWindow->RenderView());
    const wxImage drawn = m_frame->m_viewWindow->Rendered().ConvertToImage();
    std::set<std::uint32_t> colours;
    for (int y = 0; y < drawn.GetHeight(); y += 7)
        for (int x = 0; x < drawn.GetWidth(); x += 7)
            colours.insert(std::uint32_t(drawn.GetRed(x, y)) << 16 | std::uint32_t(drawn.GetGreen(x, y)) << 8 |
                           drawn.GetBlue(x, y));
    EXPECT_GT(colours.size(), 20u) << "the view shows the picture, not an empty pane";
    if (std::getenv("LORVEX_KEEP_TEST_FILES") != nullptr) {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        const wxString png = TempPath("reception_view.png");
        drawn.SaveFile(png, wxBITMAP_TYPE_PNG);
        LXKeepTestFile(png);
    }
    if (byExiftool.valid()) {
        const LXToolResult r = byExiftool.get();
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("Zephra"), std::string::npos) << r.output;
    }
}

// Six quick F8 presses on the keyboard while the first capture is still being taken: the later
// presses wait for the capture under way (and say so) instead of cancelling it, and every press
// gives its picture.
TEST_F(ReceptionTest, SixQuickCaptureKeysGiveSixPictures)
{
    Connect();
    LXApp& app = wxGetApp();
    app.m_cameraOpened = 1;
    m_frame->SetupAccelerators();
    m_frame->Show();
    m_frame->Raise();
    ASSERT_TRUE(LXPumpEventsUntil([&] { return wxWindow::FindFocus() != nullptr; }, 10000))
        << "no window of the frame has the keyboard focus";
    wxUIActionSimulator keys;
    for (int press = 0; press < 6; ++press)
        keys.Char(WXK_F8);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() >= 6 && SavedReports() >= 6; }, 120000))
        << app.PictureCount() << " pictures, " << SavedReports() << " saved";
    LXPumpPendingEvents();
    EXPECT_EQ(app.PictureCount(), 6);
    EXPECT_EQ(SavedReports(), 6u);
    EXPECT_NE(std::find(m_status.begin(), m_status.end(), "Capture waiting (1 waiting)"), m_status.end())
        << "a press that waits is told";
    EXPECT_EQ(LXSession().run.waitingPresses, 0);
    EXPECT_TRUE(Boxes("Error queuing capture").empty());
}

// Ctrl+Q takes back the presses still waiting, and says how many.
TEST_F(ReceptionTest, CancelTakesBackTheWaitingCapturePresses)
{
    Connect();
    LXApp& app = wxGetApp();
    app.m_cameraOpened = 1;
    wxCommandEvent press(wxEVT_MENU, 10362);
    for (int k = 0; k < 3; ++k)
        m_frame->OnCaptureCommand(press);
    EXPECT_EQ(LXSession().run.waitingPresses, 2);
    wxCommandEvent cancel(wxEVT_MENU, 10365);
    m_frame->OnAccelerator(cancel);
    EXPECT_EQ(LXSession().run.waitingPresses, 0);
    EXPECT_NE(std::find(m_status.begin(), m_status.end(), "2 waiting captures cancelled"), m_status.end());
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() >= 1 && SavedReports() >= 1; }, 60000));
    LXPumpPendingEvents();
    EXPECT_EQ(app.PictureCount(), 1) << "only the capture under way is taken";
}

TEST_F(ReceptionTest, ACaptureThatCannotBeNamedStaysOpenWithItsFrame)
{
    Connect();
    LXApp& app = wxGetApp();
    // A base name longer than the picture's file-name field.
    LXStoreNarrow(app.m_lastFileSettings.fileBaseName, wxString('n', 60));
    const int pictures = app.PictureCount();
    m_frame->QueueCapture(true);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() > pictures; }, 60000));
    EXPECT_TRUE(LXPumpEventsUntil([&] { return !m_status.empty() && m_status.back() == "Capture not saved"; }, 20000));
    EXPECT_TRUE(LXPumpPendingEvents());
    EXPECT_FALSE(Boxes("File Naming").empty());
    ASSERT_FALSE(m_status.empty());
    EXPECT_EQ(m_status.back(), "Capture not saved");
    const LXpicture& picture = *app.GetPicture(0);
    ASSERT_NE(LXField(picture.m_frameImage), nullptr);
    EXPECT_NE(LXField(picture.m_frameImage->m_pixels), nullptr);
    EXPECT_EQ(app.SavingJobCount(), 0);
    EXPECT_EQ(SavedReports(), 0u);
    bool saved = true;
    const wxString caption =
        LXThumbnailCaption(0, 2000, [](const wxString& t) { return static_cast<int>(t.length()) * 6; }, &saved);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(caption.StartsWith("not saved: ")) << caption;
}

// A full disk: the capture is listed at once and waits in memory; its caption in the thumbnail
// strip says "not saved" (whatever room the cell leaves) until the saving thread has written its
// file, then it is the file's name.
TEST_F(ReceptionTest, TheStripMarksACaptureWaitingForDiskSpaceAsNotSavedUntilItIsWritten)
{
    Connect();
    LXApp& app = wxGetApp();
    app.m_diskSpaceWarning = 0;
    // Read by the saving thread while the test changes it.
    std::atomic<std::uint64_t> free{1};
    LXSetFreeDiskProvider([&free](const wxString&) { return free.load(); });
    m_frame->QueueCapture(true);
    const auto halted = [&] {
        return std::any_of(m_reports.begin(), m_reports.end(),
                           [](const SavingReportSeen& r) { return r.code == kLXSavingHalted; });
    };
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() == 1 && halted(); }, 60000));
    const wxString path = LXLoadNarrow(app.GetPicture(0)->m_path);
    const wxString name = wxFileName(path).GetName();
    ASSERT_FALSE(wxFileName::FileExists(path));

    // Six pixels a character: "not saved: " takes 66.
    const auto measure = [](const wxString& t) { return static_cast<int>(t.length()) * 6; };
    struct Case {
        int edge;
        bool wholeName;  // the whole name follows the marker
    };
    const int whole = 66 + 6 * static_cast<int>(name.length());
    for (const Case c : {Case{2000, true}, Case{whole + 6, true}, Case{whole - 6, false}, Case{66, false},
                         Case{20, false}}) {
        SCOPED_TRACE(c.edge);
        bool saved = true;
        const wxString caption = LXThumbnailCaption(0, c.edge, measure, &saved);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(caption.StartsWith("not saved")) << caption;
        EXPECT_EQ(caption == "not saved: " + name, c.wholeName) << caption;
        if (c.edge > 66) {
            EXPECT_LE(measure(caption), c.edge + 3 * 6) << caption;  // "..." may overhang a little
        }
    }

    // Room again: the waiting thread writes the capture by itself and the caption is its name.
    free = std::uint64_t{500} << 30;
    ASSERT_TRUE(LXPumpEventsUntil([&] { return SavedReports() == 1; }, 60000));
    EXPECT_TRUE(wxFileName::FileExists(path));
    bool saved = false;
    EXPECT_EQ(LXThumbnailCaption(0, 2000, measure, &saved), name);
    EXPECT_TRUE(saved);
}

// The low-disk warning does not wait for an answer, and takes the focus when it appears: the
// next F8, pressed while it has the focus, still takes a picture (the box's keys are the
// window's).
TEST_F(ReceptionTest, F8TakesAPictureWhileTheLowDiskWarningHasTheFocus)
{
    Connect();
    LXApp& app = wxGetApp();
    app.m_cameraOpened = 1;
    LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{1} << 30; });
    m_frame->SetupAccelerators();
    m_frame->Show();
    m_frame->Raise();
    ASSERT_TRUE(LXPumpEventsUntil([&] { return wxWindow::FindFocus() != nullptr; }, 10000))
        << "no window of the frame has the keyboard focus";
    // The warning is the program's own box, not the recorder's; no other box may come (the new
    // camera's parameter file names a dark frame never captured).
    zpCurrentParams()->achFileCorDark[0] = 0;
    LXDialogSink recorder = LXSetDialogSink({});
    wxUIActionSimulator keys;
    keys.Char(WXK_F8);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() >= 1 && SavedReports() >= 1; }, 60000));
    wxTopLevelWindow* warning = nullptr;
    ASSERT_TRUE(LXPumpEventsUntil(
        [&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* top = dynamic_cast<wxTopLevelWindow*>(w);
                    top != nullptr && top->IsShown() && top->GetTitle() == "Warning - Low Disk Space")
                    warning = top;
            return warning != nullptr;
        },
        10000))
        << "no low-disk warning shown";
    // The box has the focus, as a new box gets it from the window manager or a click.
    if (!LXPumpEventsUntil([&] { return wxGetTopLevelParent(wxWindow::FindFocus()) == warning; }, 5000)) {
        ASSERT_TRUE(LXRealClickAt(*warning, wxPoint(warning->GetClientSize().x / 2, 10)));
    }
    ASSERT_TRUE(LXPumpEventsUntil([&] { return wxGetTopLevelParent(wxWindow::FindFocus()) == warning; }, 10000))
        << "the warning never had the focus";

    keys.Char(WXK_F8);
    EXPECT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() >= 2 && SavedReports() >= 2; }, 60000))
        << "F8 on the warning took no picture";
    warning->Destroy();
    LXSetDialogSink(std::move(recorder));
}

}  // namespace reception_on_window
