// The sub-folder switch of the folder read (10089): it works only while the folder tree is shown,
// flips the preference and reads the folder at once.

#include "FrameTestSupport.h"

namespace {

class FolderOptionTest : public LXFrameTest {};

TEST_F(FolderOptionTest, FlipsTheSwitchAndReadsTheFolderOnlyWithTheTreeShown)
{
    MakeFrame(true, true);
    LXApp& app = wxGetApp();
    app.m_workingFolder = m_home + "/";
    app.m_includeSubFolders = 0;
    auto reads = [this] {
        int n = 0;
        for (const LXHandlerCall& c : m_calls)
            n += c.handler == "LXFrame::OnReadFolder" ? 1 : 0;
        return n;
    };

    // Without the tree: nothing changes, nothing is read.
    Record(false);
    PostMenu(10089);
    EXPECT_EQ(+app.m_includeSubFolders, 0);
    EXPECT_EQ(reads(), 0);

    m_frame->ToggleFolderTree(10017);
    ASSERT_EQ(m_frame->m_controlPanel, 10017);
    Record(false);
    PostMenu(10089);
    EXPECT_EQ(+app.m_includeSubFolders, 1);
    EXPECT_EQ(reads(), 1);
    PostMenu(10089);
    EXPECT_EQ(+app.m_includeSubFolders, 0);
    EXPECT_EQ(reads(), 2);
    m_frame->ToggleFolderTree(10017);
}

}  // namespace
