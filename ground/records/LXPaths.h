#pragma once
// Path and folder helpers that every layer shares: the separator, folder and file checks,
// trailing separators, and the parts of a path (folder, file name, extension).
//
// Paths use the platform's separator ('/'). Folder texts end with exactly one separator after
// EnsureTrailingBackslash (the name is kept from the original platform; it appends '/'). None
// keeps state, so all of them may be called from any thread. The extension rules look at the
// file-name component only: a "." in a folder above it never counts.

#include <wx/string.h>

// The platform's path separator as a character.
constexpr char kLXSep = '/';

// True when the folder exists now (it existed or was created with every missing parent).
// A relative or empty path is refused (false) without creating anything.
bool MakeDirectories(const wxString& path);

bool FolderExists(const wxString& path);
// True for an existing file (false for a folder).
bool FileExists(const wxString& path);

// Trims trailing blanks and makes the text end with one separator ("" becomes "/").
wxString& EnsureTrailingBackslash(wxString& path);
// Removes one trailing separator when there is one.
void StripTrailingBackslash(wxString& path);

// The file-name component of a path (text after the last separator).
wxString FileNamePart(const wxString& path);
// The folder part of a path including its trailing separator (empty when there is none).
wxString FolderPart(const wxString& path);

// Extension of the file name without the dot; empty when the name has no ".".
wxString GetExtension(const wxString& path);
// Cuts the file name at its last "." (when it has one) and appends newEnding (".jpg", ".tif").
void ReplaceExtension(wxString& path, const wxString& newEnding);
// The path with its file name cut at the last ".".
wxString StripExtension(const wxString& path);
