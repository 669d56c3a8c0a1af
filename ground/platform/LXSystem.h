#pragma once
// What the program asks of the operating system: where it lives, where its data goes, the
// "drive root" that holds the pictures and the recycle folder, and free memory and disk space.
//
// Free memory and free disk space can be replaced by tests (LXSetFreeMemoryProvider and
// LXSetFreeDiskProvider) so that low-memory and full-disk paths are testable.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

// Full path of the running executable (/proc/self/exe), or an empty text when unknown.
wxString LXExecutablePath();

// Folder that holds the program's data folders: the executable's folder when writable, else
// $XDG_DATA_HOME/Lorvex (default ~/.local/share/Lorvex); empty when no home folder is known.
// LXSetProgramFolderOverride replaces it (tests use a temporary folder). No trailing separator.
wxString LXProgramDataRoot();
void LXSetProgramFolderOverride(const wxString& folder);  // empty text removes the override

// The user's home folder, which stands for "the root of the drive" that holds a path: the
// pictures root and the recycle folder live under it. $HOME when it names an absolute folder,
// else the home folder of the user's account (the password database). Never the temporary
// folder and never the file-system root: an empty text when no usable home is known, which the
// start-up reports. No trailing separator.
wxString LXHomeFolder();

// Replaces the account database's answer for the home folder (tests); an empty function
// restores the system's.
using LXAccountHomeProvider = std::function<wxString()>;
void LXSetAccountHomeProvider(LXAccountHomeProvider provider);

// File names are bytes. The program converts them so that a name that is not valid UTF-8 keeps
// its bytes: such bytes become private-use characters in a wxString and turn back into the same
// bytes through fn_str(). LXKeepFileNameBytes installs that conversion for the whole process
// (the application object does so when it is built); LXPathFromBytes and LXPathBytes convert
// names that come from or go to the C library directly.
void LXKeepFileNameBytes();
wxString LXPathFromBytes(const std::string& bytes);
std::string LXPathBytes(const wxString& path);

// The system temporary folder ($TMPDIR or /tmp). No trailing separator.
wxString LXTempFolder();

// Free physical memory in bytes (MemAvailable of /proc/meminfo, so that the page cache does not
// count as used). Returns 0 when unknown.
std::uint64_t LXFreeMemoryBytes();
// Free disk space in bytes available to this user on the file system holding path (statvfs).
// Returns 0 when unknown.
std::uint64_t LXFreeDiskBytes(const wxString& path);

using LXFreeMemoryProvider = std::function<std::uint64_t()>;
using LXFreeDiskProvider = std::function<std::uint64_t(const wxString&)>;
// Replace the queries (tests); an empty function restores the system's.
void LXSetFreeMemoryProvider(LXFreeMemoryProvider provider);
void LXSetFreeDiskProvider(LXFreeDiskProvider provider);
