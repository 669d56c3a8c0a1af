// Folder listings of the application: sub-folders, files matching a pattern, files containing a
// text, and the recursive collection of picture files (the shared listings and the sort order
// of picture file names are in records/LXFolderListing.h).
#include <algorithm>
#include <filesystem>
#include <system_error>

#include <wx/filefn.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXAppPictures.h"
#include "ground/platform/LXSystem.h"
#include "ground/records/LXFolderListing.h"

namespace fs = std::filesystem;

// Adds to names without clearing or sorting it, in the order the file system delivers. A folder
// that cannot be opened adds nothing.
void LXAppPictures::ListSubfolders(const wxString& folder, wxArrayString& names)
{
    std::error_code ec;
    fs::directory_iterator it(LXFsPath(folder), ec);
    if (ec)
        return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // A read error part way keeps the names found so far.
        if (ec)
            break;
        std::error_code typeError;
        // is_directory follows links, so a link to a folder is listed as well; an entry whose type
        // cannot be read is skipped.
        if (!it->is_directory(typeError))
            continue;
        const wxString name = LXFsName(*it);
        if (!LXIsHiddenName(name))
            names.Add(name);
    }
}

bool LXAppPictures::ListFiles(const wxString& folder, const wxString& pattern, wxArrayString& names)
{
    if (!LXListMatching(folder, pattern, names))
        return false;
    LXSortByFileNames(names);
    return true;
}

bool LXAppPictures::ListFilesContaining(const wxString& folder, const wxString& pattern,
                                        const wxString& text, wxArrayString& names)
{
    return LXListFilesContaining(folder, pattern, text, names);
}

void LXAppPictures::CollectFolderFiles(const wxString& folder, bool withSubfolders)
{
    const fs::path root = LXFsPath(folder);
    // The program's view folders hold views of pictures, not pictures.
    fs::path name = root.filename();
    // A path that ends in a separator has an empty last component: for "/a/View/" the name comes
    // from the parent path "/a/View".
    if (name.empty())
        name = root.parent_path().filename();
    // The recursion passes through this test too, so such a folder is skipped at any depth. The
    // comparison is case-sensitive.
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
    // Directory order is unspecified; sorting by path makes the collected order repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& x, const fs::directory_entry& y) { return x.path() < y.path(); });
    // Sub-folders come first, so their files stand in m_fileList before the files of this folder.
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
        // exists follows links: a link to a file is taken, a broken link is skipped.
        if (entry.is_directory(typeError) || !entry.exists(typeError))
            continue;
        const wxString fileName = LXFsName(entry);
        // The last dot counts: "a.b.tif" has the extension "tif". A name without a dot is never
        // collected.
        const std::size_t dot = fileName.rfind('.');
        if (dot == wxString::npos)
            continue;
        const wxString extension = fileName.substr(dot + 1);
        for (const wxString& wanted : m_fileExtensions) {
            if (extension.CmpNoCase(wanted) == 0) {
                m_fileList.Add(LXPathFromBytes(entry.path().string()));
                // Stops at the first match, so an extension listed twice does not add the file
                // twice.
                break;
            }
        }
    }
}

void LXAppPictures::CollectFolderFiles(const wxString& folder)
{
    // The downcast requires this object to be the LXApp itself; the same holds for the casts in
    // the folder resolution.
    CollectFolderFiles(folder, static_cast<const LXApp&>(*this).m_includeSubFolders != 0);
}
