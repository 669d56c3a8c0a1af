#pragma once
// Path, folder and file helpers of the application core (the plain path helpers the file
// formats share are in records/LXPaths.h).
//
// Paths use the platform's separator ('/'). Folder texts end with exactly one separator after
// EnsureTrailingBackslash (the name is kept from the original platform; it appends '/').
// "The root of the drive" that holds a path is the user's home folder (LXHomeFolder).
//
// Every helper returns its result as a string (or writes into the caller's storage); none keeps
// state, so all of them may be called from any thread. The extension, low-resolution and
// picture-name rules look at the file-name component only: folders above it never change the
// result (a folder named "my_pics" or "tiffs" is ignored).

#include <cstdint>
#include <cstdio>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "ground/records/LXPaths.h"

// True for an absolute path: the check a stored working folder must pass at start-up.
bool HasDrivePrefix(const wxString& path);

// Replaces the path by the root of the drive that holds it (the home folder, with a trailing
// separator).
void KeepDriveRoot(wxString& path);
// A path that is only the separator becomes the root of the system drive (the home folder).
void ResolveSystemDriveRoot(wxString& path);

// Append "." or "_" unless the text already ends with it.
void EnsureTrailingDot(wxString& text);
void EnsureTrailingUnderscore(wxString& text);

// The letters anywhere in the file name, in any case: "dng", "zep", "tif"; IsPictureName is
// any of the three (JPEG names are not picture names in this sense).
bool IsDngName(const wxString& path);
bool IsZepName(const wxString& path);
bool IsTiffName(const wxString& path);
bool IsPictureName(const wxString& path);

// Copies at most n bytes of text and terminates the result (out holds n + 1 bytes).
void CopyLimited(char* out, const char* text, int n);

// The low-resolution companion: the file name's part before its last "_", then "_lo_", then
// the part after it ("untitled_001.tif" gives "untitled_lo_001.tif"); a name without "_" gets
// "_lo_" in front. The folder is kept.
void LowResPath(wxString& path);

// Splits a numbered picture name "base_007.tif": base = text before the last "_"; the tail
// after it (cut at its first ".") gives number and digit count when it is a number, or letter =
// the next letter when it is one letter from A to Y (a to y). What is not found is left as the
// caller set it.
void ParseNumberedName(const wxString& name, wxString& base, std::int16_t& number,
                       std::int16_t& digits, char& letter);
// True when both names end in "_" and the same number ("a_010.tif", "b_10.dng").
bool CompareNumberedNames(const wxString& a, const wxString& b);

// Finds marker in path. base = the path before it (the whole path when absent or keepWhole),
// with a trailing separator. keepWhole: path becomes base; otherwise full = path.
void SplitAtText(wxString& path, const wxString& marker, bool keepWhole, wxString& base,
                 wxString& full);

// Returns 0 when the path's folder exists or could be made. Otherwise moves the path into
// drive root + subFolder (or, when that cannot be made, into fallbackBase) keeping its file name,
// and returns 1.
int RelocateIfFolderMissing(wxString& path, const wxString& fallbackBase, const wxString& subFolder);

// The question shown when a save path was moved by RelocateIfFolderMissing.
void PathNotFoundText(const wxString& given, const wxString& moved, wxString& out);

// ICC signatures as 32-bit numbers ("RGB " is 0x52474220).
constexpr std::uint32_t LXIccSig(char a, char b, char c, char d)
{
    return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
           (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}

// Lists the ICC profiles matching pattern (a folder and a file pattern such as
// "/x/icc/*.ic?") whose device class is one of the seven ICC classes and whose data colour space
// is colourSpace; names (without folder) longer than 35 characters are left out. first, when
// not empty, is the first entry. Names are listed in sorted order.
void ListIccProfiles(const wxString& pattern, wxArrayString& list, const wxString& first,
                     std::uint32_t colourSpace);

// Size of the shared text-line buffer that ReadTextLine fills.
constexpr int kLXTextLineSize = 2048;
// This thread's text-line buffer (kLXTextLineSize bytes).
char* GetTextLineBuffer();

// Reads one line of printable characters (32-126) into buffer (kLXTextLineSize bytes; longer
// lines continue as the next line). The first other character ends the line; following CR and LF
// are skipped. Returns 0 for a line, -1 at end of file (the buffer holds what was read), -2 on a
// read error.
int ReadTextLine(std::FILE* file, char* buffer);

// Deletes the file when it exists; errors are ignored.
void RemoveFileIfExists(const wxString& path);
