#pragma once
// The recycle commands in the running program: the open-picture list and the main window as
// the host the recycle code (LXApp::DeleteSelectedPictures, DeleteAllPictures, UndeletePicture)
// works through.

#include "engine/app/LXRecycle.h"

// The program's host: the application's open-picture list and its main window (GUI thread).
LXRecycleHost& LXProgramRecycleHost();

// Moves the current picture's files (with its linked and derived files) into the recycle
// folder and removes it from the open-picture list; the list is locked meanwhile.
void LXDeleteCurrentPicture();
