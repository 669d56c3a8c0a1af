#pragma once
// Named-set access of the application object: capture sets and presets, light-band sets,
// metadata sets, developer, folder history, graphic, range and sharpen sets, N-shot tables.
//
// LXApp derives from this class, so every member is reached as wxGetApp().m_name.
//
// The methods keep no table open: each call constructs a table of the kind it needs from the
// set folder, loads it, reads or changes records, writes the file when it changed something and
// releases the table. Only the 26 N-shot tables and the 120 N-light sets live here in place.
// GUI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "engine/nshot/NShotRecords.h"
#include "engine/settings/LXCaptureSet.h"
#include "engine/settings/LXCustomMeta.h"
#include "engine/settings/LXDeveloperSet.h"
#include "engine/settings/LXGraphicSet.h"
#include "engine/settings/LXIptcMetaList.h"
#include "engine/settings/LXNShotPlan.h"
#include "engine/settings/LXRangeSet.h"
#include "engine/settings/LXSharpenSet.h"


// What the set methods take from the rest of the application object. An empty field or hook
// means: take it from the running application (its preferences folder, colour folder and
// profile names, the history limit and N-shot switch of the preferences, the profile header
// reader, the current camera back's sensor). Tests fill it directly.
struct LXSetsEnvironment {
    // The folder that holds the "<kind>Data.bin" files; when empty, the application's
    // preferences folder.
    wxString folder;
    // The colour-profile folder, and the three profile names the built-in capture sets use.
    wxString colorFolder;
    LXCaptureProfileNames profiles;
    // Most entries of the working-folder history (a preference, default 60).
    std::function<int()> historyLimit;
    // The preference that switches N-shot capture on.
    std::function<bool()> nshotModeOn;
    // The current camera back's sensor: no value when no camera back is attached, true for a
    // monochrome sensor.
    std::function<std::optional<bool>()> cameraIsMonochrome;
    // Reads an ICC profile's header into the develop settings' grey (true) or RGB profile
    // information.
    std::function<void(const wxString& path, bool grey)> readIccProfileHeader;
};

// Indexes of LXAppSets::m_developNames.
enum LXDevelopName { kLXInputRgb, kLXInputGrey, kLXOutputRgb, kLXOutputGrey, kLXOutputCmy };

class LXAppSets {
public:
    LXAppSets();

    LXSetsEnvironment m_setsEnv;

    // Held in place: the N-shot tables (table number n at index n - 1) and the N-light sets
    // (entries 10p .. 10p+9 belong to panel p).
    NShotTable m_nshotTables[kNShotTableCount];
    NLightSet m_nlightSets[kNLightSetCount];

    // The selected meter range set: its five arrays (low, high, red, green, blue) and name.
    std::uint16_t m_meterRange[kLXMeterRangeValues] = {};
    wxString m_meterRangeName;
    // Input RGB, input grey, output RGB, output grey and output CMY profile names of the
    // develop settings.
    wxString m_developNames[5];

    // Start-up steps.
    int SelectRangeSet(const wxString& name);
    bool LoadStartupSets();

    // Capture sets.
    bool GetActiveCaptureSet(LXcaptureSet* out);
    bool CheckCaptureSets();
    bool GetActiveCapturePreset(LXcapturePreset* out);
    // The capture sets' names in table order; false when there is no table or it is empty.
    bool CaptureSetNames(wxArrayString& names);
    bool SetActiveCaptureSet(int n);
    bool StorePresetSetName(int kind, const void* record);
    bool SetActivePresetFlag(int value);
    void SetActivePresetMode(int value);
    bool StoreActiveCaptureSet(const LXcaptureSet* set, bool all);
    void ApplyDeveloperNames(const LXcapturePreset* preset);

    // N-light sets.
    bool GetNLightSet(int n, NLightSet* out);
    bool LoadNLightSets();
    bool SaveNLightSets();

    // Custom metadata sets.
    bool GetCustomFieldLabels(wxArrayString& labels);
    int GetCustomSet(int n, LXcustomMeta* out, LXcustomField* fields);
    bool GetCustomFieldLabel(int code, wxString& out);
    bool GetCustomFieldIndex(int order, std::uint8_t& out);
    bool GetCustomFieldOrder(int code, std::uint8_t& out);
    bool GetCustomSetName(int n, wxString& out);
    bool FindCustomSet(const char* name, LXcustomMeta* out);
    std::uint8_t GetCustomElapsedTime();

    // IPTC metadata sets.
    // The IPTC sets' names; false when there is no table or it is empty.
    bool IptcSetNames(wxArrayString& names);
    bool GetIptcSet(int n, LXiptcMeta* out);
    bool StoreCurrentIptcSet(const LXiptcMeta* set);

    // Developer sets.
    int GetDeveloperSet(int n, LXdeveloperSet* out);
    int FindDeveloperSet(const char* name);
    // The developer sets' names; false when there is no table or it is empty.
    bool DeveloperSetNames(wxArrayString& names);

    // Folder histories (kLXFileFolders: working folders; kLXFileOutput: the folders dialog).
    bool AddFolderHistory(const wxString& path, int fileId);
    bool RemoveFolderHistory(const wxString& path, int fileId);
    // The folders of a history in its order and the index of its current entry (0 when none is
    // current); false when the history cannot be read.
    bool FolderHistory(int fileId, wxArrayString& folders, int* current);
    // Reads the working-folder history when its file exists, as start-up reads the other sets: a
    // damaged file is told in its box then, rather than first found by the close, which shows no
    // box any more.
    void CheckFolderHistory();

    // Graphic, range and sharpen sets.
    int GetCurrentGraphicSet(LXgraphicSet* out);
    std::vector<LXrangeSet> GetRangeSets();
    std::vector<LXsharpenSet> GetSharpenSets();

    // N-shot tables held here.
    int GetActiveNShotIndex() const;
    bool CopyActiveNShotTable(NShotTable* out) const;
    bool StoreActiveNShotTable(const NShotTable* table);
    bool SetActiveNShotTable(int n);
    // The names of the N-shot tables held here.
    wxArrayString NShotTableNames() const;
    bool LoadNShotTable(int n, NShotTable* out);
    bool LoadNShotTables();
    bool SaveNShotTables();
    bool CheckNShotWheels(const int* index, bool* usesWheels) const;
    // Plans the run of the active N-shot table (plan keeps its start table when none is
    // active): its total of shots, whether it is a Triple-Shot (a monochrome back only) or turns
    // wheels; the saved and taken counts start again at 0.
    void PlanNShotSequence(LXNShotPlan& plan);

    // The folder of the set files: the environment's, else the application's preferences folder.
    wxString SetsFolder() const;
    // The profile names the built-in capture sets are made with.
    LXCaptureProfileNames CaptureProfiles() const;

private:
    // The application object when this is its set group, else null.
    const class LXApp* OwnApp() const;
    wxString ColorFolder() const;
    int HistoryLimit() const;
    bool NShotModeOn() const;
    void ReadInputProfileHeader(const wxString& path, bool grey);

    // The first non-zero active flag's set of a loaded capture table, or null.
    static LXcaptureSet* FindActiveSet(class LXCaptureSetList& table);
    // Loads the custom table and takes its current set; null when it fails or is empty.
    bool LoadCurrentCustom(LXcustomMeta& out);
};

// Makes a folder path end in exactly one separator (trailing blanks trimmed).
wxString LXWithOneTrailingSeparator(const wxString& path);
