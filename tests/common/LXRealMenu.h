#pragma once
// Needs a display: the menus are the toolkit's own, picked with the X server's input.
// Real menus in tests: the toolkit's own menu is shown and an item is picked with real input
// (XTest pointer moves and key presses through the X server), as a user does. A handler that
// takes a menu event without passing it on, an item left disabled or a popup that never shows
// is seen only this way; the dialog sink answers popups without the toolkit.
//
// How it picks: it waits until the menu is mapped, moves the pointer onto the item, waits until
// the toolkit shows the item selected, then presses Return (submenus on the way open as the
// pointer rests on their item, or with the Right key when that is slow; a menu-bar title is
// clicked). Each wait polls the toolkit's state with no fixed
// delay, so a loaded machine only makes it slower. On a failure (a label not found, a disabled
// item, no menu shown within the time-out) the open menus are closed and the reason is
// returned.
//
// Labels compare without mnemonics ("&File" and "File" are the same) and without accelerator
// texts. The display must be the X server (Xvfb in tests); it works with a window manager or
// without one.
//
// GUI thread only.

#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxFrame;
class wxTopLevelWindow;
class wxWindow;

// The labels that lead to an item: {"File", "Save Selected Files"} on a menu bar,
// {"Save As"} or {"Submenu", "Item"} in a popup.
using LXMenuPath = std::vector<wxString>;

// Opens the menu bar of `frame` (shown on the screen) at path[0] and picks the item at the end
// of path. Returns once the item's handler has run.
::testing::AssertionResult LXPickMenuBarItem(wxFrame& frame, const LXMenuPath& path, int timeoutMs = 60000);

// Runs `open`, which shows a popup menu and waits for the user's choice (a button handler, a
// right-click handler, an editor's entry function), and picks the item at path in the popup
// that shows. Returns once `open` has returned, that is once the caller of the popup has
// carried the choice out.
//
// A dialog sink the test installed is set aside until the popup shows (so that the popup is the
// toolkit's own) and then put back: every message box and chooser that follows the choice still
// goes to the sink. `open` must therefore show the popup before any other box.
//
// `picked`, when given, runs once the item has been chosen, inside the popup's loop and before
// the popup's caller goes on: the place to arm the driver of a dialog that the choice opens.
::testing::AssertionResult LXPickPopupItem(const std::function<void()>& open, const LXMenuPath& path,
                                           const std::function<void()>& picked = {}, int timeoutMs = 60000);

// Opens the menu bar of `frame` at path[0], reads whether the item at the end of path is
// enabled in the menu shown, and closes the menu again without choosing.
::testing::AssertionResult LXMenuBarItemEnabled(wxFrame& frame, const LXMenuPath& path, bool& enabled,
                                                int timeoutMs = 60000);

// Waits until the window is mapped on the screen (a window manager maps a shown window only
// after it has framed it): the place where a popup of the window can open. False after the
// time-out.
bool LXWaitUntilMapped(wxWindow& window, int timeoutMs = 60000);

// Waits until the window is mapped and its top-level window stands still where the window manager
// put it: framed by it (when one runs) and at the same place in several looks in a row. With a
// time-out of 0 it waits for the frame only. False after the time-out.
bool LXWaitUntilPlaced(wxWindow& window, int timeoutMs = 60000);

// Clicks the middle of a shown control with the real pointer (XTest), as a user does, once the
// control is mapped on the screen and its window stands where the window manager put it. The
// click is only sent: the caller waits for what it does. False when the control is not mapped
// within the time-out or has no place on the screen; with a time-out of 0 nothing is waited for
// beyond the window manager's frame.
bool LXRealClick(wxWindow& control, int timeoutMs = 60000);

// Clicks a point of a shown window (in its client coordinates) with the real pointer: `button` 1
// (left) or 3 (right), the Control key held down when `control` is set (adding to a selection):
// then it returns once the window has had the button's press, the key being held till then.
// False as LXRealClick, and when a Control click did not reach the window in time.
bool LXRealClickAt(wxWindow& window, const wxPoint& at, bool control = false, int button = 1, int timeoutMs = 60000);

// Where a window really is: what the display server holds, not the toolkit's own idea of it
// (under a window manager the toolkit guesses a top-level window's frame until the manager has
// told it, and keeps a size it asked for that the manager refused).
//
// The whole of a shown window on the screen: for a top-level window its frame, the window
// manager's title bar and borders included; for a control its own area. Empty while the window
// is not mapped.
wxRect LXOnScreen(wxWindow& window);
// The inside of a shown top-level window on the screen (where its controls are drawn), or a
// control's own area. Empty while the window is not mapped.
wxRect LXClientOnScreen(wxWindow& window);
// Waits until a shown top-level window is mapped, framed by the window manager and has stopped
// moving, and checks that the screen shows it at the size the program gave it, that it lies whole
// on the screen's work area, frame and all, and that every shown control inside it (buttons,
// texts, lists; the contents of scrolled areas, and the windows in skip with all they hold, aside)
// lies whole inside its client area as the display server holds it. The failure names what lies
// outside and where.
::testing::AssertionResult LXLiesWholeOnScreen(wxTopLevelWindow& window, int timeoutMs = 60000);
::testing::AssertionResult LXLiesWholeOnScreen(wxTopLevelWindow& window, const std::vector<const wxWindow*>& skip,
                                               int timeoutMs = 60000);
