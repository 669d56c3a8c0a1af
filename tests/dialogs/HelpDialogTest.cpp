// The help dialog "Overview": its four pages, compared byte for byte with the page texts written
// out by hand (tests/data/help), what "Save to txt file" reports, and where it writes.

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/listbox.h>

#include "DialogsTestSupport.h"
#include "common/LXFileSizeLimit.h"
#include "ui/dialogs/lxUpdateDialog.h"
#include "ui/dialogs/lxUpdateTabs.h"
#include "ground/platform/LXSafeWrite.h"

namespace {

class HelpDialogTest : public LXDialogsTest {
protected:
    wxString Golden(const wxString& name) const
    {
        const char* data = std::getenv("LORVEX_TEST_DATA");
        return wxString(data != nullptr ? data : "tests/data") + "/help/" + name + ".txt";
    }

    // Saves page `page` of a dialog and returns the message shown.
    LXDialogRequest Save(lxUpdateDialog& dialog, int page)
    {
        m_dialogs.Clear();
        dialog.m_tabs->SetSelection(static_cast<std::size_t>(page));
        Press(dialog.m_saveButton);
        return m_dialogs.Requests().empty() ? LXDialogRequest{} : m_dialogs.Requests().back();
    }
};

TEST_F(HelpDialogTest, EachPageIsSavedWithExactlyItsLinesAndCrlfLineEnds)
{
    wxGetApp().m_baseFolder = m_programFolder;  // no final separator: one is put in
    lxUpdateDialog dialog(m_frame, "Overview");
    ASSERT_TRUE(dialog.CreateControls());
    ASSERT_EQ(dialog.m_tabs->GetPageCount(), 4u);
    for (int page = 0; page < 4; ++page) {
        EXPECT_EQ(dialog.m_tabs->GetPageText(static_cast<std::size_t>(page)), LXHelpPageTitle(page));
        EXPECT_EQ(dialog.m_tabs->m_lists[page]->GetFont().GetFamily(), wxFONTFAMILY_TELETYPE) << page;
        const wxString path = m_programFolder + "/" + LXHelpPageFileName(page) + ".txt";
        const LXDialogRequest shown = Save(dialog, page);
        EXPECT_EQ(shown.caption, "File written successfully.") << page;
        EXPECT_EQ(shown.text, path) << page;
        const std::vector<char> golden = LXReadBytes(Golden(LXHelpPageFileName(page)));
        ASSERT_FALSE(golden.empty()) << Golden(LXHelpPageFileName(page));
        EXPECT_EQ(LXReadBytes(path), golden) << LXHelpPageFileName(page);
        LXKeepTestFile(path);

        // Saved again: the same bytes, through a new file renamed over the old one.
        const unsigned long long inode = LXInodeOf(path);
        EXPECT_EQ(Save(dialog, page).caption, "File written successfully.");
        EXPECT_EQ(LXReadBytes(path), golden);
        EXPECT_NE(LXInodeOf(path), inode);
    }
    EXPECT_EQ(dialog.m_tabs->m_lists[0]->GetString(2),
              "F1/F2               Select data entry Capture Bar Entry Fields 1 & 2");
}

TEST_F(HelpDialogTest, AMissingBaseFolderAndAFailedWriteAreReportedAndKeepTheOldFile)
{
    lxUpdateDialog dialog(m_frame, "Overview");
    ASSERT_TRUE(dialog.CreateControls());

    wxGetApp().m_baseFolder = m_root + "/gone/";
    LXDialogRequest shown = Save(dialog, 2);
    EXPECT_EQ(shown.caption, "Cannot open file.");
    EXPECT_EQ(shown.text, m_root + "/gone/ZP Help TShooting.txt");
    EXPECT_FALSE(wxDirExists(m_root + "/gone"));

    // A base folder that already ends in a separator gets no second one.
    wxGetApp().m_baseFolder = m_programFolder + "/";
    const wxString path = m_programFolder + "/ZP Help TShooting.txt";
    EXPECT_EQ(Save(dialog, 2).text, path);
    const std::vector<char> before = LXReadBytes(path);
    {
        // A full disk: the new text cannot be written.
        LXFileSizeLimit limit(200);
        shown = Save(dialog, 2);
    }
    EXPECT_EQ(shown.caption, "Error on writing file.");
    EXPECT_EQ(shown.text, path);
    EXPECT_EQ(LXReadBytes(path), before) << "the old file stays whole";
    wxArrayString files;
    wxDir::GetAllFiles(m_programFolder, &files, "*", wxDIR_FILES | wxDIR_HIDDEN);
    for (const wxString& file : files)
        EXPECT_FALSE(LXIsWriteLeftover(wxFileName(file).GetFullName())) << "a temporary file is left: " << file;
}

TEST_F(HelpDialogTest, TheOverviewItemOpensTheDialogAndEveryPageIsPhotographed)
{
    int shots = 0;
    wxString title;
    LXWhenModal<lxUpdateDialog> when([&](lxUpdateDialog& dialog) {
        title = dialog.GetTitle();
        // Its drawn size, or larger where the toolkit's notebook needs more room.
        EXPECT_GE(dialog.GetSize().x, 900);
        EXPECT_GE(dialog.GetSize().y, 520);
        for (int page = 0; page < 4; ++page) {
            dialog.m_tabs->SetSelection(static_cast<std::size_t>(page));
            if (ShootDialog(dialog, ShotFolder(), wxString::Format("help-page-%d", page)).IsOk())
                ++shots;
        }
        dialog.EndModal(wxID_OK);
    });
    PostMenu(10396);
    EXPECT_EQ(when.Shown(), 1);
    EXPECT_EQ(title, "Overview");
    if (LXHaveTool("import")) {
        EXPECT_EQ(shots, 4);
    }
}

}  // namespace
