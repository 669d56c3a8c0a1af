#pragma once
// Boxes that never hold the program: a notice that does not wait for an answer, and the end of
// every box when the program ends on a termination request. They go through the same sink as
// the other boxes (platform/LXUserDialogs.h).
//
// May be called from the GUI thread only.

#include <cstddef>
#include <functional>

#include <wx/string.h>

class wxWindow;

// A notice that does not wait: a box with the text, the caption and an OK button, shown beside
// the parent's window while the program goes on (also while it ends: it holds nothing). A notice
// of the same caption still open takes the new text instead of a second box being opened. A sink
// sees a message request with the style wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP (its answer is
// ignored).
void LXShowNotice(const wxString& text, const wxString& caption, wxWindow* parent = nullptr);
// A notice of the caption still open (not closed by the user) takes the new text; true when
// there was one. Nothing is opened; with a sink installed nothing is shown and the answer is
// false.
bool LXUpdateNotice(const wxString& text, const wxString& caption);
// Closes the notice of the caption, when one is open (what it told no longer holds).
void LXCloseNotice(const wxString& caption);

// While the program ends on a termination request, no box may hold it: the boxes open are
// ended as if cancelled (a box with OK alone as if confirmed), and LXMessageBox and
// LXMessageDialog show nothing more and answer at once (Cancel, No or OK, whichever the box
// has, in that order), writing their text to the standard error instead. With false, boxes are
// shown again (a program that starts anew, a test).
void LXEndDialogsForClose(bool end = true);
// True from LXEndDialogsForClose(true) on: a job whose progress update answers false ends as
// cancelled without asking its cancel question. A dialog that would open from then on (a job's
// report) is not shown and ends at once as if cancelled.
bool LXDialogsEndedForClose();
// The modal dialogs and boxes open now (any of the program's, through the toolkit's modal-dialog
// hook) and the jobs under way with a progress dialog (LXProgress), and a function called when
// the last of them has ended (GUI thread).
std::size_t LXOpenModalDialogs();
void LXWatchModalDialogs(std::function<void()> lastEnded);

