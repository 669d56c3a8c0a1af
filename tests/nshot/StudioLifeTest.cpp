// The N-shot table editor's life: which table and entry it opens on, what OK, Ctrl+S, Cancel
// and the close box store, and how a failed save is reported. The buttons are pressed inside the
// editor's own modal loop; the set files are real files of the test's folder.

#include <unistd.h>

#include <functional>

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "StudioTestSupport.h"

namespace {

enum class Action { Cancel, CloseBox, Ok, SaveThenCancel };

// isCurrent of every record of a set file.
template <class Rec>
std::vector<int> FileFlags(const std::vector<std::uint8_t>& bytes)
{
    std::vector<int> out;
    for (std::size_t i = 0; (i + 1) * sizeof(Rec) <= bytes.size(); ++i) {
        std::int16_t flag = 0;
        std::memcpy(&flag, bytes.data() + i * sizeof(Rec), sizeof flag);
        if (flag != 0)
            out.push_back(static_cast<int>(i));
    }
    return out;
}

struct LifeCase {
    const char* name;
    int panels;
    std::function<void(LXApp&)> prepare;        // before the editor opens
    std::function<void(lxStudioDialog&)> edit;  // inside the modal loop, before the action
    Action action;
    int code;
    bool nshotRewritten;
    bool nlightRewritten;
    std::vector<int> tables;  // tables flagged afterwards (memory and file)
    std::vector<int> entries; // entries flagged afterwards (memory and file)
    std::function<void(StudioTest&, lxStudioDialog&)> check;
};

void FlagTables(LXApp& app, std::initializer_list<int> flagged)
{
    for (NShotTable& t : app.m_nshotTables)
        t.isCurrent = 0;
    for (int i : flagged)
        app.m_nshotTables[i].isCurrent = 1;
}

class StudioLife : public StudioTest {
protected:
    void Run(const LifeCase& c)
    {
        SCOPED_TRACE(c.name);
        LXApp& app = wxGetApp();
        AttachPanels(c.panels);
        if (c.prepare)
            c.prepare(app);
        // What memory and the files hold before (the prepared tables are stored first, so that
        // the files and memory agree).
        ASSERT_TRUE(app.SaveNShotTables());
        ASSERT_TRUE(app.SaveNLightSets());
        std::vector<NShotTable> tablesBefore(app.m_nshotTables, app.m_nshotTables + kNShotTableCount);
        std::vector<NLightSet> entriesBefore(app.m_nlightSets, app.m_nlightSets + kNLightSetCount);
        const std::vector<std::uint8_t> nshotBefore = Bytes(NShotFile());
        const std::vector<std::uint8_t> nlightBefore = Bytes(NLightFile());
        const ino_t nshotInode = Inode(NShotFile());
        const ino_t nlightInode = Inode(NLightFile());
        char codesBefore[12][4];
        std::memcpy(codesBefore, app.m_panelCodes, sizeof codesBefore);
        m_sim->ClearTranscripts();

        auto dialog = Open();
        lxStudioDialog& d = *dialog;
        const int code = RunModal(d, [&] {
            if (c.edit)
                c.edit(d);
            switch (c.action) {
            case Action::Cancel:
                Press(d.m_cancelButton);
                break;
            case Action::CloseBox:
                d.Close();
                break;
            case Action::Ok:
                Press(d.m_okButton);
                break;
            case Action::SaveThenCancel: {
                wxCommandEvent save(wxEVT_MENU, 7002);
                d.GetEventHandler()->ProcessEvent(save);
                Press(d.m_cancelButton);
                break;
            }
            }
        });
        EXPECT_EQ(code, c.code);

        EXPECT_EQ(Inode(NShotFile()) != nshotInode, c.nshotRewritten) << "the N-shot file is replaced by a rename";
        EXPECT_EQ(Inode(NLightFile()) != nlightInode, c.nlightRewritten) << "the N-light file";
        if (!c.nshotRewritten) {
            EXPECT_EQ(Bytes(NShotFile()), nshotBefore);
        }
        if (!c.nlightRewritten) {
            EXPECT_EQ(Bytes(NLightFile()), nlightBefore);
        }
        EXPECT_EQ(StrayFiles(), 0) << "no temporary file is left";
        if (c.code == wxID_CANCEL && c.action != Action::SaveThenCancel) {
            EXPECT_EQ(std::memcmp(app.m_nshotTables, tablesBefore.data(), sizeof app.m_nshotTables), 0);
            EXPECT_EQ(std::memcmp(app.m_nlightSets, entriesBefore.data(), sizeof app.m_nlightSets), 0);
            EXPECT_EQ(std::memcmp(app.m_panelCodes, codesBefore, sizeof codesBefore), 0);
        } else {
            EXPECT_EQ(Flagged(app.m_nshotTables), c.tables);
            EXPECT_EQ(FileFlags<NShotTable>(Bytes(NShotFile())), c.tables);
            EXPECT_EQ(Flagged(app.m_nlightSets), c.entries);
            EXPECT_EQ(FileFlags<NLightSet>(Bytes(NLightFile())), c.entries);
        }
        EXPECT_EQ(Sent(), "") << "opening and closing the editor lights nothing";
        if (c.check)
            c.check(*this, d);
    }
};

// With panels attached whose entries are all free, each gets the default entry "+D50" in its
// first slot, and the shown panel's is the current entry that OK flags.
TEST_F(StudioLife, OpeningAndEndingStoresExactlyWhatTheEndSays)
{
    const LifeCase cases[] = {
        {"Cancel", 3, nullptr, [](lxStudioDialog& d) { d.m_tables[0].speed[0] = 9.5; }, Action::Cancel,
         wxID_CANCEL, false, false, {}, {}, nullptr},
        {"close box", 3, nullptr, [](lxStudioDialog& d) { d.m_tables[0].speed[0] = 9.5; }, Action::CloseBox,
         wxID_CANCEL, false, false, {}, {}, nullptr},
        {"OK without a panel writes the N-shot file only", 0, nullptr,
         [](lxStudioDialog& d) { d.m_tables[0].speed[3] = 2.5; }, Action::Ok, wxID_OK, true, false, {0}, {},
         [](StudioTest&, lxStudioDialog&) { EXPECT_EQ(wxGetApp().m_nshotTables[0].speed[3], 2.5); }},
        {"OK with three panels writes both and flags one table and one entry", 3,
         [](LXApp& app) {
             // Entry 3 (panel 0) and entry 12 (panel 1) are both stored current; the editor opens
             // on panel 1, whose entry 12 is the one edited.
             LXStoreNarrow(app.m_nlightSets[3].name, "+Warm");
             app.m_nlightSets[3].isCurrent = 1;
             LXStoreNarrow(app.m_nlightSets[12].name, "+Mix");
             app.m_nlightSets[12].isCurrent = 1;
             app.m_selectedPanel = 1;
         },
         nullptr, Action::Ok, wxID_OK, true, true, {0}, {12},
         [](StudioTest&, lxStudioDialog& d) {
             EXPECT_EQ(d.m_nlightIndex, 12);
             EXPECT_EQ(d.m_nlightName, "+Mix");
             EXPECT_EQ(wxGetApp().m_selectedPanel, 1);
         }},
        {"Ctrl+S then Cancel keeps what Ctrl+S stored", 3, nullptr,
         [](lxStudioDialog& d) { d.m_tables[0].speed[0] = 7.5; }, Action::SaveThenCancel, wxID_CANCEL, true, true,
         {0}, {0}, [](StudioTest&, lxStudioDialog&) { EXPECT_EQ(wxGetApp().m_nshotTables[0].speed[0], 7.5); }},
        {"no table flagged: table 1 opens", 0, [](LXApp& app) { FlagTables(app, {}); }, nullptr, Action::Ok,
         wxID_OK, true, false, {0}, {}, [](StudioTest&, lxStudioDialog& d) { EXPECT_EQ(d.m_tableIndex, 0); }},
        {"tables 3 and 5 flagged: table 3 opens and alone stays flagged", 0,
         [](LXApp& app) { FlagTables(app, {2, 4}); }, nullptr, Action::Ok, wxID_OK, true, false, {2}, {},
         [](StudioTest&, lxStudioDialog& d) {
             EXPECT_EQ(d.m_tableIndex, 2);
             EXPECT_EQ(d.m_tableChoice->GetSelection(), 2);
         }},
        {"a selected panel without entries has no current entry and flags none", 3,
         [](LXApp& app) {
             LXStoreNarrow(app.m_nlightSets[3].name, "+Warm");
             app.m_nlightSets[3].isCurrent = 1;
             // "None" is listed as a free slot but is not the exact name that gives the panel
             // the default entry.
             LXStoreNarrow(app.m_nlightSets[20].name, "None");
             app.m_selectedPanel = 2;
         },
         nullptr, Action::Ok, wxID_OK, true, true, {0}, {},
         [](StudioTest&, lxStudioDialog& d) {
             EXPECT_EQ(d.m_nlightIndex, -1);
             EXPECT_EQ(d.m_nlightChoice->GetCount(), 0u);
             for (int j = 0; j < kNLightLitRows; ++j) {
                 EXPECT_FALSE(d.m_bandSliders[j]->IsEnabled());
                 EXPECT_EQ(d.m_bandValueTexts[j]->GetValue(), "");
             }
             EXPECT_FALSE(d.m_factorText->IsEnabled());
         }},
        {"a stored panel beyond the attached ones opens on panel 1", 3, [](LXApp& app) { app.m_selectedPanel = 7; },
         nullptr, Action::Ok, wxID_OK, true, true, {0}, {0},
         [](StudioTest&, lxStudioDialog& d) {
             EXPECT_EQ(d.m_panelIndex, 0);
             EXPECT_EQ(d.m_panelChoice->GetSelection(), 0);
             EXPECT_EQ(wxGetApp().m_selectedPanel, 0);
         }},
        {"viewing lights wanted on: image 69, no light switched", 3,
         [](LXApp& app) { app.m_viewingLightOn = 1; }, nullptr, Action::Ok, wxID_OK, true, true, {0}, {0},
         [](StudioTest&, lxStudioDialog& d) {
             EXPECT_TRUE(d.ViewingLightsShownOn());
             EXPECT_EQ(d.m_viewingLightsOn, 1);
             EXPECT_EQ(wxGetApp().m_viewingLightOn, 1);
         }},
        {"a four-character tag is stored as three", 0, nullptr,
         [](lxStudioDialog& d) { d.m_panelTags[4] = "RLXY"; }, Action::Ok, wxID_OK, true, false, {0}, {},
         [](StudioTest&, lxStudioDialog&) {
             const char(&code)[4] = wxGetApp().m_panelCodes[4];
             EXPECT_EQ(std::string(code, 4), std::string("RLX\0", 4));
         }},
    };
    for (const LifeCase& c : cases) {
        Run(c);
        TearDown();
        SetUp();
    }
}

// Without the stored viewing flag the button shows its "off" image.
TEST_F(StudioLife, TheViewingButtonStartsOffWhenTheFlagIsOff)
{
    AttachPanels(3);
    auto d = Open();
    EXPECT_FALSE(d->ViewingLightsShownOn());
    EXPECT_EQ(Sent(), "");
}

// A preferences folder that cannot be written: OK says which file failed, the old files stay
// whole, and memory keeps the edits.
TEST_F(StudioLife, AFailedSaveIsReportedAndLeavesTheOldFiles)
{
    AttachPanels(3);
    const std::vector<std::uint8_t> nshotBefore = Bytes(NShotFile());
    const std::vector<std::uint8_t> nlightBefore = Bytes(NLightFile());
    ASSERT_EQ(::chmod(m_sets.fn_str(), 0555), 0);
    if (::geteuid() == 0) {
        // A read-only folder does not stop root; the read-only mark of the files does.
        ASSERT_EQ(::chmod(NShotFile().fn_str(), 0444), 0);
        ASSERT_EQ(::chmod(NLightFile().fn_str(), 0444), 0);
    }
    auto dialog = Open();
    const int code = RunModal(*dialog, [&] {
        dialog->m_tables[0].speed[1] = 3.25;
        Press(dialog->m_okButton);
    });
    ::chmod(m_sets.fn_str(), 0755);
    EXPECT_EQ(code, wxID_OK);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           ("Error Message|The N-shot tables could not be saved to " + NShotFile() + ".").utf8_string(),
                           ("Error Message|The N-light entries could not be saved to " + NLightFile() + ".")
                               .utf8_string()}));
    EXPECT_EQ(Bytes(NShotFile()), nshotBefore);
    EXPECT_EQ(Bytes(NLightFile()), nlightBefore);
    EXPECT_EQ(StrayFiles(), 0);
    EXPECT_EQ(wxGetApp().m_nshotTables[0].speed[1], 3.25) << "memory keeps the edits";
}

// The saves report a failed write instead of success.
TEST_F(StudioLife, TheSetSavesReturnTheWritesResult)
{
    LXApp& app = wxGetApp();
    EXPECT_TRUE(app.SaveNShotTables());
    EXPECT_TRUE(app.SaveNLightSets());
    ASSERT_EQ(::chmod(NShotFile().fn_str(), 0444), 0);
    ASSERT_EQ(::chmod(NLightFile().fn_str(), 0444), 0);
    EXPECT_FALSE(app.SaveNShotTables());
    EXPECT_FALSE(app.SaveNLightSets());
}

// Without an edited table the fills leave the controls as they are.
TEST_F(StudioLife, WithoutAnEditedTableTheFillsChangeNothing)
{
    auto d = Open();
    const wxString speed = d->m_speedTexts[0]->GetValue();
    const unsigned tables = d->m_tableChoice->GetCount();
    d->m_tables[0].speed[0] = 42;
    d->m_tableIndex = -1;
    EXPECT_FALSE(d->FillControls());
    EXPECT_FALSE(d->FillSpeedColumn());
    EXPECT_FALSE(d->FillTableChoice());
    EXPECT_FALSE(d->BuildLightNames());
    EXPECT_EQ(d->m_speedTexts[0]->GetValue(), speed);
    EXPECT_EQ(d->m_tableChoice->GetCount(), tables);
}

}  // namespace
