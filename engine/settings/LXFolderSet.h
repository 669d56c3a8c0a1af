#pragma once
// Folder lists: the history of working folders ("ZP_Folders_V00Data.bin") and the folders
// dialog's list ("ZP_Output_V00Data.bin"), one record type and one table class; Load takes the
// file id from its caller.

#include <cstddef>
#include <cstdint>

#include "engine/settings/LXSetChecks.h"
#include "engine/settings/LXSetTable.h"

#pragma pack(push, 1)
struct LXfolderSet {
    std::int16_t current;
    char name[32];        // label; only the default entry has one
    std::int16_t reserved;
    char folder[256];     // folder path ending in a separator, at most 255 bytes
};
#pragma pack(pop)

static_assert(sizeof(LXfolderSet) == 292);
static_assert(offsetof(LXfolderSet, name) == 2 && offsetof(LXfolderSet, reserved) == 34 &&
              offsetof(LXfolderSet, folder) == 36);

class LXFolderSetList : public LXSetTable<LXfolderSet> {
public:
    explicit LXFolderSetList(const wxString& folder) : LXSetTable(folder, kLXFileFolders) {}

    // fileId is kLXFileFolders (working-folder history) or kLXFileOutput (folders dialog).
    bool Load(int fileId);
    // Appends the default entry: the pictures root, current.
    bool SetDefaults();
    wxString RecordFault(const LXfolderSet& r) const override { return LXFolderSetFault(r); }
};

// The pictures root the default entry names: the home folder's "ZUZozorivo" folder, ending in
// a separator.
wxString LXDefaultPicturesRoot();
