#pragma once
// Storage of the 26 N-shot tables ("ZP_NShot_V00Data.bin") and of the 120 N-light sets
// ("ZP_NLight_V00Data.bin"). The application object holds both arrays in place; these tables
// copy them between the files and memory.

#include "nshot/NShotRecords.h"
#include "settings/LXSetChecks.h"
#include "settings/LXSetTable.h"

class LXNShotTableList : public LXSetTable<NShotTable> {
public:
    explicit LXNShotTableList(const wxString& folder) : LXSetTable(folder, kLXFileNShot) {}

    // A missing file is created with the 26 built-in tables. A file that is not exactly 26
    // whole tables (also 26 and a partial one), or cannot be read, is kept as "<name>.bad" (or
    // the next free "<name>.badN"), the 26 built-in tables are written in its place and the user
    // is told "File corrupted .... re-initialized" with the kept file's path; 26 tables of which
    // one holds values the program never writes are kept aside the same way, with the settings
    // box of LXSetAsideDamagedFile. When the file
    // cannot be set aside (read-only, or the rename fails) it is left untouched and the result
    // is false.
    bool Load();

    // Appends the 26 built-in tables and makes the first one current.
    bool SetDefaults();

    // Path of the file a bad file was set aside as by the last Load (empty when none).
    const wxString& BadPath() const { return m_badPath; }

    wxString RecordFault(const NShotTable& r) const override { return LXNShotTableFault(r); }

private:
    wxString m_badPath;
};

class LXNLightSetList : public LXSetTable<NLightSet> {
public:
    explicit LXNLightSetList(const wxString& folder) : LXSetTable(folder, kLXFileNLight) {}

    // Standard: the file is read when it exists (no count check), else the 120 built-in sets
    // are written. A file with a damaged set is kept aside (LXSetAsideDamagedFile).
    bool Load();
    bool SetDefaults();
    wxString RecordFault(const NLightSet& r) const override { return LXNLightSetFault(r); }
};
