#pragma once
// Folder listings that every layer shares: the plain files of a folder matching a pattern or
// holding a text, and the sort order of picture file names. Names are passed as the bytes the
// file system holds, whatever their encoding. Any thread.

#include <filesystem>

#include <wx/arrstr.h>
#include <wx/string.h>

// The file-system path of a name, and the name of a folder entry (byte for byte).
std::filesystem::path LXFsPath(const wxString& text);
wxString LXFsName(const std::filesystem::directory_entry& entry);
// Names starting with "." are hidden.
bool LXIsHiddenName(const wxString& name);

// Lists the plain files of folder (not hidden) matching pattern ("*", "?", any letter case), in
// the order the folder gives; false when it cannot be opened.
bool LXListMatching(const wxString& folder, const wxString& pattern, wxArrayString& names);
// The files of folder matching pattern whose name holds text (any letter case, after its first
// letter), in file-name order; false when the folder cannot be opened.
bool LXListFilesContaining(const wxString& folder, const wxString& pattern, const wxString& text,
                           wxArrayString& names);

// Sort order of picture file names: "_F." counts as ".", and a name with a lighting part ("+")
// or a wavelength ("nm") compares as its text before that part followed by its last "_" part.
int CompareFileNames(const wxString& a, const wxString& b);
// Sorts names in that order, keeping the order of names that compare equal.
void LXSortByFileNames(wxArrayString& names);
