// The central image view: keys, mouse buttons and drags, cursors and the status-line readout.

#include <algorithm>
#include <cstdlib>

#include <wx/statusbr.h>

#include "engine/app/LXFrameIds.h"
#include "engine/app/LXApp.h"
#include "engine/app/LXRecycle.h"
#include "ui/frame/LXFrameRecycle.h"
#include "engine/capture/LXCameraGlue.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ui/viewer/LXViewKeys.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// Single movements larger than this are jumps (the mouse left the window), never drags.
constexpr int kLargestDragStep = 200;

// The numeric pad's arrows do not count here; OnKeyDown tests its Up and Down separately when it
// hands keys to the thumbnail strip.
bool IsArrow(int key)
{
    return key == WXK_LEFT || key == WXK_RIGHT || key == WXK_UP || key == WXK_DOWN;
}

// Either buffer is enough: a grey picture has m_pixels, a colour one m_colourPixels. Callers must
// still check which of the two is there.
bool HasPixels(const LXimage& image)
{
    return image.m_width > 0 && image.m_height > 0 && (image.m_pixels != nullptr || image.m_colourPixels != nullptr);
}

// The light-meter box's parts under a press (handles 9 pixels wide, reaching one pixel past the
// box on the right and at the bottom).
LXboxGrip HitMeterBox(const LXboxHits& b, int x, int y)
{
    // The interior is tested first and returned alone, so `inside` never comes together with an
    // edge, while a corner sets two edges. With x0 = 100 and x1 = 200, x from 100 to 109 grips
    // left, 110 to 191 is interior and 192 to 201 grips right.
    LXboxGrip g;
    if (b.x0 + 9 < x && x < b.x1 - 8 && b.y0 + 9 < y && y < b.y1 - 8) {
        g.inside = true;
        return g;
    }
    g.left = b.x0 <= x && x <= b.x0 + 9;
    g.right = b.x1 - 8 <= x && x <= b.x1 + 1;
    g.top = b.y0 <= y && y <= b.y0 + 9;
    g.bottom = b.y1 - 8 <= y && y <= b.y1 + 1;
    return g;
}

LXboxGrip HitCropBox(const LXboxHits& b, int x, int y)
{
    // Same scheme as the meter box, but the right and bottom handles end on the box's own edge.
    // With x1 = 200 the interior runs to x = 190 and the right handle from 191 to 200.
    LXboxGrip g;
    if (b.x0 + 9 < x && x < b.x1 - 9 && b.y0 + 9 < y && y < b.y1 - 9) {
        g.inside = true;
        return g;
    }
    g.left = b.x0 <= x && x <= b.x0 + 9;
    g.right = b.x1 - 9 <= x && x <= b.x1;
    g.top = b.y0 <= y && y <= b.y0 + 9;
    g.bottom = b.y1 - 9 <= y && y <= b.y1;
    return g;
}

// The default light-meter box of the display image: its middle half.
LXcropRect DefaultMeterBox(const LXimage& view)
{
    const int W = view.m_width, H = view.m_height;
    // Integer division rounds down: a display image of 801 by 600 gives a box at 200, 150 of 400
    // by 300. The image's size goes in with the box, because its numbers mean nothing without it.
    return LXcropRect{static_cast<std::int16_t>(W / 4), static_cast<std::int16_t>(H / 4),
                      static_cast<std::int16_t>(W / 2), static_cast<std::int16_t>(H / 2),
                      static_cast<std::int16_t>(W),     static_cast<std::int16_t>(H), 0};
}

}  // namespace

void lxViewWindow::SendCommand(int id)
{
    // The command is posted, not run: its handler is called from the event loop after the present
    // key or mouse handler has returned. State the command needs must therefore be set before that
    // return, and nothing after this call may count on its result.
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    wxPostEvent(GetEventHandler(), command);
}

void lxViewWindow::ForwardToSide(wxKeyEvent& event)
{
    // The event itself is passed on, not a copy. Without a side window the key is dropped quietly.
    if (m_frame != nullptr && m_frame->m_sideWindow != nullptr)
        m_frame->m_sideWindow->ForwardKey(event);
}

void lxViewWindow::SetViewCursor(const wxCursor& cursor)
{
    SetCursor(cursor);
}

// ---------------------------------------------------------------------------------------------
// Keys

void lxViewWindow::OnKeyDown(wxKeyEvent& event)
{
    // The switch deals with the keys that need no picture, and nearly all of them return there.
    // What is left runs through numbered steps that need a point on the picture. A return without
    // Skip() swallows the key, so the menu bar's shortcuts never see it.
    LXApp& app = wxGetApp();
    m_ctrlDown = event.ControlDown();
    m_shiftDown = event.ShiftDown();
    m_altDown = event.AltDown();
    const int key = event.GetKeyCode();
    switch (key) {
    case WXK_F14:
        event.Skip();
        return;
    case WXK_ESCAPE:
        // Escape is swallowed in every other state as well, as the return below stands outside the
        // test.
        if (app.m_fullScreenState == 2)
            SendCommand(LXId::kCycleFullscreenOverview);
        return;
    case 'H':
        ForwardToSide(event);
        return;
    case 'I': {
        const int id = zpCurrentDevice() == 1 ? LXId::kBarCamera1 : LXId::kBarCamera2;
        if (m_frame != nullptr && m_frame->m_horizWindow != nullptr && m_frame->m_horizWindow->CaptureBar() != nullptr) {
            // The camera's radio button is imitated: an event with its id goes straight to the
            // capture bar's handler, which runs before this function returns, unlike SendCommand.
            wxCommandEvent choose(wxEVT_RADIOBUTTON, id);
            m_frame->m_horizWindow->CaptureBar()->OnButton(choose);
        }
        return;
    }
    case 'R':
        // m_rangeKey is the switch and m_rangeOn is set to follow it, so a value given to
        // m_rangeOn elsewhere is overwritten by the next press.
        app.m_rangeKey = app.m_rangeKey ? 0 : 1;
        app.m_rangeOn = app.m_rangeKey.load();
        app.RefreshView(false);
        return;
    case 'M':
        SendCommand(LXId::kCycleLightMeter);
        return;
    case 'L':
        app.ViewingLights(2);
        return;
    case 'B':
        SendCommand(LXId::kBalancePick);
        return;
    case 'A':
        SendCommand(LXId::kBarPassOn);
        return;
    case 'D':
        // Without an open camera back the key breaks out of the switch and ends up unhandled, so
        // the menu bar may still use it.
        if (app.CameraBackOpen()) {
            if (m_altDown) {
                SendCommand(LXId::kCaptureDarkNoRelease);
                // The command is only posted, so clearing the remembered Alt here does not affect
                // it. The next key event reads the modifiers afresh.
                m_altDown = 0;
            } else {
                SendCommand(LXId::kCaptureDark);
            }
            return;
        }
        break;
    default:
        break;
    }

    // 1. Modifier keys held.
    const bool ctrl = event.ControlDown(), shift = event.ShiftDown(), alt = event.AltDown();
    m_ctrlDown = ctrl;
    m_shiftDown = shift;
    m_altDown = alt;
    // Space is no modifier to the toolkit and key or mouse events do not report it as held, so the
    // view remembers it until OnKeyUp or OnFocusLost clears it.
    if (key == WXK_SPACE)
        m_spaceDown = 1;
    // A modifier's own press can arrive with the modifier state from before it, so the key code
    // sets the flag as well.
    if (key == WXK_SHIFT)
        m_shiftDown = 1;
    if (key == WXK_ALT)
        m_altDown = 1;
    if (key == WXK_CONTROL)
        m_ctrlDown = 1;

    // 2. Zoom keys.
    const bool none = !ctrl && !shift && !alt;
    const bool plus = key == WXK_NUMPAD_ADD || key == WXK_ADD || key == '+';
    const bool minus = key == WXK_NUMPAD_SUBTRACT || key == WXK_SUBTRACT || key == '-';
    // Z alone zooms in and Alt+Z zooms out, while plus and minus work only without modifiers.
    // Shift+Z matches neither and Ctrl+Z is taken by the next step.
    const bool zoomIn = (key == 'Z' && none) || (plus && none);
    const bool zoomOut = (key == 'Z' && alt && !ctrl && !shift) || (minus && none);

    // 3. Ctrl+Z brings back the last deleted picture, and nothing else happens.
    if (key == 'Z' && ctrl) {
        // This stands ahead of the test for a picture, so a deletion that left nothing to show can
        // still be undone.
        app.UndeletePicture(LXProgramRecycleHost());
        return;
    }

    // 4. The point under the mouse; a key pressed with the mouse outside the window zooms
    // about the window's middle.
    wxMouseEvent at(wxEVT_MOTION);
    wxPoint position = event.GetPosition();
    if (position.x < 0 || position.y < 0 || position.x >= m_xClient || position.y >= m_yClient)
        position = wxPoint(m_xClient / 2, m_yClient / 2);
    // MapMouseToPicture takes a mouse event, so the key's position is wrapped in one that is never
    // dispatched. The mapped point is left in m_screenXcrd and m_screenYcrd.
    at.m_x = position.x;
    at.m_y = position.y;
    if (!MapMouseToPicture(false, &at)) {
        // No picture to work on: the key is not the view's, so the menu bar's shortcuts get it.
        event.Skip();
        return;
    }

    // 5. Zoom, or back to the fitted view.
    bool handled = false, redisplay = false;
    if (zoomIn || zoomOut) {
        // While m_cropMode is set the zoom keys are swallowed, just as OnLeftDown ignores zoom
        // clicks.
        if (m_cropMode)
            return;
        ZoomStep(zoomIn);
        handled = redisplay = true;
    } else if (key == 'F') {
        // The zoom fields are reset before ComputeGeometry, which has to work out the fitted view
        // and not the zoomed one. At the fitted view F does nothing, but it still counts as
        // handled and does not reach the menu bar.
        if (app.m_zoomLevel > 0) {
            app.m_viewFit = 1;
            app.m_zoomLevel = 0;
            app.m_zoomOutMode = 0;
            ComputeGeometry();
            Refresh(true);
            if (m_frame != nullptr)
                ShowViewChange(true);
        }
        handled = true;
    }

    // 6.
    UpdateCursor();

    // 7. Shift and an arrow scroll the zoomed picture by a line.
    if (shift && app.m_viewZoomX > 0.01 && IsArrow(key)) {
        // Left and Up become a line up, Right and Down a line down, through the same OnScroll that
        // serves the scroll bars. At the fitted view this branch is not taken and Shift with an
        // arrow goes to the thumbnail strip like a plain arrow.
        const bool horizontal = key == WXK_LEFT || key == WXK_RIGHT;
        const bool up = key == WXK_LEFT || key == WXK_UP;
        wxScrollWinEvent scroll(up ? wxEVT_SCROLLWIN_LINEUP : wxEVT_SCROLLWIN_LINEDOWN, 0,
                                horizontal ? wxHORIZONTAL : wxVERTICAL);
        OnScroll(scroll);
        handled = true;
    } else if (!handled) {
        // 8. The picture-list keys go to the thumbnail strip; Ctrl+1..4 and Ctrl+~ choose the
        // colour separation.
        const int command = LXPictureCommandKey(key);
        // Only Shift with 1, 2 or 3 is forwarded as a rotation; the plain digits are not.
        const bool rotation = shift && (command == '1' || command == '2' || command == '3');
        if (rotation || key == WXK_DELETE || key == WXK_NUMPAD_DELETE || IsArrow(key) || key == WXK_PAGEUP ||
            key == WXK_PAGEDOWN || key == WXK_NUMPAD_UP || key == WXK_NUMPAD_DOWN || key == WXK_WINDOWS_LEFT ||
            key == WXK_WINDOWS_RIGHT) {
            ForwardToSide(event);
            handled = true;
        }
        if (ctrl && key != WXK_CONTROL && m_frame != nullptr) {
            // Zero stands for no separation chosen: the key then stays unhandled unless it was
            // forwarded above. A chosen one calls the frame's handler directly, so the change is
            // made before this function returns.
            int id = 0;
            switch (command) {
            case '1': id = LXId::kSeparationRed; break;
            case '2': id = LXId::kSeparationGreen; break;
            case '3': id = LXId::kSeparationBlue; break;
            case '4': id = LXId::kSeparationLuminance; break;
            case '`': id = LXId::kSeparationOriginal; break;
            default: break;
            }
            if (id != 0) {
                wxCommandEvent separation(wxEVT_MENU, id);
                m_frame->OnViewCommand(separation);
                handled = true;
            }
        }
    }

    // 9.
    if (redisplay) {
        ShowViewChange();
        Refresh(true);
    }

    // A key the view has no use for goes on to the toolkit, which hands it to the menu bar's
    // shortcuts (Alt+X ends the program while the view has the keyboard focus).
    if (!handled)
        event.Skip();
}

void lxViewWindow::OnFocusLost(wxFocusEvent& event)
{
    // Skip lets the toolkit do its own focus work, which it needs for the window to behave
    // normally. The cursor depends on the flags cleared below, so it is updated after them.
    event.Skip();
    m_altDown = m_shiftDown = m_ctrlDown = m_spaceDown = 0;
    if (!IsBeingDeleted())
        UpdateCursor();
}

void lxViewWindow::OnKeyUp(wxKeyEvent& event)
{
    // The event may still report the released key as held, so the switch clears that key's flag
    // again after the three reads.
    m_ctrlDown = event.ControlDown();
    m_shiftDown = event.ShiftDown();
    m_altDown = event.AltDown();
    switch (event.GetKeyCode()) {
    case WXK_SPACE:
        m_spaceDown = 0;
        m_panState = 0;
        break;
    case WXK_SHIFT: m_shiftDown = 0; break;
    case WXK_ALT: m_altDown = 0; break;
    case WXK_CONTROL: m_ctrlDown = 0; break;
    default: break;
    }
    // A pan also ends when some other key is released while Space is up. It takes a new button
    // press to start again, as Drag pans only in states 1 and 3.
    if (!m_spaceDown)
        m_panState = 0;
    UpdateCursor();
}

// ---------------------------------------------------------------------------------------------
// Mouse buttons

void lxViewWindow::OnLeftDown(wxMouseEvent& event)
{
    // A press on the sash belongs to the base class. m_sashDrag sends the following motion and the
    // release there too, even when the mouse has left the sash by then.
    if (SashHitTest(event.GetX(), event.GetY()) != wxSASH_NONE) {
        m_sashDrag = true;
        wxSashLayoutWindow::OnMouseEvent(event);
        return;
    }
    LXApp& app = wxGetApp();
    // Besides testing for a picture, the mapping sets m_screenXcrd and m_screenYcrd for this
    // press, which the balance point and the zoom centre below are taken from.
    if (app.m_quitting || !MapMouseToPicture(true, &event))
        return;
    const bool space = m_spaceDown != 0, alt = event.AltDown(), ctrl = event.ControlDown();
    const bool inMode = app.m_zoomInMode != 0, outMode = app.m_zoomOutMode != 0;
    // Alt+Space+click zooms down, and so does Ctrl+Alt+Space+click: desktops keep Alt+Space (the
    // window menu) and Alt+click (moving the window) for themselves, and leave Ctrl+Alt alone. In
    // a zoom mode Alt+click, or Ctrl+Alt+click, zooms the other way.
    const bool zoomInClick = (ctrl && space && !alt) || (inMode && !space && !alt) || (outMode && !space && alt);
    // Space without Ctrl or Alt matches neither test, even in a zoom mode, so such a click falls
    // into the branch below, where it can start a pan.
    const bool zoomOutClick = (alt && space) || (outMode && !space && !alt) || (inMode && !space && alt);
    // While a balance pick is on together with the zoom-in mode, a click at the fitted view zooms
    // in first; once zoomed, a click takes the sample instead of zooming further.
    const bool pick = app.m_balancePick && inMode && app.m_zoomLevel > 0;

    if ((!zoomInClick && !zoomOutClick) || pick) {
        if (app.m_balancePick) {
            // The first pair is the point in the drawn image, mapped for this press. The second is
            // the full-picture position that Readout worked out at the last mouse move. All four
            // are set before the command is posted.
            app.m_balancePoint[0] = static_cast<int>(m_screenXcrd);
            app.m_balancePoint[1] = static_cast<int>(m_screenYcrd);
            app.m_balancePoint[2] = static_cast<int>(m_fullXpos);
            app.m_balancePoint[3] = static_cast<int>(m_fullYpos);
            SendCommand(LXId::kBalanceSample);
        } else if (!app.m_cropShown) {
            if (app.m_rangeOn && app.m_meterBox && !app.m_livePreview) {
                // m_meterDrag is 10 when idle, 11 after a press and 12 while dragging. The press
                // only arms the drag; the first motion in Drag starts it.
                if (m_meterDrag == 10)
                    m_meterDrag = 11;
                m_meterX = event.GetX();
                m_meterY = event.GetY();
                m_meterGrip = HitMeterBox(m_meterHits, m_meterX, m_meterY);
            } else if (app.m_zoomLevel > 0 && !app.m_meterBox) {
                // m_panState is 0 when idle, 1 after a press and 3 once the mouse has moved. The
                // left button pans only a zoomed picture without the light-meter box, as the box
                // needs the button for itself.
                m_panState = 1;
                m_panX = event.GetX();
                m_panY = event.GetY();
            }
        } else if (m_cropDrag == 4 && !app.m_livePreview) {
            // m_cropDrag runs like the meter's states: 4 idle, 5 pressed, 6 dragging.
            m_cropDrag = 5;
            m_cropX = event.GetX();
            m_cropY = event.GetY();
            m_cropGrip = HitCropBox(m_cropHits, m_cropX, m_cropY);
        }
        return;
    }
    if (m_cropMode)
        return;
    if (app.m_zoomLevel > 0) {
        // A click on a zoomed picture makes the clicked point the new centre. Copies are turned
        // back to the stored orientation, because ToStoredOrientation changes its arguments, then
        // scaled and moved by the loupe's corner: x = 100 with a factor of 2 and an offset of 500
        // gives 700. This must come before ZoomStep, which changes the scale the point was mapped
        // with.
        double x = m_screenXcrd, y = m_screenYcrd;
        ToStoredOrientation(x, y);
        app.m_zephZoomX = static_cast<int>(x * m_zephLoupeF + m_zephXoff);
        app.m_zephZoomY = static_cast<int>(y * m_zephLoupeF + m_zephYoff);
    }
    ZoomStep(zoomInClick);
    app.PostToHorizWindow(LXId::kBarUpdate);
    ShowViewChange();
    UpdateCursor();
}

void lxViewWindow::OnLeftDClick(wxMouseEvent& event)
{
    LXApp& app = wxGetApp();
    // The toolkit delivers the second press of a quick pair of clicks as a double click, not as a
    // press: with Space held or in a zoom mode each click of the pair zooms (or pans), so the
    // double click acts as the press it replaced.
    if ((m_spaceDown || app.m_zoomInMode || app.m_zoomOutMode) &&
        SashHitTest(event.GetX(), event.GetY()) == wxSASH_NONE) {
        OnLeftDown(event);
        return;
    }
    if (event.ControlDown() || event.ShiftDown() || event.AltDown() || event.MetaDown())
        return;
    if (app.m_zoomInMode || app.m_zoomOutMode || app.m_cropShown)
        return;
    if (!app.m_meterBox) {
        SendCommand(LXId::kPictureWindowCurrent);
        return;
    }
    // A double click with the light-meter box shown puts the box back to its default. m_meterRect
    // is kept equal to m_displayMeterBox, here as in Drag; whoever changes one must change the
    // other.
    app.m_displayMeterBox = DefaultMeterBox(app.m_displayImage);
    app.m_meterRect = app.m_displayMeterBox;
    Refresh(true);
    if (app.m_meterHistogram && m_frame != nullptr && m_frame->m_sideWindow != nullptr)
        m_frame->m_sideWindow->RefreshHistogram();
}

void lxViewWindow::OnLeftUp(wxMouseEvent& event)
{
    if (m_sashDrag) {
        m_sashDrag = false;
        wxSashLayoutWindow::OnMouseEvent(event);
        return;
    }
    if (TakePicture() == nullptr)
        return;
    m_panState = 0;
    // The release ends the drag and clears the grip, even if the mouse never moved, so that the
    // next press starts from the idle state OnLeftDown tests for.
    if (m_meterDrag != 10) {
        m_meterDrag = 10;
        m_meterGrip = LXboxGrip{};
        Refresh(true);
    }
    if (m_cropDrag != 4) {
        m_cropDrag = 4;
        m_cropGrip = LXboxGrip{};
        Refresh(true);
    }
}

void lxViewWindow::OnRightDown(wxMouseEvent& event)
{
    if (wxGetApp().m_quitting || !MapMouseToPicture(true, &event))
        return;
    // The right button arms a pan even while the crop or light-meter box is shown, where the left
    // button would grip the box. m_rightDrag tells UpdateCursor to show the hand for it.
    m_panState = 1;
    m_panX = event.GetX();
    m_panY = event.GetY();
    m_rightDrag = 1;
}

void lxViewWindow::OnRightUp(wxMouseEvent&)
{
    if (TakePicture() == nullptr || m_panState == 0)
        return;
    m_panState = 0;
    m_rightDrag = 0;
}

void lxViewWindow::OnMiddleDown(wxMouseEvent&) {}

// ---------------------------------------------------------------------------------------------
// Motion: readout and drags

void lxViewWindow::OnMotion(wxMouseEvent& event)
{
    if (m_sashDrag) {
        wxSashLayoutWindow::OnMouseEvent(event);
        return;
    }
    // The mouse moved over the view: it takes the keyboard focus. A readout redone after a change
    // of picture is no move of the user's and leaves the focus where the user has it (the
    // thumbnail strip's Home and End, for instance).
    if (event.GetEventType() == wxEVT_MOTION && FindFocus() != this)
        SetFocus();
    m_mouseX = event.GetX();
    m_mouseY = event.GetY();
    // Motion events without movement are dropped here. RedoReadout has to get past this test on
    // purpose.
    if (m_mouseX == m_prevMouseX && m_mouseY == m_prevMouseY)
        return;
    m_prevMouseX = m_mouseX;
    m_prevMouseY = m_mouseY;
    if (!MapMouseToPicture(true, &event) || !HasPixels(wxGetApp().m_displayImage))
        return;
    // The readout comes first, as it uses the point just mapped; a drag then moves the picture
    // under that point.
    Readout(event);
    if (event.LeftIsDown() || event.RightIsDown() || event.MiddleIsDown())
        Drag(event);
}

void lxViewWindow::RedoReadout()
{
    // The null event type keeps OnMotion from taking the keyboard focus, and the event has no
    // button down, so no drag can follow from it.
    wxMouseEvent at(wxEVT_NULL);
    at.m_x = m_mouseX;
    at.m_y = m_mouseY;
    // One pixel off in x is enough to make the position look new to OnMotion.
    m_prevMouseX = m_mouseX - 1;
    m_prevMouseY = m_mouseY;
    OnMotion(at);
}

void lxViewWindow::Readout(wxMouseEvent&)
{
    LXApp& app = wxGetApp();
    wxString red, green, blue, grey;
    bool valid = false;
    if (app.m_zoomLevel >= 1) {
        valid = app.ReadPicturePixel(static_cast<int>(m_screenXcrd), static_cast<int>(m_screenYcrd), red, green, blue, grey);
        double x = m_screenXcrd, y = m_screenYcrd;
        // The pixel was read in the drawn image's coordinates; only the position shown to the user
        // is turned to the stored orientation, so the turn comes after the read.
        ToStoredOrientation(x, y);
        m_fullXpos = m_zephXoff + m_zephLoupeF * x;
        m_fullYpos = m_zephYoff + m_zephLoupeF * y;
    } else {
        valid = app.ReadLivePixel(static_cast<int>(m_screenXcrd), static_cast<int>(m_screenYcrd), red, green, blue, grey);
        double x = m_screenXcrd, y = m_screenYcrd;
        app.OrientPointF(&x, &y);
        const double W = app.m_livePreview ? m_fullWidth : m_picture->m_header.m_width;
        const double H = app.m_livePreview ? m_fullHeight : m_picture->m_header.m_height;
        const int orientation = m_picture->m_header.m_orientation;
        // W and H are the stored sides while the source lengths are those of the picture as shown,
        // so a quarter turn swaps them. A stored 6000 by 4000 picture shown as 1000 by 1500 gives
        // 6000 / 1500 = 4 and 4000 / 1000 = 4.
        const double dx = orientation == 1 || orientation == 2 ? m_srcYlen : m_srcXlen;
        const double dy = orientation == 1 || orientation == 2 ? m_srcXlen : m_srcYlen;
        // The source lengths start at zero, so the test avoids dividing by zero before a geometry
        // has been worked out; the position is then left unscaled.
        m_fullXpos = x * (dx > 0.1 ? W / dx : 1.0);
        m_fullYpos = y * (dy > 0.1 ? H / dy : 1.0);
    }
    wxString tx, ty;
    app.FormatLength(m_fullXpos, -1, -1, tx);
    app.FormatLength(m_fullYpos, -1, -1, ty);
    m_statusText = wxString::Format("XY:  %s %s", tx, ty);
    if (m_frame == nullptr)
        return;
    // The status line takes its new fields at once and is drawn with the next paint, not once
    // for every field (each change of a field would draw the line on its own).
    const LXStatusFieldsBatch oneDrawing(m_frame->GetStatusBar());
    m_frame->SetStatusField(2, m_statusText);
    if (valid) {
        // An empty red text marks a grey reading: the three colour fields are cleared so that
        // values from an earlier colour picture do not stay. When nothing valid was read, the
        // level fields keep their old text.
        if (red.empty()) {
            m_frame->SetStatusField(3, wxString());
            m_frame->SetStatusField(4, wxString());
            m_frame->SetStatusField(5, wxString());
        } else {
            m_frame->SetStatusField(3, "R: " + red);
            m_frame->SetStatusField(4, "G: " + green);
            m_frame->SetStatusField(5, "B: " + blue);
        }
        m_frame->SetStatusField(6, "L: " + grey);
    }
    m_frame->SetStatusField(0, wxString::Format("Z: %d%%", app.m_viewZoomP));
}

void lxViewWindow::MoveZoomCentre(int dx, int dy, double factor)
{
    LXApp& app = wxGetApp();
    // The picture follows the mouse, so the centre moves the opposite way in the stored picture.
    // With the factor 2 and dx = 10, mx is 20: the default case takes 20 from X, the half turn
    // adds 20 to X, and the quarter turns change Y instead, orientation 1 taking 20 from it and
    // orientation 2 adding 20.
    const int mx = static_cast<int>(dx * factor), my = static_cast<int>(dy * factor);
    switch (m_picture->m_header.m_orientation) {
    case 1:
        app.m_zephZoomX += my;
        app.m_zephZoomY -= mx;
        break;
    case 2:
        app.m_zephZoomX -= my;
        app.m_zephZoomY += mx;
        break;
    case 4:
        app.m_zephZoomX += mx;
        app.m_zephZoomY += my;
        break;
    default:
        app.m_zephZoomX -= mx;
        app.m_zephZoomY -= my;
        break;
    }
}

bool lxViewWindow::Drag(wxMouseEvent& event)
{
    LXApp& app = wxGetApp();
    const int x = event.GetX(), y = event.GetY();
    if ((m_panState == 1 || m_panState == 3) && !m_cropMode) {
        m_panState = 3;
        // Movements are measured from the last event, not from the press. The anchor is moved
        // before the jump test, so after a rejected jump the next step counts from the new place
        // and the picture does not leap.
        const int dx = x - m_panX, dy = y - m_panY;
        m_panX = x;
        m_panY = y;
        if (std::abs(dx) > kLargestDragStep || std::abs(dy) > kLargestDragStep)
            return false;
        MoveZoomCentre(dx, dy, m_zephLoupeF);
        // Only the zoom centre has changed, not the pixels, so a plain Refresh is enough: the
        // paint notices the new centre by its fingerprint and can move what is already drawn.
        // RefreshView would have the view rendered anew.
        Refresh(false);
        SyncScrollbars();
        return true;
    }
    if (m_cropDrag == 5) {
        m_cropDrag = 6;
        m_cropX = x;
        m_cropY = y;
        // The first motion takes the grip and the anchor again at the present position and moves
        // nothing; the box follows from the second motion on.
        m_cropGrip = HitCropBox(m_cropHits, x, y);
        Refresh(false);
        return true;
    }
    if (m_cropDrag == 6) {
        const int dx = x - m_cropX, dy = y - m_cropY;
        m_cropX = x;
        m_cropY = y;
        // The tool is tested at every step, because its panel can go away while the button is
        // still held.
        if (std::abs(dx) > kLargestDragStep || std::abs(dy) > kLargestDragStep || m_cropTool == nullptr ||
            app.m_panelClosing)
            return false;
        const LXboxGrip& g = m_cropGrip;
        // Gripping the left or top side moves the position and takes the same amount off the size,
        // so the opposite side stays put: dx = 5 on the left gives x + 5 and width - 5. Inside,
        // only the position changes.
        m_cropTool->MoveCropBox(g.inside || g.left ? dx : 0, g.inside || g.top ? dy : 0,
                                g.right ? dx : (g.left ? -dx : 0), g.bottom ? dy : (g.top ? -dy : 0));
        Refresh(false);
        return true;
    }
    if (m_meterDrag == 11) {
        m_meterDrag = 12;
        m_meterX = x;
        m_meterY = y;
        m_meterGrip = HitMeterBox(m_meterHits, x, y);
        Refresh(false);
        return true;
    }
    if (m_meterDrag == 12) {
        const int dx = x - m_meterX, dy = y - m_meterY;
        m_meterX = x;
        m_meterY = y;
        if (std::abs(dx) > kLargestDragStep || std::abs(dy) > kLargestDragStep)
            return false;
        LXcropRect& box = app.m_displayMeterBox;
        const LXimage& view = app.m_displayImage;
        const LXboxGrip& g = m_meterGrip;
        // The window movement goes straight into the box's preview pixels.
        auto move = [](int& pos, int& size, int delta, bool inside, bool low, bool high, int limit) {
            // One axis at a time: `low` is the left or top grip, `high` the right or bottom one. A
            // low grip on position 100, size 50 with delta 10 gives 110 and 40, so the far side
            // stays at 150.
            if (inside || low)
                pos = std::max(pos + delta, 0);
            if (high)
                size += delta;
            else if (low)
                size -= delta;
            // The minimum of 20 is applied before the limit, so a box widened at the picture's
            // edge is pushed back inside: position 630 with size 20 and a limit of 640 becomes
            // 620.
            size = std::max(size, 20);
            if (pos + size > limit)
                pos = limit - size;
            // The position gets below zero only when the box is larger than the picture: size 700
            // with a limit of 640 gives -60, which becomes position 0 and size 639.
            if (pos < 0) {
                pos = 0;
                size = limit - 1;
            }
        };
        // The box's fields are 16 bits wide, so the sums are done in int copies and written back
        // only after the limits have been applied.
        int bx = box.m_x, by = box.m_y, bw = box.m_width, bh = box.m_height;
        move(bx, bw, dx, g.inside, g.left, g.right, view.m_width);
        move(by, bh, dy, g.inside, g.top, g.bottom, view.m_height);
        box.m_x = static_cast<std::int16_t>(bx);
        box.m_y = static_cast<std::int16_t>(by);
        box.m_width = static_cast<std::int16_t>(bw);
        box.m_height = static_cast<std::int16_t>(bh);
        box.m_fullWidth = view.m_width;
        box.m_fullHeight = view.m_height;
        app.m_meterRect = box;
        Refresh(false);
        if (app.m_meterHistogram && m_frame != nullptr && m_frame->m_sideWindow != nullptr)
            m_frame->m_sideWindow->RefreshHistogram();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Cursor

void lxViewWindow::UpdateCursor()
{
    LXApp& app = wxGetApp();
    const bool zoomed = app.m_zoomLevel >= 1;
    const bool clickMode = app.m_zoomInMode || app.m_zoomOutMode;
    // The first match wins, so the order matters. Alt is tested before Ctrl because a click with
    // Ctrl, Alt and Space held zooms out in OnLeftDown, and the cursor has to show the same.
    if (m_spaceDown && m_altDown)
        SetViewCursor(m_zoomDown);
    else if (m_spaceDown && m_ctrlDown)
        SetViewCursor(m_zoomUp);
    else if (zoomed && !m_shiftDown && (m_spaceDown || (m_rightDrag && m_panState != 0)))
        SetViewCursor(wxCursor(wxCURSOR_HAND));
    else if (app.m_balancePick && clickMode && zoomed)
        SetViewCursor(m_balance);
    else if (app.m_zoomInMode)
        SetViewCursor(app.m_zoomLevel == 0 && m_altDown ? m_zoomDown : m_zoomUp);
    else if (app.m_zoomOutMode)
        SetViewCursor(m_altDown ? m_zoomUp : m_zoomDown);
    else if (app.m_balancePick)
        SetViewCursor(m_balance);
    else
        SetViewCursor(wxCursor(wxCURSOR_ARROW));
}

void lxViewWindow::OnSize(wxSizeEvent& event)
{
    // The whole window is invalidated, not just the uncovered strip, because the fitted picture
    // changes its place and scale with the window's size. Skip leaves the event to the toolkit as
    // well.
    if (!wxGetApp().m_quitting)
        Refresh(true);
    event.Skip();
}
