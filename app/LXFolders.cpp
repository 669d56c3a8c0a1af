// Folder listings: sub-folders, files matching a pattern, files containing a text, and the
// recursive collection of picture files; the sort order of picture file names.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include <wx/filefn.h>

#include "app/LXApp.h"
#include "app/LXAppPictures.h"
#include "platform/LXSystem.h"

namespace fs = std::filesystem;

namespace {

// Names are passed as the bytes the file system holds, whatever their encoding.
fs::path ToPath(const wxString& text)
{
    return fs::path(LXPathBytes(text));
}

wxString NameOf(const fs::directory_entry& entry)
{
    return LXPathFromBytes(entry.path().filename().string());
}

bool IsHidden(const wxString& name)
{
    return name.StartsWith(".");
}

// Wildcard match ("*", "?") ignoring letter case, as file patterns match on the original
// platform.
bool MatchesPattern(const wxString& name, const wxString& pattern)
{
    return wxMatchWild(pattern.Lower(), name.Lower(), false);
}

// Lists the plain files of folder (not hidden) matching pattern; false when it cannot be opened.
bool ListMatching(const wxString& folder, const wxString& pattern, wxArrayString& names)
{
    names.Clear();
    if (folder.empty())
        return false;
    std::error_code ec;
    fs::directory_iterator it(ToPath(folder), ec);
    if (ec)
        return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const wxString name = NameOf(*it);
        if (!IsHidden(name) && MatchesPattern(name, pattern))
            names.Add(name);
    }
    return true;
}

wxString NormalisedForSort(const wxString& name);

void SortByFileNames(wxArrayString& names)
{
    LXSortByFileNames(names);
}

wxString NormalisedForSort(const wxString& name)
{
    // Only the file-name component is normalised: a "+" or "nm" in a folder above it (a
    // temporary folder, "/data/run+2/") must not cut the path.
    const std::size_t slash = name.rfind('/');
    if (slash != wxString::npos)
        return name.substr(0, slash + 1) + NormalisedForSort(name.substr(slash + 1));
    wxString text = name;
    text.Replace("_F.", ".");
    std::size_t cut = text.find('+');
    if (cut == wxString::npos)
        cut = text.find("nm");
    if (cut == wxString::npos)
        return text;
    const std::size_t underscore = text.rfind('_');
    const wxString tail = underscore == wxString::npos ? wxString() : text.substr(underscore + 1);
    return text.substr(0, cut) + tail;
}

}  // namespace

int CompareFileNames(const wxString& a, const wxString& b)
{
    return NormalisedForSort(a).compare(NormalisedForSort(b));
}

void LXSortByFileNames(wxArrayString& names)
{
    // Each name is normalised once, not at every comparison.
    std::vector<std::pair<wxString, wxString>> keyed;
    keyed.reserve(names.size());
    for (const wxString& n : names)
        keyed.emplace_back(NormalisedForSort(n), n);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first.compare(y.first) < 0; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        names[i] = keyed[i].second;
}

void LXAppPictures::ListSubfolders(const wxString& folder, wxArrayString& names)
{
    std::error_code ec;
    fs::directory_iterator it(ToPath(folder), ec);
    if (ec)
        return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::error_code typeError;
        if (!it->is_directory(typeError))
            continue;
        const wxString name = NameOf(*it);
        if (!IsHidden(name))
            names.Add(name);
    }
}

bool LXAppPictures::ListFiles(const wxString& folder, const wxString& pattern, wxArrayString& names)
{
    if (!ListMatching(folder, pattern, names))
        return false;
    SortByFileNames(names);
    return true;
}

bool LXAppPictures::ListFilesContaining(const wxString& folder, const wxString& pattern,
                                        const wxString& text, wxArrayString& names)
{
    wxArrayString all;
    names.Clear();
    if (!ListMatching(folder, pattern, all))
        return false;
    const wxString wanted = text.Upper();
    for (const wxString& name : all) {
        const std::size_t at = name.Upper().find(wanted, 1);
        if (!wanted.empty() && at != wxString::npos)
            names.Add(name);
    }
    SortByFileNames(names);
    return true;
}

void LXAppPictures::CollectFolderFiles(const wxString& folder, bool withSubfolders)
{
    const fs::path root = ToPath(folder);
    // The program's view folders hold views of pictures, not pictures.
    fs::path name = root.filename();
    if (name.empty())
        name = root.parent_path().filename();
    if (name == "View")
        return;
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec)
        return;
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& x, const fs::directory_entry& y) { return x.path() < y.path(); });
    if (withSubfolders) {
        for (const fs::directory_entry& entry : entries) {
            std::error_code typeError;
            // A link to a folder is not followed: it could lead back up the tree.
            if (entry.is_symlink(typeError) || !entry.is_directory(typeError))
                continue;
            CollectFolderFiles(LXPathFromBytes(entry.path().string()), true);
        }
    }
    for (const fs::directory_entry& entry : entries) {
        std::error_code typeError;
        if (entry.is_directory(typeError) || !entry.exists(typeError))
            continue;
        const wxString fileName = NameOf(entry);
        const std::size_t dot = fileName.rfind('.');
        if (dot == wxString::npos)
            continue;
        const wxString extension = fileName.substr(dot + 1);
        for (const wxString& wanted : m_fileExtensions) {
            if (extension.CmpNoCase(wanted) == 0) {
                m_fileList.Add(LXPathFromBytes(entry.path().string()));
                break;
            }
        }
    }
}

void LXAppPictures::CollectFolderFiles(const wxString& folder)
{
    CollectFolderFiles(folder, static_cast<const LXApp&>(*this).m_includeSubFolders != 0);
}
