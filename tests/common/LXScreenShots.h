#pragma once
// Needs a display: it reads the screen and waits for windows to draw.
// Screenshots for a person to look at: the screen read over the program's own display
// connection, and the wait until a window's drawing has settled.

#include <functional>

#include <wx/gdicmn.h>
#include <wx/image.h>

class wxWindow;
class wxString;

// The whole screen as the X server holds it now, read over the program's own display connection:
// every drawing request the program sent before is in it. Invalid when it cannot be read.
wxImage LXGrabScreen();

// Photographs the screen until the drawing of `area` (screen coordinates, asked again before each
// shot) has settled, and returns the last shot of the whole screen (invalid when the screen
// could not be read). Before each shot the toolkit's pending events are handled and the display
// server has done everything the program asked of it. Settled: two shots in a row, a pause of a
// few display frames apart, differ in `area` by no more than `tolerance` pixels (a blinking text
// cursor), and `ready` (when given) accepts the shot, e.g. the area is no longer one flat colour.
// After `maxShots` the last shot is returned as it is.
wxImage LXShootSettled(const std::function<wxRect()>& area, int tolerance = 0,
                       const std::function<bool(const wxImage& screen, const wxRect& area)>& ready = nullptr,
                       int maxShots = 30);

// Photographs a shown window once its drawing has settled and saves the part of the screen it
// covers as a PNG at path (and, through LXKeepTestFile, under keepName when files are kept).
// False when the screen could not be read, the window is off the screen or the file not saved.
bool LXPhotographWindow(wxWindow& window, const wxString& path, const wxString& keepName);
