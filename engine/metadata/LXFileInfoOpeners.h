#pragma once
// The main window's ways into the File Info dialog: the Setup menu's "File Info" and the capture
// bar's File Info button. After the dialog the bar is refreshed, and when OK moved the capture
// folder the main window reads the new working folder (command 10083).

class LXMainWindow;

// The File Info dialog's end code when OK moved the capture folder: the main window's command
// that reads the new working folder.
constexpr int kLXFileInfoReadFolder = 10083;

// Returns the dialog's end code.
int LXOpenFileInfoFromFrame(LXMainWindow& frame);
