#pragma once
// Pictures for the view tests: raw colour or grey scenes written as this system's DNG files,
// pictures opened into the application's list, and a main window whose view has a fixed size.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

#include "engine/app/LXApp.h"
#include "ground/records/PMTRS_STX.h"
#include "frame/FrameTestSupport.h"

// The stored thumbnail edge (the application's m_thumbMaxSize) of the side pane's and the strip's
// thumbnail cases.
constexpr int kThumbEdge = 128;

// A develop record that needs no repair when its file is shown: neutral colour setting, the
// tone table of its density and push, the sensor and crop of the whole picture.
PMTRS_STX MakeViewRecord(int width, int height, int flip, bool mono);

// A raw scene: colour patches on the left, a grey ramp below them, fine lines and a bright
// marker at the top left (so that orientation shows), mosaicked for the record's filter layout.
// Samples are 12-bit values.
struct LXtestScene {
    LXheader header;
    std::vector<std::uint16_t> samples;
    LXtestScene(int width, int height, int flip, bool mono);
};

// Writes the scene as a tiled DNG of this system (no stored view yet). False when writing failed.
bool WriteSceneDng(const wxString& path, int width, int height, int flip = 0, bool mono = false);

// Appends a picture of that file to the application's open-picture list (its header read) and
// makes it the current one; null when it could not be named.
LXpicture* OpenPicture(const wxString& path);

// A picture of width x height view pixels (a full size k times that) whose display image the
// test fills itself: fill(x, y) gives blue, green and red; grey pictures keep green in their
// 8-bit buffer. It becomes the current picture.
LXpicture& InstallDisplay(int width, int height, bool grey,
                          const std::function<void(int x, int y, std::uint8_t bgr[3])>& fill, int k = 4);

// The rendered view as an image (for pixel checks).
wxImage RenderedImage();

// A matrix-shaper monitor profile that is not sRGB (wide primaries, gamma 1.8, D50 white), as
// the bytes of an ICC file.
std::vector<std::uint8_t> WideGamutMonitorProfile();

// One pixel of an image as 0xRRGGBB.
std::uint32_t PixelAt(const wxImage& image, int x, int y);

class LXViewTest : public LXFrameTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The frame with its view at width x height (the frame is not laid out again afterwards).
    lxViewWindow* MakeView(int width = 800, int height = 600);
    // Renders the view once and returns what it drew.
    wxImage Render();
    // Sends a key-down event through the view's event handler; like a real one it carries the
    // pointer's position.
    void PressKey(int keyCode, int modifiers = wxMOD_NONE);
    void ReleaseKey(int keyCode, int modifiers = wxMOD_NONE);
    // Sends a mouse event of that type at (x, y).
    void Mouse(wxEventType type, int x, int y, bool leftDown = false, int modifiers = wxMOD_NONE);
    // Turns the mouse wheel by one notch at (x, y): away from the user (in) or towards.
    void Wheel(bool in, int x, int y);
    // Reads a picture's view and its full picture into the application's images, as showing the
    // current picture does: the view through ChangeZephView, the samples into the develop image
    // and the develop tables from the picture's record.
    int ShowPicture(LXpicture& picture);
    // Scene pictures of 400 x 300 written under the names (in the test's folder) and opened in a
    // view of 700 x 600, without colour management or the histogram; the first, the current one,
    // shown in the main window, which is shown at 1200 x 900 and placed by the window manager.
    void ShowScenes(std::initializer_list<const char*> names);
    wxString Status(int field);
    // Writes WideGamutMonitorProfile as monitor.icc into a folder of its own and makes it the
    // application's monitor profile: the folder, or an empty string when it could not be written.
    wxString InstallWideGamutMonitor();

    lxViewWindow* m_view = nullptr;
};
