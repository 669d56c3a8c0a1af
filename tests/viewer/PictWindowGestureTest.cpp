// The Space+click zoom with real keys and clicks, pressed by xdotool through the window manager
// as a user presses them, in the picture window and in the main window's picture view:
// Ctrl+Alt+Space+click zooms down (openbox keeps Alt+Space and Alt+click for itself), also at
// once after another click, when the toolkit gives the click as a double click; letting one key
// of the gesture go leaves the others held; and keys let go while another window has the
// keyboard leave nothing held behind. The picture window's zoom is judged as the user sees it,
// in its status line.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/statusbr.h>

#include "PictWindowSupport.h"
#include "common/LXRealMenu.h"
#include "common/LXTypeKeys.h"
#include "ViewFixtures.h"
#include "frame/FrameTestSupport.h"
#include "ui/viewer/lxPictFrame.h"
#include "ui/viewer/lxPictImage.h"

wxFrame* LXCreatePictureWindow(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture,
                               int reduced);

namespace {

// Runs xdotool with the given words; its output when it failed.
std::string Xdotool(const std::vector<std::string>& words)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), words.begin(), words.end());
    const LXToolResult r = LXRunTool(argv);
    return r.exitCode == 0 ? std::string() : "xdotool failed: " + r.output;
}

// Splits "keydown ctrl space click 1" into its words.
std::vector<std::string> GestureWords(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The zoom percent the window's status line shows ("... zoom (23%)"), -1 when it shows none.
int ShownZoomPercent(lxPictFrame* frame)
{
    const wxString text = frame->GetStatusBar()->GetStatusText(0);
    const int at = text.Find("zoom (");
    long percent = -1;
    if (at == wxNOT_FOUND || !text.Mid(at + 6).BeforeFirst('%').ToLong(&percent))
        return -1;
    return static_cast<int>(percent);
}

// Where the n-th case of a window clicks: each case a little to the right of the one before, so
// that its first click never pairs with the last click of the case before as a double click
// (they lie further apart than the toolkit's double-click distance), however soon it comes.
wxPoint CaseClickPoint(int n, const wxSize& client)
{
    return wxPoint(client.x / 4 + 24 * n, client.y / 2);
}

int RungPercent(int rung)
{
    return static_cast<int>(kLXPictLadder[rung] * 100);
}

// The Space+click gestures, each pressed by one xdotool run, key by key and click by click as a
// hand does it, well inside the keyboard's repeat delay. Clicks less than the double-click time
// apart reach the window as a press and a double click.
struct SpaceClickGesture {
    const char* name;
    const char* gesture;
    int rungs;
};
const SpaceClickGesture kSpaceClickGestures[] = {
    {"Ctrl+Space+click", "keydown ctrl space click 1 keyup space ctrl", +1},
    {"Ctrl+Alt+Space+click", "keydown ctrl alt space click 1 keyup space alt ctrl", -1},
    // The Ctrl+Alt click comes as the double click of the Ctrl click before it (it did
    // nothing: the Ctrl click zoomed in and the Ctrl+Alt one left the zoom as it was).
    {"Ctrl+Space+click, at once Ctrl+Alt+Space and two clicks",
     "keydown ctrl space click 1 keyup space ctrl keydown ctrl alt space click --repeat 2 --delay 100 1 "
     "keyup space alt ctrl",
     +1 - 2},
    // Alt let go, Ctrl and Space still held: the next clicks zoom in (letting Alt go forgot
    // Ctrl and Space, and they did nothing).
    {"Ctrl+Alt+Space+click, then Alt let go and two clicks",
     "keydown ctrl alt space click 1 keyup alt click --repeat 2 --delay 100 1 keyup space ctrl", -1 + 2},
    // Ctrl let go first out of Ctrl+Space: Space alone and a click do not zoom.
    {"Ctrl+Space+click, then Ctrl let go and a click",
     "keydown ctrl space click 1 keyup ctrl click 1 keyup space", +1},
};

}  // namespace

class PictWindowGesture : public LXPictWindowTest {
protected:
    void SetUp() override
    {
        LXPictWindowTest::SetUp();
        LX_REQUIRE_TOOL("xdotool");
    }

    // A shown picture window of a 2000 x 1500 grey picture, its image pane 400 x 300, placed by
    // the window manager and drawn.
    lxPictFrame* OpenShown()
    {
        LXApp& app = wxGetApp();
        LXpictureWindowEntry* entry = app.NewPictureWindowEntry();
        LXimage& image = entry->m_image;
        const int width = 2000, height = 1500;
        image.m_width = width;
        image.m_height = height;
        image.m_bytesPerSample = 1;
        image.m_samplesPerPixel = 3;
        image.m_bits = 24;
        const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
        image.m_colourBytes = static_cast<std::int32_t>(bytes);
        image.m_colourPixels = new std::uint8_t[bytes];
        std::memset(image.m_colourPixels, 0x70, bytes);
        image.SetupBitmapInfo(false);
        entry->m_window =
            LXCreatePictureWindow(m_frame, app.PictureWindowCount() - 1, "picture", &m_picture, 0);
        auto* frame = static_cast<lxPictFrame*>(entry->m_window);
        frame->Show();
        frame->SetClientSize(400, 300 + (frame->m_toolPane->IsShown() ? 60 : 0));
        wxLayoutAlgorithm layout;
        layout.LayoutFrame(frame);
        frame->m_imagePane->FitToWindow(true);
        if (!LXWaitUntilPlaced(*frame))
            return nullptr;
        frame->m_imagePane->Refresh();
        if (!LXPumpEventsUntil([&] { return frame->m_imagePane->m_offscreen.IsOk(); }, 10000))
            return nullptr;
        return frame;
    }

    // Three rungs beyond the fit (the status line shows it), so that either way has room, and
    // the pointer at `at` in the pane with the keyboard focus in the pane; the rung it stands at,
    // -1 when the focus or the pointer did not get there.
    static int StartAtThreeRungsIn(lxPictFrame* frame, const wxPoint& at)
    {
        lxPictImage* pane = frame->m_imagePane;
        pane->FitToWindow(true);
        for (int i = 0; i < 3; ++i) {
            pane->m_zoomInRequest = true;
            pane->ZoomAtPointer(true);
        }
        if (!LXFocusOn(pane))
            return -1;
        const wxPoint screen = pane->ClientToScreen(at);
        if (!Xdotool({"mousemove", std::to_string(screen.x), std::to_string(screen.y)}).empty())
            return -1;
        if (pane->m_pointer != at)
            LXPumpEventsUntil([&] { return pane->m_pointer == at; }, 2000);
        return pane->m_zoomIndex;
    }

    // Waits until the status line shows the zoom of the rung, then a moment longer, so that a
    // click more than the expected ones would show as well.
    static void WaitForShownRung(lxPictFrame* frame, int rung)
    {
        LXPumpEventsUntil([&] { return ShownZoomPercent(frame) == RungPercent(rung); }, 5000);
        LXPumpEventsUntil([] { return false; }, 300);
    }

    LXpicture m_picture;
};

TEST_F(PictWindowGesture, SpaceClicksWithCtrlOrCtrlAltZoomAtEveryClick)
{
    lxPictFrame* frame = OpenShown();
    ASSERT_NE(frame, nullptr) << "the picture window was not shown";
    lxPictImage* pane = frame->m_imagePane;
    int n = 0;
    for (const SpaceClickGesture& c : kSpaceClickGestures) {
        SCOPED_TRACE(c.name);
        const int before = StartAtThreeRungsIn(frame, CaseClickPoint(n++, wxSize(400, 300)));
        ASSERT_GE(before, 0) << "the pane did not get the keyboard focus and the pointer";
        ASSERT_EQ(ShownZoomPercent(frame), RungPercent(before));
        EXPECT_EQ(Xdotool(GestureWords(c.gesture)), "");
        const int expected = before + c.rungs;
        WaitForShownRung(frame, expected);
        EXPECT_EQ(ShownZoomPercent(frame), RungPercent(expected))
            << "shown: " << frame->GetStatusBar()->GetStatusText(0) << "; the pane stands at rung "
            << pane->m_zoomIndex << ", started at " << before;
        EXPECT_FALSE(pane->m_spaceDown || pane->m_ctrlDown || pane->m_altDown)
            << "a key let go is still held";
    }
}

// Ctrl+Space held in the picture window, the keyboard taken by another window, the keys let go
// there: back in the picture window a plain click neither zooms nor pans (the pane still took
// Ctrl and Space as held, and the click zoomed in).
TEST_F(PictWindowGesture, KeysLetGoInAnotherWindowAreNotHeldOnComingBack)
{
    lxPictFrame* frame = OpenShown();
    ASSERT_NE(frame, nullptr) << "the picture window was not shown";
    lxPictImage* pane = frame->m_imagePane;
    const wxPoint at(200, 150);
    const int before = StartAtThreeRungsIn(frame, at);
    ASSERT_GE(before, 0) << "the pane did not get the keyboard focus and the pointer";
    ASSERT_EQ(Xdotool({"keydown", "ctrl", "space"}), "");
    const bool held = LXPumpEventsUntil([&] { return pane->m_spaceDown && pane->m_ctrlDown; }, 5000);
    auto* other = new wxFrame(nullptr, wxID_ANY, "another window", wxPoint(600, 500), wxSize(300, 200));
    const std::unique_ptr<wxFrame, void (*)(wxFrame*)> closeOther(other, [](wxFrame* f) { f->Destroy(); });
    auto* field = new wxTextCtrl(other, wxID_ANY);
    other->Show();
    const bool away = LXWaitUntilPlaced(*other) && LXFocusOn(field);
    EXPECT_EQ(Xdotool({"keyup", "space", "ctrl"}), "");
    LXPumpEventsUntil([] { return false; }, 200);
    ASSERT_TRUE(held) << "the pane did not see Ctrl and Space held";
    ASSERT_TRUE(away) << "the other window did not take the keyboard";
    ASSERT_EQ(StartAtThreeRungsIn(frame, at), before) << "the picture window did not take the keyboard back";
    // The pan state the press left, seen as the release comes (before the pane's own handler
    // ends any pan); -1 until then. Shared with the handler, which outlives the case.
    const auto panAtRelease = std::make_shared<int>(-1);
    pane->Bind(wxEVT_LEFT_UP, [panAtRelease, pane](wxMouseEvent& event) {
        *panAtRelease = pane->m_panState;
        event.Skip();
    });
    ASSERT_EQ(Xdotool({"click", "1"}), "");
    ASSERT_TRUE(LXPumpEventsUntil([&] { return *panAtRelease >= 0; }, 5000))
        << "the click did not reach the pane";
    LXPumpEventsUntil([] { return false; }, 300);
    EXPECT_EQ(ShownZoomPercent(frame), RungPercent(before)) << frame->GetStatusBar()->GetStatusText(0);
    EXPECT_EQ(*panAtRelease, 0) << "a plain click armed a pan";
}

// The same gestures in the main window's picture view, whose zoom steps are its zoom levels.
class ViewWindowGesture : public LXViewTest {};

TEST_F(ViewWindowGesture, SpaceClicksWithCtrlOrCtrlAltZoomAtEveryClick)
{
    LX_REQUIRE_TOOL("xdotool");
    LXApp& app = wxGetApp();
    ASSERT_NO_FATAL_FAILURE(ShowScenes({"scene.dng"}));
    int n = 0;
    for (const SpaceClickGesture& c : kSpaceClickGestures) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LXFocusOn(m_view));
        // Two levels up, with Z and minus, so that either way has room.
        while (app.m_zoomLevel != 2) {
            const int level = app.m_zoomLevel;
            LXPressKey(level < 2 ? 'z' : '-');
            ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_zoomLevel != level; }, 5000))
                << "Z or minus did nothing";
        }
        const wxPoint at = m_view->ClientToScreen(CaseClickPoint(n++, m_view->GetClientSize()));
        ASSERT_EQ(Xdotool({"mousemove", std::to_string(at.x), std::to_string(at.y)}), "");
        LXPumpEventsUntil([] { return false; }, 100);
        EXPECT_EQ(Xdotool(GestureWords(c.gesture)), "");
        const int expected = 2 + c.rungs;
        LXPumpEventsUntil([&] { return app.m_zoomLevel == expected; }, 5000);
        LXPumpEventsUntil([] { return false; }, 300);
        EXPECT_EQ(app.m_zoomLevel, expected);
        EXPECT_FALSE(m_view->m_spaceDown || m_view->m_ctrlDown || m_view->m_altDown)
            << "a key let go is still held";
    }
}
