// "Delete all pictures and reset" chosen in the shown main window's Pictures menu, its question
// "Empty Recycle Folder? " answered without Yes: Escape, the close box of the window manager's
// frame and Return (No is the question's default) leave the deleted pictures in the recycle
// folder, from where they can still be restored. (Escape and the close box emptied it.)
#include <fstream>

#include <wx/dir.h>

#include "FrameTestSupport.h"
#include "common/LXBoxAnswers.h"
#include "common/LXCaptureFileSettings.h"
#include "common/LXRealMenu.h"
#include "platform/LXNarrowText.h"

namespace {

class EmptyRecycleAnswers : public LXPictureListFrameTest {
protected:
    void SetUp() override
    {
        LXPictureListFrameTest::SetUp();
        OpenPictureList();
        LXApp& app = wxGetApp();
        app.m_fileSettings = LXCaptureFileSettings(m_home + "/shoot/", m_home);
        app.m_lastFileSettings = LXfileSettings{};
        app.m_baseFolder = m_programFolder + "/";
        app.m_workingFolder.clear();
        std::memset(app.m_workingPath, 0, sizeof app.m_workingPath);
        MakeAppFrame();
    }

    void TearDown() override
    {
        StopContactSheet();
        ClosePictureList();
        LXPictureListFrameTest::TearDown();
    }

    // Ten captures named as the capture pipeline names them, their raw files written, listed.
    static void TenCaptures()
    {
        LXApp& app = wxGetApp();
        for (int i = 0; i < 10; ++i) {
            LXpicture p;
            p.m_header.Init(64, 48);
            p.m_header.m_fileSettings = app.m_fileSettings;
            ASSERT_TRUE(app.BuildCaptureNames(p));
            app.AdvanceNameSuffix();
            std::ofstream(LXLoadNarrow(p.m_path).fn_str()) << "raw " << i;
            app.AddPicture(p, -1);
        }
    }

    static std::size_t FilesIn(const wxString& folder)
    {
        wxArrayString files;
        if (wxDirExists(folder))
            wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES);
        return files.size();
    }
};

}  // namespace

TEST_F(EmptyRecycleAnswers, OnlyYesEmptiesTheRecycleFolder)
{
    LXApp& app = wxGetApp();
    m_frame->Show();
    ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
    for (const LXBoxAction action : {LXBoxAction::Escape, LXBoxAction::CloseBox, LXBoxAction::Return}) {
        SCOPED_TRACE(LXBoxActionName(action));
        LXRemoveTree(m_home + "/DEVevudor");
        app.m_fileSettings.suffixNumber = 1;
        ASSERT_NO_FATAL_FAILURE(TenCaptures());
        ASSERT_EQ(app.PictureCount(), 10);
        LXRealBox seen;
        ASSERT_TRUE(LXAnswerRealBox(
            [&] { ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", "Delete all pictures and reset"})); },
            action, &seen));
        EXPECT_EQ(seen.caption, "Empty Recycle Folder? ");
        EXPECT_EQ(app.PictureCount(), 0);
        EXPECT_EQ(FilesIn(m_home + "/shoot"), 0u);
        EXPECT_EQ(FilesIn(m_home + "/DEVevudor"), 10u) << "the recycle folder was emptied";
        app.CloseAllPictures();
    }
}
