#pragma once
// File-system steps of the folder tree's file operations, without windows or messages. Nothing
// here follows a symbolic link: a link is listed, copied and deleted as a link. Every copy that
// replaces something is written beside it under a temporary name and renamed over it only when
// complete, so a failed copy leaves the old file in place.

#include <wx/arrstr.h>
#include <wx/string.h>

enum class LXPathKind { Missing, File, Folder, Link, Other };

// The kind of a path itself (lstat).
LXPathKind LXKindOf(const wxString& path);

// Read-only: the path exists and its owner's write bit is clear, or it lies on a file system
// mounted read-only. (A link is never read-only by its own bits.)
bool LXIsReadOnly(const wxString& path);

// True when both paths exist and lie on the same file system (same st_dev of the paths
// themselves).
bool LXSameFileSystem(const wxString& a, const wxString& b);

// True when path is folder itself or lies inside it (plain separator-aware text comparison).
bool LXIsSameOrInside(const wxString& path, const wxString& folder);

// The names in a folder, sorted, without "." and "..": sub-folders (real folders, not links to
// them) and everything else. False when the folder cannot be read.
bool LXListFolder(const wxString& folder, wxArrayString* folders, wxArrayString* others);

// Joins a folder and a name with one separator ("/" + "a" is "/a").
wxString LXJoinPath(const wxString& folder, const wxString& name);

// Copies a file or a link to `to`, replacing what is there only once the copy is complete and
// flushed. The mode bits of a file are kept. False (and `to` untouched) on any failure.
bool LXCopyEntryReplacing(const wxString& from, const wxString& to);

// Removes a folder and everything in it without following links; false when anything stayed.
bool LXRemoveTreeNoFollow(const wxString& path);

// True when the two trees hold the same names, kinds, link targets and file bytes.
bool LXSameTree(const wxString& a, const wxString& b);

// A free name beside path for setting it aside or for building its replacement: the folder of
// path, "." + the name + "." + tag + a number (hidden from the tree).
wxString LXFreeSideName(const wxString& path, const wxString& tag);

// Moves a file, link or folder by one rename; across file systems (EXDEV) a copy compared byte
// for byte is put in place and then the source deleted. Never replaces an existing target.
bool LXMovePath(const wxString& from, const wxString& to);

// Copies a whole tree (links as links) to `to`, which must not exist yet. False when anything
// could not be copied; what was copied stays.
bool LXCopyTree(const wxString& from, const wxString& to);
