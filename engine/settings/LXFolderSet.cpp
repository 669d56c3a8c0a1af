/*
 * Fills a folder list from its file, or with one default entry that names the pictures root.
 */
#include "engine/settings/LXFolderSet.h"

#include <wx/filename.h>

#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"

wxString LXDefaultPicturesRoot()
{
    wxString root = LXHomeFolder();
    // Testing for empty first keeps Last() off an empty string.
    if (root.empty() || !wxFileName::IsPathSeparator(root.Last()))
        root += wxFileName::GetPathSeparator();
    return root + "ZUZozorivo" + wxFileName::GetPathSeparator();
}

bool LXFolderSetList::Load(int fileId)
{
    // Must precede LoadStandard, as the constructor always sets kLXFileFolders.
    m_fileId = fileId;
    return LoadStandard([this] { SetDefaults(); });
}

bool LXFolderSetList::SetDefaults()
{
    const wxString root = LXDefaultPicturesRoot();
    LXfolderSet* f = AppendNew();
    LXStoreNarrow(f->name, root);
    LXStoreNarrow(f->folder, root);
    SetCurrent(0);
    return true;
}
