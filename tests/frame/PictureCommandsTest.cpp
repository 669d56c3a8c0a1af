// What the picture operations ask of the main window: a new orientation code has the pictures
// developed again (not built yet: the status line says so and nothing changes), and a new
// working folder has it read.

#include <cstring>

#include <wx/filename.h>
#include <wx/statusbr.h>

#include "FrameTestSupport.h"
#include "batch/BatchTestSupport.h"
#include "engine/app/LXApp_WUtils.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"

class PictureCommandsTest : public LXFrameTest {
protected:
    wxString Status(int field) const
    {
        wxStatusBar* bar = m_frame->GetStatusBar();
        return bar != nullptr ? bar->GetStatusText(field) : wxString();
    }
};

TEST_F(PictureCommandsTest, ANewOrientationHasThePicturesDevelopedAgain)
{
    LXApp& app = wxGetApp();
    MakeFrame();
    app.m_frame = m_frame;
    app.CreatePictureList();
    app.m_currentPicture = 0;
    LXpicture* p = app.NewPicture();
    std::strcpy(p->m_extension, "dng");
    p->m_header.m_params = LXNewParams();
    p->m_header.m_hasParams = 1;  // a raw picture, whose file carries its develop settings
    Record(false);
    wxArrayString reported;
    LXModalWatcher<lxErrorDialog> watcher([&](lxErrorDialog& d) {
        for (unsigned i = 0; i < d.m_listBox->GetCount(); ++i)
            reported.Add(d.m_listBox->GetString(i));
        d.EndModal(wxID_OK);
    });
    EXPECT_TRUE(app.RotateOrientation(10212));
    Drain();
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10205), std::vector<std::string>{"LXFrame::ApplyBalanceToSelected"});
    // The new orientation goes on to the picture's file; a picture without one is reported and
    // keeps its orientation.
    EXPECT_TRUE(LXPumpEventsUntil([&] { return !reported.empty(); }, 30000));
    EXPECT_EQ(p->m_header.m_params->siDevelopFlip, 0);
    app.DestroyPictureList();
    app.m_frame = nullptr;
}

TEST_F(PictureCommandsTest, ANewWorkingFolderIsReadAndTheSameOneIsNot)
{
    LXApp& app = wxGetApp();
    MakeFrame();
    app.m_frame = m_frame;
    const wxString saved = app.m_workingFolder;
    wxString folder = m_root + "/pictures";
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    Record(false);
    app.SetWorkingFolderAndNotify(folder);
    Drain();
    EnsureTrailingBackslash(folder);
    EXPECT_EQ(app.m_workingFolder, folder);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10083).size(), 1u);
    EXPECT_EQ(Status(8), folder) << "the folder was read";

    app.SetWorkingFolderAndNotify(folder);
    Drain();
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10083).size(), 1u) << "the working folder is not read again";
    app.m_frame = nullptr;
    if (!saved.empty())
        app.SetWorkingFolder(saved);
}
