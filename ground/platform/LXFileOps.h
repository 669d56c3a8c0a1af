#pragma once
// Moving files, as the recycle folder and the file commands need it: a rename when source and
// target lie on one file system; otherwise a copy that is flushed and compared with the source
// before the source is removed, so that a move never loses the file.

#include <functional>

#include <wx/string.h>

// Moves from to to; an existing target is replaced only when replace is set (without it, a target
// that appears while the move runs is not replaced either: the move fails). True when the file
// is at to (across file systems the source could in rare cases not be removed afterwards: callers
// that care check whether from still exists).
bool LXMoveFile(const wxString& from, const wxString& to, bool replace);

// The plain rename step (rename(2)); returns 0 or the errno value. Tests replace it (for example
// to answer EXDEV, as across file systems); an empty function restores the system's.
using LXRenameProvider = std::function<int(const wxString& from, const wxString& to)>;
void LXSetRenameProvider(LXRenameProvider provider);

// One rename step through the provider above (rename(2) unless a test replaced it), for files,
// links and folders alike; without replace an existing target is never replaced. Returns 0 or
// the errno value (EXDEV across file systems).
int LXRenamePath(const wxString& from, const wxString& to, bool replace);
