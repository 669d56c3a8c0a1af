// The main window's menu bar, walked item by item, and the operations that change its state.
#include "FrameTestSupport.h"
#include "common/LXRealMenu.h"

namespace {

// The four shapes a menu row can have, shared by the hand-written tree and by Walk, which derives
// them from the live menu, so that the two can be compared row by row. A Sep row has id 0, empty
// text, enabled on and checked off on both sides, and checked carries information for Check rows
// alone. Radio items have no value here: the bar is expected to have none, and Walk reports one as
// a failure.
enum class Kind { Normal, Check, Sub, Sep };

// One row of a flattened menu. The entries of a submenu follow their parent row directly with a
// depth one higher, so the order of the list is what describes the tree. A null label in the
// expected table stands for the id followed by " pixels", so id 192 expects "192 pixels". In the
// rows Walk produces the label is always null, because the real texts travel in a separate vector.
struct Expected {
    int depth; // 0: item of a top-level menu; 1: item of a submenu of it
    int id;
    const char* label;
    Kind kind;
    bool enabled;
    bool checked;
};

// One top-level menu. Its place in the vector is its position in the bar, the same number that
// GetMenu, EnableTop and IsEnabledTop take in the tests below, so inserting a menu shifts all the
// positions after it.
struct ExpectedMenu {
    const char* title;
    std::vector<Expected> items;
};

// Short names for the last two columns of a row: "on, off" reads as enabled and unchecked.
constexpr bool on = true;
constexpr bool off = false;

// The menu tree with the initial states the default settings give.
std::vector<ExpectedMenu> ExpectedTree()
{
    std::vector<ExpectedMenu> bar;
    bar.push_back({"File",
                   {{0, 10017, "Show Folder Tree\tF4", Kind::Check, on, off},
                    {0, 10096, "Default Folders for Save/Move", Kind::Normal, off, off},
                    {0, 10099, "Save Selected Files", Kind::Sub, off, off},
                    {1, 10097, "to Folder", Kind::Normal, off, off},
                    {1, 10098, "to Default Folder", Kind::Normal, off, off},
                    {0, 10103, "Move Selected Files", Kind::Sub, off, off},
                    {1, 10101, "to Folder", Kind::Normal, off, off},
                    {1, 10102, "to Default Folder", Kind::Normal, off, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10095, "Recent Folders", Kind::Normal, on, off},
                    {0, 10105, "File Properties", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10106, "Empty DEVevudor", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10011, "E&xit\tAlt-X", Kind::Normal, on, off}}});

    ExpectedMenu setup{"Setup", {}};
    auto& s = setup.items;
    s.push_back({0, 10261, "Sample Size", Kind::Sub, on, off});
    const char* sizes[] = {"1", "3", "5", "7", "9", "11", "13", "15", "17", "19", "21"};
    // Entry k has id 10262 + k and the label 2k + 1, so the checked entry k = 2 is id 10264,
    // sample size 5.
    for (int k = 0; k < 11; ++k)
        s.push_back({1, 10262 + k, sizes[k], Kind::Check, on, k == 2});
    s.push_back({0, 10273, "Intensity Units", Kind::Sub, on, off});
    s.push_back({1, 10274, "Ink (Density)", Kind::Check, on, off});
    s.push_back({1, 10275, "Actual", Kind::Check, on, off});
    s.push_back({1, 10276, "Zone", Kind::Check, on, on});
    s.push_back({0, 10277, "Dimension Units", Kind::Sub, on, off});
    const char* dims[] = {"ins", "cms", "mms", "picas", "points", "pixels"};
    // The id is 10278 plus the index of the unit. Index 0, "ins", is the initial choice;
    // OptionUpdateRulesCheckOnlyTheStoredChoice later stores 4 and expects 10282, "points".
    for (int k = 0; k < 6; ++k)
        s.push_back({1, 10278 + k, dims[k], Kind::Check, on, k == 0});
    s.push_back({0, 10284, "Resolution Units", Kind::Sub, on, off});
    s.push_back({1, 10285, "pixels/in", Kind::Check, on, off});
    s.push_back({1, 10286, "pixels/cm", Kind::Check, on, off});
    s.push_back({1, 10287, "pixels/mm", Kind::Check, on, on});
    s.push_back({0, 10289, "Grid Size", Kind::Sub, on, off});
    const char* grids[] = {"12", "16", "24", "32", "64"};
    for (int k = 0; k < 5; ++k)
        s.push_back({1, 10290 + k, grids[k], Kind::Check, on, k == 1});
    s.push_back({0, 10295, "Grid Color", Kind::Sub, on, off});
    const char* colours[] = {"Red", "Green", "Blue", "Gray"};
    for (int k = 0; k < 4; ++k)
        s.push_back({1, 10296 + k, colours[k], Kind::Check, on, k == 0});
    s.push_back({0, 0, "", Kind::Sep, on, off});
    s.push_back({0, 10300, "Start Window Max", Kind::Check, on, on});
    s.push_back({0, 10301, "Start Window Panel", Kind::Check, on, off});
    s.push_back({0, 10302, "Color Management", Kind::Sub, on, off});
    s.push_back({1, 10307, "Apply", Kind::Check, on, on});
    // A separator inside the submenu, hence depth 1. It counts towards the 22 separators like
    // those at the top level.
    s.push_back({1, 0, "", Kind::Sep, on, off});
    s.push_back({1, 10303, "Perceptual", Kind::Check, on, on});
    s.push_back({1, 10304, "Saturation", Kind::Check, on, off});
    s.push_back({1, 10305, "Relative Colorimetric", Kind::Check, on, off});
    s.push_back({1, 10306, "Absolute Colorimetric", Kind::Check, on, off});
    s.push_back({0, 0, "", Kind::Sep, on, off});
    s.push_back({0, 10093, "Files + Folders", Kind::Normal, on, off});
    s.push_back({0, 10094, "File Info", Kind::Normal, on, off});
    s.push_back({0, 0, "", Kind::Sep, on, off});
    s.push_back({0, 10333, "Load Preferences", Kind::Sub, on, off});
    const char* load[] = {
        "All Preferences", "General Settings", "Capture Control", "N-Shot Table", "N-Light Sets",
        "Custom Metadata", "IPTC MetaData",    "Meter Range",     "Sharpen",      "Crop",
        "Measurement"};
    for (int k = 0; k < 11; ++k)
        s.push_back({1, 10334 + k, load[k], Kind::Normal, on, off});
    s.push_back({0, 10321, "Save Preferences", Kind::Sub, on, off});
    // The ids do not run in display order here: Capture Control, 10327, stands between 10323 and
    // 10324. They are therefore paired with their labels instead of being counted up as in the
    // Load and Init lists.
    const std::pair<int, const char*> save[] = {{10322, "All Preferences"}, {10323, "General Settings"},
                                                {10327, "Capture Control"}, {10324, "N-Shot Table"},
                                                {10325, "N-Light Sets"},    {10326, "Custom Metadata"},
                                                {10328, "IPTC MetaData"},   {10329, "Meter Range"},
                                                {10330, "Sharpen"},         {10331, "Crop"},
                                                {10332, "Measurement"}};
    for (const auto& [id, label] : save)
        s.push_back({1, id, label, Kind::Normal, on, off});
    s.push_back({0, 10309, "Init Preferences", Kind::Sub, on, off});
    const char* init[] = {
        "All Preferences", "Options + Settings", "Capture Control", "N-Shot Table", "N-Light Sets",
        "Custom Metadata", "IPTC MetaData",      "Meter Range",     "Sharpen",      "Crop",
        "Measurement"};
    // Entry 0, id 10310, is the one that a panel start disables; 10311 to 10320 stay usable there.
    for (int k = 0; k < 11; ++k)
        s.push_back({1, 10310 + k, init[k], Kind::Normal, on, off});
    // push_back copies the menu, and s refers to the vector inside setup, so rows added through s
    // after this point would not reach the bar.
    bar.push_back(setup);

    // The "D" and "Alt-D" after the runs of spaces are ordinary label text: no tab comes before
    // them, so wxWidgets makes no accelerator from them. The spaces are compared too, so changing
    // the padding in the frame breaks the match.
    bar.push_back({"Capture",
                   {{0, 10165, "Setup Capture Control", Kind::Normal, on, off},
                    {0, 10166, "Setup N-Shot Table", Kind::Normal, on, off},
                    {0, 10168, "Use N-Shot Table", Kind::Check, on, off},
                    {0, 10167, "Monitor off during N-Shot", Kind::Check, on, off},
                    {0, 10169, "Camera and Peripheral Devices Status", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10160, "Capture Dark                                D", Kind::Normal, on, off},
                    {0, 10161, "Capture Dark w/o release       Alt-D", Kind::Normal, on, off},
                    {0, 10162, "Capture Dynamic Signature", Kind::Normal, on, off},
                    {0, 10163, "Capture Flat Field Calibration Image", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10170, "Range Adjust", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10171, "Picture Developer > Capture", Kind::Check, on, on},
                    {0, 10172, "Change Preset > Change Selected", Kind::Check, on, on},
                    {0, 10173, "Change Preset > Change All", Kind::Check, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10174, "Show Timer", Kind::Check, on, off}}});
    // An empty menu titled "|" still takes a position. This one is 3 and the second is 7, which is
    // why Thumbnails is 4 and Tools is 8 in the tests.
    bar.push_back({"|", {}});

    // Both view-mode marks are off because the tree is compared with a frame from
    // MakeFrame(false). After a plain MakeFrame() the layout tests find 10021 checked.
    ExpectedMenu thumbs{"Thumbnails",
                        {{0, 10019, "Thumbs only (cycle) \tF10", Kind::Check, on, off},
                         {0, 10021, "Thumbs+Overview (cycle)\tF10", Kind::Check, on, off},
                         {0, 0, "", Kind::Sep, on, off},
                         {0, 4, "Filenames under Thumbnails", Kind::Check, on, on},
                         {0, 0, "", Kind::Sep, on, off},
                         {0, 1, "Maximum Size", Kind::Sub, on, off}}};
    // The pixel size is also the item id, and the null label lets the comparison build the text
    // from it. The rows are disabled, yet 192 carries a check: the two states are independent.
    for (int size : {256, 224, 192, 160, 128})
        thumbs.items.push_back({1, size, nullptr, Kind::Check, off, size == 192});
    // Id 2 belongs to this submenu entry, while its children use their percentage, 100 down to 10,
    // as id. A stored display percentage of 2 thus meets an existing id that is no check item,
    // which the last case of InitialChecksFollowTheStoredValues covers.
    thumbs.items.push_back({0, 2, "Display Size", Kind::Sub, on, off});
    const char* percents[] = {"100%", " 90%", " 80%", " 70%", " 60%", " 50%", " 40%", " 30%", " 20%", " 10%"};
    for (int k = 0; k < 10; ++k)
        thumbs.items.push_back({1, 100 - 10 * k, percents[k], Kind::Check, on, k == 5});
    thumbs.items.push_back({0, 3, "Side Panel Size", Kind::Sub, on, off});
    // Side panel ids are the percentage plus 200: k = 5 gives id 250 with the label for 50%. The
    // offset keeps them apart from the display percentages 10 to 100. They also miss the pixel
    // sizes, since 224 and 256, the two that fall between 210 and 300, are not multiples of ten. A
    // new size or percentage must keep these three groups disjoint, or a lookup by id could find
    // the wrong item.
    for (int k = 0; k < 10; ++k)
        thumbs.items.push_back({1, 300 - 10 * k, percents[k], Kind::Check, on, k == 5});
    bar.push_back(thumbs);

    bar.push_back({"Overview",
                   {{0, 10243, "Cycle Fullscreen/Overview\tF11", Kind::Check, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10242, "Separations", Kind::Sub, on, off},
                    {1, 10245, "Original   (Ctrl+~)", Kind::Check, on, on},
                    {1, 10246, "Red Separation (Ctrl+1)", Kind::Check, on, off},
                    {1, 10247, "Green Separation   (Ctrl+2)", Kind::Check, on, off},
                    {1, 10248, "Blue Separation    (Ctrl+3)", Kind::Check, on, off},
                    {1, 10249, "Luminance  (Ctrl+4)", Kind::Check, on, off},
                    {0, 10238, "Zoom Options", Kind::Sub, on, off},
                    {1, 10239, "Zoom up    (Z)     (+)  (Ctrl+Space+Click)", Kind::Normal, on, off},
                    {1, 10240, "Zoom down  (Alt+Z) (-)  (Alt+Space+Click) (Ctrl+Alt+Space+Click)", Kind::Normal, on, off},
                    {0, 10253, "Rotate", Kind::Sub, on, off},
                    {1, 10254, "Rotate 90 CW (Shift+1)", Kind::Normal, on, off},
                    {1, 10255, "Rotate 90 CCW (Shift+2)", Kind::Normal, on, off},
                    {1, 10256, "Rotate 180 (Shift+3)", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10251, "Display grid", Kind::Check, on, off},
                    {0, 10252, "Display cropping box", Kind::Check, on, off}}});

    // Rows are matched by position, so the display order counts and not the ids: 10047 comes after
    // 10049, and 10041 is last.
    bar.push_back({"Pictures",
                   {{0, 10037, "Open developed picture in new window", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10038, "Rename selected pictures", Kind::Normal, on, off},
                    {0, 10039, "Renumber selected pictures", Kind::Normal, on, off},
                    {0, 10040, "Assign balance to selected pictures", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10042, "Change Folder Properties", Kind::Normal, on, off},
                    {0, 10043, "Change Develop Properties", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10044, "Develop selected pictures", Kind::Normal, on, off},
                    {0, 10045, "Develop undeveloped pictures", Kind::Normal, on, off},
                    {0, 10046, "Halt picture developing", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10048, "Flatten selected pictures", Kind::Normal, on, off},
                    {0, 10049, "Develop Multispectral Color", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10047, "Convert zep to dng", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10050, "Delete selected pictures", Kind::Normal, on, off},
                    {0, 10051, "Delete all pictures and reset", Kind::Normal, on, off},
                    {0, 0, "", Kind::Sep, on, off},
                    {0, 10041, "Properties", Kind::Normal, on, off}}});
    bar.push_back({"|", {}});
    bar.push_back({"Tools",
                   {{0, 10060, "Setup Sharpen", Kind::Normal, on, off},
                    {0, 10393, "Setup Crop/Size", Kind::Normal, on, off},
                    {0, 10061, "Open L*A*B file for Measurement", Kind::Normal, on, off},
                    {0, 10062, "Open DNG file for Measurement", Kind::Normal, on, off}}});
    bar.push_back(
        {"Help",
         {{0, 10015, "&About", Kind::Normal, on, off}, {0, 10396, "Overview", Kind::Normal, on, off}}});
    return bar;
}

// Flattens a real menu into the same shape.
void Walk(wxMenu* menu, int depth, std::vector<Expected>& out, std::vector<std::string>& labels)
{
    // Depth-first walk in display order: the parent row is appended before the recursion adds its
    // children, which gives the same sequence as the hand-written table.
    for (wxMenuItem* item : menu->GetMenuItems()) {
        // The label stays null because Expected holds a bare pointer and the item's text is a
        // temporary that would dangle. The text goes into labels instead, which gets one entry per
        // row, so the same index fits both vectors.
        Expected e{depth, item->GetId(), nullptr, Kind::Normal, item->IsEnabled(), false};
        if (item->IsSeparator()) {
            e.kind = Kind::Sep;
            // wxWidgets gives separators a special id of its own; 0 is the value the table uses
            // for them. The enabled state is likewise fixed, so a separator cannot differ by it.
            e.id = 0;
            e.enabled = true;
        } else if (item->IsSubMenu()) {
            e.kind = Kind::Sub;
        } else if (item->IsCheck()) {
            e.kind = Kind::Check;
            e.checked = item->IsChecked();
        } else if (item->IsRadio()) {
            // A non-fatal failure: the row is still appended, as Normal, and the walk goes on, so
            // the later positions stay aligned.
            ADD_FAILURE() << "radio item " << item->GetId();
        }
        // GetItemLabel keeps the mnemonic ampersand and the tab with the accelerator, so the table
        // has to spell out "E&xit\tAlt-X" in full.
        labels.push_back(item->IsSeparator() ? std::string() : item->GetItemLabel().ToStdString());
        out.push_back(e);
        if (item->IsSubMenu())
            Walk(item->GetSubMenu(), depth + 1, out, labels);
    }
}

} // namespace

class FrameMenuTest : public LXFrameTest {};

// Flattens each live menu with Walk and compares it with the table at the same position, then
// checks the totals and the menu pointers the frame keeps. MakeFrame(false) leaves the menu as
// construction builds it.
TEST_F(FrameMenuTest, BarMatchesTheTreeItemByItem)
{
    // The tree expects "Start Window Max" checked. Initial checks are taken from the stored values
    // while the frame is built, so this has to come before MakeFrame.
    wxGetApp().m_startMaximized = 1;
    MakeFrame(false);
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, m_frame->m_menuBar);

    const auto expected = ExpectedTree();
    // A fatal check, because the loop indexes both the bar and the table with m. The row count
    // below is fatal for the same reason: with one row missing, k would run past the shorter list
    // or compare unrelated rows.
    ASSERT_EQ(bar->GetMenuCount(), expected.size());
    int items = 0;
    int separators = 0;
    for (size_t m = 0; m < expected.size(); ++m) {
        SCOPED_TRACE(expected[m].title);
        EXPECT_EQ(bar->GetMenuLabel(m), expected[m].title);
        EXPECT_TRUE(bar->IsEnabledTop(m));
        std::vector<Expected> actual;
        std::vector<std::string> labels;
        Walk(bar->GetMenu(m), 0, actual, labels);
        ASSERT_EQ(actual.size(), expected[m].items.size());
        for (size_t k = 0; k < actual.size(); ++k) {
            const Expected& want = expected[m].items[k];
            const Expected& got = actual[k];
            SCOPED_TRACE(::testing::Message() << "position " << k << " id " << want.id);
            EXPECT_EQ(got.depth, want.depth);
            EXPECT_EQ(got.id, want.id);
            // Cast to int so that a failure prints the kinds as plain numbers.
            EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(want.kind));
            EXPECT_EQ(got.enabled, want.enabled);
            EXPECT_EQ(got.checked, want.checked);
            if (want.label != nullptr)
                EXPECT_EQ(labels[k], want.label);
            else
                EXPECT_EQ(labels[k], wxString::Format("%d pixels", want.id).ToStdString());
            if (got.kind == Kind::Sep)
                ++separators;
            else
                ++items;
        }
    }
    // Submenu parents and their entries both count. By menu the items are File 12, Setup 84,
    // Capture 14, Thumbnails 31, Overview 16, Pictures 15, Tools 4 and Help 2; the separators are
    // 3, 4, 4, 2, 2 and 7 for the first six of these. Adding or removing an item means changing
    // the table and these totals together.
    EXPECT_EQ(items, 178);
    EXPECT_EQ(separators, 22);

    // The frame keeps its menus.
    EXPECT_EQ(m_frame->m_fileMenu, bar->GetMenu(0));
    EXPECT_EQ(m_frame->m_setupMenu, bar->GetMenu(1));
    EXPECT_EQ(m_frame->m_captureMenu, bar->GetMenu(2));
    // Position 4, not 3, since the empty "|" menu lies between.
    EXPECT_EQ(m_frame->m_thumbnailsMenu, bar->GetMenu(4));
    EXPECT_EQ(m_frame->m_overviewMenu, bar->GetMenu(5));
    EXPECT_EQ(m_frame->m_picturesMenu, bar->GetMenu(6));
    EXPECT_EQ(m_frame->m_toolsMenu, bar->GetMenu(8));
    // The frame keeps the item itself here, whereas the members below hold the submenu behind the
    // item.
    EXPECT_EQ(m_frame->m_folderTreeItem, bar->FindItem(10017));
    EXPECT_EQ(m_frame->m_separationsMenu, bar->FindItem(10242)->GetSubMenu());
    EXPECT_EQ(m_frame->m_sampleSizeMenu, bar->FindItem(10261)->GetSubMenu());
    EXPECT_EQ(m_frame->m_intensityUnitsMenu, bar->FindItem(10273)->GetSubMenu());
    EXPECT_EQ(m_frame->m_dimensionUnitsMenu, bar->FindItem(10277)->GetSubMenu());
    EXPECT_EQ(m_frame->m_resolutionUnitsMenu, bar->FindItem(10284)->GetSubMenu());
    EXPECT_EQ(m_frame->m_gridSizeMenu, bar->FindItem(10289)->GetSubMenu());
    EXPECT_EQ(m_frame->m_gridColorMenu, bar->FindItem(10295)->GetSubMenu());
    EXPECT_EQ(m_frame->m_colorManagementMenu, bar->FindItem(10302)->GetSubMenu());
    // Help texts are empty.
    EXPECT_TRUE(bar->FindItem(10011)->GetHelp().empty());
}

// Builds a new frame for each case from reset application state and looks at the marks of one menu
// group. The cases use values between two entries, out of range, or unlike the defaults, so a mark
// that is hard-wired or taken from the wrong field shows up.
TEST_F(FrameMenuTest, InitialChecksFollowTheStoredValues)
{
    struct Case {
        const char* name;
        std::function<void(LXApp&)> set;
        std::vector<int> checked;   // items of the group that must be checked
        std::vector<int> unchecked; // items of the group that must not be
    };
    std::vector<int> sampleItems;
    for (int id = 10262; id <= 10272; ++id)
        sampleItems.push_back(id);
    // Returns ids without those in keep, in the same order; it gives the "must not be checked"
    // list for a group with one expected mark.
    auto allBut = [](std::vector<int> ids, std::vector<int> keep) {
        std::vector<int> out;
        for (int id : ids)
            if (std::find(keep.begin(), keep.end(), id) == keep.end())
                out.push_back(id);
        return out;
    };
    // The sample-size results agree with 10262 + (size - 1) / 2 in integer division. Size 4 gives
    // 3 / 2 = 1 and so 10263; size 0 gives -1 / 2, which truncates to 0, and so 10262; size 23
    // gives 11, one past the group's last index of 10, so nothing is marked.
    const std::vector<Case> cases = {
        {"sample size 4 checks 3",
         [](LXApp& a) { a.m_sampleSize = 4; },
         {10263},
         allBut(sampleItems, {10263})},
        {"sample size 0 checks 1",
         [](LXApp& a) { a.m_sampleSize = 0; },
         {10262},
         allBut(sampleItems, {10262})},
        {"sample size 23 checks nothing", [](LXApp& a) { a.m_sampleSize = 23; }, {}, sampleItems},
        {"side 50 and display 70 independently",
         [](LXApp& a) {
             // The two percentages differ so that a mix-up is visible: side 50 must mark 250 and
             // display 70 must mark 70. Were the fields swapped, 270 and 50 would be marked
             // instead.
             a.m_thumbSidePanelPercent = 50;
             a.m_thumbDisplayPercent = 70;
         },
         {250, 70},
         {50, 270}},
        {"rendering intent out of range",
         [](LXApp& a) { a.m_renderingIntent = 7; },
         {},
         {10303, 10304, 10305, 10306}},
        {"grid colour Gray", [](LXApp& a) { a.m_gridColorIndex = 3; }, {10299}, {10296, 10297, 10298}},
        {"separation luminance", [](LXApp& a) { a.m_separationMode = 4; }, {10249}, {10245}},
        {"capture switches",
         [](LXApp& a) {
             // Each of the six values is the reverse of the initial state in ExpectedTree, so a
             // switch that ignores its stored value fails in one of the two lists.
             a.m_useNShotTable = 1;
             a.m_showTimer = 1;
             a.m_monitorOffDuringNShot = 1;
             a.m_developerToCapture = 0;
             a.m_presetChangeSelected = 0;
             a.m_presetChangeAll = 1;
         },
         {10168, 10174, 10167, 10173},
         {10171, 10172}},
        {"display percent 2 names a submenu entry and checks nothing",
         [](LXApp& a) { a.m_thumbDisplayPercent = 2; },
         {},
         {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the reset drops the previous case's values, the case then stores its
        // own, and only then is the frame built, since the marks are read at construction.
        // DestroyFrame at the end clears the way for the next frame in m_frame.
        ResetAppState();
        c.set(wxGetApp());
        MakeFrame(false);
        for (int id : c.checked)
            EXPECT_TRUE(m_frame->m_menuBar->IsChecked(id)) << id;
        for (int id : c.unchecked)
            EXPECT_FALSE(m_frame->m_menuBar->IsChecked(id)) << id;
        DestroyFrame();
    }
}

// In a window started as a panel, the File, Setup and Capture menus keep Exit, the panel switch
// 10301, Init Preferences without its first entry, and Setup N-Shot Table. The later calls show
// which enabling operations respect the panel start and which do not.
TEST_F(FrameMenuTest, PanelStartLeavesOnlyExitQuitAndThePanelSwitch)
{
    wxGetApp().m_startAsPanel = 1;
    MakeFrame(false);
    // MakeFrame(false) does not stand in for this step: the test applies the panel restrictions
    // itself, after the menu exists.
    m_frame->DisableStartMenus();
    wxMenuBar* bar = m_frame->m_menuBar;
    // Thumbnails, Overview, Pictures and Tools. The positions expected to stay enabled include the
    // two empty "|" menus, 3 and 7.
    for (int pos : {4, 5, 6, 8})
        EXPECT_FALSE(bar->IsEnabledTop(pos)) << pos;
    for (int pos : {0, 1, 2, 3, 7, 9})
        EXPECT_TRUE(bar->IsEnabledTop(pos)) << pos;
    // The File menu offers only Exit.
    for (wxMenuItem* item : m_frame->m_fileMenu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        // Holds for the direct entries of the File menu; GetMenuItems does not descend, so the
        // entries of the two disabled submenus are not visited.
        EXPECT_EQ(item->IsEnabled(), item->GetId() == 10011) << item->GetId();
    }
    EXPECT_TRUE(bar->IsEnabled(10301));
    EXPECT_TRUE(bar->IsChecked(10301));
    EXPECT_TRUE(bar->IsEnabled(10309));
    // "All Preferences" is off although its parent submenu and its ten siblings are on.
    EXPECT_FALSE(bar->IsEnabled(10310));
    for (int id = 10311; id <= 10320; ++id)
        EXPECT_TRUE(bar->IsEnabled(id)) << id;
    EXPECT_TRUE(bar->IsEnabled(10166));
    // With 10166, 10301 and 10309 above, this list covers every direct entry of Setup and Capture,
    // so a new entry in either menu belongs in one of these checks. For a submenu the parent's id
    // alone is tested.
    for (int id : {10261, 10273, 10277, 10284, 10289, 10295, 10300, 10302, 10093, 10094, 10321, 10333, 10165,
                   10168, 10167, 10169, 10160, 10161, 10162, 10163, 10170, 10171, 10172, 10173, 10174})
        EXPECT_FALSE(bar->IsEnabled(id)) << id;

    // Files + Folders stays disabled in a panel window even when the contact sheet ends.
    m_frame->EnableFileItems(true);
    EXPECT_FALSE(bar->IsEnabled(10093));
    // The panel start holds back all three items that EnableFileItems controls, not just the one
    // in the Setup menu.
    EXPECT_FALSE(bar->IsEnabled(10095));
    EXPECT_FALSE(bar->IsEnabled(10105));

    // A live preview's end enables all ten, also in a panel-started window.
    m_frame->EnableTopMenus(true, false);
    for (size_t pos = 0; pos < bar->GetMenuCount(); ++pos)
        EXPECT_TRUE(bar->IsEnabledTop(pos)) << pos;
}

// The second argument of EnableTopMenus decides whether Thumbnails, position 4, is left out.
// EnableFileItems covers three single items: 10093 in Setup, and 10095 and 10105 in File.
TEST_F(FrameMenuTest, TopMenusAndFileItemsFollowTheirCallers)
{
    MakeFrame(false);
    wxMenuBar* bar = m_frame->m_menuBar;
    ASSERT_EQ(bar->GetMenuCount(), 10u);

    // Live preview: all ten off, Thumbnails included; then all on.
    m_frame->EnableTopMenus(false, false);
    for (size_t pos = 0; pos < 10; ++pos)
        EXPECT_FALSE(bar->IsEnabledTop(pos)) << pos;
    m_frame->EnableTopMenus(true, false);
    for (size_t pos = 0; pos < 10; ++pos)
        EXPECT_TRUE(bar->IsEnabledTop(pos)) << pos;

    // N-shot run: every menu but Thumbnails, which keeps whatever state it had.
    bar->EnableTop(4, false);
    // Thumbnails was switched off by hand first, so the loop after this call cannot tell whether
    // the call touched it. The call with true settles it: position 4 must still be off while the
    // other nine come back.
    m_frame->EnableTopMenus(false, true);
    for (size_t pos = 0; pos < 10; ++pos)
        EXPECT_FALSE(bar->IsEnabledTop(pos)) << pos;
    m_frame->EnableTopMenus(true, true);
    for (size_t pos = 0; pos < 10; ++pos)
        EXPECT_EQ(bar->IsEnabledTop(pos), pos != 4) << pos;

    // Contact-sheet thread.
    m_frame->EnableFileItems(false);
    for (int id : {10093, 10095, 10105})
        EXPECT_FALSE(bar->IsEnabled(id)) << id;
    // A neighbour in the same File menu, which shows that the call picks single items and does not
    // disable the whole menu.
    EXPECT_TRUE(bar->IsEnabled(10106));
    m_frame->EnableFileItems(true);
    for (int id : {10093, 10095, 10105})
        EXPECT_TRUE(bar->IsEnabled(id)) << id;
}

// Runs the four flag combinations against three arguments and expects marks that depend on the
// flags alone.
TEST_F(FrameMenuTest, ViewModeMarksFollowTheViewFlagsNotTheArgument)
{
    MakeFrame(false);
    wxMenuBar* bar = m_frame->m_menuBar;
    LXApp& app = wxGetApp();
    struct Case {
        std::uint8_t overview, thumbs;
        bool thumbsOnly, thumbsAndOverview;
    };
    // 10021 is marked whenever the overview is shown, with or without thumbnails; 10019 needs
    // thumbnails without the overview; with neither, both are clear. So for {1, 0} even the
    // argument 10019 must leave 10021 marked.
    for (const Case& c : {Case{1, 1, false, true}, Case{0, 1, true, false}, Case{1, 0, false, true},
                          Case{0, 0, false, false}}) {
        app.m_overviewShown = c.overview;
        app.m_thumbnailsShown = c.thumbs;
        for (int arg : {10019, 10021, 0}) {
            m_frame->UpdateViewModeMenu(arg);
            // The flags are converted to int because a std::uint8_t would be streamed as a
            // character.
            EXPECT_EQ(bar->IsChecked(10019), c.thumbsOnly) << int(c.overview) << int(c.thumbs) << arg;
            EXPECT_EQ(bar->IsChecked(10021), c.thumbsAndOverview) << int(c.overview) << int(c.thumbs) << arg;
        }
        // The update-UI rule gives the same marks.
        bar->Check(10019, !c.thumbsOnly);
        // Both marks are now wrong on purpose, so the checks below pass only if the update handler
        // rewrites them.
        bar->Check(10021, !c.thumbsAndOverview);
        // One query, for 10019, has to correct both marks. Sent straight to the frame, it has no
        // wxWidgets menu code behind it to apply an answer stored in the event, so the handler
        // must set the marks on the bar itself.
        wxUpdateUIEvent query(10019);
        m_frame->ProcessWindowEvent(query);
        EXPECT_EQ(bar->IsChecked(10019), c.thumbsOnly);
        EXPECT_EQ(bar->IsChecked(10021), c.thumbsAndOverview);
    }
}

TEST_F(FrameMenuTest, OptionUpdateRulesCheckOnlyTheStoredChoice)
{
    MakeFrame(false);
    wxMenuBar* bar = m_frame->m_menuBar;
    LXApp& app = wxGetApp();
    // Stored after the frame is built, so the marks made at construction no longer fit. 4 belongs
    // to item 10278 + 4 = 10282, and side percentage 90 to item 90 + 200 = 290.
    app.m_dimensionUnit = 4;
    app.m_thumbSidePanelPercent = 90;
    // Wrong marks left by the toolkit's own toggle.
    bar->Check(10278, true);
    bar->Check(10282, false);
    bar->Check(250, true);
    // Each item of the group gets its own query, as the toolkit would send them; what counts is
    // the state once the whole group has been asked.
    for (int id = 10278; id <= 10283; ++id) {
        wxUpdateUIEvent query(id);
        m_frame->ProcessWindowEvent(query);
    }
    // One wrongly marked item and one that lacks its mark; the other side panel items are not
    // queried.
    for (int id : {250, 290}) {
        wxUpdateUIEvent query(id);
        m_frame->ProcessWindowEvent(query);
    }
    for (int id = 10278; id <= 10283; ++id)
        EXPECT_EQ(bar->IsChecked(id), id == 10282) << id;
    EXPECT_FALSE(bar->IsChecked(250));
    EXPECT_TRUE(bar->IsChecked(290));

    // Files + Folders follows the panel start.
    wxGetApp().m_startAsPanel = 1;
    // The item was enabled when the menu was built without a panel start, so it is this query that
    // has to disable it.
    wxUpdateUIEvent query(10093);
    m_frame->ProcessWindowEvent(query);
    EXPECT_FALSE(bar->IsEnabled(10093));
}

// The items that stay disabled for the life of the window, as a user finds them in the shown
// menu bar: greyed, while their neighbours open.
TEST_F(FrameMenuTest, ItemsWithoutAnActionStayGreyedInTheShownMenus)
{
    MakeFrame(true, true);
    ASSERT_TRUE(LXWaitUntilMapped(*m_frame));
    // The path holds the visible labels from the top-level menu inwards, without accelerator text.
    struct Row {
        LXMenuPath path;
        bool enabled;
    };
    // Enabled rows are mixed in as a counter-check, so a lookup that reported everything as
    // disabled would fail. "Maximum Size" itself is enabled in the tree; only its entries are
    // grey.
    const Row rows[] = {
        {{"File", "Default Folders for Save/Move"}, false},
        {{"File", "Save Selected Files"}, false},
        {{"File", "Move Selected Files"}, false},
        {{"File", "Recent Folders"}, true},
        {{"Thumbnails", "Display Size"}, true},
        {{"Thumbnails", "Maximum Size", "256 pixels"}, false},
        {{"Thumbnails", "Maximum Size", "224 pixels"}, false},
        {{"Thumbnails", "Maximum Size", "192 pixels"}, false},
        {{"Thumbnails", "Maximum Size", "160 pixels"}, false},
        {{"Thumbnails", "Maximum Size", "128 pixels"}, false},
        {{"Thumbnails", "Display Size", "100%"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path.back().utf8_str()));
        // Starts as the opposite of the expected value, so a lookup that succeeds without writing
        // its result cannot pass by chance.
        bool enabled = !row.enabled;
        ASSERT_TRUE(LXMenuBarItemEnabled(*m_frame, row.path, enabled));
        EXPECT_EQ(enabled, row.enabled);
    }
}
