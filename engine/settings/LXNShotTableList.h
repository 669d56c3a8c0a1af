#pragma once
// Storage of the 26 N-shot tables ("ZP_NShot_V00Data.bin") and of the 120 N-light sets
// ("ZP_NLight_V00Data.bin"). The application object holds both arrays in place; these tables
// copy them between the files and memory.

#include "engine/nshot/NShotRecords.h"
#include "engine/settings/LXSetChecks.h"
#include "engine/settings/LXSetTable.h"

class LXNShotTableList : public LXSetTable<NShotTable> {
public:
    explicit LXNShotTableList(const wxString& folder) : LXSetTable(folder, kLXFileNShot) {}

    // A missing file is created with the 26 built-in tables. A file that is not exactly 26 whole
    // sound tables, or cannot be read, is checked as every set file is (LXSetTable::LoadStandard):
    // it is kept as "<name>.bad" (or the next free "<name>.badN"), its sound tables stay at their
    // places and the built-in ones take the others', and the user is told, under "N-Shot Table",
    // "File corrupted .... re-initialized" with what was lost and the kept file's path. When the
    // file cannot be set aside (read-only, or the rename fails) it is left untouched and the
    // result is false.
    bool Load();

    // Appends the 26 built-in tables and makes the first one current.
    bool SetDefaults();

    wxString RecordFault(const NShotTable& r) const override { return LXNShotTableFault(r); }
    std::size_t FixedCount() const override { return kNShotTableCount; }
    bool BuiltInAt(std::size_t index, NShotTable& out) const override;
    bool SetAsideUnreadable() const override { return true; }
    wxString DamageCaption() const override { return "N-Shot Table"; }
    wxString DamageLead() const override { return "File corrupted .... re-initialized"; }
};

class LXNLightSetList : public LXSetTable<NLightSet> {
public:
    explicit LXNLightSetList(const wxString& folder) : LXSetTable(folder, kLXFileNLight) {}

    // Standard (LXSetTable::LoadStandard): the file holds the 120 sets; a damaged or missing one
    // is replaced by the built-in set of its place. A missing file is made of the 120 built-in sets.
    bool Load();
    bool SetDefaults();
    wxString RecordFault(const NLightSet& r) const override { return LXNLightSetFault(r); }
    std::size_t FixedCount() const override { return kNLightSetCount; }
    bool BuiltInAt(std::size_t index, NLightSet& out) const override;
};
