/*
 * Answers folder and file questions through wxWidgets and cuts paths as plain text, without
 * looking at the disk for the cutting.
 */
#include "ground/records/LXPaths.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

bool FolderExists(const wxString& path)
{
    return !path.empty() && wxDirExists(path);
}

bool FileExists(const wxString& path)
{
    return !path.empty() && wxFileExists(path);
}

bool MakeDirectories(const wxString& path)
{
    if (FolderExists(path))
        return true;
    if (path.empty() || path[0] != kLXSep)
        return false;
    wxString folder = path;
    EnsureTrailingBackslash(folder);
    wxLogNull quiet;  // failures are reported through the result
    // The second check turns a failed Mkdir into success when someone else made the folder in the
    // meantime.
    return wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL) || FolderExists(path);
}

wxString& EnsureTrailingBackslash(wxString& path)
{
    // Blanks go first, so that "/data/ " becomes "/data/" and not "/data/ /".
    while (!path.empty() && path.Last() == ' ')
        path.RemoveLast();
    if (path.empty() || path.Last() != kLXSep)
        path += kLXSep;
    return path;
}

void StripTrailingBackslash(wxString& path)
{
    // The root "/" becomes an empty text.
    if (!path.empty() && path.Last() == kLXSep)
        path.RemoveLast();
}

namespace {

// Index where the file-name component starts.
size_t NameStart(const wxString& path)
{
    const size_t sep = path.rfind(kLXSep);
    return sep == wxString::npos ? 0 : sep + 1;
}

// Index of the last "." inside the file-name component, or npos.
size_t ExtensionDot(const wxString& path)
{
    const size_t dot = path.rfind('.');
    // In "/a.b/c" the last dot is at 2 and the name starts at 5, so there is no extension.
    if (dot == wxString::npos || dot < NameStart(path))
        return wxString::npos;
    return dot;
}

}  // namespace

wxString FileNamePart(const wxString& path)
{
    return path.Mid(NameStart(path));
}

wxString FolderPart(const wxString& path)
{
    return path.Left(NameStart(path));
}

wxString GetExtension(const wxString& path)
{
    // A leading dot counts like any other: ".cfg" has the extension "cfg", and StripExtension
    // leaves nothing of it.
    const size_t dot = ExtensionDot(path);
    return dot == wxString::npos ? wxString() : path.Mid(dot + 1);
}

void ReplaceExtension(wxString& path, const wxString& newEnding)
{
    const size_t dot = ExtensionDot(path);
    // Only the last ending goes: "a.b.tif" with ".jpg" becomes "a.b.jpg".
    if (dot != wxString::npos)
        path.Truncate(dot);
    path += newEnding;
}

wxString StripExtension(const wxString& path)
{
    const size_t dot = ExtensionDot(path);
    return dot == wxString::npos ? path : path.Left(dot);
}
