#pragma once
// View values that the main window reads and writes and that the application object does not
// carry yet: they come with the image view (its zoom level and its grid and cropping-box
// display). They keep the names the frame's code uses, so that handing them over to the
// application object changes only LXFrameApp() and the declarations below.
//
// GUI thread only, like the frame.

#include <cstdint>

struct LXFrameAppState {
    std::int32_t m_zoomLevel = 0;   // the image view's zoom level
    std::uint8_t m_showGrid = 0;    // grid display in the overview
    std::uint8_t m_showCropBox = 0; // cropping-box display in the overview
};

// The one instance. Tests reset it with LXFrameApp() = LXFrameAppState().
LXFrameAppState& LXFrameApp();
