// The raw-to-DNG conversion's dialog: the folders it lists and remembers.

#include <wx/bmpbuttn.h>
#include <wx/filefn.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "BatchTestSupport.h"
#include "ConvertJobSupport.h"
#include "ui/batch/lxConvertDialog.h"
#include "settings/DialogTestSupport.h"

namespace {

using ConvertJobTest = LXConvertFixture<LXBatchTest>;

// The first dialog goes through a refused OK, the two choosers and an accepted OK. The second is
// built by CreateControls alone and never run, so whatever it shows has to come from what outlived
// the first, which is destroyed at the end of its block.
TEST_F(ConvertJobTest, TheDialogListsTheFolderAndRemembersWhatWasConfirmed)
{
    WriteZep("A.zep", 1);
    WriteZep("b.ZEP", 2);
    // A third name with another extension makes the count of 2 below meaningful: A.zep and b.ZEP
    // are listed whatever their case, notes.txt is not.
    LXPutFileBytes(TempPath("zep/notes.txt"), {'x'});
    ASSERT_TRUE(MakeDirectories(TempPath("dng")));
    {
        lxConvertDialog dialog(m_frame, "Zep-to-Dng Conversion");
        ASSERT_TRUE(dialog.CreateControls());
        EXPECT_TRUE(dialog.m_zepFolder.empty());
        const int result = RunModal(dialog, [&] {
            // An empty folder is refused.
            Press(dialog.m_okButton);
            EXPECT_TRUE(dialog.IsModal());
            m_chooser = TempPath("zep");
            Press(dialog.m_zepBrowse);
            EXPECT_EQ(dialog.m_tabs->m_zepList->GetCount(), 2u);
            m_chooser = TempPath("dng");
            Press(dialog.m_dngBrowse);
            if (LXHaveTool("import")) {
                EXPECT_TRUE(ShootDialog(dialog, m_root, "convert").IsOk());
            }
            Press(dialog.m_okButton);
        });
        EXPECT_EQ(result, 5100);
    }
    // The chooser's path had no final separator, the stored one ends in "/". Run in
    // ConvertJobSupport.h hands the job its folders in that same form.
    EXPECT_EQ(wxGetApp().m_zepFolder, TempPath("zep") + "/");
    EXPECT_EQ(wxGetApp().m_dngFolder, TempPath("dng") + "/");
    // Opened again, it shows the folders confirmed the first time and the raw files at once.
    lxConvertDialog again(m_frame, "Zep-to-Dng Conversion");
    ASSERT_TRUE(again.CreateControls());
    EXPECT_EQ(again.m_zepText->GetValue(), TempPath("zep") + "/");
    EXPECT_EQ(again.m_dngText->GetValue(), TempPath("dng") + "/");
    // An assertion, because GetString(0) and GetString(1) need two entries.
    ASSERT_EQ(again.m_tabs->m_zepList->GetCount(), 2u);
    EXPECT_EQ(again.m_tabs->m_zepList->GetString(0), "A.zep");
    EXPECT_EQ(again.m_tabs->m_zepList->GetString(1), "b.ZEP");
}

}  // namespace
