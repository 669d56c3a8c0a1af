// The flattening's dialog: the folders and the depth it starts from, and its choosers.

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/file.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "BatchTestSupport.h"
#include "JobCloseSupport.h"
#include "FlattenJobSupport.h"
#include "ui/batch/lxFlatsDialog.h"
#include "settings/DialogTestSupport.h"

namespace {

using FlattenJobTest = LXFlattenFixture<LXBatchTest>;

TEST_F(FlattenJobTest, TheDialogStartsFromTheFirstPicture)
{
    Picture("A.dng", false);
    Picture("B.dng", false);
    LXflatsSettings& first = wxGetApp().GetPicture(0)->m_header.m_fileSettings.flats;
    LXStoreNarrow(first.flatsFolderPath, TempPath("flats"));
    LXStoreNarrow(first.flattenedFolderPath, TempPath("out"));
    first.m_flatsMsb = 1;
    wxGetApp().m_currentPicture = 1;

    lxFlatsDialog dialog(m_frame);
    ASSERT_TRUE(dialog.Init());
    EXPECT_EQ(dialog.m_flatsText->GetValue(), TempPath("flats"));
    EXPECT_EQ(dialog.m_flattenedText->GetValue(), TempPath("out"));
    EXPECT_TRUE(dialog.m_msbCheck->GetValue());
    EXPECT_EQ(dialog.GetSize(), wxSize(740, 270));
    const int result = RunModal(dialog, [&] {
        m_chooser = TempPath("other");
        Press(dialog.m_flattenedBrowse);
        EXPECT_EQ(dialog.m_flattenedFolder, TempPath("other"));
        dialog.m_msbCheck->SetValue(false);
        wxCommandEvent tick(wxEVT_CHECKBOX, lxFlatsDialog::kMsbId);
        tick.SetInt(0);
        dialog.m_msbCheck->ProcessWindowEvent(tick);
        if (LXHaveTool("import")) {
            EXPECT_TRUE(ShootDialog(dialog, m_root, "flats").IsOk());
        }
        Press(dialog.m_okButton);
    });
    EXPECT_EQ(result, 5100);
    EXPECT_EQ(dialog.m_msb, 0);

    wxGetApp().DestroyPictureList();
    wxGetApp().CreatePictureList();
    lxFlatsDialog none(m_frame);
    EXPECT_FALSE(none.Init());
}

// A termination request while the dialog's own box is open over it ("choose both folders"): the
// box ends, then the dialog as if cancelled, and the program closes once the command has returned.
// Each modal window runs a loop of its own; ending the dialog while the box's loop still ran left
// the dialog open and the program running.
TEST_F(FlattenJobTest, ATerminationRequestOverTheDialogsBoxEndsBothAndCloses)
{
    Picture("A.dng", true);
    lxFlatsDialog dialog(m_frame);
    ASSERT_TRUE(dialog.Init());
    dialog.m_flatsFolder.clear();
    // Real boxes: the question opens its own modal loop over the dialog's.
    const LXDialogSink recording = LXSetDialogSink({});
    LXCloseRequestDuringJob close(*m_frame);
    bool boxShown = false;
    wxTimer boxWatch;
    boxWatch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* box = dynamic_cast<wxDialog*>(w);
            if (box != nullptr && box != &dialog && box->IsModal()) {
                boxWatch.Stop();
                boxShown = true;
                close.Send();
                return;
            }
        }
    });
    boxWatch.Start(10);
    const int result = RunModal(dialog, [&] { Press(dialog.m_okButton); });
    boxWatch.Stop();
    LXSetDialogSink(recording);
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(result, wxID_CANCEL) << "the dialog stayed open after the close had ended its box";
    EXPECT_TRUE(close.QuitAfterTheJob());
}

// The folder a folder chooser opens in, for the paths a dialog hands it.
TEST_F(FlattenJobTest, TheChooserOpensInTheNearestFolderThatExists)
{
    ASSERT_TRUE(MakeDirectories(TempPath("flats")));
    ASSERT_TRUE(wxFile().Create(TempPath("flats/A.dng")));
    const wxString home = wxGetHomeDir();
    ASSERT_TRUE(wxDirExists(home));
    const struct {
        const char* name;
        wxString asked;
        wxString start;
    } cases[] = {
        {"a folder that exists", TempPath("flats"), TempPath("flats")},
        {"the same with its separator", TempPath("flats") + "/", TempPath("flats")},
        {"a folder gone, two levels", TempPath("flats/gone/deeper"), TempPath("flats")},
        {"a file's path", TempPath("flats/A.dng"), TempPath("flats")},
        {"no folder", wxString(), home},
        {"a relative path", "flats/gone", home},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LXChooserStartFolder(c.asked), c.start) << c.name;
}

}  // namespace
