// The folder tree's questions in real boxes, answered without Yes: a folder deleted with the
// Delete key, and a file dropped onto one of its name. Escape, the close box of the window
// manager's frame and Return (No is each question's default) leave every file as it was. (Escape
// and the close box answered Yes: the folder and everything in it were gone for good, the file
// replaced.)
#include "FileTreeSupport.h"
#include "common/LXBoxAnswers.h"
#include "common/LXRealMenu.h"
#include "common/LXTypeKeys.h"

class FileTreeDeleteAnswers : public LXFileTreeTest {};

TEST_F(FileTreeDeleteAnswers, OnlyYesDeletesAFolderFromTheTree)
{
    MakeDir("home/Shoot/Day");
    MakeFile("home/Shoot/a.jpg", "picture");
    MakeFile("home/Shoot/Day/b.jpg", "picture");
    LXFileTree* tree = ShowTree(TempPath("home") + "/");
    ASSERT_NE(tree, nullptr);
    m_frame->Show();
    ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
    const wxString folder = TempPath("home/Shoot");
    for (const LXBoxAction action : {LXBoxAction::Escape, LXBoxAction::CloseBox, LXBoxAction::Return}) {
        SCOPED_TRACE(LXBoxActionName(action));
        const wxTreeItemId item = ItemOf(tree, folder);
        ASSERT_TRUE(item.IsOk());
        tree->SelectItem(item);
        LXRealBox seen;
        ASSERT_TRUE(LXAnswerRealBox(
            [&] {
                ASSERT_TRUE(LXFocusOn(tree));
                LXPressKey(WXK_DELETE);
            },
            action, &seen));
        EXPECT_EQ(seen.caption, "Delete     " + folder);
        EXPECT_TRUE(seen.text.Contains("REALLY, REALLY deleted")) << seen.text;
        EXPECT_EQ(ReadAll(TempPath("home/Shoot/a.jpg")), "picture");
        EXPECT_EQ(ReadAll(TempPath("home/Shoot/Day/b.jpg")), "picture");
        EXPECT_TRUE(ItemOf(tree, folder).IsOk()) << "the folder's item was removed";
    }
}

// A file dropped onto a folder that holds one of its name replaces it only on Yes: the question
// "Confirm File Replace" answered with Escape, the close box or Return (No is its default)
// leaves both files as they were.
TEST_F(FileTreeDeleteAnswers, OnlyYesReplacesAFileByADrop)
{
    MakeDir("home/Src");
    MakeDir("home/Dst");
    MakeFile("home/Src/a.jpg", "dropped");
    MakeFile("home/Dst/a.jpg", "kept");
    LXFileTree* tree = ShowTree(TempPath("home") + "/");
    ASSERT_NE(tree, nullptr);
    m_frame->Show();
    ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
    for (const LXBoxAction action : {LXBoxAction::Escape, LXBoxAction::CloseBox, LXBoxAction::Return}) {
        SCOPED_TRACE(LXBoxActionName(action));
        const wxTreeItemId target = ItemOf(tree, TempPath("home/Dst"));
        ASSERT_TRUE(target.IsOk());
        tree->SelectItem(target);
        LXRealBox seen;
        ASSERT_TRUE(LXAnswerRealBox([&] { tree->DropFile(TempPath("home/Src/a.jpg"), wxDragMove); }, action, &seen));
        EXPECT_EQ(seen.caption, "Confirm File Replace");
        EXPECT_EQ(ReadAll(TempPath("home/Dst/a.jpg")), "kept");
        EXPECT_EQ(ReadAll(TempPath("home/Src/a.jpg")), "dropped");
    }
}
