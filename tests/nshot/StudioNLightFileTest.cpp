// N-light entries in the N-shot editor: the default entry, loading N-Light and N-Shot files
// through their choosers and approvals, the targets of a load, and the re-mapping of entries to
// new channel rows.

#include <cstring>

#include "NLightTestSupport.h"
#include "engine/nshot/NShotTextFiles.h"

namespace {

class StudioNLightFile : public NLightTest {
protected:
    // An N-Light file of entry `name` for the panel named `panel`, rows as given.
    static std::string NLightFileText(const std::string& name, const std::string& panel,
                                      const std::vector<std::string>& rows)
    {
        std::string out = "ZEPHRA_NSHOT_NLIGHTS," + name + "," + panel + "\r\n";
        for (const std::string& r : rows)
            out += r + "\r\n";
        return out;
    }
    static const std::vector<std::string>& BlueRows()
    {
        static const std::vector<std::string> rows = {"ZL477RB  , 0,  1, 50.00", "ZL470LB  , 0,  2, 25.50"};
        return rows;
    }
    static wxString Name(const NLightSet& e) { return LXLoadNarrow(e.name); }
    // Loads a file through the menu's N-Light load command.
    bool LoadThroughMenu(lxStudioDialog& d, const wxString& path)
    {
        ChooseFile(path);
        return d.TextFileCommand(7332);
    }
};

TEST_F(StudioNLightFile, PanelsWithoutEntriesGetTheDefaultEntry)
{
    LXApp& app = wxGetApp();
    AttachPanels(3);
    // Panel 1 has a slot named "xnonex": not all ten are "none", so it gets no default.
    LXStoreNarrow(app.m_nlightSets[13].name, "xnonex");
    auto d = Open();
    const NLightSet& d50 = d->m_nlights[0];
    EXPECT_EQ(Name(d50), "+D50");
    EXPECT_EQ(d50.panel, 0);
    EXPECT_EQ(d50.factor, 0.45);
    EXPECT_EQ(LXLoadNarrow(d50.comment), "");
    const std::int32_t ratios[9] = {730000, 290000, 430000, 320000, 1000000, 0, 830000, 0, 0};
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(d50.ratio[r], ratios[r]) << r;
        EXPECT_EQ(LXLoadNarrow(d50.row[r].altName), kNShotBandNames[r]);
    }
    EXPECT_EQ(Name(d->m_nlights[20]), "+D50");
    EXPECT_EQ(d->m_nlights[20].panel, 2);
    for (int k = 0; k < kNLightSetsPerPanel; ++k)
        EXPECT_NE(Name(d->m_nlights[10 + k]), "+D50") << "panel 1, slot " << k;
    EXPECT_EQ(Name(d->m_nlights[1]), "none") << "the other slots stay as stored";
}

// An N-Light file read back into the same panel replaces the entry of that name: its rows and
// shares from the file, its comment the panel's name, its factor its own.
TEST_F(StudioNLightFile, ALoadedEntryReplacesTheEntryOfItsName)
{
    AttachPanels(1);
    auto d = Open();
    d->m_nlights[0].factor = 0.6;
    const wxString panel = wxGetApp().m_panelNames[0];
    const wxString path = WriteFile("d50.txt", NLightFileText("+D50", std::string(panel.utf8_str()),
                                                              {"ZL477RB  , 0,  1, 29.50", "ZL590AM  , 0, 16,  8.20"}));
    ASSERT_TRUE(LoadThroughMenu(*d, path));
    const NLightSet& e = d->m_nlights[0];
    EXPECT_EQ(e.ratio[0], 295000);
    EXPECT_EQ(e.ratio[1], 82000);
    EXPECT_EQ(LXLoadNarrow(e.row[1].name), "ZL590AM");
    EXPECT_EQ(LXLoadNarrow(e.row[2].name), "") << "rows the file lacks are empty";
    EXPECT_EQ(e.ratio[2], 0);
    EXPECT_EQ(LXLoadNarrow(e.comment), panel);
    EXPECT_EQ(e.factor, 0.6);
    EXPECT_EQ(d->m_nlightIndex, 0);
    EXPECT_EQ(d->m_bandValueTexts[0]->GetValue(), "29.5") << "the band rows show the loaded entry";

    // The approval showed what was read, with the load notice.
    ASSERT_EQ(m_approvals.shown.size(), 1u);
    const ApprovalAnswers::Shown& a = m_approvals.shown[0];
    EXPECT_EQ(a.title, "Approve data read from file => d50.txt");
    EXPECT_EQ(a.heading, "ZEPHRA_NSHOT_NLIGHTS");
    EXPECT_EQ(a.checkText, "Load to all panels");
    ASSERT_GE(a.lines.size(), 10u);
    EXPECT_EQ(a.lines[0], "Panel:    0 (" + panel + ")");
    EXPECT_EQ(a.lines[3], "***  LOAD N-LIGHT +D50 TO PANEL 0  ***");
    EXPECT_EQ(a.lines[5], "ZEPHRA_NSHOT_NLIGHTS");
    EXPECT_EQ(a.lines[8], " 1 ZL477RB    0   1   29.50");
}

// Refusals change nothing: a name without '+', another panel's file when the user says No, a
// data line of the wrong width, Cancel in the approval.
TEST_F(StudioNLightFile, RefusedLoadsChangeNothing)
{
    AttachPanels(2);
    auto d = Open();
    const std::string panel0 = std::string(wxGetApp().m_panelNames[0].utf8_str());
    const std::string panel1 = std::string(wxGetApp().m_panelNames[1].utf8_str());
    const struct {
        const char* name;
        std::string file;
        int answer;  // the Yes/No box's answer queued, 0: none
        std::vector<std::string> boxes;
        std::size_t approvals;
    } cases[] = {
        {"no '+'", NLightFileText("D50", panel0, BlueRows()), 0,
         {"Error Message|First character of a NLight should be '+'.\n\nFile loading cancelled."}, 0},
        {"another panel's file, No", NLightFileText("+Blue", panel1, BlueRows()),
         wxNO,
         {"Panel name does not match. Open anyway?|File data: " + panel1 + "\nSelected: " + panel0}, 0},
        {"a row of five fields", NLightFileText("+Blue", panel0, {"ZL477RB, 0, 1, 5, 9"}), 0,
         {"Error Message|Incorrect number of parameters in line 1"}, 0},
        {"a row of three fields", NLightFileText("+Blue", panel0, {"A, 0, 1, 5", "B, 0, 2"}), 0,
         {"Error Message|Incorrect number of parameters in line 2"}, 0},
        {"Cancel in the approval", NLightFileText("+Blue", panel0, BlueRows()),
         0, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<NLightSet> before(d->m_nlights, d->m_nlights + kNLightSetCount);
        const std::vector<NShotTable> tables(d->m_tables, d->m_tables + kNShotTableCount);
        m_dialogs.Clear();
        m_approvals.shown.clear();
        m_approvals.answers = {wxID_CANCEL};
        const wxString path = WriteFile("refused.txt", c.file);
        ChooseFile(path);
        if (c.answer != 0)
            m_dialogs.QueueButton(c.answer);
        EXPECT_FALSE(d->TextFileCommand(7332));
        std::vector<std::string> boxes = Boxes();
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(m_approvals.shown.size(), c.approvals);
        EXPECT_EQ(std::memcmp(d->m_nlights, before.data(), sizeof d->m_nlights), 0);
        EXPECT_EQ(std::memcmp(d->m_tables, tables.data(), sizeof d->m_tables), 0);
    }
    m_approvals.answers.clear();

    // Yes to another panel's file loads it into the selected panel.
    m_dialogs.Clear();
    ChooseFile(WriteFile("other.txt", NLightFileText("+Blue", panel1, BlueRows())));
    m_dialogs.QueueButton(wxYES);
    EXPECT_TRUE(d->TextFileCommand(7332));
    EXPECT_EQ(Name(d->m_nlights[1]), "+Blue");
    EXPECT_EQ(LXLoadNarrow(d->m_nlights[1].comment), wxString::FromUTF8(panel1));
}

// The target of a load is the entry of exactly that name, else a slot named exactly "none":
// "+D5" does not overwrite "+D50", "+nonex" is not free. All targets are found before any
// panel changes.
TEST_F(StudioNLightFile, LoadTargetsAreExactAndFoundBeforeAnythingChanges)
{
    LXApp& app = wxGetApp();
    AttachPanels(3);
    LXStoreNarrow(app.m_nlightSets[1].name, "+nonex");
    LXStoreNarrow(app.m_nlightSets[2].name, "+D5");
    auto d = Open();
    ASSERT_EQ(Name(d->m_nlights[0]), "none") << "panel 0 keeps its stored slots";
    LXStoreNarrow(d->m_nlights[0].name, "+D50");
    const std::string panel0 = std::string(app.m_panelNames[0].utf8_str());

    ChooseFile(WriteFile("d5.txt", NLightFileText("+D5", panel0, BlueRows())));
    ASSERT_TRUE(d->TextFileCommand(7332));
    EXPECT_EQ(d->m_nlightIndex, 2) << "the entry named exactly +D5";
    EXPECT_EQ(d->m_nlights[0].ratio[0], 730000) << "+D50 untouched";
    EXPECT_EQ(d->m_nlights[2].ratio[0], 500000);

    ChooseFile(WriteFile("new.txt", NLightFileText("+New", panel0, BlueRows())));
    ASSERT_TRUE(d->TextFileCommand(7332));
    EXPECT_EQ(d->m_nlightIndex, 3) << "the first slot named none, not +nonex";
    EXPECT_EQ(Name(d->m_nlights[1]), "+nonex");

    // All panels, with panel 2 full: nothing changes anywhere.
    for (int k = 0; k < kNLightSetsPerPanel; ++k)
        LXStoreNarrow(d->m_nlights[20 + k].name, wxString::Format("+Full%d", k));
    const std::vector<NLightSet> before(d->m_nlights, d->m_nlights + kNLightSetCount);
    m_dialogs.Clear();
    m_approvals.tick = true;
    ChooseFile(WriteFile("all.txt", NLightFileText("+All", panel0, BlueRows())));
    EXPECT_FALSE(d->TextFileCommand(7332));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error Message|All ten entries have been used."});
    EXPECT_EQ(std::memcmp(d->m_nlights, before.data(), sizeof d->m_nlights), 0);

    // With a free slot everywhere, every panel gets the entry, marked with its own panel, and
    // each changed panel's colour list names it.
    LXStoreNarrow(d->m_nlights[25].name, "none");
    ChooseFile(WriteFile("all.txt", NLightFileText("+All", panel0, BlueRows())));
    ASSERT_TRUE(d->TextFileCommand(7332));
    const int targets[3] = {4, 11, 25};  // panel 1 keeps its default entry in slot 10
    const NShotTable& t = d->m_tables[d->m_tableIndex];
    for (int p = 0; p < 3; ++p) {
        const NLightSet& e = d->m_nlights[targets[p]];
        EXPECT_EQ(Name(e), "+All") << p;
        EXPECT_EQ(e.panel, p);
        bool listed = false;
        for (const auto& name : t.colorChoice[p])
            listed = listed || LXLoadNarrow(name) == "+All";
        EXPECT_TRUE(listed) << "panel " << p << "'s colour list";
    }
    EXPECT_EQ(d->m_nlightIndex, 4) << "the selected panel's loaded entry is shown";
}

// After new channel rows, the entries follow their bands by colour code: the share of a band
// goes with its code to the row that now carries it; a code an entry lacks gives 0 (never a
// share of the entry before it).
TEST_F(StudioNLightFile, RemappingFollowsTheColourCodes)
{
    AttachPanels(1);
    auto d = Open();
    NShotTable& t = d->m_tables[d->m_tableIndex];
    NLightSet& first = d->m_nlights[0];  // +D50: ZL627RD row 5, ZL655DR row 6
    first.ratio[5] = 800000;
    first.ratio[6] = 200000;
    NLightSet& second = d->m_nlights[1];
    second = first;
    LXStoreNarrow(second.name, "+NoAmber");
    LXStoreNarrow(second.row[4].altName, "ZL590XX");  // no row of this entry carries AM
    // New rows: red and deep red swapped, amber moved to row 8, a band carrying both codes.
    auto setRow = [&](int r, const char* name) {
        LXStoreNarrow(t.channel[0][r].name, name);
        LXStoreNarrow(t.channel[0][r].altName, name);
    };
    setRow(5, "ZL655DR");
    setRow(6, "ZL627RD");
    setRow(8, "ZL590AM");
    setRow(4, "ZL700RDDR");
    d->RemapNLights();
    EXPECT_EQ(first.ratio[6], 800000) << "RD";
    EXPECT_EQ(first.ratio[5], 200000) << "DR";
    EXPECT_EQ(first.ratio[4], 200000) << "RD and DR: the later code wins";
    EXPECT_EQ(first.ratio[8], 1000000) << "AM";
    EXPECT_EQ(first.ratio[7], 0) << "ZL365UV keeps its row's share";
    EXPECT_EQ(LXLoadNarrow(first.row[8].altName), "ZL590AM");
    EXPECT_EQ(second.ratio[8], 0) << "no amber in this entry: nothing carried over";
    EXPECT_EQ(second.ratio[6], 800000);
}

// An N-Shot file: the chooser asks for its tag, the approval shows the rows, and with "Load to
// all panels in a set" every panel's rows and colour lists follow; "Update combo light order?"
// re-maps the entries.
TEST_F(StudioNLightFile, NShotFileLoadsAfterApproval)
{
    AttachPanels(2);
    auto d = Open();
    const wxString folder = wxGetApp().m_textFolder + "ZP NShot";

    // A Lighting file, and an empty file, are refused with the tag.
    for (const std::string& bytes : {std::string("ZEPHRA_NSHOT_LIGHTING\r\n  1,   1.00, 100.00\r\n"), std::string()}) {
        m_dialogs.Clear();
        ChooseFile(WriteFile("wrong.txt", bytes));
        EXPECT_FALSE(d->TextFileCommand(7334));
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Error Message|Not a ZEPHRA_NSHOT_WAVELENGTHS file. "});
        const std::vector<LXDialogRequest> asked = Requests(LXDialogKind::FileOpen);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].defaultPath, folder);
        EXPECT_NE(asked[0].wildcard.Find("*.TXT"), wxNOT_FOUND) << "GTK filters tell case apart";
    }

    // An N-Light file given to the N-Shot reader itself.
    d->m_filePath = WriteFile("nl.txt", "ZEPHRA_NSHOT_NLIGHTS,+A,P\r\nA, 0, 1, 5\r\n");
    m_dialogs.Clear();
    EXPECT_FALSE(d->ReadNShotFile(true));
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"Error Message|This is an N-light file, not an N-Shot file.\nFile loading cancelled."});

    std::string file = "ZEPHRA_NSHOT_WAVELENGTHS,x\r\n";
    for (int r = 0; r < 9; ++r)
        file += std::string(r == 5 ? "ZL655DR" : r == 6 ? "ZL627RD" : kNShotBandNames[r]) + ", " +
                std::to_string(r / 8) + ", " + std::to_string(1 << (r % 8)) + "\r\n";
    const wxString path = WriteFile("rows.txt", file);

    // Cancel in the approval: nothing changes.
    const std::vector<NShotTable> tables(d->m_tables, d->m_tables + kNShotTableCount);
    m_approvals.answers = {wxID_CANCEL};
    ChooseFile(path);
    EXPECT_FALSE(d->TextFileCommand(7334));
    EXPECT_EQ(std::memcmp(d->m_tables, tables.data(), sizeof d->m_tables), 0);

    m_dialogs.Clear();
    m_approvals.shown.clear();
    m_approvals.tick = true;
    ChooseFile(path);
    m_dialogs.QueueButton(wxYES);  // "Update combo light order?"
    ASSERT_TRUE(d->TextFileCommand(7334));
    ASSERT_EQ(m_approvals.shown.size(), 1u);
    EXPECT_EQ(m_approvals.shown[0].checkText, "Load to all panels in a set");
    EXPECT_EQ(m_approvals.shown[0].lines[1], " # NAME       Fields Comment");
    EXPECT_EQ(m_approvals.shown[0].lines[7], " 6 ZL655DR     0  32");
    EXPECT_EQ(m_approvals.shown[0].lines[11], "10 none        0   0");
    const NShotTable& t = d->m_tables[d->m_tableIndex];
    for (int p = 0; p < kNShotPanels; ++p) {
        EXPECT_EQ(LXLoadNarrow(t.channel[p][5].name), "ZL655DR") << p;
        EXPECT_EQ(LXLoadNarrow(t.channel[p][9].altName), "none") << p;
        EXPECT_EQ(LXLoadNarrow(t.colorChoice[p][5]), "ZL655DR") << "panel " << p << "'s colour list";
    }
    const std::vector<LXDialogRequest> boxes = Requests(LXDialogKind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "N-Shot File Loading");
    EXPECT_EQ(boxes[0].text, "Update combo light order?");
    // +D50's deep red share (83 %) went with its code to row 5.
    EXPECT_EQ(d->m_nlights[0].ratio[5], 830000);
    EXPECT_EQ(d->m_nlights[0].ratio[6], 0);
}

}  // namespace
