// A folder deleted from the shown folder tree with the Delete key is gone only when its question
// is answered Yes: Escape, the close box of the window manager's frame and Return (No is the
// question's default) leave the folder, its files and its item. (Escape and the close box
// answered Yes, and the folder and everything in it were gone for good.)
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
