#pragma once
// The main window's ways into the File Info dialog: the Setup menu's "File Info" and the capture
// bar's File Info button. After the dialog the bar is refreshed, and when OK moved the capture
// folder the main window reads the new working folder (command 10083).

class LXFrame;

// Returns the dialog's end code.
int LXOpenFileInfoFromFrame(LXFrame& frame);
