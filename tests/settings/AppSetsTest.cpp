// The application object's set methods and the N-shot run plan.

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/settings/LXCaptureSet.h"
#include "engine/settings/LXSettingsWriter.h"
#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXFolderSet.h"
#include "engine/settings/LXNShotTableList.h"
#include "tests/settings/AppSetsTestSupport.h"

// ---------------------------------------------------------------------------------------------
// Folder histories

TEST_F(AppSetsTest, FolderHistoryAddsSelectsAndComparesExactly)
{
    const wxString root = LXDefaultPicturesRoot();
    EXPECT_TRUE(m_sets->AddFolderHistory("/data/Pics", kLXFileFolders));
    EXPECT_TRUE(m_sets->AddFolderHistory("/data/Pics//", kLXFileFolders));  // the same folder
    EXPECT_TRUE(m_sets->AddFolderHistory("/data/pics  ", kLXFileFolders));  // another folder here
    int current = -1;
    EXPECT_EQ(History(kLXFileFolders, &current),
              (std::vector<wxString>{root, "/data/Pics/", "/data/pics/"}));
    EXPECT_EQ(current, 2);
    EXPECT_TRUE(m_sets->AddFolderHistory("/data/Pics/", kLXFileFolders));
    EXPECT_EQ(History(kLXFileFolders, &current).size(), 3u);
    EXPECT_EQ(current, 1);
    // A path that does not fit the 255-byte slot is refused, not stored cut.
    EXPECT_FALSE(m_sets->AddFolderHistory("/" + wxString(260, 'x'), kLXFileFolders));
    EXPECT_EQ(History(kLXFileFolders).size(), 3u);
    // The folders dialog's list is a file of its own.
    EXPECT_EQ(History(kLXFileOutput).size(), 1u);
}

TEST_F(AppSetsTest, FolderHistoryKeepsItsLimit)
{
    for (int i = 1; i < 60; ++i)
        ASSERT_TRUE(m_sets->AddFolderHistory(wxString::Format("/f/%02d", i), kLXFileFolders));
    ASSERT_EQ(History(kLXFileFolders).size(), 60u);
    EXPECT_TRUE(m_sets->AddFolderHistory("/f/new", kLXFileFolders));
    int current = -1;
    const std::vector<wxString> h = History(kLXFileFolders, &current);
    ASSERT_EQ(h.size(), 60u);
    EXPECT_EQ(h.front(), "/f/01/");  // the oldest entry went
    EXPECT_EQ(h.back(), "/f/new/");
    EXPECT_EQ(current, 59);

    m_sets->m_setsEnv.historyLimit = [] { return 3; };
    EXPECT_TRUE(m_sets->AddFolderHistory("/f/newer", kLXFileFolders));
    EXPECT_EQ(History(kLXFileFolders).size(), 60u);  // one in, one out
}

TEST_F(AppSetsTest, FolderHistoryDropsTheDefaultEntryBeforeTheMatch)
{
    {
        LXFolderSetList t(m_prefs);
        t.SetPath();
        for (const char* name : {"Default", "", "Default", "", "Default"}) {
            LXfolderSet* f = t.AppendNew();
            LXStoreNarrow(f->name, name);
        }
        LXStoreNarrow(t.Item(0)->folder, "/d0/");
        LXStoreNarrow(t.Item(1)->folder, "/a/");
        LXStoreNarrow(t.Item(2)->folder, "/d2/");
        LXStoreNarrow(t.Item(3)->folder, "/b/");
        LXStoreNarrow(t.Item(4)->folder, "/d4/");
        ASSERT_TRUE(t.Write());
    }
    // The last "Default" before the match goes; one after it stays.
    EXPECT_TRUE(m_sets->AddFolderHistory("/b", kLXFileFolders));
    int current = -1;
    EXPECT_EQ(History(kLXFileFolders, &current),
              (std::vector<wxString>{"/d0/", "/a/", "/b/", "/d4/"}));
    EXPECT_EQ(current, 2);
}

TEST_F(AppSetsTest, RemoveFolderHistory)
{
    for (const char* p : {"/a", "/b", "/c"})
        ASSERT_TRUE(m_sets->AddFolderHistory(p, kLXFileFolders));
    LXWaitForSettingsWrites();  // the history goes to the disk behind the caller
    const wxString path = PrefsFile("ZP_Folders_V00Data.bin");
    // Not recorded (case differs): nothing changes, the file is rewritten as it was.
    const std::vector<std::uint8_t> before = ReadBytes(path);
    EXPECT_TRUE(m_sets->RemoveFolderHistory("/C", kLXFileFolders));
    EXPECT_EQ(ReadBytes(path), before);
    // The last one: the new last record becomes current.
    EXPECT_TRUE(m_sets->RemoveFolderHistory("/c/", kLXFileFolders));
    int current = -1;
    EXPECT_EQ(History(kLXFileFolders, &current).back(), "/b/");
    EXPECT_EQ(current, 2);
    // One in the middle: its successor becomes current.
    EXPECT_TRUE(m_sets->RemoveFolderHistory("/a", kLXFileFolders));
    EXPECT_EQ(History(kLXFileFolders, &current),
              (std::vector<wxString>{LXDefaultPicturesRoot(), "/b/"}));
    EXPECT_EQ(current, 1);
}

// ---------------------------------------------------------------------------------------------
// Custom metadata

namespace {

// Writes a custom-set file of one current set whose entries carry the given orders.
void WriteCustomSet(const wxString& folder, const std::vector<std::int16_t>& orders,
                    std::int16_t firstIndx = 0)
{
    LXCustomMetaList t(folder);
    t.SetPath();
    LXcustomMeta* m = t.AppendNew();
    m->current = 1;
    LXStoreNarrow(m->Name, "Mine");
    m->elapsedTime = 1;
    for (int i = 0; i < kLXIptcFieldCount; ++i) {
        m->fields[i].Indx = static_cast<std::int16_t>(i == 0 ? firstIndx : i);
        LXStoreNarrow(m->fields[i].Label, wxString::Format("L%d", i));
        m->fields[i].Order = i < static_cast<int>(orders.size()) ? orders[i] : 0;
    }
    t.Write();
}

}  // namespace

TEST_F(AppSetsTest, CustomFieldOrderRules)
{
    struct Case {
        const char* name;
        std::vector<std::int16_t> orders;
        std::vector<const char*> labels;
    };
    const Case cases[] = {
        {"first of a shared order only", {1, 3, 3}, {"L0", "L1"}},
        {"listed by order, not entry", {2, 1, 0, 4}, {"L1", "L0", "L3"}},
        {"hidden, negative and too large orders", {0, -1, 29, 28}, {"L3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCustomSet(m_prefs, c.orders);
        wxArrayString labels;
        ASSERT_TRUE(m_sets->GetCustomFieldLabels(labels));
        ASSERT_EQ(labels.size(), c.labels.size());
        for (std::size_t i = 0; i < labels.size(); ++i)
            EXPECT_EQ(labels[i], c.labels[i]);
    }

    WriteCustomSet(m_prefs, {1, 3, 3}, 200);
    std::uint8_t out = 7;
    EXPECT_FALSE(m_sets->GetCustomFieldIndex(2, out));  // no entry has order 2
    EXPECT_EQ(out, 255);
    EXPECT_TRUE(m_sets->GetCustomFieldIndex(3, out));
    EXPECT_EQ(out, 1);
    EXPECT_FALSE(m_sets->GetCustomFieldIndex(1, out));  // field code 200 has bit 7 set
    EXPECT_EQ(out, 200);
    EXPECT_TRUE(m_sets->GetCustomFieldOrder(2 + 256, out));  // the low byte is the code
    EXPECT_EQ(out, 3);
    EXPECT_FALSE(m_sets->GetCustomFieldOrder(99, out));
    EXPECT_EQ(out, 255);
    wxString label = "x";
    EXPECT_TRUE(m_sets->GetCustomFieldLabel(27, label));
    EXPECT_EQ(label, "L27");
    EXPECT_FALSE(m_sets->GetCustomFieldLabel(90, label));
    EXPECT_EQ(label, "");
    EXPECT_EQ(m_sets->GetCustomElapsedTime(), 1);

    LXcustomMeta set;
    LXcustomField fields[kLXIptcFieldCount];
    EXPECT_EQ(m_sets->GetCustomSet(5, &set, fields), 3);  // out of range: the current set
    EXPECT_EQ(m_sets->GetCustomSet(0, &set, nullptr), 0);
    wxString name;
    EXPECT_TRUE(m_sets->GetCustomSetName(-1, name));
    EXPECT_EQ(name, "Mine");
    EXPECT_TRUE(m_sets->FindCustomSet("Mine", &set));
    EXPECT_FALSE(m_sets->FindCustomSet("mine", &set));
}

TEST_F(AppSetsTest, CustomMethodsFailOnAnEmptyTable)
{
    WriteBytes(PrefsFile("ZP_Custom_V00Data.bin"), {});
    wxArrayString labels;
    labels.Add("kept");
    EXPECT_FALSE(m_sets->GetCustomFieldLabels(labels));
    EXPECT_EQ(labels.size(), 1u);
    std::uint8_t out = 7;
    EXPECT_FALSE(m_sets->GetCustomFieldIndex(1, out));
    EXPECT_EQ(out, 7);
    EXPECT_EQ(m_sets->GetCustomSet(0, nullptr, nullptr), -1);
    EXPECT_FALSE(m_sets->LoadStartupSets());
}

// ---------------------------------------------------------------------------------------------
// Capture sets and developer names

TEST_F(AppSetsTest, StoreActiveCaptureSetKeepsThePresetFlagsUnlessAll)
{
    m_sets->m_setsEnv.profiles.defaultOutput = "sRGB Color Space Profile.icm";
    ASSERT_TRUE(m_sets->SetActiveCaptureSet(1));
    LXcaptureSet set;
    ASSERT_TRUE(m_sets->GetActiveCaptureSet(&set));
    EXPECT_STREQ(set.name, "Fundus");
    for (int k = 0; k < 3; ++k) {
        set.preset[k].keepFlag1 = static_cast<std::uint8_t>(10 + k);
        set.preset[k].keepFlag2 = static_cast<std::uint8_t>(20 + k);
    }
    ASSERT_TRUE(m_sets->StoreActiveCaptureSet(&set, true));

    LXcaptureSet edited = set;
    LXStoreNarrow(edited.name, "Fundus 2");
    for (LXcapturePreset& p : edited.preset)
        p.keepFlag1 = p.keepFlag2 = 99;
    ASSERT_TRUE(m_sets->StoreActiveCaptureSet(&edited, false));
    LXcaptureSet stored;
    ASSERT_TRUE(m_sets->GetActiveCaptureSet(&stored));
    EXPECT_STREQ(stored.name, "Fundus 2");
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(+stored.preset[k].keepFlag1, 10 + k);
        EXPECT_EQ(+stored.preset[k].keepFlag2, 20 + k);
    }
    // The active preset names an input RGB profile ("Fundus" / "RGB"): the develop names are only
    // taken over when that name is empty.
    m_sets->m_developNames[kLXInputGrey] = "kept";
    ASSERT_TRUE(m_sets->StoreActiveCaptureSet(&edited, false));
    EXPECT_EQ(m_sets->m_developNames[kLXInputGrey], "kept");
    LXStoreNarrow(edited.preset[0].developer.inputRgb, "");
    LXStoreNarrow(edited.preset[0].outputGry, "G.icc");
    edited.activePreset = 0;
    ASSERT_TRUE(m_sets->StoreActiveCaptureSet(&edited, false));
    EXPECT_EQ(m_sets->m_developNames[kLXInputGrey], "None");
    EXPECT_EQ(m_sets->m_developNames[kLXOutputGrey], "G.icc");
    EXPECT_FALSE(m_sets->StoreActiveCaptureSet(nullptr, false));
}

TEST_F(AppSetsTest, CaptureSetSelectionAndPresetFields)
{
    const wxString path = PrefsFile("ZP_Capture_V00Data.bin");
    ASSERT_TRUE(m_sets->CheckCaptureSets());
    const std::vector<std::uint8_t> before = ReadBytes(path);
    EXPECT_TRUE(m_sets->SetActiveCaptureSet(6));  // the count: nothing changes
    EXPECT_FALSE(m_sets->SetActiveCaptureSet(-1));
    EXPECT_EQ(ReadBytes(path), before);
    LXrangeSet range{};
    LXStoreNarrow(range.name, "Multispectral");
    EXPECT_TRUE(m_sets->StorePresetSetName(3, &range));  // other kinds only rewrite the file
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(m_sets->StorePresetSetName(9, &range));
    EXPECT_TRUE(m_sets->SetActivePresetFlag(0x1FF));
    m_sets->SetActivePresetMode(1);
    LXcapturePreset p;
    ASSERT_TRUE(m_sets->GetActiveCapturePreset(&p));
    EXPECT_STREQ(p.name, "Linear");
    EXPECT_STREQ(p.range, "Multispectral");
    EXPECT_EQ(+p.presetFlag, 0xFF);
    EXPECT_EQ(+p.mode, 1);
}

TEST_F(AppSetsTest, CheckCaptureSetsReportsAMissingDeveloperTable)
{
    ASSERT_TRUE(wxMkdir(PrefsFile("ZP_Factory_V00Data.bin")));
    EXPECT_FALSE(m_sets->CheckCaptureSets());
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Error on accessing file");
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Capture Data Lists Error");
}

TEST_F(AppSetsTest, ApplyDeveloperNamesClearsNoneOnly)
{
    std::vector<std::pair<wxString, bool>> reads;
    m_sets->m_setsEnv.readIccProfileHeader = [&](const wxString& path, bool grey) {
        reads.emplace_back(path, grey);
    };
    LXcapturePreset p{};
    LXStoreNarrow(p.developer.inputRgb, "In.icc");
    LXStoreNarrow(p.developer.inputGrey, "None");
    LXStoreNarrow(p.outputRgb, "none");
    LXStoreNarrow(p.outputGry, "Grey.icc");
    LXStoreNarrow(p.outputCmy, "None");
    m_sets->m_developNames[kLXOutputCmy] = "old";
    m_sets->ApplyDeveloperNames(&p);
    EXPECT_EQ(m_sets->m_developNames[kLXInputRgb], "In.icc");
    EXPECT_EQ(m_sets->m_developNames[kLXInputGrey], "");
    EXPECT_EQ(m_sets->m_developNames[kLXOutputRgb], "none");
    EXPECT_EQ(m_sets->m_developNames[kLXOutputGrey], "Grey.icc");
    EXPECT_EQ(m_sets->m_developNames[kLXOutputCmy], "");
    p.mode = 1;
    m_sets->ApplyDeveloperNames(&p);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].first, TempPath("color") + "/In.icc");
    EXPECT_FALSE(reads[0].second);
    EXPECT_EQ(reads[1].first, TempPath("color") + "/");  // grey capture, no grey profile
    EXPECT_TRUE(reads[1].second);
}

TEST_F(AppSetsTest, DeveloperRangeGraphicAndSharpenAccess)
{
    LXdeveloperSet d;
    EXPECT_EQ(m_sets->GetDeveloperSet(29, &d), 1);
    EXPECT_STREQ(d.name, "Mono - Linear");
    EXPECT_EQ(m_sets->GetDeveloperSet(30, &d), 0);
    EXPECT_EQ(m_sets->FindDeveloperSet("Portrait 2.5 : 1"), 9);
    EXPECT_EQ(m_sets->FindDeveloperSet("nothing"), 0);

    EXPECT_EQ(m_sets->SelectRangeSet("Portrait 2.5 : 1"), 1);
    EXPECT_EQ(m_sets->m_meterRangeName, "Portrait 2.5 : 1");
    EXPECT_EQ(m_sets->m_meterRange[2], 48);
    EXPECT_EQ(m_sets->SelectRangeSet("Unknown"), 1);
    EXPECT_EQ(m_sets->m_meterRangeName, "Portrait 2.5 : 1");
    const std::vector<LXrangeSet> ranges = m_sets->GetRangeSets();
    ASSERT_EQ(ranges.size(), 26u);
    EXPECT_EQ(+ranges[9].current, 1);  // the release stored the selection
    EXPECT_EQ(+ranges[0].current, 0);

    LXgraphicSet g;
    EXPECT_EQ(m_sets->GetCurrentGraphicSet(&g), 1);
    EXPECT_STREQ(g.name, "Default");
    WriteBytes(PrefsFile("ZP_Overlay_V00Data.bin"), {});
    EXPECT_EQ(m_sets->GetCurrentGraphicSet(&g), 0);

    EXPECT_EQ(m_sets->GetSharpenSets().size(), 3u);
}

TEST_F(AppSetsTest, StartupSetsAndTheWorkingIptcSet)
{
    EXPECT_TRUE(m_sets->LoadStartupSets());
    LXiptcMeta rec;
    ASSERT_TRUE(m_sets->GetIptcSet(0, &rec));
    EXPECT_EQ(LXLoadNarrow(rec.m_customSetName), "File Info Default");
    EXPECT_FALSE(m_sets->GetIptcSet(1, &rec));

    LXiptcMeta named = rec;
    LXStoreNarrow(named.m_name, "Wedding");
    LXStoreNarrow(named.m_customSetName, "Other");
    LXSetIptcField(named, 0, "Photographer");
    named.m_setFlag = 0;
    EXPECT_TRUE(m_sets->StoreCurrentIptcSet(&named));
    ASSERT_TRUE(m_sets->GetIptcSet(0, &rec));
    EXPECT_EQ(LXLoadNarrow(rec.m_name), "Current");
    EXPECT_EQ(LXGetIptcField(rec, 0), "Photographer");
    EXPECT_EQ(+rec.m_setFlag, 1);
    // A custom name already set is kept.
    EXPECT_TRUE(m_sets->LoadStartupSets());
    ASSERT_TRUE(m_sets->GetIptcSet(0, &rec));
    EXPECT_EQ(LXLoadNarrow(rec.m_customSetName), "Other");
}

// ---------------------------------------------------------------------------------------------
// N-shot tables and N-light sets held by the application object

TEST_F(AppSetsTest, NShotAndNLightSlotsAreFilledFromOneReadEach)
{
    // A file of 25 tables is re-initialised once, by the one load, with one message.
    WriteBytes(PrefsFile("ZP_NShot_V00Data.bin"), std::vector<std::uint8_t>(25 * sizeof(NShotTable)));
    EXPECT_TRUE(m_sets->LoadNShotTables());
    EXPECT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_STREQ(m_sets->m_nshotTables[25].name, "Set 26");
    EXPECT_EQ(m_sets->GetActiveNShotIndex(), 0);

    // An N-light file cut in its fourth set keeps its three whole sets; the built-in sets take
    // the places of the others, and the file holds all 120 again (a second message).
    {
        LXNLightSetList t(m_prefs);
        ASSERT_TRUE(t.Load());
        LXStoreNarrow(t.Item(2)->name, "Mine");
        ASSERT_TRUE(t.Write());
    }
    std::vector<std::uint8_t> nl = ReadBytes(PrefsFile("ZP_NLight_V00Data.bin"));
    const std::string builtInFourth(reinterpret_cast<const char*>(nl.data() + 3 * sizeof(NLightSet) + offsetof(NLightSet, name)));
    nl.resize(3 * sizeof(NLightSet) + 5);
    WriteBytes(PrefsFile("ZP_NLight_V00Data.bin"), nl);
    LXStoreNarrow(m_sets->m_nlightSets[3].name, "+keep");
    EXPECT_TRUE(m_sets->LoadNLightSets());
    EXPECT_EQ(m_dialogs.Requests().size(), 2u);
    EXPECT_STREQ(m_sets->m_nlightSets[2].name, "Mine");
    EXPECT_EQ(std::string(m_sets->m_nlightSets[3].name), builtInFourth);
    NLightSet one;
    EXPECT_TRUE(m_sets->GetNLightSet(120, &one));
    EXPECT_FALSE(m_sets->GetNLightSet(121, &one));
    EXPECT_FALSE(m_sets->GetNLightSet(0, &one));

    // Saving stores every slot.
    LXStoreNarrow(m_sets->m_nlightSets[0].name, "+D50");
    EXPECT_TRUE(m_sets->SaveNLightSets());
    EXPECT_EQ(FileSize(PrefsFile("ZP_NLight_V00Data.bin")), 120 * 2382);
    EXPECT_TRUE(m_sets->GetNLightSet(1, &one));
    EXPECT_STREQ(one.name, "+D50");

    LXStoreNarrow(m_sets->m_nshotTables[4].name, "Edited");
    EXPECT_TRUE(m_sets->SaveNShotTables());
    NShotTable t;
    EXPECT_TRUE(m_sets->LoadNShotTable(4, &t));
    EXPECT_STREQ(t.name, "Edited");
    EXPECT_FALSE(m_sets->LoadNShotTable(26, &t));
    EXPECT_FALSE(m_sets->LoadNShotTable(-1, &t));
    EXPECT_EQ(m_dialogs.Requests().size(), 2u);
}

TEST_F(AppSetsTest, ActiveNShotTable)
{
    ASSERT_TRUE(m_sets->LoadNShotTables());
    EXPECT_TRUE(m_sets->SetActiveNShotTable(26));
    EXPECT_EQ(+m_sets->m_nshotTables[0].isCurrent, 1);
    EXPECT_FALSE(m_sets->SetActiveNShotTable(-1));
    EXPECT_TRUE(m_sets->SetActiveNShotTable(7));
    EXPECT_EQ(m_sets->GetActiveNShotIndex(), 7);
    auto copy = std::make_unique<NShotTable>();
    ASSERT_TRUE(m_sets->CopyActiveNShotTable(copy.get()));
    EXPECT_STREQ(copy->name, "Set  8");
    LXStoreNarrow(copy->name, "Stored");
    ASSERT_TRUE(m_sets->StoreActiveNShotTable(copy.get()));
    EXPECT_STREQ(m_sets->m_nshotTables[7].name, "Stored");
    m_sets->m_nshotTables[7].isCurrent = 2;  // only a flag of 1 makes a table active
    EXPECT_EQ(m_sets->GetActiveNShotIndex(), 0);
    EXPECT_FALSE(m_sets->CopyActiveNShotTable(copy.get()));
    EXPECT_FALSE(m_sets->StoreActiveNShotTable(copy.get()));
}

TEST_F(AppSetsTest, CheckNShotWheels)
{
    ASSERT_TRUE(m_sets->LoadNShotTables());
    bool uses = true;
    int index = 3;
    EXPECT_TRUE(m_sets->CheckNShotWheels(&index, &uses));
    EXPECT_FALSE(uses);
    m_sets->m_nshotTables[3].wheelPosition[19][3] = 2;  // wheel 4 of shot 20, a disabled shot
    EXPECT_TRUE(m_sets->CheckNShotWheels(&index, &uses));
    EXPECT_TRUE(uses);
    for (int bad : {-1, 26, 1000}) {
        uses = true;
        EXPECT_FALSE(m_sets->CheckNShotWheels(&bad, &uses)) << bad;
        EXPECT_FALSE(uses);
    }
    EXPECT_FALSE(m_sets->CheckNShotWheels(nullptr, &uses));
}

namespace {

// Enables the first n shots of a table only.
void EnableShots(NShotTable& t, int n)
{
    for (int s = 0; s < kNShotShots; ++s)
        t.shotEnabled[s] = s < n ? 1 : 0;
}

}  // namespace

TEST_F(AppSetsTest, PlanFollowsTheChainAndCutsLoops)
{
    ASSERT_TRUE(m_sets->LoadNShotTables());
    NShotTable* t = m_sets->m_nshotTables;

    // Table 0 (3 shots, next 2) and table 1 (4 shots, next 1): seven shots, the loop is cut in
    // the application object's table 1.
    EnableShots(t[0], 3);
    t[0].nextTable = 2;
    EnableShots(t[1], 4);
    t[1].nextTable = 1;
    m_plan.nshotSaved = 5;
    m_plan.nshotTaken = 4;
    m_sets->PlanNShotSequence(m_plan);
    EXPECT_EQ(m_plan.nshotTableIndex, 0);
    EXPECT_EQ(m_plan.nshotTotal, 7);
    EXPECT_EQ(+t[1].nextTable, 0);
    EXPECT_EQ(+t[0].nextTable, 2);
    EXPECT_EQ(m_plan.nshotSaved, 0);
    EXPECT_EQ(m_plan.nshotTaken, 0);

    // A start table that names itself: cut in the working copy only.
    t[0].nextTable = 1;
    m_sets->PlanNShotSequence(m_plan);
    EXPECT_EQ(m_plan.nshotTotal, 3);
    EXPECT_EQ(+t[0].nextTable, 1);

    // A later table that names itself is cut in the application object.
    t[0].nextTable = 3;
    EnableShots(t[2], 2);
    t[2].nextTable = 3;
    m_sets->PlanNShotSequence(m_plan);
    EXPECT_EQ(m_plan.nshotTotal, 5);
    EXPECT_EQ(+t[2].nextTable, 0);

    // Next numbers outside 1..25 end the chain without reading another table.
    for (std::int16_t next : {std::int16_t(26), std::int16_t(-1), std::int16_t(0)}) {
        t[0].nextTable = next;
        m_sets->PlanNShotSequence(m_plan);
        EXPECT_EQ(m_plan.nshotTotal, 3) << next;
    }

    // A longer chain: 0 -> 5 -> 9 -> 5 (cut at 9).
    t[0].nextTable = 6;
    EnableShots(t[5], 20);
    t[5].nextTable = 10;
    EnableShots(t[9], 0);
    t[9].nextTable = 6;
    m_sets->PlanNShotSequence(m_plan);
    EXPECT_EQ(m_plan.nshotTotal, 23);
    EXPECT_EQ(+t[9].nextTable, 0);
    EXPECT_EQ(+t[5].nextTable, 10);
}

TEST_F(AppSetsTest, PlanStartsFromTheActiveTableOrTheGivenIndex)
{
    ASSERT_TRUE(m_sets->LoadNShotTables());
    NShotTable* t = m_sets->m_nshotTables;
    EnableShots(t[4], 5);
    ASSERT_TRUE(m_sets->SetActiveNShotTable(4));
    m_plan.nshotTableIndex = 12;
    m_sets->PlanNShotSequence(m_plan);
    EXPECT_EQ(m_plan.nshotTableIndex, 4);
    EXPECT_EQ(m_plan.nshotTotal, 5);

    // No active table: the index given before is used, when it names a table.
    t[4].isCurrent = 0;
    EnableShots(t[12], 2);
    m_plan.nshotTableIndex = 12;
    m_sets->PlanNShotSequence(m_plan);
    EXPECT_EQ(m_plan.nshotTableIndex, 12);
    EXPECT_EQ(m_plan.nshotTotal, 2);
    for (int bad : {-1, 26}) {
        m_plan.nshotTableIndex = bad;
        m_sets->PlanNShotSequence(m_plan);
        EXPECT_EQ(m_plan.nshotTotal, 0) << bad;
        EXPECT_EQ(m_plan.nshotUsesWheels, 0);
    }
}

TEST_F(AppSetsTest, PlanThreeShotModeAndWheels)
{
    ASSERT_TRUE(m_sets->LoadNShotTables());
    NShotTable& start = m_sets->m_nshotTables[0];
    EnableShots(start, 3);
    start.tripleShot = 1;
    start.wheelPosition[0][0] = 1;

    struct Case {
        const char* name;
        bool nshotOn;
        std::optional<bool> mono;
        std::uint8_t triple;
        std::uint8_t wheels;
        bool message;
    };
    const Case cases[] = {
        {"no camera back", true, std::nullopt, 1, 0, false},
        {"monochrome camera", true, true, 1, 0, false},
        {"colour camera, N-shot on", true, false, 0, 1, true},
        {"colour camera, N-shot off", false, false, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.Clear();
        m_sets->m_setsEnv.nshotModeOn = [&] { return c.nshotOn; };
        m_sets->m_setsEnv.cameraIsMonochrome = [&] { return c.mono; };
        m_sets->PlanNShotSequence(m_plan);
        EXPECT_EQ(m_plan.tripleShot, c.triple);
        EXPECT_EQ(m_plan.nshotUsesWheels, c.wheels);
        ASSERT_EQ(m_dialogs.Requests().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(m_dialogs.Requests()[0].text, "Triple shot requires a monochrome chip");
            EXPECT_EQ(m_dialogs.Requests()[0].caption, "Triple-Shot");
        }
    }
    // Four shots: no three-shot mode, the wheel is used.
    m_sets->m_setsEnv.cameraIsMonochrome = {};
    EnableShots(start, 4);
    m_sets->PlanNShotSequence(m_plan);
    EXPECT_EQ(m_plan.tripleShot, 0);
    EXPECT_EQ(m_plan.nshotUsesWheels, 1);
    // Three shots over two tables count too.
    EnableShots(start, 1);
    start.nextTable = 2;
    EnableShots(m_sets->m_nshotTables[1], 2);
    m_sets->PlanNShotSequence(m_plan);
    EXPECT_EQ(m_plan.nshotTotal, 3);
    EXPECT_EQ(m_plan.tripleShot, 1);
}

TEST_F(AppSetsTest, TheApplicationObjectUsesItsPreferencesFolder)
{
    LXApp& app = wxGetApp();
    const wxString savedFolder = app.m_prefsFolder;
    app.m_prefsFolder = m_prefs + "/";
    app.m_setsEnv.folder.clear();
    EXPECT_EQ(app.SelectRangeSet("Standard"), 1);
    EXPECT_EQ(app.m_meterRangeName, "Standard");
    EXPECT_EQ(FileSize(PrefsFile("ZP_Meter_V00Data.bin")), 2756);

    // The history limit and the profile names come from the preferences and colour set-up.
    const std::int16_t savedLimit = app.m_recentFolderCount;
    const wxString savedRgb = app.m_rgbProfileName;
    app.m_recentFolderCount = 2;
    app.m_rgbProfileName = "Screen.icc";
    app.m_setsEnv.profiles = {};
    app.m_setsEnv.historyLimit = {};
    for (const char* p : {"/a", "/b", "/c"})
        EXPECT_TRUE(app.AddFolderHistory(p, kLXFileFolders));
    EXPECT_EQ(History(kLXFileFolders), (std::vector<wxString>{"/b/", "/c/"}));
    LXcapturePreset preset;
    EXPECT_TRUE(app.GetActiveCapturePreset(&preset));
    EXPECT_STREQ(preset.developer.inputRgb, "Screen.icc");
    app.m_recentFolderCount = savedLimit;
    app.m_rgbProfileName = savedRgb;
    app.m_prefsFolder = savedFolder;
    // A set object that is not the application's has no folder of its own.
    auto other = std::make_unique<LXAppSets>();
    EXPECT_EQ(other->SelectRangeSet("Standard"), 0);
}

// ---------------------------------------------------------------------------------------------
// Settings stored again unchanged (every capture stores the capture set and the folder history)

TEST_F(AppSetsTest, ATableStoredAgainUnchangedIsNotRewrittenAndAChangedOneIs)
{
    // The stores are written behind the caller; each is waited for before the file is looked at.
    // A rewrite puts a new file in the old one's place. A second name given to the file as it is
    // tells: while the file is not rewritten, the name in place is that same file (two links).
    const auto mark = [](const wxString& path) {
        const wxString seen = path + ".seen";
        ::unlink(seen.fn_str());
        return ::link(path.fn_str(), seen.fn_str()) == 0;
    };
    const auto rewritten = [](const wxString& path) {
        struct stat st {};
        return ::stat(path.fn_str(), &st) != 0 || st.st_nlink != 2;
    };
    const auto pathOf = [this](auto&& table) {
        table.SetPath();
        return table.Path();
    };
    const wxString folders = pathOf(LXFolderSetList(m_prefs));
    const wxString captures = pathOf(LXCaptureSetList(m_prefs));

    ASSERT_TRUE(m_sets->AddFolderHistory("/data/Pics", kLXFileFolders));
    LXWaitForSettingsWrites();
    ASSERT_TRUE(mark(folders));
    ASSERT_TRUE(m_sets->AddFolderHistory("/data/Pics/", kLXFileFolders));
    LXWaitForSettingsWrites();
    EXPECT_FALSE(rewritten(folders)) << "the same folder again wrote the history anew";
    ASSERT_TRUE(m_sets->AddFolderHistory("/data/Other", kLXFileFolders));
    LXWaitForSettingsWrites();
    EXPECT_TRUE(rewritten(folders)) << "a new folder was not written";
    EXPECT_EQ(History(kLXFileFolders).back(), "/data/Other/");

    LXcaptureSet set;
    ASSERT_TRUE(m_sets->GetActiveCaptureSet(&set));
    ASSERT_TRUE(m_sets->StoreActiveCaptureSet(&set, true));
    LXWaitForSettingsWrites();
    ASSERT_TRUE(mark(captures));
    ASSERT_TRUE(m_sets->StoreActiveCaptureSet(&set, true));
    LXWaitForSettingsWrites();
    EXPECT_FALSE(rewritten(captures)) << "the same capture set again wrote the table anew";
    set.preset[set.activePreset].developer.density += 0.5;
    ASSERT_TRUE(m_sets->StoreActiveCaptureSet(&set, true));
    LXWaitForSettingsWrites();
    EXPECT_TRUE(rewritten(captures)) << "a changed capture set was not written";
    LXcaptureSet reread;
    ASSERT_TRUE(m_sets->GetActiveCaptureSet(&reread));
    EXPECT_EQ(LXField(reread.preset[reread.activePreset].developer.density),
              LXField(set.preset[set.activePreset].developer.density));

    // A file removed behind the table's back is written again, even with the same bytes.
    ASSERT_TRUE(wxRemoveFile(folders));
    ASSERT_TRUE(m_sets->AddFolderHistory("/data/Other", kLXFileFolders));
    LXWaitForSettingsWrites();
    EXPECT_TRUE(wxFileName::FileExists(folders));
}
