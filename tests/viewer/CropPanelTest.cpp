// The crop and size panel in the main window under a virtual screen: opened through its command,
// its controls sent real events, the view's box and mask drawn and dragged, and crops saved into
// this system's DNG files, which outside tools then read.

#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/capture/LXCameraGlue.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXZpdevSim.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/records/PMTRS_STX.h"
#include "engine/settings/LXCropSet.h"
#include "ui/tools/LXImageCrop.h"
#include "tests/viewer/ViewFixtures.h"

namespace {

// Each test puts a picture record into the application's list, opens the crop panel through the
// frame and sends its controls events, then compares the panel's fields, the application's state,
// rendered pixels or saved files with worked-out numbers. The fixture points the set tables at a
// temporary folder and resets the units and the camera simulator, because these are
// application-wide and would otherwise carry over between tests. Panel work is partly queued, so
// tests drain the queue after opening or closing and run an idle pass where an old panel has to be
// gone. The panel holds its box in working pixels while records hold full pixels, so many
// expectations convert through a factor or the view's zoom.
void Send(wxWindow* control, wxEventType type)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    // A made-up event does not tick the box itself, so the checked state travels in the event's
    // integer; Send can therefore switch a check box on but not off.
    if (type == wxEVT_CHECKBOX)
        event.SetInt(1);
    // Handlers run inside this call, not through the queue, so a test may check their direct
    // effects as soon as Send returns.
    control->ProcessWindowEvent(event);
}

// Reads the bytes unformatted, so whitespace and line ends survive and two results can be compared
// exactly. A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadAll(const wxString& path)
{
    std::ifstream in(std::string(path.fn_str()), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class CropPanelTest : public LXViewTest {
protected:
    // The application object outlives each test, so the folder set before the test is kept here
    // for TearDown to put back.
    wxString m_savedSetsFolder;

    void SetUp() override
    {
        LXViewTest::SetUp();
        LXApp& app = wxGetApp();
        // The crop table lives in the preferences folder with the other set tables.
        m_savedSetsFolder = app.m_setsEnv.folder;
        // Must be set before a panel is opened, so that the panel works on a table in this test's
        // own folder and not on the user's preferences.
        app.m_setsEnv.folder = TempPath("prefs");
        wxMkdir(app.m_setsEnv.folder);
        app.m_dimensionUnit = 0;   // inches
        app.m_resolutionUnit = 0;  // pixels per inch
        app.m_applPane = 640;
        // No camera unless a test attaches one.
        zpCloseFirewire();
        LXZpSimReset();
        MakeView();
        m_dialogs.Install();
    }
    void TearDown() override
    {
        // The frame goes first, while the temporary sets folder is still in force and the dialog
        // recorder is still installed, so anything the closing windows do still meets the test's
        // set-up.
        DestroyFrame();
        wxGetApp().m_setsEnv.folder = m_savedSetsFolder;
        zpCloseFirewire();
        LXZpSimReset();
        m_dialogs.Uninstall();
        LXViewTest::TearDown();
    }

    // A current picture of full size w x h whose record says resolution, mono and 16 bits.
    LXpicture& AddPicture(int w, int h, double resolution = 12, bool mono = false, bool sixteen = false)
    {
        // Makes the picture current by writing the index directly, which does not notify a panel
        // that is already open; a test that needs this calls SetCurrentPicture as well. The name
        // points to no real file, so such a picture suits tests that do not save. Resolution is in
        // pixels per millimetre.
        LXApp& app = wxGetApp();
        LXpicture& picture = app.m_pictures->emplace_back();
        LXNamePicture(picture, wxString::Format("/nowhere/p%d.dng", static_cast<int>(app.m_pictures->size())));
        picture.m_header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
        PMTRS_STX r = MakeViewRecord(w, h, 0, mono);
        r.xyResValue = resolution;
        r.sixteenbits = sixteen ? 1 : 0;
        picture.m_header.m_params = LXNewParams(&r);
        app.m_currentPicture = static_cast<std::int32_t>(app.m_pictures->size()) - 1;
        return picture;
    }

    LXImageCrop* Open()
    {
        // Showing the panel may leave queued work, hence the drain before the pointer is read. The
        // result is null when the window holds no crop panel, as happens with neither picture nor
        // camera, so callers check it first.
        m_frame->ShowHorizPanel(10393);
        Drain();
        return dynamic_cast<LXImageCrop*>(m_frame->m_horizWindow->m_cropPanel);
    }

    // Types text into a field (the text event colours it) and presses Enter.
    static void Type(wxTextCtrl* field, const wxString& text)
    {
        // SetValue raises the text event by itself, which ChangeValue would not, so only Enter has
        // to be sent.
        field->SetValue(text);
        Send(field, wxEVT_TEXT_ENTER);
    }

    wxString Entry(LXImageCrop* p, int n) const { return p->m_cropList->GetString(static_cast<unsigned>(n)); }

    LXDialogRecorder m_dialogs;
};

TEST_F(CropPanelTest, TheListFitsTheStoredSizesAndTheFileSizeFollowsTheOutput)
{
    AddPicture(6000, 4000);
    LXImageCrop* p = Open();
    ASSERT_NE(p, nullptr);
    // Entry 0 is the current crop and entry 1 the whole picture. For the latter, 6000 pixels at 12
    // pixels/mm are 500 mm or 19.69 inches, and 12 x 25.4 gives 304.80 pixels per inch.
    ASSERT_EQ(p->m_cropList->GetCount(), 10u);
    EXPECT_TRUE(Entry(p, 0).EndsWith(" (Current)"));
    // The application's length texts round to two decimals (13.123 inches shows 13.12).
    EXPECT_EQ(Entry(p, 1), "19.69 x 13.12 @ 304.80 (Uncropped)");
    EXPECT_EQ(p->m_widthText->GetValue(), "19.69");
    EXPECT_EQ(p->m_resolutionText->GetValue(), "304.80");
    EXPECT_EQ(p->m_unitsSummary->GetLabel(), "ins x ins @ pixels/in");
    EXPECT_EQ(p->m_scaleText->GetValue(), "100.0");
    EXPECT_EQ(wxGetApp().m_cropShown, 1);

    struct Fit {
        const char* what;
        int w, h, set, widthPx, heightPx;
        double resolution;
    };
    // A stored size keeps its physical measure, and the resolution drops when the picture has too
    // few pixels. 8 x 10 inches is 254 mm high, so 3000 rows allow 3000 / 254 = 11.81 pixels/mm
    // and a width of 203.2 x 11.81 = 2400. For 14 x 11 the height again sets the lower resolution,
    // giving 3818 columns. 3 x 5 fits at the picture's own 12 pixels/mm: 76.2 x 12 = 914 and 127 x
    // 12 = 1524.
    const Fit fits[] = {
        {"8 x 10 on 4000 x 3000: the height binds", 4000, 3000, 2, 2400, 3000, 3000 / 254.0},
        {"14 x 11 on 4000 x 3000: fitted on both sides", 4000, 3000, 9, 3818, 3000, 3000 / (11 * 25.4)},
        {"3 x 5 fits at 12 pixels/mm", 4000, 3000, 4, 914, 1524, 1524 / (5 * 25.4)},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(f.what);
        // The panel of the previous round is closed and its pending work finished before the
        // pictures are cleared, so Open makes a panel for the new picture and no old one is left
        // with a removed record.
        m_frame->ShowHorizPanel(10058);
        Drain();
        wxTheApp->ProcessIdle();
        wxGetApp().m_pictures->clear();
        AddPicture(f.w, f.h);
        LXImageCrop* q = Open();
        ASSERT_NE(q, nullptr);
        const LXcropSet* s = q->m_cropSets->Item(f.set);
        EXPECT_EQ(LXField(s->cropWidth), f.widthPx);
        EXPECT_EQ(LXField(s->cropHeight), f.heightPx);
        EXPECT_NEAR(LXField(s->resolution), f.resolution, 1e-9);
        EXPECT_LE(LXField(s->cropWidth), f.w);
        EXPECT_LE(LXField(s->cropHeight), f.h);
    }

    struct Size {
        bool mono, sixteen;
        const char* text;
    };
    // Sizes count bytes per output pixel in units of 1048576 bytes: mono at 16 bits is 3000 x 2000
    // x 2 = 12,000,000 bytes or 11.4 MB, and colour at 8 bits is 3000 x 2000 x 3 = 18,000,000
    // bytes or 17.2 MB.
    for (const Size& z : {Size{true, true, "11.4 MB"}, Size{false, false, "17.2 MB"}}) {
        m_frame->ShowHorizPanel(10058);
        Drain();
        wxTheApp->ProcessIdle();
        wxGetApp().m_pictures->clear();
        AddPicture(3000, 2000, 12, z.mono, z.sixteen);
        LXImageCrop* q = Open();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->m_fileSizeText->GetLabel(), z.text);
    }
}

TEST_F(CropPanelTest, AnotherCurrentPictureReachesThePanel)
{
    AddPicture(6000, 4000);
    LXImageCrop* p = Open();
    ASSERT_NE(p, nullptr);
    AddPicture(640, 480);
    // AddPicture has already changed the index, but this call is what tells the open panel about
    // it.
    wxGetApp().SetCurrentPicture(1);
    EXPECT_EQ(p->m_fullWidth, 640);
    // The panel holds the same record pointer as the picture, not a copy, which is why it has to
    // let go of it when the picture goes. The width below is 640 / 12 / 25.4 = 2.10 inches.
    EXPECT_EQ(p->m_record, LXField(wxGetApp().GetPicture(1)->m_header.m_params));
    EXPECT_EQ(p->m_widthText->GetValue(), "2.10");
    // A picture without a raw size gives the panel nothing to crop: it forgets the last one.
    LXpicture& empty = AddPicture(640, 480);
    empty.m_header.m_params->siCntPxlsX = 0;
    wxGetApp().SetCurrentPicture(2);
    EXPECT_EQ(p->Record(), nullptr);
    EXPECT_EQ(wxGetApp().m_cropShown, 0);
}

TEST_F(CropPanelTest, AUnitChangeRewritesFieldsLabelsAndList)
{
    AddPicture(6000, 4000);
    LXImageCrop* p = Open();
    ASSERT_NE(p, nullptr);
    // Length and resolution units are independent: lengths turn into full pixels while the
    // resolution stays in pixels per inch until the second command, where 304.80 / 25.4 becomes
    // 12.00.
    PostMenu(10283);  // pixels
    EXPECT_EQ(p->m_widthText->GetValue(), "6000");
    EXPECT_EQ(p->m_widthUnitLabel->GetLabel(), wxGetApp().m_dimensionUnits[5]);
    EXPECT_EQ(p->m_unitsSummary->GetLabel(), wxGetApp().m_dimensionUnits[5] + " x " +
                                                 wxGetApp().m_dimensionUnits[5] + " @ pixels/in");
    EXPECT_EQ(Entry(p, 1), "6000 x 4000 @ 304.80 (Uncropped)");
    PostMenu(10287);  // pixels per millimetre
    EXPECT_EQ(p->m_resolutionText->GetValue(), "12.00");
    EXPECT_EQ(p->m_resolutionUnitLabel->GetLabel(), "pixels/mm");
}

TEST_F(CropPanelTest, TypedNumbersTakeEffectOnEnterAndBadOnesChangeNothing)
{
    AddPicture(6000, 4000);
    LXImageCrop* p = Open();
    ASSERT_NE(p, nullptr);
    const wxColour edited = LXImageParent::EditedTextColour(), normal = LXImageParent::TextColour();

    // Typing colours the field until Enter; the panel's own writes never do.
    p->m_widthText->SetValue("12.5x");
    EXPECT_EQ(p->m_widthText->GetForegroundColour(), edited);
    EXPECT_EQ(p->m_heightText->GetForegroundColour(), normal);
    Send(p->m_widthText, wxEVT_TEXT_ENTER);
    EXPECT_EQ(p->m_widthText->GetForegroundColour(), normal);
    EXPECT_EQ(p->m_widthText->GetValue(), "12.5") << "the letter goes";
    // m_width counts working pixels and m_factorX turns them into full pixels: 12.5 inches x 25.4
    // x 12 = 3810.
    EXPECT_NEAR(p->m_width * p->m_factorX, 12.5 * 12 * 25.4, 1e-6);
    EXPECT_EQ(p->m_heightText->GetForegroundColour(), normal);

    // An empty field reads as one unit.
    Type(p->m_widthText, "");
    EXPECT_EQ(p->m_widthText->GetValue(), "1");
    EXPECT_NEAR(p->m_width * p->m_factorX, 12 * 25.4, 1e-6);

    struct Bad {
        const char* field;
        const char* text;
    };
    // Covers negative, zero, non-numeric and doubly dotted text. Zero matters most for scale,
    // resolution and aspect, where a division could leave a value that is not finite.
    const Bad bad[] = {{"width", "-5"},      {"height", "x"},        {"scale", "0.0"}, {"scale", "-50"},
                       {"resolution", "0.0"}, {"aspect", "1.2.3"},    {"height", "-0.5"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(std::string(b.field) + " " + b.text);
        wxTextCtrl* field = std::string(b.field) == "width"    ? p->m_widthText
                            : std::string(b.field) == "height" ? p->m_heightText
                            : std::string(b.field) == "scale"  ? p->m_scaleText
                            : std::string(b.field) == "aspect" ? p->m_aspectText
                                                               : p->m_resolutionText;
        const double w = p->m_width, h = p->m_height, r = p->m_resolution, k = p->m_scale, x = p->m_x;
        // Rewrites every field from the panel's values first, so the text remembered in shown is
        // the panel's own and not something left by the previous round.
        p->FillControls();
        p->ShowAspect();
        p->ShowScale();
        const wxString shown = field->GetValue();
        // Clearing the status text makes sure that the message found below comes from this entry
        // and not from the one before.
        wxGetApp().ShowStatus(8, wxString());
        Type(field, b.text);
        EXPECT_DOUBLE_EQ(p->m_width, w);
        EXPECT_DOUBLE_EQ(p->m_height, h);
        EXPECT_DOUBLE_EQ(p->m_resolution, r);
        EXPECT_DOUBLE_EQ(p->m_scale, k);
        EXPECT_DOUBLE_EQ(p->m_x, x);
        EXPECT_TRUE(std::isfinite(p->m_aspect));
        EXPECT_EQ(field->GetValue(), shown) << "the field shows the value again";
        EXPECT_EQ(field->GetForegroundColour(), normal);
        EXPECT_TRUE(Status(8).Contains("not a number above 0")) << Status(8);
    }
    // The aspect field still answers afterwards.
    Type(p->m_aspectText, "200");
    EXPECT_NEAR(p->m_width / p->m_height, 2.0, 1e-9);

    // A width past the picture is cut to it and the field rewritten.
    Type(p->m_widthText, "40");
    EXPECT_DOUBLE_EQ(p->m_width, p->m_workWidth);
    EXPECT_EQ(p->m_widthText->GetValue(), "19.69");

    // "Scale %" of 50 on a box as wide as the picture cannot double it: the scale is cut back.
    Type(p->m_scaleText, "50");
    EXPECT_NEAR(p->m_scale, 1.0, 1e-9);
    EXPECT_EQ(p->m_scaleText->GetValue(), "100.0");
    // No lock button is pressed in this test, so typing numbers alone can move the open lock to
    // the scale; a newly opened panel has the aspect unlocked instead.
    EXPECT_EQ(p->m_scaleLocked, 0);
    EXPECT_EQ(p->m_resolutionLocked, 1);
}

TEST_F(CropPanelTest, UnlockingOneLockLocksTheOthersAndLockingTheResolutionCommitsTheSize)
{
    AddPicture(6000, 4000);
    LXImageCrop* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_aspectLocked, 0);
    EXPECT_EQ(p->m_resolutionLocked, 1);
    EXPECT_EQ(p->m_scaleLocked, 1);
    Type(p->m_widthText, "10");
    // One of the three values is free at a time. Freeing the resolution locks the aspect, which
    // was the free one until now.
    Send(p->m_resolutionLockButton, wxEVT_BUTTON);
    EXPECT_EQ(p->m_resolutionLocked, 0);
    EXPECT_EQ(p->m_aspectLocked, 1);
    EXPECT_EQ(p->m_scaleLocked, 1);
    // Typing a resolution keeps the physical width; the pixel size follows.
    const double mm = p->m_widthMm;
    // At half the resolution the same 10 inches need half the pixels: 3048 becomes 1524. The
    // result waits in m_pendWidth, and m_width takes it over when the resolution is locked again.
    Type(p->m_resolutionText, "152.40");  // half the resolution
    EXPECT_NEAR(p->m_widthMm, mm, 1e-9);
    EXPECT_NEAR(p->m_pendWidth * p->m_factorX, 10 * 152.4, 1e-6);
    // Freeing the scale locks the resolution as a side effect, so this button too commits the
    // pending size.
    Send(p->m_scaleLockButton, wxEVT_BUTTON);
    EXPECT_EQ(p->m_scaleLocked, 0);
    EXPECT_EQ(p->m_resolutionLocked, 1);
    EXPECT_DOUBLE_EQ(p->m_width, p->m_pendWidth) << "locking the resolution committed the pending size";
}

TEST_F(CropPanelTest, WithoutPictureAndCameraTheBarComesBackAndAClosedPictureLeavesNoBox)
{
    // With nothing to crop the window falls back to the capture bar, panel 10058, instead of
    // showing an empty crop panel.
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(m_frame->m_shownPanel, 10058);
    EXPECT_NE(m_frame->m_horizWindow->CaptureBar(), nullptr);
    wxTheApp->ProcessIdle();

    LXpicture& picture = InstallDisplay(400, 300, false, [](int, int, std::uint8_t bgr[3]) {
        bgr[0] = 200;
        bgr[1] = 150;
        bgr[2] = 100;
    }, 2);
    (void)picture;
    LXImageCrop* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->Record(), nullptr);
    wxGetApp().RemovePictureAt(0);
    // The view's next call finds the picture gone: the panel forgets it and shows no box.
    int x, y, w, h;
    // Asking for the box is also where the panel notices that its picture has left the list, so
    // this call must come before the checks on the record and m_cropShown.
    EXPECT_FALSE(p->GetCropBox(x, y, w, h));
    EXPECT_EQ(p->Record(), nullptr) << "the closed picture's record is not used";
    EXPECT_EQ(wxGetApp().m_cropShown, 0);
    Render();
    // Save and the number fields do nothing without a record.
    Type(p->m_widthText, "3");
    // A save that went through would close the panel; the drain lets such a close happen before
    // the check that it is still there.
    Send(p->m_saveButton, wxEVT_BUTTON);
    Drain();
    EXPECT_EQ(m_frame->m_horizWindow->m_cropPanel, p) << "nothing saved, the panel stays";
}

TEST_F(CropPanelTest, TheViewDrawsTheBoxAndMaskAndADraggedEdgeStaysUnderTheMouse)
{
    // 800 x 600 full pixels shown as 400 x 300 working pixels on an 800 x 600 view: zoom 2.
    InstallDisplay(400, 300, false, [](int, int, std::uint8_t bgr[3]) {
        bgr[0] = 40;
        bgr[1] = 160;
        bgr[2] = 220;
    }, 2);
    // The record is in full pixels, twice the working ones, so this crop becomes origin (50, 50)
    // and size 200 x 150 in the panel. It is written before Open because the panel takes its box
    // from the record.
    PMTRS_STX& r = *wxGetApp().GetPicture(0)->m_header.m_params;
    r.xCropOff = 100;
    r.yCropOff = 100;
    r.xCropLen = 400;
    r.yCropLen = 300;
    LXImageCrop* p = Open();
    ASSERT_NE(p, nullptr);
    wxImage shown = Render();
    ASSERT_TRUE(shown.IsOk());
    // Working pixels to window pixels as the view draws them.
    const double zx = wxGetApp().m_viewZoomX, zy = wxGetApp().m_viewZoomY;
    // Scales first and then adds the offset at which the view places the picture, so the probes
    // hold wherever the picture lies in the window.
    auto wx = [&](double x) { return static_cast<int>(x * zx) + m_view->m_dstXoff; };
    auto wy = [&](double y) { return static_cast<int>(y * zy) + m_view->m_dstYoff; };
    // The box: working (50, 50) to (250, 200).
    const std::uint32_t picture = 0xDCA028;
    EXPECT_EQ(PixelAt(shown, wx(150), wy(125)), picture) << "inside the box";
    EXPECT_EQ(PixelAt(shown, wx(20), wy(20)), picture) << "no mask yet";
    EXPECT_NE(PixelAt(shown, wx(50), wy(125)), picture) << "the box's left side";

    Send(p->m_maskCheck, wxEVT_CHECKBOX);
    shown = Render();
    EXPECT_EQ(PixelAt(shown, wx(20), wy(20)), 0u) << "masked outside the box";
    EXPECT_EQ(PixelAt(shown, wx(150), wy(125)), picture);

    // The right edge dragged 40 window pixels to the right stays under the mouse.
    const int edge = wx(250), row = wy(125);
    Mouse(wxEVT_LEFT_DOWN, edge, row, true);
    Mouse(wxEVT_MOTION, edge, row, true);
    Mouse(wxEVT_MOTION, edge + 40, row, true);
    Mouse(wxEVT_LEFT_UP, edge + 40, row, false);
    // The mouse moves in window pixels and the box in working ones, so 40 at zoom 2 widen it by
    // 20, from 200 to 220. The width keeps its fraction; GetCropBox gives whole pixels, hence the
    // tolerance of one below.
    EXPECT_NEAR(p->m_width, 200 + 40 / zx, 1e-9);
    int x, y, w, h;
    ASSERT_TRUE(p->GetCropBox(x, y, w, h));
    EXPECT_NEAR(wx(x + w), edge + 40, 1.0) << "the edge is where the mouse is";
}

TEST_F(CropPanelTest, SaveWritesTheCropIntoTheFilesOfTheSameSizeAndNamesWhatFailed)
{
    const wxString a = TempPath("a_001.dng"), b = TempPath("b_001.dng"), c = TempPath("c_001.dng");
    const wxString d = TempPath("d_001.dng");
    ASSERT_TRUE(WriteSceneDng(a, 800, 600));
    ASSERT_TRUE(WriteSceneDng(d, 800, 600));
    ASSERT_TRUE(WriteSceneDng(b, 800, 600));
    ASSERT_TRUE(WriteSceneDng(c, 640, 480));
    LXFile files = wxGetApp().FileServices();
    // The opening order fixes the list indices used after the save: d is 0, c is 1, b is 2 and a
    // is 3. All four are selected, which makes them all candidates for the save.
    for (const wxString& path : {d, c, b, a}) {
        LXpicture* picture = OpenPicture(path);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(files.ReadHeader(picture), LXFE_OK);
        picture->m_selected = 1;
    }
    // The inode number, the raw samples and the validator's warnings are taken before the save.
    // Comparing warnings with this earlier run, not with none, keeps those the file already had
    // from counting against the save.
    struct stat before {};
    ASSERT_EQ(stat(a.fn_str(), &before), 0);
    const LXToolResult rawBefore = LXRunTool({"dcraw_emu", "-D", "-4", "-T", "-Z", "-", std::string(a.fn_str())});
    const LXToolResult warningsBefore = LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(a.fn_str())});

    LXImageCrop* p = Open();
    ASSERT_NE(p, nullptr);
    Type(p->m_widthText, "2");   // 2 inches at 12 pixels/mm: 609.6 full pixels
    Type(p->m_heightText, "1");  // 304.8
    // The second picture's file goes away before the save, and the user made the fourth one
    // read-only: both are named, and keep their crop in memory and on disk.
    ASSERT_TRUE(wxRemoveFile(b));
    ASSERT_EQ(chmod(d.fn_str(), 0444), 0);
    // Taken after the mode change and before the save, so the comparison later covers exactly what
    // the save did to the protected file.
    const std::vector<std::uint8_t> protectedBytes = ReadAll(d);
    m_dialogs.Clear();
    Send(p->m_saveButton, wxEVT_BUTTON);
    Drain();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(m_frame->m_horizWindow->m_cropPanel, nullptr) << "the panel closed";

    int skipped = 0, failures = 0;
    // The skipped file of another size has its own message, while the two failures share a single
    // error message that must leave out the picture that was saved.
    for (const LXDialogRequest& r : m_dialogs.Requests()) {
        skipped += r.caption == "File not of same size - skipping" && r.text == "c_001.dng";
        failures += r.text.Contains(b) && r.text.Contains(d) && !r.text.Contains(a) && (r.style & wxICON_ERROR);
    }
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(failures, 1) << "one message names every picture that failed";
    EXPECT_EQ(ReadAll(d), protectedBytes);
    EXPECT_EQ(LXField(wxGetApp().GetPicture(0)->m_header.m_params->xCropLen), 800);
    const PMTRS_STX& ra = *wxGetApp().GetPicture(3)->m_header.m_params;
    const PMTRS_STX& rb = *wxGetApp().GetPicture(2)->m_header.m_params;
    // Sizes are rounded to whole full pixels: 609.6 becomes 610 and 304.8 becomes 305.
    EXPECT_EQ(LXField(ra.xCropLen), 610);
    EXPECT_EQ(LXField(ra.yCropLen), 305);
    EXPECT_EQ(LXField(ra.performCropSize), 1);
    EXPECT_EQ(LXField(rb.xCropLen), 800) << "the failed picture keeps its crop in memory";
    EXPECT_EQ(LXField(rb.performCropSize), 0);

    // Outside readers see the new crop and resolution and the same samples.
    EXPECT_EQ(LXRunTool({"tiffinfo", std::string(a.fn_str())}).exitCode, 0);
    const LXToolResult tags = LXRunTool({"exiftool", "-s", "-s", "-s", "-DefaultCropOrigin", "-DefaultCropSize",
                                         "-XResolution", std::string(a.fn_str())});
    // The box stays centred, so the origin is (800 - 610) / 2 = 95 and (600 - 305) / 2 = 147.5,
    // rounded to 148.
    EXPECT_NE(tags.output.find("95 148"), std::string::npos) << tags.output;
    EXPECT_NE(tags.output.find("610 305"), std::string::npos) << tags.output;
    // Starting two characters before the end steps over the final newline, so the search finds the
    // break before the last line, which holds the resolution: 12 x 25.4 = 304.8.
    const std::size_t last = tags.output.rfind('\n', tags.output.size() - 2);
    EXPECT_NEAR(std::stod(tags.output.substr(last + 1)), 304.8, 0.001) << tags.output;
    EXPECT_EQ(LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(a.fn_str())}).output,
              warningsBefore.output);
    EXPECT_EQ(LXRunTool({"dcraw_emu", "-D", "-4", "-T", "-Z", "-", std::string(a.fn_str())}).output, rawBefore.output);
    struct stat after {};
    ASSERT_EQ(stat(a.fn_str(), &after), 0);
    // An equal inode means that the same file was rewritten; a new file renamed over the old one
    // would have another number.
    EXPECT_EQ(after.st_ino, before.st_ino) << "updated in place";
}

TEST_F(CropPanelTest, SaveIntoARawTiffOfTheBackKeepsItsSamplesAndFile)
{
    LX_REQUIRE_TOOL("compare");
    // A raw strip TIFF with its stored view, as the capture road writes the back's pictures.
    constexpr int w = 800, h = 600;
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(w) * h);
    // The values run from 0 to 4095 and neighbours differ, so shifted or reordered samples would
    // show in the comparison.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint16_t>((i * 37) % 4096);
    LXimage view(true);
    view.m_pixelBytes = 256;
    view.m_pixels = new std::uint8_t[256]();
    const wxString path = TempPath("back_001.zep");
    {
        // The block ends the life of the writing picture before the file is opened again, so the
        // test goes on with what was read from disk.
        LXpicture written;
        LXNamePicture(written, path);
        written.m_header.Init(w, h);
        written.m_header.m_kind = 1;
        const PMTRS_STX r = MakeViewRecord(w, h, 0, false);
        written.m_header.m_params = LXNewParams(&r);
        written.m_reducedBytes = 256;
        ASSERT_EQ(wxGetApp().FileServices().WriteRawWithView(&written, samples.data(), w * h * 2, &view), LXFE_OK);
    }
    const wxString reference = TempPath("reference.zep");
    // An untouched copy from before the save, against which the samples are compared at the end.
    ASSERT_TRUE(wxCopyFile(path, reference));
    LXpicture* picture = OpenPicture(path);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(wxGetApp().FileServices().ReadHeader(picture), LXFE_OK);
    // Shown as the current picture, as a capture is: the view completes its record.
    ShowPicture(*picture);
    ASSERT_NE(LXField(picture->m_header.m_params), nullptr);
    ASSERT_EQ(LXField(picture->m_header.m_params->siCntPxlsX), w);
    struct stat before {};
    ASSERT_EQ(stat(path.fn_str(), &before), 0);
    const std::string warningsBefore =
        LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(path.fn_str())}).output;

    LXImageCrop* p = Open();
    ASSERT_NE(p, nullptr);
    Type(p->m_widthText, "2");
    Send(p->m_saveButton, wxEVT_BUTTON);
    Drain();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(LXField(picture->m_header.m_params->xCropLen), 610);

    EXPECT_EQ(LXRunTool({"tiffinfo", std::string(path.fn_str())}).exitCode, 0);
    EXPECT_EQ(LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(path.fn_str())}).output,
              warningsBefore);
    // AE counts the pixels that differ, and [0] picks the first image of each file, so the stored
    // view does not enter the comparison.
    const LXToolResult same = LXRunTool({"compare", "-metric", "AE", std::string(reference.fn_str()) + "[0]",
                                         std::string(path.fn_str()) + "[0]", "null:"});
    EXPECT_EQ(same.output, "0") << "the samples are unchanged";
    struct stat after {};
    ASSERT_EQ(stat(path.fn_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the crop fits its slots: updated in place";
    wxDir folder(wxPathOnly(path));
    wxString name;
    int files = 0;
    // Counts names by their beginning, so a leftover with an added suffix would be found too,
    // while the reference copy does not match.
    for (bool more = folder.GetFirst(&name); more; more = folder.GetNext(&name))
        files += name.StartsWith("back_001") ? 1 : 0;
    EXPECT_EQ(files, 1) << "no temporary file is left";
}

TEST_F(CropPanelTest, ClosingThePanelGivesTheStoredCropDisplayBack)
{
    LXApp& app = wxGetApp();
    AddPicture(6000, 4000);
    // A value other than the one the panel sets, so that both the switch to 0 and the return to 1
    // can be seen.
    app.m_cropBoxShown = 1;
    LXImageCrop* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(app.m_cropBoxShown, 0) << "the panel's box is drawn instead";
    Send(p->m_cancelButton, wxEVT_BUTTON);
    EXPECT_EQ(app.m_panelClosing, 1) << "the view stops drawing and dragging the box";
    Drain();
    // Shown again before the first panel has gone: the value still comes back at the end.
    LXImageCrop* again = Open();
    ASSERT_NE(again, nullptr);
    // Lets the first panel go while the second is open. Its end must not bring the stored crop
    // display back yet, so the value is still expected to be 0.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(app.m_cropBoxShown, 0);
    Send(again->m_cancelButton, wxEVT_BUTTON);
    Drain();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(m_frame->m_horizWindow->m_cropPanel, nullptr);
    // With the last panel gone the value from before the first one returns, not the 0 that was in
    // force when the second one opened.
    EXPECT_EQ(app.m_cropBoxShown, 1);
    EXPECT_EQ(app.m_panelClosing, 0);
    EXPECT_EQ(app.m_cropShown, 0);
}
