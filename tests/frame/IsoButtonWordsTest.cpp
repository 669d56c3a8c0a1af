// The capture bar's ISO button as the screen shows it: whatever value the active preset holds,
// the button shows a picture of it (the table's pictures of 100 to 400, the value in words
// otherwise), greyed but not blank while it takes no click, and its tooltip says what a click
// does with that value.
#include <algorithm>
#include <map>

#include <wx/filename.h>

#include "FrameTestSupport.h"
#include "common/LXQhyTestCamera.h"
#include "common/LXScreenShots.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/QHYCamera.h"
#include "engine/settings/LXCaptureSet.h"
#include "ground/platform/LXQhySdk.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXZpdevSim.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"

namespace {

class IsoButtonWordsTest : public LXFrameTest {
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
        app.m_scanDone = 1;
        app.m_cameraScanDone = 1;
        app.m_workingFolder = m_root;
        m_savedSetsFolder = app.m_setsEnv.folder;
        app.m_setsEnv.folder = m_root + "/sets";
        wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{40} << 30; });
        LXZpSimReset();
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        DestroyFrame();
        app.SetQHYCamera(nullptr);
        LXQhyClearDevices();
        zpCloseFirewire();
        LXZpSimReset();
        LXSetFreeDiskProvider({});
        app.m_dataFolder = m_savedDataFolder;
        app.m_setsEnv.folder = m_savedSetsFolder;
        app.m_livePreview = 0;
        app.m_cameraHasIso = 0;
        app.ReleaseBitmaps();
        LXFrameTest::TearDown();
    }

    LXHorzZeph* ShowWithQhy()
    {
        LXQhyDevice qhy;
        qhy.id = "QHY600M-sim01";
        qhy.width = 640;
        qhy.height = 480;
        qhy.binningModes = {1, 2, 3, 4};
        LXQhyAddDevice(qhy);
        wxGetApp().SetQHYCamera(LXOpenSimulatedQhy(qhy.id));
        return ShowBar();
    }

    LXHorzZeph* ShowBar()
    {
        MakeFrame(true, false);
        m_frame->SetSize(0, 0, 1280, 400);
        m_frame->Show();
        Drain();
        LXHorzZeph* bar = m_frame->m_horizWindow->CaptureBar();
        EXPECT_NE(bar, nullptr);
        return bar;
    }

    // The button's 20 x 20 pixels as the screen shows them, once its drawing has settled.
    wxImage Photograph(wxWindow* button)
    {
        m_frame->Raise();
        button->Refresh();
        button->Update();
        const wxImage whole = LXShootSettled([button] { return button->GetScreenRect(); });
        if (!whole.IsOk())
            return {};
        wxRect rect = button->GetScreenRect();
        rect.Intersect(wxRect(0, 0, whole.GetWidth(), whole.GetHeight()));
        return rect.IsEmpty() ? wxImage() : whole.GetSubImage(rect);
    }

    // Pixels inside the button's edge that differ from the most common colour there: 0 for a
    // blank button (the toolkit may draw a disabled button's edge in another grey).
    static int Marked(const wxImage& whole)
    {
        const wxImage shot = whole.GetSubImage(wxRect(3, 3, whole.GetWidth() - 6, whole.GetHeight() - 6));
        std::map<unsigned, int> counts;
        const unsigned char* p = shot.GetData();
        const int n = shot.GetWidth() * shot.GetHeight();
        for (int i = 0; i < n; ++i, p += 3)
            ++counts[(unsigned{p[0]} << 16) | (unsigned{p[1]} << 8) | p[2]];
        int most = 0;
        for (const auto& [colour, count] : counts)
            most = std::max(most, count);
        return n - most;
    }

    wxString SaveShot(const wxImage& shot, const wxString& name)
    {
        const wxString path = m_root + "/" + name;
        shot.Scale(shot.GetWidth() * 4, shot.GetHeight() * 4).SaveFile(path, wxBITMAP_TYPE_PNG);
        return path;
    }

    static int Differing(const wxImage& a, const wxImage& b)
    {
        if (a.GetSize() != b.GetSize())
            return a.GetWidth() * a.GetHeight();
        int n = 0;
        for (int i = 0; i < a.GetWidth() * a.GetHeight() * 3; i += 3)
            n += (a.GetData()[i] != b.GetData()[i] || a.GetData()[i + 1] != b.GetData()[i + 1] ||
                  a.GetData()[i + 2] != b.GetData()[i + 2])
                     ? 1
                     : 0;
        return n;
    }

    wxString m_savedDataFolder, m_savedSetsFolder;
};

// A QHYCCD camera's preset may hold a binning the table has no picture of (a set written for
// another camera): the button shows that value, each value its own picture, and a tooltip that
// promises no step a click would not make.
TEST_F(IsoButtonWordsTest, EveryValueOfAQhyPresetIsShownOnTheButton)
{
    LXHorzZeph* bar = ShowWithQhy();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->m_preset, nullptr);
    lxZephButton* button = bar->m_isoButton;
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsShownOnScreen());

    std::map<int, wxImage> shots;
    for (int value : {100, 500, 600, 0, 250}) {
        bar->m_preset->iso = static_cast<std::int16_t>(value);
        bar->ShowIsoButton(bar->m_preset->iso);
        const wxImage shot = Photograph(button);
        ASSERT_TRUE(shot.IsOk()) << value;
        EXPECT_GT(Marked(shot), 20) << "the button is blank at " << value;
        shots[value] = shot;
        LXKeepTestFile(SaveShot(shot, wxString::Format("iso-button-%d.png", value)), wxString::Format("iso-button-%d.png", value));
        const wxString tip = button->GetToolTipText();
        if (value == 100)
            EXPECT_EQ(tip, "Click to rotate through 1x,2x,3x,4x binning.");
        else
            EXPECT_FALSE(tip.Contains("Click")) << value << ": a click leaves this value, the tip says " << tip;
    }
    EXPECT_GT(Differing(shots[500], shots[600]), 10) << "two values show one picture";
    EXPECT_GT(Differing(shots[500], shots[100]), 10);
    EXPECT_GT(Differing(shots[0], shots[250]), 10);
}

// During a live preview the button takes no click: it shows its value greyed, not a blank, and
// its tooltip does not invite a click.
TEST_F(IsoButtonWordsTest, ADisabledButtonStillShowsItsValue)
{
    LXHorzZeph* bar = ShowWithQhy();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->m_preset, nullptr);
    lxZephButton* button = bar->m_isoButton;
    for (int value : {200, 700}) {
        bar->m_preset->iso = static_cast<std::int16_t>(value);
        wxGetApp().m_livePreview = 1;
        bar->UpdateCaptureButton();
        bar->ShowIsoButton(bar->m_preset->iso);
        ASSERT_FALSE(button->IsEnabled()) << value;
        const wxImage shot = Photograph(button);
        ASSERT_TRUE(shot.IsOk()) << value;
        EXPECT_GT(Marked(shot), 20) << "the disabled button is blank at " << value;
        const wxString name = wxString::Format("iso-button-disabled-%d.png", value);
        LXKeepTestFile(SaveShot(shot, name), name);
        EXPECT_FALSE(button->GetToolTipText().Contains("Click")) << button->GetToolTipText();
        wxGetApp().m_livePreview = 0;
        bar->UpdateCaptureButton();
    }
}

// A camera back's preset at an ISO outside 100 to 400 shows that ISO: 800, from which a click
// steps to 100, and 1600, which the back's list does not hold and a click leaves; back at 200
// the table's picture returns.
TEST_F(IsoButtonWordsTest, ABacksIsoOutsideThePicturesIsShown)
{
    ASSERT_GE(LXZpSimAttach("R746", "SN0001"), 0);
    ASSERT_EQ(zpOpenCamera(), 0);
    zpSelectDevice(0);
    LXHorzZeph* bar = ShowBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->m_preset, nullptr);
    lxZephButton* button = bar->m_isoButton;
    ASSERT_TRUE(button->IsEnabled());
    // The back steps 100, 200 and 400 (800 is passed over): the tooltip names those steps.
    const wxString rotates = "Click to rotate through 100,200,400 ISO settings.";
    const struct {
        int iso;
        wxString tip;
    } cases[] = {{800, rotates}, {1600, "ISO 1600: not one of this camera's settings; a click leaves it."}};
    std::map<int, wxImage> shots;
    for (const auto& c : cases) {
        bar->m_preset->iso = static_cast<std::int16_t>(c.iso);
        bar->ShowIsoButton(bar->m_preset->iso);
        shots[c.iso] = Photograph(button);
        ASSERT_TRUE(shots[c.iso].IsOk());
        EXPECT_GT(Marked(shots[c.iso]), 20) << "the button is blank at ISO " << c.iso;
        EXPECT_EQ(button->GetToolTipText(), c.tip);
    }
    bar->m_preset->iso = 200;
    bar->ShowIsoButton(200);
    EXPECT_EQ(button->GetPicture(lxZephButton::kNormal), 166);
    EXPECT_EQ(button->GetToolTipText(), rotates);
    EXPECT_GT(Differing(shots[800], Photograph(button)), 10);
    EXPECT_GT(Differing(shots[800], shots[1600]), 10);
}

} // namespace
