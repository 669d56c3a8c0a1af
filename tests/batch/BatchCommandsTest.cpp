// The main window's conversion and flattening commands: the menu items reach their dialogs, and
// a confirmed dialog runs its job.

#include <wx/bmpbuttn.h>
#include <wx/filename.h>

#include "BatchTestSupport.h"
#include "ui/batch/lxConvertDialog.h"
#include "ui/batch/lxFlatsDialog.h"
#include "settings/DialogTestSupport.h"

namespace {

using BatchCommandsTest = LXBatchTest;

// Each test here registers its watcher before PostMenu, because the menu command blocks in the
// dialog's modal loop and returns only once something inside has ended it.
TEST_F(BatchCommandsTest, ConvertMenuItemOpensTheConversionDialog)
{
    for (int id : {10047, 10142}) {
        wxString title;
        ActWhenModal<lxConvertDialog>([&](lxConvertDialog& dialog) {
            title = dialog.GetTitle();
            // Ending with 5101 instead of pressing OK stands for leaving the dialog unconfirmed,
            // so no progress update may appear and the application's folder must stay empty.
            dialog.EndModal(5101);
        });
        PostMenu(id);
        EXPECT_EQ(title, "Zep-to-Dng Conversion") << id;
        EXPECT_TRUE(Requests(LXDialogKind::Progress).empty()) << id;
        EXPECT_TRUE(wxGetApp().m_zepFolder.empty()) << id;
    }
}

TEST_F(BatchCommandsTest, ConfirmedConversionDialogRunsTheJob)
{
    ASSERT_TRUE(MakeDirectories(TempPath("zep")));
    LXRawFixture raw(8, 4, LXRampSamples(8, 4), 1);
    ASSERT_EQ(raw.Write(TempPath("zep/K.zep")), LXFE_OK);
    ActWhenModal<lxConvertDialog>([&](lxConvertDialog& dialog) {
        dialog.m_zepFolder = TempPath("zep");
        dialog.m_dngFolder = TempPath("dng");
        Press(dialog.m_okButton);
    });
    LXShownReport report;
    // Two watchers wait at once, told apart by dialog type: the first confirms the options, this
    // one ends the report that follows.
    EndReportWhenShown(report);
    PostMenu(10142);
    EXPECT_EQ(report.title, "Conversion Results");
    EXPECT_EQ(LXReadSamples(TempPath("dng/K.dng")), LXReadSamples(TempPath("zep/K.zep")));
}

TEST_F(BatchCommandsTest, FlattenCommandsNeedAPictureAndRunAfterOK)
{
    // Without a picture nothing is shown.
    PostMenu(10048);
    EXPECT_TRUE(m_requests.empty());

    ASSERT_TRUE(MakeDirectories(TempPath("flats")));
    // All 8 samples of the 4 x 2 flat are 100, so there is no unevenness to correct and the
    // flattened file must equal the picture's own ramp.
    LXRawFixture flats(4, 2, std::vector<std::uint16_t>(8, 100), 1);
    ASSERT_EQ(flats.Write(TempPath("flats/Flat.tif")), LXFE_OK);
    LXRawFixture picture(4, 2, LXRampSamples(4, 2));
    ASSERT_EQ(picture.Write(TempPath("A.dng")), LXFE_OK);
    AddPicture(TempPath("A.dng"), false);
    for (int id : {10048, 10147}) {
        // Queued again each round, since an answer is removed from the list when a question takes
        // it.
        m_yesNo = {wxYES};
        ActWhenModal<lxFlatsDialog>([&](lxFlatsDialog& dialog) {
            dialog.m_flatsFolder = TempPath("flats");
            dialog.m_flattenedFolder = TempPath("out");
            Press(dialog.m_okButton);
        });
        LXShownReport report;
        EndReportWhenShown(report);
        PostMenu(id);
        EXPECT_EQ(report.title, "Flattening Results") << id;
        EXPECT_EQ(LXReadSamples(TempPath("out/A_F.tif")), LXReadSamples(TempPath("A.dng"))) << id;
    }
}

TEST_F(BatchCommandsTest, AnEmptyFolderIsRefusedAtOK)
{
    LXRawFixture picture(4, 2, LXRampSamples(4, 2));
    ASSERT_EQ(picture.Write(TempPath("A.dng")), LXFE_OK);
    AddPicture(TempPath("A.dng"), false);
    bool stayed = false;
    ActWhenModal<lxFlatsDialog>([&](lxFlatsDialog& dialog) {
        dialog.m_flatsFolder = TempPath("flats");
        dialog.m_flattenedFolder.clear();
        Press(dialog.m_okButton);
        // IsModal is read right after the press: a refused OK leaves the modal loop running.
        // EndModal must follow, or PostMenu would not return.
        stayed = dialog.IsModal();
        dialog.EndModal(5101);
    });
    PostMenu(10048);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(Requests(LXDialogKind::Progress).empty());
    // With an empty folder, joining folder and name would give "/A_F.tif", a file in the root
    // directory.
    EXPECT_FALSE(wxFileName::Exists("/A_F.tif"));
}

}  // namespace
