// Calibration that fails must never spoil a capture nor the window: a gain file that cannot be
// used is told once and every capture is saved whole without it, saying so; a dark signature
// that cannot be made is told in one box, and the next F8 captures and saves as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/splash.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include "MainWindowFixture.h"
#include "CaptureTestFiles.h"
#include "common/LXRealMenu.h"
#include "common/LXScreenShots.h"
#include "ReceptionTestSupport.h"
#include "engine/app/LXFrameIds.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXGainFile.h"
#include "engine/capture/LXSaving.h"
#include "ui/frame/LXFrame.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"

namespace {

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A part of a screenshot; empty when it does not lie on the screen.
wxImage ScreenPart(const wxImage& screen, const wxRect& area)
{
    const wxRect inside = area.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
    return screen.IsOk() && !inside.IsEmpty() ? screen.GetSubImage(inside) : wxImage();
}

// Whether two parts of the screen differ in a pixel.
bool PartsDiffer(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return true;
    return std::memcmp(a.GetData(), b.GetData(), static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3) != 0;
}

// The number of distinct colours in a part of the screen (a window never painted is one flat
// colour).
std::size_t Colours(const wxImage& part)
{
    std::set<std::uint32_t> seen;
    const unsigned char* p = part.IsOk() ? part.GetData() : nullptr;
    for (int i = 0; p != nullptr && i < part.GetWidth() * part.GetHeight(); ++i, p += 3)
        seen.insert(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
    return seen.size();
}

}  // namespace

class CalibrationFailureTest : public OnMainWindow<ReceptionTest> {
protected:
    wxString CameraFolder(const std::string& serial) const
    {
        return wxGetApp().m_dataFolder + wxString::FromUTF8(serial) + "/";
    }

    // F8 as the user presses it (the capture command of its accelerator): one capture taken, its
    // picture listed and saved.
    void PressF8()
    {
        LXApp& app = wxGetApp();
        app.m_cameraOpened = 1;  // as the connection of the back leaves it
        const int pictures = app.PictureCount();
        const std::size_t saved = SavedReports();
        wxCommandEvent f8(wxEVT_MENU, LXId::kAccCapture);
        m_frame->ProcessWindowEvent(f8);
        ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() > pictures; }, 60000)) << "F8 took no capture";
        ASSERT_TRUE(LXPumpEventsUntil([&] { return SavedReports() > saved; }, 60000)) << "its picture was not saved";
    }
};

// A gain file that is damaged, or made for another frame size, is told in one box; each capture
// is saved uncorrected and whole, its record names no gain file, and "LXsaving.txt" and the
// status line say so. (A damaged file was told by a warning at every capture; a larger one was
// applied out of place.)
TEST_F(CalibrationFailureTest, AGainFileThatCannotBeUsedIsToldOnceAndCapturesAreSavedWithoutIt)
{
    LX_REQUIRE_TOOL("raw-identify");
    struct Case {
        const char* name;
        bool damaged;  // else a whole gain file of a larger frame
    };
    const Case cases[] = {{"damaged", true}, {"another frame size", false}};
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string serial = std::string("GAIN") + (c.damaged ? "D" : "S");
        Connect("R8068", serial);
        const wxString gainPath = CameraFolder(serial) + LXGainFileName(wxString::FromUTF8(serial));
        if (c.damaged) {
            // A file cut short in the middle of its header.
            WriteBytes(gainPath, std::string("II*\0\x08\0\0\0\x10\0", 10));
        } else {
            const CameraRecord* record = zpDeviceRecord(0);
            ASSERT_NE(record, nullptr);
            LXGreyFrame larger;
            larger.width = static_cast<std::uint32_t>(record->width + 16);
            larger.height = static_cast<std::uint32_t>(record->height);
            larger.samples.assign(static_cast<std::size_t>(larger.width) * larger.height, 2500);
            wxString error;
            ASSERT_TRUE(LXTiffFrameIO().WriteFrame(gainPath, larger, error)) << error;
        }
        const std::string gainBefore = ReadBytes(gainPath);
        m_dialogs.Clear();
        m_status.clear();
        const int first = app.PictureCount();
        for (int n = 0; n < 3; ++n)
            CaptureOne();
        ASSERT_TRUE(LXPumpPendingEvents());

        EXPECT_EQ(Boxes("Gain Correct file").size(), 1u);
        EXPECT_EQ(ReadBytes(gainPath), gainBefore) << "the gain file was changed";
        const std::string log = ReadBytes(LogPath());
        for (int i = first; i < app.PictureCount(); ++i) {
            const LXpicture* picture = app.GetPicture(i);
            ASSERT_NE(LXField(picture->m_header.m_params), nullptr);
            EXPECT_EQ(picture->m_header.m_params->gainDone, 0) << i;
            EXPECT_EQ(LXLoadNarrow(picture->m_header.m_params->achFileCorGain), "") << i;
            const wxString path = LXLoadNarrow(picture->m_path);
            EXPECT_EQ(Count(log, Utf8(wxFileName(path).GetFullName())), 1u) << log;
            const LXToolResult id = LXRunTool({"raw-identify", "-v", Utf8(path)});
            EXPECT_EQ(id.exitCode, 0) << id.output;
            EXPECT_NE(id.output.find("Image size:"), std::string::npos) << id.output;
        }
        EXPECT_EQ(Count(log, "saved without gain correction"), 3u) << log;
        EXPECT_EQ(std::count_if(m_status.begin(), m_status.end(),
                                [](const wxString& s) { return s.Contains("saved without gain correction"); }),
                  3)
            << "each saved capture says so in the status line";
        m_frame->StopSavingThread();
        zpCloseFirewire();
        LXZpSimReset();
    }
}

// A camera whose sensor has no adaptive signature: the command says so in one box and leaves
// the camera's captures as they were. A series that fails (a capture the back refuses): one box
// says that and what failed, and the next F8 captures and saves a picture with the window idle
// again. (The unknown sensor was reported as a library time-out, in three boxes; the series'
// failure in three boxes, one of them about an older file.)
TEST_F(CalibrationFailureTest, ASignatureThatCannotBeMadeIsToldInOneBoxAndF8StillWorks)
{
    LXApp& app = wxGetApp();
    Connect("R8068", "NOSIG01");
    m_frame->QueueCapture(false);
    const int queued = app.CaptureCount();
    ASSERT_GE(queued, 1);
    m_dialogs.Clear();
    EXPECT_FALSE(m_frame->CaptureDarkSignature(false));
    // Told at once, without first being asked to cap the lens for a series that cannot be made.
    ASSERT_EQ(Boxes("Dynamic Dark").size(), 1u);
    EXPECT_TRUE(Boxes("Dynamic Dark")[0].text.Contains("has none")) << Boxes("Dynamic Dark")[0].text;
    EXPECT_FALSE(Boxes("Dynamic Dark")[0].text.Contains("capped")) << Boxes("Dynamic Dark")[0].text;
    EXPECT_EQ(Boxes("Dark Correct file").size(), 0u);
    EXPECT_EQ(app.CaptureCount(), queued) << "the waiting capture was dropped";
    PressF8();
    m_frame->StopSavingThread();
    zpCloseFirewire();
    LXZpSimReset();

    Connect("K4", "FAILSIG1");
    const int handle = m_handle;
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxYES);
    LXZpSimFailDarkCapture(handle, kZpdevHardwareFailure, 1);
    // This time through the program's own menu, as a user gives the command.
    m_frame->Show();
    ASSERT_TRUE(LXWaitUntilMapped(*m_frame));
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Capture Dynamic Signature"}));
    ASSERT_EQ(Boxes("Dynamic Dark").size(), 2u);
    const wxString told = Boxes("Dynamic Dark")[1].text;
    EXPECT_TRUE(told.StartsWith("PLEASE NOTE a valid signature file was not captured.")) << told;
    // It says how the captures that go on are corrected: this back has neither a signature nor a
    // standard dark frame, and takes its dark level from the sensor's masked columns. (It said
    // that images might not be captured.)
    EXPECT_TRUE(told.Contains("Until one is, captures are corrected with the dark level of the sensor's masked "
                              "columns"))
        << told;
    EXPECT_FALSE(told.Contains("may not be captured")) << told;
    EXPECT_TRUE(told.Contains(zpParamStatusText(kZpdevHardwareFailure))) << told;
    EXPECT_EQ(Boxes("Dark Correct file").size(), 0u);
    EXPECT_EQ(m_frame->m_calibrationRuns, 0);
    PressF8();
    EXPECT_EQ(LXSession().runState.capturing, 0);
    // Exit can be reached: the File menu, as shown, offers its Exit item (Alt-X).
    bool exitEnabled = false;
    ASSERT_TRUE(LXMenuBarItemEnabled(*m_frame, {"File", "Exit"}, exitEnabled));
    EXPECT_TRUE(exitEnabled);
}

// A back with the dynamic dark switched on and no signature yet (the state of every new back
// until its first signature series): the user is told once, each capture is saved with the
// corrections it can have (the standard dark and the gain file beside it) without a failed step,
// and its record says it went without the signature. (Each capture showed the box again, failed
// its signature step in "LXsaving.txt" and went without the gain file it had.)
TEST_F(CalibrationFailureTest, ABackBeforeItsFirstSignatureSavesWithItsGainFileAndIsToldOnce)
{
    LXApp& app = wxGetApp();
    app.dynamicDark = 1;
    Connect("K4", "NOSIGK4");
    const CameraRecord* record = zpDeviceRecord(0);
    ASSERT_NE(record, nullptr);
    // The active area's origin and the full readout's size, as the window's connection stores them
    // in the notes of a large sensor's record.
    const LXZpSimModel& model = *LXZpSimFindModel("K4");
    const std::int32_t area[4] = {model.activeX, model.activeY, model.fullWidth, model.fullHeight};
    PMTRS_STX* params = zpCurrentParams();
    char* notes[4] = {params->achNoteA, params->achNoteB, params->achNoteC, params->achNoteD};
    for (int i = 0; i < 4; ++i)
        std::memcpy(notes[i], &area[i], 4);
    LXGreyFrame gain;
    gain.width = static_cast<std::uint32_t>(record->width);
    gain.height = static_cast<std::uint32_t>(record->height);
    gain.samples.assign(static_cast<std::size_t>(gain.width) * gain.height, 2500);
    wxString error;
    ASSERT_TRUE(LXTiffFrameIO().WriteFrame(CameraFolder("NOSIGK4") + LXGainFileName("NOSIGK4"), gain, error))
        << error;
    m_dialogs.Clear();
    m_status.clear();
    const int first = app.PictureCount();
    for (int n = 0; n < 2; ++n)
        CaptureOne();
    ASSERT_TRUE(LXPumpPendingEvents());

    EXPECT_LE(Boxes("Dynamic Dark").size(), 1u) << "the missing signature was told at every capture";
    for (const LXDialogRequest& box : Boxes("Dynamic Dark"))
        EXPECT_TRUE(box.text.Contains("Capture Dynamic Signature")) << box.text;
    const std::string log = ReadBytes(LogPath());
    EXPECT_EQ(Count(log, "saved without gain correction"), 0u) << log;
    ASSERT_EQ(app.PictureCount(), first + 2);
    for (int i = first; i < app.PictureCount(); ++i) {
        const LXpicture* picture = app.GetPicture(i);
        ASSERT_NE(LXField(picture->m_header.m_params), nullptr);
        EXPECT_EQ(picture->m_header.m_params->darkDynamic, 0) << i;
        EXPECT_EQ(picture->m_header.m_params->gainDone, 1) << i;
        EXPECT_EQ(LXLoadNarrow(picture->m_header.m_params->achFileCorGain), LXGainFileName("NOSIGK4")) << i;
        // No step of its saving failed: "LXsaving.txt" names a picture only for a failure or a
        // correction it went without.
        EXPECT_EQ(Count(log, Utf8(wxFileName(LXLoadNarrow(picture->m_path)).GetFullName())), 0u) << log;
    }
    EXPECT_EQ(std::count_if(m_status.begin(), m_status.end(),
                            [](const wxString& s) { return s.Contains("A step of saving failed"); }),
              0);
}

// A new back's start that declines the signature series tells the user that captures go without
// a signature, and its first captures do not tell it again. (The start's box came back at the
// first F8.)
TEST_F(CalibrationFailureTest, AStartThatDeclinesTheSignatureSeriesIsNotToldAgainByItsCaptures)
{
    LXApp& app = wxGetApp();
    app.dynamicDark = 1;
    Connect("K4", "DECLINE1");
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxNO);
    // The connection as the window makes it: the dark choice asks, and a first capture is queued.
    m_frame->OnZephConnect();
    ASSERT_TRUE(LXPumpPendingEvents());
    const std::vector<LXDialogRequest> atStart = Boxes("Dynamic Dark");
    ASSERT_EQ(atStart.size(), 2u) << "the question, then the answer's consequence";
    EXPECT_TRUE(atStart[0].text.EndsWith("Capture Dark Signature file now?\n")) << atStart[0].text;
    EXPECT_TRUE(atStart[1].text.Contains("Capture Dynamic Signature")) << atStart[1].text;
    EXPECT_EQ(app.CaptureCount(), 1) << "the start's first capture";
    m_frame->DropQueuedCaptures();
    const int first = app.PictureCount();
    for (int n = 0; n < 2; ++n)
        CaptureOne();
    ASSERT_TRUE(LXPumpPendingEvents());
    EXPECT_EQ(app.PictureCount(), first + 2);
    EXPECT_EQ(Boxes("Dynamic Dark").size(), atStart.size()) << "a capture told the missing signature again";
}

// A new K4 back's start, declined: the question and the box after it say how the captures are
// corrected until a signature exists, and that is the standard dark frame only where the back
// has one. Without it a K4 capture's dark comes from the sensor's masked columns. (Both boxes
// promised the standard dark frame to a back that had none yet.)
struct StartBoxCase {
    const char* name;
    bool standardDark;
    const char* said;
};

void PrintTo(const StartBoxCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartBoxesTest : public CalibrationFailureTest, public ::testing::WithParamInterface<StartBoxCase> {};

TEST_P(StartBoxesTest, TheStartOfABackWithoutASignatureSaysHowItsCapturesAreCorrected)
{
    const StartBoxCase& c = GetParam();
    LXApp& app = wxGetApp();
    Connect("K4", "START1");
    if (c.standardDark) {
        // The dark a Capture Dark made earlier: its file, and its name in the back's record.
        const CameraRecord* record = zpDeviceRecord(0);
        ASSERT_NE(record, nullptr);
        const wxString name = LXStandardDarkName("START1", 1, zpCurrentParams()->siCameraIso, 1000, false);
        LXGreyFrame dark;
        dark.width = static_cast<std::uint32_t>(record->width);
        dark.height = static_cast<std::uint32_t>(record->height);
        dark.samples.assign(static_cast<std::size_t>(dark.width) * dark.height, 330);
        wxString error;
        ASSERT_TRUE(LXTiffFrameIO().WriteFrame(CameraFolder("START1") + name, dark, error)) << error;
        LXStoreNarrow(zpCurrentParams()->achFileCorDark, name);
        ASSERT_EQ(zpWriteParamBlock(0), 0);
    }
    app.dynamicDark = 1;
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxNO);
    m_frame->OnZephConnect();
    ASSERT_TRUE(LXPumpPendingEvents());
    const std::vector<LXDialogRequest> boxes = Boxes("Dynamic Dark");
    ASSERT_EQ(boxes.size(), 2u) << "the question, then the answer's consequence";
    EXPECT_TRUE(boxes[0].text.EndsWith("Capture Dark Signature file now?\n")) << boxes[0].text;
    for (const LXDialogRequest& box : boxes) {
        EXPECT_TRUE(box.text.Contains(c.said)) << box.text;
        if (!c.standardDark) {
            EXPECT_FALSE(box.text.Contains("with the standard dark frame")) << box.text;
        }
    }
    EXPECT_EQ(zpCurrentParams()->achFileCorDark[0] != 0, c.standardDark) << "the dark the captures take";
    m_frame->DropQueuedCaptures();
}

INSTANTIATE_TEST_SUITE_P(
    Darks, StartBoxesTest,
    ::testing::Values(StartBoxCase{"NoStandardDark", false,
                                   "captures are corrected with the dark level of the sensor's masked columns\n"
                                   "(there is no standard dark frame either)."},
                      StartBoxCase{"AStandardDark", true, "captures are corrected with the standard dark frame."}),
    [](const ::testing::TestParamInfo<StartBoxCase>& info) { return std::string(info.param.name); });

// The signature series of a large back, through the program's menu: while it runs the status
// line counts its frames, and at its end one line says what was made. (The window said nothing
// until the series ended, and nothing at its end.)
TEST_F(CalibrationFailureTest, TheSignatureSeriesCountsItsFramesAndSaysWhatItMade)
{
    LXApp& app = wxGetApp();
    Connect("K4", "SERIESK4");
    LXZpSimSetDarkExposureWait(0);
    m_dialogs.Clear();
    m_status.clear();
    m_dialogs.QueueButton(wxYES);
    m_frame->Show();
    ASSERT_TRUE(LXWaitUntilMapped(*m_frame));
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Capture Dynamic Signature"}));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_frame->m_calibrationRuns == 0; }, 600000));
    ASSERT_EQ(Boxes("Dynamic Dark").size(), 1u) << "only the question: the series needs no further answer";

    std::vector<int> counted;
    int inAll = 0;
    for (const wxString& text : m_status) {
        int done = 0, total = 0;
        if (std::sscanf(Utf8(text).c_str(), "Capturing dark signature: frame %d of %d", &done, &total) == 2) {
            counted.push_back(done);
            inAll = total;
        }
    }
    ASSERT_GT(inAll, 1);
    // The window told the count again and again while the series ran.
    EXPECT_GE(counted.size(), 2u) << "no progress while the series ran";
    EXPECT_TRUE(std::is_sorted(counted.begin(), counted.end()));
    EXPECT_LE(counted.back(), inAll);
    ASSERT_FALSE(m_status.empty());
    EXPECT_TRUE(m_status.back().StartsWith("Dark signature captured for SERIESK4")) << Utf8(m_status.back());
    EXPECT_EQ(app.dynamicDark, 1);
}

// The signature series on the screen, given through the real Capture menu: while it runs the
// window paints, its "Capturing dark signature" splash shows its picture, the status line,
// photographed frame after frame, counts the frames, every menu but File is greyed and File
// offers Exit. A shot after the series shows its end message, and the next F8 is corrected with
// the new signature without a failed step.
// (The series ran on the window's thread: the window took no event until it ended, the splash
// stayed blank and no shot could be taken while it ran.)
TEST_F(CalibrationFailureTest, TheSignatureSeriesShowsItsProgressOnTheLiveWindow)
{
    LXApp& app = wxGetApp();
    wxString error;
    app.LoadBitmaps(error);  // the splashes' pictures
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    Connect("K4", "SHOTSK4");
    m_dialogs.Clear();
    m_status.clear();
    m_dialogs.QueueButton(wxYES);
    // The size of a window a user works in: the status line's message has its room.
    m_frame->SetSize(1200, 800);
    m_frame->Show();
    ASSERT_TRUE(LXWaitUntilMapped(*m_frame));
    wxStatusBar* statusBar = m_frame->GetStatusBar();
    ASSERT_NE(statusBar, nullptr);
    wxMenuBar* menus = m_frame->GetMenuBar();
    ASSERT_NE(menus, nullptr);
    const int captureMenu = menus->FindMenu("Capture");
    ASSERT_NE(captureMenu, wxNOT_FOUND);

    // Photographs taken from the window's own loop while the series runs, whenever the status
    // line says something new: the text it was given and the status field as the screen shows it.
    struct Shot {
        wxString text;
        wxImage field;
    };
    std::vector<Shot> shots;
    std::size_t splashColours = 0;
    bool captureMenuGreyed = true, exitOffered = true;
    wxString standing;
    const int picturesBefore = app.PictureCount();
    auto fieldOnScreen = [&] { return LXClientOnScreen(*statusBar); };
    wxTimer camera;
    camera.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (m_frame->m_calibrationRuns == 0 || m_status.empty() || !m_status.back().StartsWith("Capturing dark"))
            return;
        captureMenuGreyed = captureMenuGreyed && !menus->IsEnabledTop(static_cast<std::size_t>(captureMenu));
        exitOffered = exitOffered && menus->IsEnabled(LXId::kQuit);
        const wxImage screen = LXGrabScreen();
        for (wxWindow* top : wxTopLevelWindows)
            if (dynamic_cast<wxSplashScreen*>(top) != nullptr && top->IsShown())
                splashColours = std::max(splashColours, Colours(ScreenPart(screen, LXOnScreen(*top))));
        // A text is photographed once it has stood for a tick: the window has had the time to
        // paint it by then.
        const wxString now = m_status.back();
        if (now == standing && (shots.empty() || shots.back().text != now))
            shots.push_back({now, ScreenPart(screen, fieldOnScreen())});
        standing = now;
    });
    camera.Start(100);
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Capture Dynamic Signature"}));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_frame->m_calibrationRuns == 0; }, 600000));
    camera.Stop();

    ASSERT_EQ(Boxes("Dynamic Dark").size(), 1u) << "only the question: the series needs no further answer";
    std::vector<const Shot*> counting;
    for (const Shot& shot : shots)
        if (shot.text.StartsWith("Capturing dark signature: frame"))
            counting.push_back(&shot);
    ASSERT_GE(counting.size(), 2u) << "no shot showed the series' progress while it ran";
    for (std::size_t i = 1; i < counting.size(); ++i)
        EXPECT_TRUE(PartsDiffer(counting[i - 1]->field, counting[i]->field))
            << "the status line on the screen stood still between \"" << Utf8(counting[i - 1]->text) << "\" and \""
            << Utf8(counting[i]->text) << "\"";
    EXPECT_GT(splashColours, 2u) << "the splash was never painted";
    EXPECT_TRUE(captureMenuGreyed);
    EXPECT_TRUE(exitOffered) << "Exit was not offered while the series ran";
    EXPECT_EQ(app.PictureCount(), picturesBefore);

    // The end: said in the status line, and seen there.
    ASSERT_FALSE(m_status.empty());
    EXPECT_TRUE(m_status.back().StartsWith("Dark signature captured for SHOTSK4")) << Utf8(m_status.back());
    const wxImage after = ScreenPart(LXShootSettled(fieldOnScreen), fieldOnScreen());
    EXPECT_TRUE(PartsDiffer(after, counting.back()->field)) << "the end message is not on the screen";
    EXPECT_TRUE(menus->IsEnabledTop(static_cast<std::size_t>(captureMenu)));
    counting.front()->field.SaveFile(m_root + "/series-progress.png", wxBITMAP_TYPE_PNG);
    LXKeepTestFile(m_root + "/series-progress.png", "signature-series-progress.png");
    after.SaveFile(m_root + "/series-end.png", wxBITMAP_TYPE_PNG);
    LXKeepTestFile(m_root + "/series-end.png", "signature-series-end.png");

    // The next F8 (the command of its key): corrected with the new signature, no failed step.
    PressF8();
    const LXpicture* picture = app.GetPicture(app.PictureCount() - 1);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(LXField(picture->m_header.m_params), nullptr);
    EXPECT_EQ(picture->m_header.m_params->darkDynamic, 1);
    const wxString signature = LXLoadNarrow(picture->m_header.m_params->achFileCorDark);
    EXPECT_TRUE(signature.StartsWith("SHOTSK4_1_") && signature.EndsWith(".ads")) << Utf8(signature);
    const std::string log = ReadBytes(LogPath());
    EXPECT_EQ(Count(log, Utf8(wxFileName(LXLoadNarrow(picture->m_path)).GetFullName())), 0u) << log;
}
