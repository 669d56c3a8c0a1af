#pragma once
// What a second termination request leaves behind. The second request ends the program at once,
// from inside the signal (app/LXApp_Signals.cpp), where nothing may be formatted or allocated:
// the note is made beforehand, while the close waits for something that request gives up (the
// captures still to save), and the signal appends it to its log as it stands.
//
// GUI thread; the signal reads the note from whichever thread takes it.

#include <wx/string.h>

// The note: text is appended to the file logPath; the file forgetPath (a list the note makes
// needless) is removed. Replaces a note made before.
void LXSetSecondRequestNote(const wxString& logPath, const wxString& text, const wxString& forgetPath);
// No note: a second request leaves nothing behind.
void LXClearSecondRequestNote();
