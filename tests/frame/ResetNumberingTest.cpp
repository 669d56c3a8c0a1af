// "Delete all pictures and reset" through the main window's real command, then the next capture's
// name: the deleted files wait in the recycle folder, and until it is emptied new numbers stay
// above the numbers it holds (the largest plus one, then the usual advance), so after sixteen
// deleted captures the next one is 018; emptying it when asked restarts the series at 001.

#include <filesystem>
#include <fstream>

#include <wx/dir.h>
#include <wx/filename.h>

#include "FrameTestSupport.h"
#include "common/LXBoxAnswers.h"
#include "common/LXCaptureFileSettings.h"
#include "common/LXRealMenu.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/records/LXFileSettings.h"

namespace {

class ResetNumberingTest : public LXPictureListFrameTest {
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
        app.m_zepCaptureFormat = 0;
        MakeAppFrame();
    }

    void TearDown() override
    {
        StopContactSheet();
        ClosePictureList();
        LXPictureListFrameTest::TearDown();
    }

    // A capture named as the capture pipeline names it, its raw file written, listed as a picture.
    static wxString Capture()
    {
        LXApp& app = wxGetApp();
        LXpicture p;
        p.m_header.Init(64, 48);
        p.m_header.m_fileSettings = app.m_fileSettings;
        p.m_header.m_iptc = app.m_iptcMeta;
        LXStoreNarrow(p.m_header.m_make, "Zephra");
        EXPECT_TRUE(app.BuildCaptureNames(p));
        EXPECT_TRUE(app.BuildFlatsName(p));
        EXPECT_TRUE(app.BuildTargetName(p));
        app.AdvanceNameSuffix();
        std::ofstream(LXLoadNarrow(p.m_path).fn_str()) << "raw";
        app.AddPicture(p, -1);
        return LXLoadNarrow(p.m_fileName);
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

TEST_F(ResetNumberingTest, TheNextCaptureStaysAboveTheRecycledNumbersUntilTheRecycleFolderIsEmptied)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        int answer;
        std::size_t recycled;  // files left in the recycle folder
        const char* next;
    };
    const Case cases[] = {
        {"No: the recycle folder keeps 001 to 016", wxNO, 16, "untitled_017.dng"},
        {"Yes: the recycle folder is emptied", wxYES, 0, "untitled_001.dng"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXRemoveTree(m_home + "/shoot");
        LXRemoveTree(m_home + "/DEVevudor");
        app.m_fileSettings.suffixNumber = 1;
        for (int i = 1; i <= 16; ++i)
            ASSERT_EQ(Capture(), wxString::Format("untitled_%03d.dng", i));
        ASSERT_EQ(app.PictureCount(), 16);

        m_dialogs.Clear();
        m_dialogs.QueueButton(c.answer);
        PostMenu(10051);
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        EXPECT_EQ(m_dialogs.Requests()[0].caption, "Empty Recycle Folder? ");
        EXPECT_EQ(app.PictureCount(), 0);
        EXPECT_EQ(FilesIn(m_home + "/shoot"), 0u);
        EXPECT_EQ(FilesIn(m_home + "/DEVevudor"), c.recycled);
        EXPECT_EQ(int(app.m_fileSettings.suffixNumber), 1) << "the series restarts";

        EXPECT_EQ(Capture(), c.next);
        app.CloseAllPictures();
    }
}

// "Delete all pictures and reset" chosen in the shown window's Pictures menu, its question
// "Empty Recycle Folder? " answered in the real box without Yes: Escape, the close box of the
// window manager's frame and Return (No is the question's default) leave the deleted pictures in
// the recycle folder, from where they can still be restored. (Escape and the close box emptied it.)
TEST_F(ResetNumberingTest, OnlyYesEmptiesTheRecycleFolderInTheRealBox)
{
    LXApp& app = wxGetApp();
    m_frame->Show();
    ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
    for (const LXBoxAction action : {LXBoxAction::Escape, LXBoxAction::CloseBox, LXBoxAction::Return}) {
        SCOPED_TRACE(LXBoxActionName(action));
        LXRemoveTree(m_home + "/DEVevudor");
        app.m_fileSettings.suffixNumber = 1;
        for (int i = 1; i <= 10; ++i)
            ASSERT_EQ(Capture(), wxString::Format("untitled_%03d.dng", i));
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
