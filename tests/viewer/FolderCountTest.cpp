// Status field 7 after a folder is read shows the folder and how many pictures are open from it.
// That count follows the open-picture list as pictures are deleted and brought back; a message
// shown in the field meanwhile (a capture's) is left as it is.

#include <wx/filename.h>
#include <wx/statusbr.h>

#include "ContactRunSupport.h"
#include "ViewFixtures.h"
#include "engine/app/LXApp_WUtils.h"
#include "ui/frame/LXFrameRecycle.h"
#include "ground/platform/LXClock.h"

class FolderCountTest : public LXContactFolderTest {
protected:
    void SetUp() override
    {
        LXContactFolderTest::SetUp();
        LXApp& app = wxGetApp();
        for (const char* name : {"a_001.dng", "a_002.dng", "a_003.dng"})
            ASSERT_TRUE(WriteSceneDng(m_folder + name, 96, 64));
        app.m_workingFolder = m_folder;
        PostMenu(10083);
        ASSERT_TRUE(WaitForContactRun());
        ASSERT_EQ(app.PictureCount(), 3);
    }

    void TearDown() override
    {
        LXContactFolderTest::TearDown();
        wxGetApp().m_recycledFiles.Clear();
    }

    std::string Field7() const { return m_frame->GetStatusBar()->GetStatusText(7).ToStdString(); }
    std::string CountText(int n) const { return wxString::Format("%s (%d)", m_folder, n).ToStdString(); }
};

TEST_F(FolderCountTest, TheCountFollowsDeleteAndUndelete)
{
    LXApp& app = wxGetApp();
    EXPECT_EQ(Field7(), CountText(3));

    app.m_currentPicture = 1;
    LXDeleteCurrentPicture();
    Drain();
    ASSERT_EQ(app.PictureCount(), 2);
    EXPECT_EQ(Field7(), CountText(2)) << "after a delete";

    app.UndeletePicture(LXProgramRecycleHost());
    ASSERT_TRUE(WaitForContactRun());
    ASSERT_EQ(app.PictureCount(), 3);
    EXPECT_EQ(Field7(), CountText(3)) << "after an undelete";

    // Two deletes in a row, the second with no contact run in between.
    LXDeleteCurrentPicture();
    LXDeleteCurrentPicture();
    Drain();
    ASSERT_EQ(app.PictureCount(), 1);
    EXPECT_EQ(Field7(), CountText(1));
}

TEST_F(FolderCountTest, AMessageInTheFieldIsNotReplacedByTheCount)
{
    LXApp& app = wxGetApp();
    m_frame->SetStatusField(7, "Capture Saved");
    LXDeleteCurrentPicture();
    Drain();
    ASSERT_EQ(app.PictureCount(), 2);
    EXPECT_EQ(Field7(), "Capture Saved");
    // Another folder's count is not this folder's either.
    m_frame->SetStatusField(7, m_root + "/other/ (5)");
    m_frame->RefreshPanes();
    EXPECT_EQ(Field7(), (m_root + "/other/ (5)").ToStdString());
}
