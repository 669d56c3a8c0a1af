#pragma once
// Whole-file copies of the preferences file and the set tables, as the Init, Save and Load
// Preferences commands make them.
//
// A file is copied only when its size fits its kind: the preferences file holds exactly its two
// blocks, a set table a whole number of its records (at least one), the N-shot tables exactly
// their 26 tables. A copy is written beside its target under a temporary name and renamed over
// it, so the target is either the old file or the whole new one.

#include <cstdint>

#include <wx/string.h>

// The file id of a preferences-folder file name ("ZP_Capture_V00Data.bin" gives the capture-set
// id, the preferences file the options id); 0 for any other name.
int LXPrefsFileIdOfName(const wxString& fileName);

// The size of one record of a table file id; the size of the whole file for the preferences
// file; 0 for an id that names no such file.
std::size_t LXPrefsRecordSize(int fileId);

// True when size bytes fit the kind; otherwise why says what the file should hold.
bool LXPrefsSizeFits(int fileId, std::uintmax_t size, wxString& why);

// Copies from to to (replacing it) through a temporary file. With a file id other than 0 the
// source must fit that kind. False with why set when nothing was written; the target is then
// unchanged.
bool LXCopyPrefsFile(const wxString& from, const wxString& to, int fileId, wxString& why);
