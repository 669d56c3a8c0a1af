// The three folder levels of the capture, flattened, processed and low resolution groups follow
// one rule: level 2 offers "None", the other of "Client" and "Daily" than level 1 holds, and the
// group's own folder; the group's own folder or "None" ends the scheme, and the levels below the
// end are hidden with their codes cleared.

#include "SffTestSupport.h"

namespace {

// One group of the page: its choices, the dialog's codes, its own folder and what shows it.
struct SchemeGroup {
    const char* name;
    std::uint8_t ownCode;
    std::function<wxString()> ownName;
    std::function<wxChoice* const*(lxSFFTabs&)> levels;
    std::function<std::uint8_t*(lxSFFDialog&)> codes;
    std::function<void(lxSFFDialog&)> show;  // switches its autofolders on and lays it out
};

struct SchemeCase {
    const char* name;
    std::uint8_t codes[3];                // before the group is laid out
    std::vector<const char*> level2Items;  // "own" for the group's folder; empty: level 2 hidden
    bool level3Shown;
    std::uint8_t after[3];  // 255: the group's own code
};

}  // namespace

TEST_F(SffTest, TheFourFolderSchemesCascadeAlike)
{
    LXApp& app = wxGetApp();
    const SchemeGroup groups[] = {
        {"capture", 3, [&] { return app.m_rawFolderName; }, [](lxSFFTabs& t) { return t.m_captureLevels; },
         [](lxSFFDialog& d) { return d.m_captureSubFolders; },
         [](lxSFFDialog& d) {
             d.m_captureAutoFolders = 1;
             d.UpdateCaptureGroup();
         }},
        {"flattened", 7, [&] { return app.m_flattenedFolderName; },
         [](lxSFFTabs& t) { return t.m_flattenedLevels; },
         [](lxSFFDialog& d) { return d.m_flattenedSubFolders; },
         [](lxSFFDialog& d) {
             d.m_flattenedAutoFolders = 1;
             d.UpdateFlattenedGroup();
         }},
        {"processed", 5, [&] { return app.m_processedFolderName; },
         [](lxSFFTabs& t) { return t.m_processedLevels; },
         [](lxSFFDialog& d) { return d.m_processedSubFolders; },
         [](lxSFFDialog& d) {
             d.m_processedAutoFolders = 1;
             d.UpdateProcessedGroup();
         }},
        {"low resolution", 4, [&] { return app.m_lowresFolderName; },
         [](lxSFFTabs& t) { return t.m_lowResLevels; }, [](lxSFFDialog& d) { return d.m_lowResSubFolders; },
         [](lxSFFDialog& d) {
             d.m_lowResMode = 1;
             d.m_lowResAutoFolders = 1;
             d.UpdateLowResGroup();
         }},
    };
    constexpr std::uint8_t own = 255;
    const SchemeCase cases[] = {
        {"Daily, Client, own folder: three levels",
         {2, 1, own},
         {"None", "Client", "own"},
         true,
         {2, 1, own}},
        {"Client, Daily, own folder: three levels", {1, 2, own}, {"None", "Daily", "own"}, true, {1, 2, own}},
        {"None at level 2 ends the scheme", {2, 0, own}, {"None", "Client", "own"}, false, {2, 0, 0}},
        {"the own folder at level 2 ends the scheme",
         {1, own, 2},
         {"None", "Daily", "own"},
         false,
         {1, own, 0}},
        {"the own folder at level 1 ends the scheme", {own, 1, 2}, {}, false, {own, 0, 0}},
    };
    const auto code = [](std::uint8_t c, std::uint8_t ownCode) { return c == own ? ownCode : c; };
    for (const SchemeGroup& g : groups) {
        for (const SchemeCase& c : cases) {
            SCOPED_TRACE(std::string(g.name) + ": " + c.name);
            lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
            ASSERT_TRUE(dialog.Init());
            std::uint8_t* codes = g.codes(dialog);
            for (int i = 0; i < 3; ++i)
                codes[i] = code(c.codes[i], g.ownCode);
            g.show(dialog);
            wxChoice* const* levels = g.levels(*dialog.m_tabs);
            EXPECT_TRUE(levels[0]->IsShown());
            EXPECT_EQ(dialog.FolderSchemeCode(levels[0]->GetStringSelection()), code(c.after[0], g.ownCode));
            EXPECT_EQ(levels[1]->IsShown(), !c.level2Items.empty());
            if (!c.level2Items.empty()) {
                std::vector<wxString> items;
                for (const char* item : c.level2Items)
                    items.push_back(std::string(item) == "own" ? g.ownName() : wxString(item));
                EXPECT_EQ(Items(levels[1]), items);
                EXPECT_EQ(dialog.FolderSchemeCode(levels[1]->GetStringSelection()),
                          code(c.after[1], g.ownCode));
            }
            EXPECT_EQ(levels[2]->IsShown(), c.level3Shown);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(codes[i], code(c.after[i], g.ownCode)) << "level " << i + 1;
        }
    }
    // "None" is offered at level 1 of the low resolution group only, and ends its scheme there.
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    const std::uint8_t none[3] = {0, 1, 2};
    std::copy(none, none + 3, dialog.m_lowResSubFolders);
    dialog.m_lowResMode = 1;
    dialog.m_lowResAutoFolders = 1;
    dialog.UpdateLowResGroup();
    EXPECT_EQ(dialog.m_tabs->m_lowResLevels[0]->GetStringSelection(), app.m_autoFolderNone);
    EXPECT_FALSE(dialog.m_tabs->m_lowResLevels[1]->IsShown());
    EXPECT_FALSE(dialog.m_tabs->m_lowResLevels[2]->IsShown());
    EXPECT_EQ(Items(dialog.m_tabs->m_lowResLevels[1]), std::vector<wxString>{app.m_autoFolderNone});
    EXPECT_EQ(dialog.m_lowResSubFolders[1], 0);
    EXPECT_EQ(dialog.m_lowResSubFolders[2], 0);
}
