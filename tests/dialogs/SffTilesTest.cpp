// The "Capture in Tiles" page worked through its buttons: the grid, the three tile states kept in
// the preferences, the one-Selected warning and rule, the grid size, Cancel, "Clear tiles", and
// the tile tag that the naming code then builds into folder and file names.

#include <type_traits>
#include <cstring>
#include <algorithm>
#include <vector>

#include "SffTestSupport.h"
#include "engine/app/LXApp_WUtils.h"
#include "ground/records/LXPictureRecords.h"
#include "engine/app/LXBitmapArt.h"

namespace {

// Works the tiles page through button clicks and checks two kinds of result: the tile states,
// which sit in the application's preferences and change with the click itself, and the grid,
// switches and current tile, which the dialog keeps in its own members until OK. A case stages the
// preferences, opens a dialog, clicks inside its modal loop and then reads the stored settings.
// The application object is shared by the cases, so the defaults are put back before a case stages
// its values. A second table follows the current tile into folder and file names.
wxBitmapButton* Tile(lxSFFDialog& d, int row, int column)
{
    // Rows and columns count from 1, and a row takes 18 entries whatever grid is chosen: row 3,
    // column 5 is entry 18 * 2 + 4 = 40, and row 6, column 18 is entry 107. State and SetState use
    // the same sum, so the three must change together.
    return d.m_tabs->m_tiles[18 * (row - 1) + (column - 1)];
}

// The tile states are fields of the packed preferences: read and written by value.
std::int16_t State(int row, int column)
{
    return wxGetApp().m_tileStates[18 * (row - 1) + (column - 1)];
}

// Writes the preferences directly and redraws no button, so the cases call it while staging,
// before the dialog loads the states. The value is not checked, which lets one case store a 7.
void SetState(int row, int column, std::int16_t state)
{
    wxGetApp().m_tileStates[18 * (row - 1) + (column - 1)] = state;
}

// Counts over the whole array, so a Selected tile outside a smaller grid is still found. Done (2)
// and values that are no state add nothing.
int SelectedCount()
{
    const LXApp& app = wxGetApp();
    int selected = 0;
    for (std::size_t t = 0; t < std::extent_v<decltype(app.m_tileStates)>; ++t)
        selected += app.m_tileStates[t] == 1 ? 1 : 0;
    return selected;
}

// The image a tile button shows, to compare with the bitmap table's entry of a state.
bool Shows(wxBitmapButton* tile, const char* name)
{
    const wxImage shown = tile->GetBitmapLabel().ConvertToImage();
    const wxImage wanted = LXLoadBitmapResource(name).ConvertToImage();
    // The sizes are compared before the pixels because std::equal takes its length from the shown
    // image alone and would read past the end of a smaller wanted one. Three bytes a pixel are
    // compared, so alpha takes no part.
    return shown.IsOk() && wanted.IsOk() && shown.GetSize() == wanted.GetSize() &&
           std::equal(shown.GetData(), shown.GetData() + 3 * shown.GetWidth() * shown.GetHeight(), wanted.GetData());
}

// One run of the dialog: stage, open, act, the ending click, after. Stage and after may be null
// and are then skipped; act is called without a test, so a case must supply it.
struct TileCase {
    const char* name;
    std::function<void()> stage;                 // preferences and settings before opening
    std::function<void(lxSFFDialog&)> act;       // the user's clicks, with checks along the way
    int end;                                     // 0 none, 1 OK, 2 Cancel
    std::function<void(lxSFFDialog&)> after;     // checks on the stored settings
};

}  // namespace

TEST_F(SffTest, TileGridPositionsAndIds)
{
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    struct Where {
        int row, column, id, x, y;
    };
    // Two opposite corners and the start of the second row pin down the grid: columns are 24
    // apart, (503 - 95) / 17, and rows 18 apart, (350 - 260) / 5. Ids run along a row first, so
    // row 2, column 1 has the first id plus 18.
    for (const Where& w : {Where{1, 1, LXSFFId::kFirstTile, 95, 260}, Where{6, 18, LXSFFId::kLastTile, 503, 350}, Where{2, 1, LXSFFId::kFirstTile + 18, 95, 278}}) {
        wxBitmapButton* tile = Tile(dialog, w.row, w.column);
        EXPECT_EQ(tile->GetId(), w.id);
        EXPECT_EQ(tile->GetPosition(), wxPoint(w.x, w.y)) << w.row << "," << w.column;
        EXPECT_EQ(tile->GetParent(), dialog.m_tabs->m_tilesPage);
        EXPECT_EQ(dialog.FindWindow(w.id), tile);
    }
}

TEST_F(SffTest, TileStatesThroughTheButtons)
{
    LXApp& app = wxGetApp();
    // The order is grid columns, grid rows, current column, current row: storedTiles(12, 5, 2, 2)
    // is a grid 12 wide and 5 high with tile 2,2 current. Naming is switched on too, for the last
    // case, which looks for the tag in the file name.
    const auto storedTiles = [](std::uint8_t columns, std::uint8_t rows, std::uint8_t column, std::uint8_t row) {
        Stage([=](LXfileSettings& s) {
            s.tileColumns = columns;
            s.tileRows = rows;
            s.tileColumn = column;
            s.tileRow = row;
            s.tileNaming = 1;
        });
    };
    const TileCase cases[] = {
        {"three clicks come back to Not selected and leave the tile current", [&] { storedTiles(18, 6, 1, 1); },
         [](lxSFFDialog& d) {
             const char* const shows[3] = {"tileCheck", "tileDone", "tileNormal"};
             for (int click = 0; click < 3; ++click) {
                 Click(Tile(d, 3, 5));
                 // The states go 0, 1, 2 and back to 0: on the last pass click is 2 and (2 + 1) %
                 // 3 gives 0. The tile is current after all three clicks, not only when it turns
                 // Selected.
                 EXPECT_EQ(State(3, 5), (click + 1) % 3);
                 EXPECT_TRUE(Shows(Tile(d, 3, 5), shows[click])) << click;
                 EXPECT_EQ(d.m_tileColumn, 5);
                 EXPECT_EQ(d.m_tileRow, 3);
             }
         },
         1,
         [&](lxSFFDialog&) {
             EXPECT_EQ(app.m_fileSettings.tileColumn, 5);
             EXPECT_EQ(app.m_fileSettings.tileRow, 3);
         }},
        {"two Selected show the warning; a third click to Done clears it", [&] { storedTiles(18, 6, 1, 1); },
         [](lxSFFDialog& d) {
             Click(Tile(d, 1, 1));
             EXPECT_EQ(d.m_tabs->m_tileMessage->GetValue(), "");
             Click(Tile(d, 2, 2));
             EXPECT_EQ(d.m_tabs->m_tileMessage->GetValue(), "Only one tile may be checked. Please correct.");
             Click(Tile(d, 2, 2));
             EXPECT_EQ(State(2, 2), 2);
             EXPECT_EQ(d.m_tabs->m_tileMessage->GetValue(), "");
         },
         0, nullptr},
        {"R02 and R01 Selected: OK keeps R01, and within a row the leftmost",
         [&] {
             storedTiles(18, 6, 1, 1);
             SetState(2, 1, 1);
         },
         [](lxSFFDialog& d) {
             Click(Tile(d, 1, 9));
             Click(Tile(d, 1, 4));
             EXPECT_EQ(SelectedCount(), 3);
         },
         1,
         [](lxSFFDialog&) {
             // OK keeps the Selected tile with the lowest entry. The three here are entries 18
             // (2,1), 8 (1,9) and 3 (1,4), so 1,4 stays and the others go back to 0.
             EXPECT_EQ(SelectedCount(), 1);
             EXPECT_EQ(State(1, 4), 1);
             EXPECT_EQ(State(1, 9), 0);
             EXPECT_EQ(State(2, 1), 0);
         }},
        {"a smaller grid disables the tiles outside and keeps their states; a hidden Selected still counts",
         [&] {
             storedTiles(18, 6, 1, 1);
             SetState(6, 18, 1);
             SetState(5, 10, 2);
         },
         [](lxSFFDialog& d) {
             EXPECT_TRUE(Tile(d, 6, 18)->IsEnabled());
             Choose(d.m_tabs->m_tileRows, 3);     // 4 rows
             Choose(d.m_tabs->m_tileColumns, 9);  // 10 columns
             EXPECT_EQ(d.m_tileRows, 4);
             EXPECT_EQ(d.m_tileColumns, 10);
             // Four rows by ten columns puts 6,18 outside both ways, 5,10 outside by its row alone
             // and 4,11 by its column alone, while 4,10 is the last tile inside.
             EXPECT_FALSE(Tile(d, 6, 18)->IsEnabled());
             EXPECT_FALSE(Tile(d, 5, 10)->IsEnabled());
             EXPECT_FALSE(Tile(d, 4, 11)->IsEnabled());
             EXPECT_TRUE(Tile(d, 4, 10)->IsEnabled());
             EXPECT_EQ(State(6, 18), 1);
             EXPECT_EQ(State(5, 10), 2);
             Click(Tile(d, 4, 10));
             // Only one enabled tile is Selected here; the second one behind the warning is 6,18,
             // which is disabled but still holds 1.
             EXPECT_EQ(d.m_tabs->m_tileMessage->GetValue(), "Only one tile may be checked. Please correct.");
         },
         1,
         [&](lxSFFDialog&) {
             // The hidden tile comes later in row order, so the visible one stays Selected.
             EXPECT_EQ(State(4, 10), 1);
             EXPECT_EQ(State(6, 18), 0);
             EXPECT_EQ(State(5, 10), 2);
             EXPECT_EQ(app.m_fileSettings.tileRows, 4);
             EXPECT_EQ(app.m_fileSettings.tileColumns, 10);
         }},
        {"Cancel keeps the clicked states but not the grid, the switches or the current tile",
         [&] { storedTiles(12, 5, 2, 2); },
         [](lxSFFDialog& d) {
             // A click writes the state into the preferences at once, and Cancel does not take it
             // back. The choices that follow change dialog members, which Cancel drops.
             Click(Tile(d, 4, 7));
             Choose(d.m_tabs->m_tileColumns, 2);
             Tick(d.m_tabs->m_tileSwapColRow, true);
             Tick(d.m_tabs->m_tileSubFolder, true);
             // Proves that the tick reached the dialog's copy; otherwise the 0 found after Cancel
             // could just mean a lost tick.
             EXPECT_EQ(d.m_tileSwapColRow, 1);
         },
         2,
         [&](lxSFFDialog&) {
             EXPECT_EQ(State(4, 7), 1);
             const LXfileSettings& s = app.m_fileSettings;
             EXPECT_EQ(s.tileColumns, 12);
             EXPECT_EQ(s.tileRows, 5);
             EXPECT_EQ(s.tileColumn, 2);
             EXPECT_EQ(s.tileRow, 2);
             EXPECT_EQ(s.tileRowFirst, 0);
             EXPECT_EQ(s.tileFolders, 0);
         }},
        {"Clear tiles with the warning shown: all Not selected, current 1,1, warning stays",
         [&] {
             storedTiles(18, 6, 4, 4);
             SetState(1, 2, 1);
             SetState(3, 3, 2);
         },
         [](lxSFFDialog& d) {
             // With 1,2 staged as Selected, this click makes a second one and brings up the
             // warning. It also makes 2,6 current, so the 1,1 found later must come from clearing.
             Click(Tile(d, 2, 6));
             ASSERT_EQ(d.m_tabs->m_tileMessage->GetValue(), "Only one tile may be checked. Please correct.");
             Click(d.m_tabs->m_clearTiles);
             EXPECT_EQ(SelectedCount(), 0);
             EXPECT_EQ(State(3, 3), 0);
             EXPECT_TRUE(Shows(Tile(d, 3, 3), "tileNormal"));
             EXPECT_TRUE(Shows(Tile(d, 2, 6), "tileNormal"));
             EXPECT_EQ(d.m_tileColumn, 1);
             EXPECT_EQ(d.m_tileRow, 1);
             EXPECT_EQ(d.m_tabs->m_tileMessage->GetValue(), "Only one tile may be checked. Please correct.");
         },
         2,
         // Cleared states stand after Cancel.
         [](lxSFFDialog&) { EXPECT_EQ(SelectedCount(), 0); }},
        {"stored states show their bitmaps; a value that is no state leaves the button and counts as Not selected",
         [&] {
             storedTiles(18, 6, 1, 1);
             SetState(1, 1, 1);
             SetState(1, 2, 2);
             SetState(1, 3, 7);
         },
         [](lxSFFDialog& d) {
             EXPECT_TRUE(Shows(Tile(d, 1, 1), "tileCheck"));
             EXPECT_TRUE(Shows(Tile(d, 1, 2), "tileDone"));
             EXPECT_TRUE(Shows(Tile(d, 1, 3), "tileNormal"));
             // The stored 7 is treated as 0, so the click gives 1. Counting on from 7 would give
             // (7 + 1) % 3 = 2.
             Click(Tile(d, 1, 3));
             EXPECT_EQ(State(1, 3), 1);
         },
         0, nullptr},
        {"a stored column and grid of 0 count as 1", [&] { storedTiles(0, 0, 0, 0); },
         [](lxSFFDialog& d) {
             // Tiles count from 1, so a stored 0 is raised on loading. The grid becomes one by
             // one, which leaves 1,1 enabled and its neighbour 1,2 disabled.
             EXPECT_EQ(d.m_tileColumn, 1);
             EXPECT_EQ(d.m_tabs->m_tileColumns->GetStringSelection(), "1");
             EXPECT_EQ(d.m_tabs->m_tileRows->GetStringSelection(), "1");
             EXPECT_TRUE(Tile(d, 1, 1)->IsEnabled());
             EXPECT_FALSE(Tile(d, 1, 2)->IsEnabled());
         },
         1,
         [&](lxSFFDialog&) {
             // The naming code then shows column 1.
             EXPECT_TRUE(app.m_captureFolderPath.length() > 0);
             auto p = std::make_unique<LXpicture>();
             p->m_header.Init(8, 8);
             p->m_header.m_fileSettings = app.m_fileSettings;
             p->m_header.m_iptc = app.m_iptcMeta;
             ASSERT_TRUE(app.BuildCaptureNames(*p));
             EXPECT_TRUE(LXLoadNarrow(p->m_fileName).Contains("_C01R01")) << LXLoadNarrow(p->m_fileName);
         }},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The stage has to come after the defaults and the cleared states, which would otherwise
        // overwrite it, and before Init, which loads the result into the dialog.
        SetEdition(1);
        LXAppPrefs::FillFixedDefaults(app, app);
        app.SetPrefsDefaults();
        std::memset(app.m_tileStates, 0, sizeof app.m_tileStates);  // as bytes: the preferences are packed
        if (c.stage)
            c.stage();
        lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
        ASSERT_TRUE(dialog.Init());
        dialog.m_tabs->SetSelection(1);
        // The clicks run while the dialog is modal. A case with end 0 presses neither button, and
        // RunModal then reports kStillOpen.
        const int result = RunModal(dialog, [&] {
            c.act(dialog);
            if (c.end == 1)
                Click(dialog.m_okButton);
            else if (c.end == 2)
                Click(dialog.m_cancelButton);
        });
        EXPECT_EQ(result, c.end == 1 ? 10083 : c.end == 2 ? wxID_CANCEL : kStillOpen);
        if (c.after)
            c.after(dialog);
    }
}

TEST_F(SffTest, TilesPageIsEmptyInTheDevelopMode)
{
    lxSFFDialog dialog(nullptr, "Develop Multispectral Color", 2, 0);
    ASSERT_TRUE(dialog.Init());
    ASSERT_EQ(dialog.m_tabs->GetPageText(1), "Capture in Tiles");
    // With no children the loop below would pass without checking anything.
    ASSERT_FALSE(dialog.m_tabs->m_tilesPage->GetChildren().empty());
    for (wxWindow* child : dialog.m_tabs->m_tilesPage->GetChildren())
        EXPECT_FALSE(child->IsShown()) << child->GetId();
}

// After OK the current tile reaches the names and folders the naming code builds; the second
// edition keeps the switches but builds no tag.
TEST_F(SffTest, TheCurrentTileNamesFilesAndFolders)
{
    LXApp& app = wxGetApp();
    struct NameCase {
        const char* name;
        int edition;
        bool swap;
        const char* fileTag;    // in the file name, or "" for none
        const char* folderEnd;  // how the capture folder ends
    };
    // The tile is row 3, column 5, written with two digits. The folder ending holds the tag twice,
    // once appended to the automatic folder Raw and once as a subfolder of its own; the second
    // edition adds neither.
    const NameCase cases[] = {
        {"column then row", 1, false, "_C05R03", "/RawC05R03/C05R03/"},
        {"row then column", 1, true, "_R03C05", "/RawR03C05/R03C05/"},
        {"second edition", 2, false, "", "/Raw/"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetEdition(c.edition);
        LXAppPrefs::FillFixedDefaults(app, app);
        app.SetPrefsDefaults();
        std::memset(app.m_tileStates, 0, sizeof app.m_tileStates);  // as bytes: the preferences are packed
        Stage([&](LXfileSettings& s) {
            // The base lies under the test's own root because the capture folder has to exist on
            // disk after OK.
            LXStoreNarrow(s.captureBase, m_root + "/shoot/");
            s.captureAuto = 1;
            s.captureParts[0] = 3;  // Raw
            s.captureParts[1] = 0;
            s.captureParts[2] = 0;
            s.tileColumns = 18;
            s.tileRows = 6;
            s.clientNameSource = 0;
            LXStoreNarrow(s.fileBaseName, "vase");
        });
        lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
        ASSERT_TRUE(dialog.Init());
        const int result = RunModal(dialog, [&] {
            lxSFFTabs& t = *dialog.m_tabs;
            // The states were cleared, so one click makes 3,5 Selected and current. The stage sets
            // no current tile, so C05 and R03 in the names come from this click.
            Click(Tile(dialog, 3, 5));
            Tick(t.m_tileAppendToFileName, true);
            Tick(t.m_tileAppendToAutoFolder, true);
            Tick(t.m_tileSubFolder, true);
            Tick(t.m_tileSwapColRow, c.swap);
            Click(dialog.m_okButton);
        });
        ASSERT_EQ(result, 10083);
        const LXfileSettings& s = app.m_fileSettings;
        EXPECT_EQ(s.tileNaming, 1);
        EXPECT_EQ(s.tileFolders, 1);
        EXPECT_EQ(s.tileInFolderName, 1);
        EXPECT_EQ(s.tileRowFirst, c.swap ? 1 : 0);
        wxString folder = app.m_captureFolderPath;
        // Slashes replace backslashes in a copy, so one expected ending serves either separator.
        // The stored path stays as it is for FolderExists.
        folder.Replace("\\", "/");
        EXPECT_TRUE(folder.EndsWith(c.folderEnd)) << folder;
        EXPECT_TRUE(FolderExists(app.m_captureFolderPath)) << app.m_captureFolderPath;
        auto p = std::make_unique<LXpicture>();
        p->m_header.Init(8, 8);
        p->m_header.m_fileSettings = app.m_fileSettings;
        p->m_header.m_iptc = app.m_iptcMeta;
        ASSERT_TRUE(app.BuildCaptureNames(*p));
        const wxString name = LXLoadNarrow(p->m_fileName);
        // An empty tag makes this "vase_", so in the second edition the underscore must follow the
        // base name directly. The next check also rules out C05 further along in the name.
        EXPECT_TRUE(name.StartsWith(wxString("vase") + c.fileTag + "_")) << name;
        EXPECT_EQ(name.Contains("C05"), c.edition == 1) << name;
    }
}
