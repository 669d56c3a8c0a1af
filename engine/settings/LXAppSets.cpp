/*
 * Reads and edits the saved capture, metadata, developer, folder, graphic, range and sharpen sets
 * on behalf of the rest of the program. A method that needs a table builds a fresh list object on
 * the sets folder and loads it, so no loaded table is shared between calls. Edits change records
 * in place and then call Write or WriteBehind, except the range selection, which is stored when
 * its list is released. Where the files live and which defaults apply is decided by m_setsEnv
 * first, then by the running application, then by a fixed fallback. The profile names last applied
 * stay in m_developNames.
 */
#include "engine/settings/LXAppSets.h"

#include "engine/app/LXApp.h"
#include "ground/records/LXIccHeader.h"
#include "engine/app/LXMonitorProfile.h"

#include <cstring>

#include <wx/filename.h>

#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/settings/LXCropSet.h"
#include "engine/settings/LXFolderSet.h"

LXAppSets::LXAppSets()
{
    // Both arrays are cleared as raw bytes, padding included.
    std::memset(static_cast<void*>(m_nshotTables), 0, sizeof m_nshotTables);
    std::memset(static_cast<void*>(m_nlightSets), 0, sizeof m_nlightSets);
}

// Gives the application only when this object is the LXAppSets part of it. A separate LXAppSets
// gets null even while the application runs, and so never picks up its folders or options by
// accident.
const LXApp* LXAppSets::OwnApp() const
{
    // The cast also yields null when there is no application object yet or it is of another class.
    const auto* app = dynamic_cast<const LXApp*>(wxTheApp);
    return app && static_cast<const LXAppSets*>(app) == this ? app : nullptr;
}

wxString LXAppSets::SetsFolder() const
{
    if (!m_setsEnv.folder.empty())
        return m_setsEnv.folder;
    // Inside the running application the set files live in its preferences folder.
    if (const LXApp* app = OwnApp())
        return app->m_prefsFolder;
    return wxString();
}

// One non-empty name is enough for the environment's three names to be taken as a whole. With only
// monitor set, for example, grey and defaultOutput come back empty instead of being filled in from
// the application.
LXCaptureProfileNames LXAppSets::CaptureProfiles() const
{
    const LXCaptureProfileNames& p = m_setsEnv.profiles;
    if (!p.monitor.empty() || !p.grey.empty() || !p.defaultOutput.empty())
        return p;
    LXCaptureProfileNames names;
    if (const LXApp* app = OwnApp()) {
        names.monitor = app->m_rgbProfileName;
        names.grey = app->m_grayProfileName;
        names.defaultOutput = app->m_srgbProfileName;
    }
    return names;
}

wxString LXAppSets::ColorFolder() const
{
    // A separate object without a colour folder of its own gets the empty string here and does not
    // reach the program-wide folder below.
    if (!m_setsEnv.colorFolder.empty() || !OwnApp())
        return m_setsEnv.colorFolder;
    return LXColorFolder();
}

int LXAppSets::HistoryLimit() const
{
    // An installed callback outranks the application's own count; 60 serves only an object that
    // has neither.
    if (m_setsEnv.historyLimit)
        return m_setsEnv.historyLimit();
    if (const LXApp* app = OwnApp())
        return app->m_recentFolderCount;
    return 60;
}

bool LXAppSets::NShotModeOn() const
{
    if (m_setsEnv.nshotModeOn)
        return m_setsEnv.nshotModeOn();
    if (const LXApp* app = OwnApp())
        return app->m_useNShotTable != 0;
    return false;
}

// Goes either to the environment's callback, in which case the application's stored header stays
// untouched, or to the application's own header buffers. With neither present nothing happens.
void LXAppSets::ReadInputProfileHeader(const wxString& path, bool grey)
{
    if (m_setsEnv.readIccProfileHeader) {
        m_setsEnv.readIccProfileHeader(path, grey);
        return;
    }
    // The develop settings' profile information: header bytes [1] RGB, [2] grey, and sizes.
    if (LXApp* app = const_cast<LXApp*>(OwnApp()))
        ReadIccProfileHeader(path, grey ? app->m_grayProfileSize : app->m_rgbProfileSize,
                             app->m_profileHeaders[grey ? 2 : 1], nullptr, false);
}

wxString LXWithOneTrailingSeparator(const wxString& path)
{
    wxString p = path;
    // Blanks go first, because a separator followed by blanks would otherwise not be seen as the
    // last character. "/a/b// " becomes "/a/b//", then "/a/b", and is returned as "/a/b/" where
    // the separator is a slash. An empty path comes back as the separator alone.
    p.Trim(true);
    while (!p.empty() && wxFileName::IsPathSeparator(p.Last()))
        p.RemoveLast();
    return p + wxFileName::GetPathSeparator();
}

// ---------------------------------------------------------------------------------------------
// Capture sets

LXcaptureSet* LXAppSets::FindActiveSet(LXCaptureSetList& table)
{
    // The first record with any nonzero flag wins. The result points into the caller's table, so a
    // change made through it is saved by that table's Write, and the pointer must not outlive the
    // table.
    for (std::int16_t i = 0; i < table.Count(); ++i)
        if (table.Item(i)->active != 0)
            return table.Item(i);
    return nullptr;
}

bool LXAppSets::GetActiveCaptureSet(LXcaptureSet* out)
{
    if (!out)
        return false;
    LXCaptureSetList t(SetsFolder(), CaptureProfiles());
    if (!t.Load() || t.Count() == 0)
        return false;
    for (std::int16_t i = 0; i < t.Count(); ++i) {
        // Only a flag of exactly 1 counts here. The record is copied out because the table is gone
        // once the method returns.
        if (t.Item(i)->active == 1) {
            std::memcpy(static_cast<void*>(out), t.Item(i), sizeof *out);
            return true;
        }
    }
    return false;
}

// Loads the table only to learn whether it is readable and has entries; the user is told at once
// when it is not.
bool LXAppSets::CheckCaptureSets()
{
    LXCaptureSetList t(SetsFolder(), CaptureProfiles());
    if (!t.Load() || t.Count() == 0) {
        LXMessageBox("Error on accessing file", "Capture Data Lists Error",
                     wxOK | wxICON_INFORMATION | wxCENTRE);
        return false;
    }
    return true;
}

bool LXAppSets::GetActiveCapturePreset(LXcapturePreset* out)
{
    if (!out)
        return false;
    // With no active set there is no active preset: false, and out is left alone.
    LXcaptureSet set;
    if (!GetActiveCaptureSet(&set))
        return false;
    // The index comes from the file, so it is checked before it picks one of the presets 0 to 2.
    if (set.activePreset < 0 || set.activePreset > 2)
        return false;
    std::memcpy(static_cast<void*>(out), &set.preset[set.activePreset], sizeof *out);
    return true;
}

bool LXAppSets::CaptureSetNames(wxArrayString& names)
{
    LXCaptureSetList t(SetsFolder(), CaptureProfiles());
    if (!t.Load() || t.Count() == 0)
        return false;
    // The caller's list is cleared only after a good load, so a failure leaves its old contents in
    // place.
    names.Clear();
    for (std::int16_t i = 0; i < t.Count(); ++i)
        names.Add(LXLoadNarrow(t.Item(i)->name));
    return true;
}

bool LXAppSets::SetActiveCaptureSet(int n)
{
    if (n < 0)
        return false;
    LXCaptureSetList t(SetsFolder(), CaptureProfiles());
    if (!t.Load() || t.Count() == 0)
        return false;
    if (n < t.Count()) {
        // Every flag is rewritten, not just the chosen one, so exactly one set ends up active:
        // with three sets and n = 1 the flags become 0, 1, 0. An n at or past the end changes
        // nothing and still returns true.
        for (std::int16_t i = 0; i < t.Count(); ++i)
            t.Item(i)->active = i == n ? 1 : 0;
        t.Write();
    }
    return true;
}

bool LXAppSets::StorePresetSetName(int kind, const void* record)
{
    if (!record)
        return false;
    LXCaptureSetList t(SetsFolder(), CaptureProfiles());
    if (!t.Load())
        return false;
    LXcaptureSet* set = nullptr;
    // The preset index is part of the search, so an active set whose index lies outside 0 to 2 is
    // passed over and a later active one may be used. FindActiveSet would stop at the first.
    for (std::int16_t i = 0; i < t.Count() && !set; ++i)
        if (t.Item(i)->active != 0 && t.Item(i)->activePreset >= 0 && t.Item(i)->activePreset <= 2)
            set = t.Item(i);
    if (!set)
        return false;
    // Only kind 9 changes a record. For other kinds the table is written back as loaded and the
    // result is still true. The record arrives untyped, so the name is reached by its offset, and
    // its size is passed along because a plain char pointer carries none.
    if (kind == 9) {
        // The name of a range set (text at offset 2 of an LXrangeSet).
        const wxString name = LXLoadNarrow(static_cast<const char*>(record) + offsetof(LXrangeSet, name),
                                           sizeof(LXrangeSet::name));
        LXStoreNarrow(set->preset[set->activePreset].range, name);
    }
    t.Write();
    return true;
}

bool LXAppSets::SetActivePresetFlag(int value)
{
    LXCaptureSetList t(SetsFolder(), CaptureProfiles());
    if (!t.Load())
        return false;
    LXcaptureSet* set = FindActiveSet(t);
    if (!set || set->activePreset < 0 || set->activePreset > 2)
        return false;
    // Only the low byte is kept: 256 is stored as 0 and -1 as 255.
    set->preset[set->activePreset].presetFlag = static_cast<std::uint8_t>(value & 0xFF);
    t.Write();
    return true;
}

// Works like SetActivePresetFlag but reports nothing, so a caller cannot tell when the table was
// unreadable or no usable preset was active.
void LXAppSets::SetActivePresetMode(int value)
{
    LXCaptureSetList t(SetsFolder(), CaptureProfiles());
    if (!t.Load())
        return;
    LXcaptureSet* set = FindActiveSet(t);
    if (!set || set->activePreset < 0 || set->activePreset > 2)
        return;
    set->preset[set->activePreset].mode = static_cast<std::int16_t>(value);
    t.Write();
}

// Replaces the whole active record, its active flag and preset index included, with the caller's.
// Unless all is set, the two keep flags of each preset survive from the stored record.
bool LXAppSets::StoreActiveCaptureSet(const LXcaptureSet* record, bool all)
{
    if (!record)
        return false;
    LXCaptureSetList t(SetsFolder(), CaptureProfiles());
    if (!t.Load() || t.Count() == 0)
        return false;
    LXcaptureSet* set = FindActiveSet(t);
    if (!set)
        return false;
    // Saved before the copy below, which overwrites them.
    std::uint8_t keep[3][2];
    for (int k = 0; k < 3; ++k) {
        keep[k][0] = set->preset[k].keepFlag1;
        keep[k][1] = set->preset[k].keepFlag2;
    }
    std::memcpy(static_cast<void*>(set), record, sizeof *set);
    if (!all) {
        for (int k = 0; k < 3; ++k) {
            set->preset[k].keepFlag1 = keep[k][0];
            set->preset[k].keepFlag2 = keep[k][1];
        }
    }
    // This index came in with the caller's record, not from the one just replaced, so it needs its
    // own range check.
    if (set->activePreset >= 0 && set->activePreset <= 2) {
        const LXcapturePreset& p = set->preset[set->activePreset];
        if (LXLoadNarrow(p.developer.inputRgb).empty()) {
            m_developNames[kLXInputRgb] = LXLoadNarrow(p.developer.inputRgb);
            m_developNames[kLXInputGrey] = LXLoadNarrow(p.developer.inputGrey);
            m_developNames[kLXOutputRgb] = LXLoadNarrow(p.outputRgb);
            m_developNames[kLXOutputGrey] = LXLoadNarrow(p.outputGry);
        }
    }
    t.WriteBehind();
    return true;
}

// Takes over the profile names of a preset and then reads the header of the input profile that its
// mode calls for. Null leaves everything as it was.
void LXAppSets::ApplyDeveloperNames(const LXcapturePreset* preset)
{
    if (!preset)
        return;
    m_developNames[kLXInputRgb] = LXLoadNarrow(preset->developer.inputRgb);
    m_developNames[kLXInputGrey] = LXLoadNarrow(preset->developer.inputGrey);
    m_developNames[kLXOutputRgb] = LXLoadNarrow(preset->outputRgb);
    m_developNames[kLXOutputGrey] = LXLoadNarrow(preset->outputGry);
    m_developNames[kLXOutputCmy] = LXLoadNarrow(preset->outputCmy);
    // "None" is turned into an empty name before the path is built; otherwise the path below would
    // point at a file called "None".
    for (wxString& name : m_developNames)
        if (name == "None")
            name.clear();
    // Any nonzero mode selects the grey input profile and header; zero selects the RGB ones.
    const bool grey = preset->mode != 0;
    const wxString path = LXWithOneTrailingSeparator(ColorFolder()) +
                          m_developNames[grey ? kLXInputGrey : kLXInputRgb];
    ReadInputProfileHeader(path, grey);
}

// ---------------------------------------------------------------------------------------------
// Custom metadata sets

bool LXAppSets::LoadCurrentCustom(LXcustomMeta& out)
{
    // The count is checked before CurrentIndex is used, as an empty table has no record to copy.
    LXCustomMetaList t(SetsFolder());
    if (!t.Load() || t.Count() == 0)
        return false;
    std::memcpy(static_cast<void*>(&out), t.Item(t.CurrentIndex()), sizeof out);
    return true;
}

namespace {

// The labels of the shown fields in display order: for k = 1..28 the first entry of order k.
wxArrayString ShownLabels(const LXcustomMeta& set)
{
    // The result is packed, so a label's place in it is not always its order. Fields of order 1, 3
    // and 3 give two labels: that of order 1 and that of the first field of order 3. Orders of
    // zero or below never appear.
    wxArrayString labels;
    for (int k = 1; k <= kLXIptcFieldCount; ++k) {
        for (const LXcustomField& f : set.fields) {
            if (f.Order == k) {
                labels.Add(LXLoadNarrow(f.Label));
                break;
            }
        }
    }
    return labels;
}

// The low byte of a value, sign-extended, as the field code and order comparisons take it.
int LowByte(int v)
{
    // For example 261 gives 5, and 200 gives -56.
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(v & 0xFF));
}

// The low byte of the field code of the set's field whose order is the low byte of key (byOrder),
// or of the order of the field whose code is; false, with 255, when no field has it, and false
// when the byte found has its top bit set.
bool CustomFieldByte(const LXcustomMeta& set, int key, bool byOrder, std::uint8_t& out)
{
    for (const LXcustomField& f : set.fields) {
        const int order = f.Order, code = f.Indx;
        if ((byOrder ? order : code) == LowByte(key)) {
            // The first match settles the answer. A byte of 128 or more is still handed out, but
            // with false, so the caller must look at the result and not only at out.
            out = static_cast<std::uint8_t>((byOrder ? code : order) & 0xFF);
            return (out & 0x80) == 0;
        }
    }
    out = 255;
    return false;
}

}  // namespace

bool LXAppSets::GetCustomFieldLabels(wxArrayString& labels)
{
    LXcustomMeta set;
    if (!LoadCurrentCustom(set))
        return false;
    labels = ShownLabels(set);
    return true;
}

// Returns -1 when there is no table or it is empty, 0 when fields is null, and otherwise the
// number of fields with an order above zero. Zero can therefore also mean that a set shows no
// fields.
int LXAppSets::GetCustomSet(int n, LXcustomMeta* out, LXcustomField* fields)
{
    LXCustomMetaList t(SetsFolder());
    if (!t.Load() || t.Count() == 0)
        return -1;
    // An n outside the table, such as -1, selects the current set instead of failing.
    const LXcustomMeta* set = (n >= 0 && n < t.Count()) ? t.Item(static_cast<std::int16_t>(n))
                                                        : t.Item(t.CurrentIndex());
    if (out)
        std::memcpy(static_cast<void*>(out), set, sizeof *out);
    if (!fields)
        return 0;
    std::memcpy(static_cast<void*>(fields), set->fields, sizeof set->fields);
    int shown = 0;
    for (const LXcustomField& f : set->fields)
        if (f.Order > 0)
            ++shown;
    return shown;
}

bool LXAppSets::GetCustomFieldLabel(int code, wxString& out)
{
    LXcustomMeta set;
    if (!LoadCurrentCustom(set))
        return false;
    out.clear();
    for (const LXcustomField& f : set.fields) {
        if (f.Indx == LowByte(code)) {
            out = LXLoadNarrow(f.Label);
            break;
        }
    }
    // A field whose label is empty is reported like a missing one. When the table cannot be
    // loaded, out keeps its old text, as it is cleared only after that.
    return !out.empty();
}

bool LXAppSets::GetCustomFieldIndex(int order, std::uint8_t& out)
{
    LXcustomMeta set;
    // If loading fails, the lookup is skipped and out is not written; if no field has this order,
    // out becomes 255. Both give false.
    return LoadCurrentCustom(set) && CustomFieldByte(set, order, true, out);
}

bool LXAppSets::GetCustomFieldOrder(int code, std::uint8_t& out)
{
    LXcustomMeta set;
    return LoadCurrentCustom(set) && CustomFieldByte(set, code, false, out);
}

bool LXAppSets::GetCustomSetName(int n, wxString& out)
{
    LXcustomMeta set;
    // GetCustomSet falls back to the current set, so an n out of range yields that set's name and
    // not a failure.
    if (GetCustomSet(n, &set, nullptr) < 0)
        return false;
    out = LXLoadNarrow(set.Name);
    return true;
}

bool LXAppSets::FindCustomSet(const char* name, LXcustomMeta* out)
{
    LXCustomMetaList t(SetsFolder());
    if (!t.Load())
        return false;
    for (std::int16_t i = 0; i < t.Count(); ++i) {
        if (LXFieldEquals(t.Item(i)->Name, name)) {
            // With a null out the method is a plain test for whether the name exists.
            if (out)
                std::memcpy(static_cast<void*>(out), t.Item(i), sizeof *out);
            return true;
        }
    }
    return false;
}

std::uint8_t LXAppSets::GetCustomElapsedTime()
{
    LXcustomMeta set;
    // An unreadable table and a stored zero look the same to the caller.
    return LoadCurrentCustom(set) ? set.elapsedTime : 0;
}

// ---------------------------------------------------------------------------------------------
// IPTC metadata sets

bool LXAppSets::IptcSetNames(wxArrayString& names)
{
    LXIptcMetaList t(SetsFolder());
    if (!t.Load() || t.Count() == 0)
        return false;
    names.Clear();
    for (std::int16_t i = 0; i < t.Count(); ++i)
        names.Add(LXLoadNarrow(t.Item(i)->m_name));
    return true;
}

bool LXAppSets::GetIptcSet(int n, LXiptcMeta* out)
{
    if (!out)
        return false;
    LXIptcMetaList t(SetsFolder());
    // Unlike GetCustomSet, an index outside the table is refused here.
    if (!t.Load() || n < 0 || n >= t.Count())
        return false;
    *out = *t.Item(static_cast<std::int16_t>(n));
    return true;
}

bool LXAppSets::StoreCurrentIptcSet(const LXiptcMeta* set)
{
    if (!set)
        return false;
    LXIptcMetaList t(SetsFolder());
    if (!t.Load() || t.Count() == 0)
        return false;
    // Slot 0 takes the caller's record first and gets its flag and name afterwards, so it ends up
    // called "Current" whatever name the caller's record carried.
    t.Set(0, *set);
    LXiptcMeta& rec = *t.Item(0);
    rec.m_setFlag = 1;
    LXStoreNarrow(rec.m_name, "Current");
    t.SetCurrent(0);
    return t.Write();
}

// Brings the stored tables into a usable state: stray crop sets are moved in first, then the
// current IPTC set is tied to the current custom set. False means that one of those two tables is
// unreadable or empty.
bool LXAppSets::LoadStartupSets()
{
    // The crop table an earlier version left beside the saved whole sets joins the others.
    if (const LXApp* app = OwnApp()) {
        const wxString moved = LXAdoptStrayCropSets(app->m_prefsSetsFolder, SetsFolder());
        // OwnApp returns a const pointer to what is this very object, so the const is cast away to
        // write the log, and only when something was moved.
        if (!moved.empty())
            const_cast<LXApp*>(app)->WriteHardwareLog("Crop sets moved into the preferences folder: " + moved + "\n");
    }
    LXcustomMeta custom;
    if (!LoadCurrentCustom(custom))
        return false;
    LXIptcMetaList t(SetsFolder());
    if (!t.Load() || t.Count() == 0)
        return false;
    LXiptcMeta& rec = *t.Item(t.CurrentIndex());
    // Only an empty link is filled in; a custom set already named there is kept.
    if (LXLoadNarrow(rec.m_customSetName).empty())
        LXStoreNarrow(rec.m_customSetName, LXLoadNarrow(custom.Name));
    t.Write();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Developer sets

int LXAppSets::GetDeveloperSet(int n, LXdeveloperSet* out)
{
    LXDeveloperSetList t(SetsFolder());
    if (!out || !t.Load() || n < 0 || n >= t.Count())
        return 0;
    std::memcpy(static_cast<void*>(out), t.Item(static_cast<std::int16_t>(n)), sizeof *out);
    return 1;
}

int LXAppSets::FindDeveloperSet(const char* name)
{
    LXDeveloperSetList t(SetsFolder());
    if (!t.Load())
        return 0;
    // The search runs to the end, so the last of several equal names wins: names A, B, B give 2
    // for B. The result 0 stands both for the first set and for no match.
    int found = 0;
    for (std::int16_t i = 0; i < t.Count(); ++i)
        if (LXFieldEquals(t.Item(i)->name, name))
            found = i;
    return found;
}

bool LXAppSets::DeveloperSetNames(wxArrayString& names)
{
    LXDeveloperSetList t(SetsFolder());
    if (!t.Load() || t.Count() == 0)
        return false;
    names.Clear();
    for (std::int16_t i = 0; i < t.Count(); ++i)
        names.Add(LXLoadNarrow(t.Item(i)->name));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Folder histories

bool LXAppSets::AddFolderHistory(const wxString& path, int fileId)
{
    LXFolderSetList t(SetsFolder());
    if (!t.Load(fileId))
        return false;
    // Stored folders carry one trailing separator, so the path is brought to the same form; "/a/b"
    // and "/a/b/" then find the same entry.
    const wxString folder = LXWithOneTrailingSeparator(path);
    // A path that does not fit the folder slot whole is refused rather than stored cut.
    if (LXToUtf8Cut(folder, sizeof(LXfolderSet::folder) - 1) != std::string(folder.utf8_str()))
        return false;

    // Paths compare as the file system does: exactly.
    std::int16_t match = -1;
    std::int16_t defaultIndex = -1;
    for (std::int16_t i = 0; i < t.Count(); ++i) {
        // The folder is compared before the name, so when the match is the "Default" record itself
        // the loop ends with defaultIndex still -1 and that record is kept.
        if (LXLoadNarrow(t.Item(i)->folder) == folder) {
            match = i;
            break;
        }
        if (LXFieldEquals(t.Item(i)->name, "Default"))
            defaultIndex = i;
    }
    if (match < 0) {
        LXfolderSet* rec = t.AppendNew();
        if (!rec)
            return false;
        LXStoreNarrow(rec->folder, folder);
        match = static_cast<std::int16_t>(t.Count() - 1);
    }
    // The mark is set before the removal because "Default" always lies ahead of match. With
    // "Default" at 0 and match at 3, removing first would move the folder to 2 and leave match
    // pointing at its neighbour.
    t.SetCurrent(match);
    if (defaultIndex >= 0)
        t.Remove(defaultIndex);
    const int limit = HistoryLimit();
    // New folders join at the end, so the entry at 0 is the one to go: with a limit of 60, a 61st
    // entry pushes it out. One call removes at most one entry this way.
    if (t.Count() > limit) {
        std::int16_t oldest = 0;
        t.Remove(oldest);
    }
    t.WriteBehind();
    return true;
}

bool LXAppSets::RemoveFolderHistory(const wxString& path, int fileId)
{
    LXFolderSetList t(SetsFolder());
    if (!t.Load(fileId))
        return false;
    const wxString folder = LXWithOneTrailingSeparator(path);
    for (std::int16_t i = 0; i < t.Count(); ++i) {
        if (LXLoadNarrow(t.Item(i)->folder) == folder) {
            t.Remove(i);
            // After the removal the following entry has moved into slot i, and that one becomes
            // current. The loop must stop here, since its indexes no longer fit the list.
            t.SetCurrent(i);
            break;
        }
    }
    // A path that is not in the history is no error: the table is written back and the result is
    // true.
    t.Write();
    return true;
}

// Loads the folder table only for what Load itself does, since neither its result nor the records
// are used. A missing file is passed over beforehand.
void LXAppSets::CheckFolderHistory()
{
    if (!LXSetFileExists(LXSetFilePath(SetsFolder(), kLXFileFolders)))
        return;
    LXFolderSetList t(SetsFolder());
    t.Load(kLXFileFolders);
}

bool LXAppSets::FolderHistory(int fileId, wxArrayString& folders, int* current)
{
    LXFolderSetList t(SetsFolder());
    // Both outputs are reset before loading, so a failure leaves an empty list and index 0. Index
    // 0 is also the answer when no entry is marked; if several are, the last one counts.
    folders.Clear();
    if (current)
        *current = 0;
    if (!t.Load(fileId))
        return false;
    for (std::int16_t i = 0; i < t.Count(); ++i) {
        folders.Add(LXLoadNarrow(t.Item(i)->folder));
        if (current && t.Item(i)->current != 0)
            *current = i;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Graphic, range and sharpen sets

int LXAppSets::GetCurrentGraphicSet(LXgraphicSet* out)
{
    LXGraphicSetList t(SetsFolder());
    if (!out || !t.Load() || t.Count() == 0)
        return 0;
    std::memcpy(static_cast<void*>(out), t.Item(t.CurrentIndex()), sizeof *out);
    return 1;
}

// The records are copied, so they stay valid after the table is released. An unreadable table
// gives an empty vector, just like one without sets.
std::vector<LXrangeSet> LXAppSets::GetRangeSets()
{
    std::vector<LXrangeSet> sets;
    LXRangeSetList t(SetsFolder());
    if (t.Load())
        for (std::int16_t i = 0; i < t.Count(); ++i)
            sets.push_back(*t.Item(i));
    return sets;
}

int LXAppSets::SelectRangeSet(const wxString& name)
{
    LXRangeSetList t(SetsFolder());
    if (!t.Load() || t.Count() == 0)
        return 0;
    // A name too long for the field is not searched for at all, because its cut form could match a
    // different set that shares the same first bytes.
    const std::string narrow = LXToUtf8Cut(name, sizeof(LXrangeSet::name) - 1);
    // m_meterRangeName changes only when a set was found, yet the method returns 1 either way; 0
    // is kept for an unreadable or empty table.
    if (narrow == std::string(name.utf8_str()) && t.SelectByName(narrow.c_str(), m_meterRange))
        m_meterRangeName = name;
    return 1;  // releasing the table stores the selection
}

// Copies the records out as GetRangeSets does, with an empty vector on failure.
std::vector<LXsharpenSet> LXAppSets::GetSharpenSets()
{
    std::vector<LXsharpenSet> sets;
    LXSharpenSetList t(SetsFolder());
    if (t.Load())
        for (std::int16_t i = 0; i < t.Count(); ++i)
            sets.push_back(*t.Item(i));
    return sets;
}
