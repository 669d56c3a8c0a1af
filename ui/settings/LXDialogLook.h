#pragma once
// The look that the set dialogs share (the set name, set copy, approval, process-report and
// IPTC-reader dialogs): a modal dialog created with the default dialog style and the window
// name "dialog", given its size and place, the application's dialog background and centred on
// the screen; controls at fixed pixel positions (no sizers), each with the dialog's background,
// the dialog text colour and an 8-point font.
//
// GUI thread only.

#include <cstddef>

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDialog;
class wxWindow;

// The three fonts of the set dialogs, 8 points each: Swiss normal (controls), Swiss bold
// (headings) and Modern (lists whose columns line up).
wxFont LXDialogFont();
wxFont LXHeadingFont();
wxFont LXListFont();

// Creates the dialog window: any id, the caller's title, default position, size and dialog
// style, window name "dialog".
bool LXCreateSetDialog(wxDialog& dialog, wxWindow* parent, const wxString& title);

// Gives the dialog its size at a place, the dialog background, and centres it on the screen;
// when shown, the dialog grows where its controls' texts need more room (LXFitWhenShown).
void LXPlaceSetDialog(wxDialog& dialog, const wxSize& size, const wxPoint& at);

// Gives a control the dialog's text colour and font, and the dialog background unless
// keepBackground (list boxes keep the toolkit's own).
void LXStyleControl(wxWindow* control, const wxFont& font, bool keepBackground = false);

// The longest start of text that holds at most maxChars characters and, as UTF-8, at most
// maxBytes bytes: the cut falls on a character boundary, so what a field shows is what its
// record stores.
wxString LXCutToField(const wxString& text, std::size_t maxChars, std::size_t maxBytes);

// Sizes for dialogs laid out by sizers. A control keeps the size its dialog gives it where the
// theme's font and padding allow, and grows where they need more, so that no text is cut.
class wxTextCtrl;
// The larger of the size given (a -1 side counts as nothing) and the control's best size.
wxSize LXAtLeastBest(wxWindow* control, const wxSize& given);
// A push button's size as large as its label in its font, without the toolkit's standard
// button size.
class wxButton;
wxSize LXExactButtonSize(wxButton* button);
// Makes that the control's minimum size for the sizer that places it.
void LXMinFromText(wxWindow* control, const wxSize& given = wxDefaultSize);
// A one-line field wide enough to show sample whole in its font (and at least given wide),
// at the height its font needs.
void LXFieldFor(wxTextCtrl* field, const wxString& sample, int givenWidth = -1);

// For a window whose controls sit at fixed places (a dialog, or a notebook page): gives every
// control at least the size its text needs in the toolkit's font, then opens up room where two
// shown controls would cover each other: a column of room when they share a line, a line of room
// otherwise. Everything right of (or below) the opened place moves with it, so rows and columns
// stay lined up; a frame (static box) that spans the place grows. Notebooks inside are fitted
// page by page first and grow to their largest page. Returns the client size that shows every
// control, never less than the window's present client size.
wxSize LXFitFixedLayout(wxWindow* window);
// Fits the dialog's controls as above and gives the dialog the client size they need.
void LXFitFixedDialog(wxDialog& dialog);
// Fits the dialog each time it is shown: only then are its lists filled and the toolkit's frames
// of its controls known for real. The dialog also shows at once (LXShowAtOnce).
void LXFitWhenShown(wxDialog& dialog);

// Makes a top-level window show as soon as it is asked to. Under a window manager that reports
// the size of its frames, the toolkit holds the first showing of a window back until that size
// is known, and then lays the window out once at the size it had before any (2 x 1 pixels), too
// small for its controls: a critical warning of the toolkit (the main window's menu bar, the
// check boxes of the first dialog opened). Shown at once, the window is laid out at its own size;
// the frame's size is taken into account when it arrives.
class wxTopLevelWindow;
void LXShowAtOnce(wxTopLevelWindow& window);
