/*
 * Supplies the crop table's ten built-in sizes, and moves a crop table found in the folder of
 * saved sets into the preferences folder.
 */
#include "engine/settings/LXCropSet.h"

#include <wx/filename.h>

#include "ground/platform/LXFileOps.h"

bool LXCropSetList::Load()
{
    return LoadStandard([this] { SetDefaults(); });
}

bool LXCropSetList::SetDefaults()
{
    // Width and height pairs; the last four are earlier sizes turned round, such as 5 x 7 and 7 x
    // 5.
    static const double kLengths[10][2] = {{8, 10}, {8, 10}, {8, 10}, {5, 7},  {3, 5},
                                           {11, 14}, {10, 8}, {7, 5},  {5, 3}, {14, 11}};
    for (int i = 0; i < 10; ++i) {
        LXcropSet* c = AppendNew();
        c->current = i == 0 ? 1 : 0;
        c->unnamed34 = 1;
        c->fullWidth = 2048;
        c->fullHeight = 2048;
        c->cropWidth = 2048;
        c->cropHeight = 2048;
        c->unnamed60 = 1.0;
        c->widthLength = kLengths[i][0];
        c->heightLength = kLengths[i][1];
        c->resolution = 12.0;
    }
    return true;
}

wxString LXAdoptStrayCropSets(const wxString& setsFolder, const wxString& prefsFolder)
{
    if (setsFolder.empty() || prefsFolder.empty())
        return wxString();
    const wxString stray = LXSetFilePath(setsFolder, kLXFileCrop);
    const wxString target = LXSetFilePath(prefsFolder, kLXFileCrop);
    // With both folders the same, going on would rename the only table to ".old", so equal paths
    // end here.
    if (stray == target || !wxFileName::FileExists(stray))
        return wxString();
    if (LXSetFileExists(target)) {
        wxString kept = target + ".old";
        // Tries names until one is free: if ".old" is taken, the table becomes ".old1", then
        // ".old2".
        for (int n = 1; LXSetFileExists(kept); ++n)
            kept = wxString::Format("%s.old%d", target, n);
        if (!LXMoveFile(target, kept, false))
            return wxString();
    }
    return LXMoveFile(stray, target, false) ? target : wxString();
}
