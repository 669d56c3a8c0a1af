/*
 * Lists the regular, visible files of a folder by wildcard, optionally narrows them to names
 * containing a text, and sorts them by a normalised key. LXListFilesContaining chains the steps:
 * LXListMatching collects names in directory order, the text filter picks from them, and
 * LXSortByFileNames orders the result. Filesystem errors come back through error codes rather than
 * exceptions.
 */
#include "ground/records/LXFolderListing.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include <wx/filefn.h>

#include "ground/platform/LXSystem.h"

namespace fs = std::filesystem;

fs::path LXFsPath(const wxString& text)
{
    return fs::path(LXPathBytes(text));
}

wxString LXFsName(const fs::directory_entry& entry)
{
    return LXPathFromBytes(entry.path().filename().string());
}

bool LXIsHiddenName(const wxString& name)
{
    return name.StartsWith(".");
}

namespace {

// Wildcard match ("*", "?") ignoring letter case, as file patterns match on the original
// platform.
// An empty pattern matches every file.
bool MatchesPattern(const wxString& name, const wxString& pattern)
{
    return pattern.empty() || wxMatchWild(pattern.Lower(), name.Lower(), false);
}

}  // namespace

bool LXListMatching(const wxString& folder, const wxString& pattern, wxArrayString& names)
{
    names.Clear();
    if (folder.empty())
        return false;
    std::error_code ec;
    fs::directory_iterator it(LXFsPath(folder), ec);
    if (ec)
        return false;
    // A failed increment ends the walk; the names gathered so far are kept and the result is still
    // true.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::error_code typeError;
        // The separate error code means an entry whose type cannot be read is skipped without
        // ending the walk.
        if (!it->is_regular_file(typeError))
            continue;
        const wxString name = LXFsName(*it);
        if (!LXIsHiddenName(name) && MatchesPattern(name, pattern))
            names.Add(name);
    }
    return true;
}

namespace {

wxString NormalisedForSort(const wxString& name)
{
    // Only the file-name component is normalised: a "+" or "nm" in a folder above it (a
    // temporary folder, "/data/run+2/") must not cut the path.
    const std::size_t slash = name.rfind('/');
    // Recurses once at most, since the part after the last slash contains none.
    if (slash != wxString::npos)
        return name.substr(0, slash + 1) + NormalisedForSort(name.substr(slash + 1));
    wxString text = name;
    text.Replace("_F.", ".");
    std::size_t cut = text.find('+');
    if (cut == wxString::npos)
        cut = text.find("nm");
    if (cut == wxString::npos)
        return text;
    // Drops what lies between the cut and the last underscore: "img+450nm_003_F.tif" becomes
    // "img003.tif". Without an underscore all after the cut goes, extension included.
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
    // Names with equal keys keep their incoming order; a plain sort could shuffle them.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first.compare(y.first) < 0; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        names[i] = keyed[i].second;
}

bool LXListFilesContaining(const wxString& folder, const wxString& pattern, const wxString& text,
                           wxArrayString& names)
{
    wxArrayString all;
    names.Clear();
    if (!LXListMatching(folder, pattern, all))
        return false;
    const wxString wanted = text.Upper();
    for (const wxString& name : all) {
        // The search starts at the second character, so a match only at the very start of a name
        // does not count. An empty text selects nothing, yet the call still succeeds.
        const std::size_t at = name.Upper().find(wanted, 1);
        if (!wanted.empty() && at != wxString::npos)
            names.Add(name);
    }
    LXSortByFileNames(names);
    return true;
}
