#pragma once
// Needs a display: it answers the program's real message boxes with the X server's input.
// How a user answers a message box without its buttons' mouse clicks: Escape or Return pressed
// in it, or the close box of the window manager's title bar clicked. Both kinds of test use it:
// those that show the box in their own process (the toolkit's box, found among its windows) and
// those that start the whole program (the box found by its X window id, acted on with xdotool).
//
// The close box is found where the window manager draws it (openbox, the test displays' window
// manager, with its default theme): the last button of the title bar, its middle 10 pixels in
// from the frame's right edge, half-way down the title bar.
//
// GUI thread only.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxTopLevelWindow;

enum class LXBoxAction { Escape, CloseBox, Return };

// "Escape", "the close box", "Return".
const char* LXBoxActionName(LXBoxAction action);

// The middle of the close box of a window whose frame (title bar and borders included) and
// inside lie on the screen as given.
wxPoint LXCloseBoxPoint(const wxRect& frame, const wxRect& inside);

// Waits until the box is placed by the window manager and is the active window, then presses the
// key or clicks the close box with the real pointer. False when the box never became active.
bool LXActOnBox(wxTopLevelWindow& box, LXBoxAction action, int timeoutMs = 60000);

// What a real box showed, and its answer.
struct LXRealBox {
    wxString caption;
    wxString text;
};

// Runs `open`, which shows a message box and waits for its answer (a command handler, a
// function of the program) or gives the input that opens one (a key), and answers the first
// message box of this process that shows with action, as a user does; it returns once that box
// has been answered. The dialog sink is set aside meanwhile, so that the box is the
// toolkit's own; it is put back when open returns. Fails when no box showed, or the action did
// not close it. `seen`, when given, receives the box's caption and text.
::testing::AssertionResult LXAnswerRealBox(const std::function<void()>& open, LXBoxAction action,
                                           LXRealBox* seen = nullptr, int timeoutMs = 60000);
// The same for boxes that show one after the other: the n-th box is answered with actions[n]; it
// returns once as many boxes as actions have been answered. `seen` receives each box shown.
::testing::AssertionResult LXAnswerRealBoxes(const std::function<void()>& open, const std::vector<LXBoxAction>& actions,
                                             std::vector<LXRealBox>* seen = nullptr, int timeoutMs = 60000);

// The whole program's side: acts on the box with that X window id (a window of another process
// on the test's display) with xdotool: focuses it and presses the key, or clicks its close box
// where xwininfo and its _NET_FRAME_EXTENTS place it. False when a tool failed.
bool LXActOnProgramBox(const std::string& window, LXBoxAction action);
