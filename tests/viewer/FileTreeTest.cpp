// The folder tree: drives from the mount table, lazy folders and files, expanding to the working
// folder, refreshing, double-clicks and typing.

#include <wx/uiaction.h>

#include "FileTreeSupport.h"
#include "engine/app/LXApp_WUtils.h"

// Builds the tree over the fixture's folders and checks which items exist, which are expanded and
// which one is selected. ShowTree leads the tree to the working folder, so GetSelection straight
// after it gives that folder's item. Reading folders again can replace items, so the tests fetch
// ids anew and do not reuse old ones. ItemOf expands and selects on its way, so a check of what is
// expanded has to walk the children itself.
TEST_F(LXFileTreeTest, MyComputerListsHomeRootAndMountsAndNetworkPlacesFindNothing)
{
    LXFileTree* tree = ShowTree(m_home + "/");
    ASSERT_NE(tree, nullptr);
    const wxArrayString drives = Children(tree, tree->m_myComputer);
    // The fixture's table has three mounts, but proc is not a drive. Its two disks follow the home
    // folder and the root, which makes four.
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0], " (" + m_home + ")");
    EXPECT_EQ(drives[1], " (/)");
    EXPECT_EQ(drives[2], " (" + TempPath("mnt/x") + ")");
    EXPECT_EQ(drives[3], " (" + m_home + "/Disk)");
    wxTreeItemIdValue cookie;
    const wxTreeItemId home = tree->GetFirstChild(tree->m_myComputer, cookie);
    EXPECT_EQ(tree->GetItemImage(home), LXFileTree::kDrive);
    EXPECT_EQ(tree->GetItemPath(home), m_home);

    ASSERT_TRUE(tree->m_networkPlaces.IsOk());
    // The children are counted after expanding, since that is when an item's content is looked
    // for.
    tree->Expand(tree->m_networkPlaces);
    EXPECT_EQ(tree->GetChildrenCount(tree->m_networkPlaces), 0u);
    EXPECT_FALSE(tree->ItemHasChildren(tree->m_networkPlaces)) << "the empty network loses its button";
}

TEST_F(LXFileTreeTest, ExpandPathWalksFromTheLongestDriveAndReadsTheFolderAfresh)
{
    MakeDir("home/Pics/Day1/Sub");
    MakeDir("home/Disk/Inner");
    LXFileTree* tree = ShowTree(m_home + "/Pics/Day1/");
    ASSERT_NE(tree, nullptr);
    wxTreeItemId day1 = tree->GetSelection();
    ASSERT_TRUE(day1.IsOk());
    EXPECT_EQ(tree->GetItemPath(day1), m_home + "/Pics/Day1");
    EXPECT_TRUE(tree->IsExpanded(day1));
    EXPECT_EQ(Children(tree, day1), wxSplit("Sub", ','));

    // A folder made later shows when the walk reaches Day1 again.
    MakeDir("home/Pics/Day1/Later");
    // The walk goes up to home first, so that the next call really arrives at Day1 again instead
    // of starting there.
    tree->ExpandPath(m_home + "/");
    tree->ExpandPath(m_home + "/Pics/Day1/");
    day1 = tree->GetSelection();
    const wxArrayString now = Children(tree, day1);
    EXPECT_NE(now.Index("Later"), wxNOT_FOUND);

    // Inside home, a mounted disk is walked from its own drive item, not from home's folder.
    const wxTreeItemId inner = ItemOf(tree, m_home + "/Disk/Inner");
    ASSERT_TRUE(inner.IsOk());
    // The root, home and home/Disk all lead to this path. The longest one wins, so Inner's parent
    // is the drive item and not a plain folder.
    EXPECT_EQ(tree->GetItemImage(tree->GetItemParent(inner)), LXFileTree::kDrive);
}

TEST_F(LXFileTreeTest, FilesOfTheFourPictureKindsAreListedInAnyCaseAndDotNamesAreHidden)
{
    MakeDir("home/Pics/.cache");
    MakeDir("home/Pics/B");
    for (const char* name : {"A.JPG", "a.jpeg", "b.Dng", "c.tif", "d.ZEP", "e.txt", "noext", ".hidden.jpg", "jpg"})
        MakeFile(wxString("home/Pics/") + name);
    wxGetApp().m_treeShowFiles = 1;
    LXFileTree* tree = ShowTree(m_home + "/Pics/");
    ASSERT_NE(tree, nullptr);
    const wxTreeItemId pics = tree->GetSelection();
    // Folders come first, then the files. a.jpeg is missing because only the spelling jpg counts,
    // and the file named "jpg" because it has no extension; the two dot names are hidden.
    const wxArrayString want = wxSplit("B,A.JPG,b.Dng,c.tif,d.ZEP", ',');
    EXPECT_EQ(Children(tree, pics), want);

    wxGetApp().m_treeShowFiles = 0;
    // Changing the flag does not touch items already listed. The folder has to be read again
    // before the files go.
    m_frame->m_controlWindow->RefreshTreeToFolder();
    EXPECT_EQ(Children(tree, tree->GetSelection()), wxSplit("B", ','));
}

TEST_F(LXFileTreeTest, ARefreshKeepsTheExpandedBranches)
{
    MakeDir("home/Pics/Day1");
    MakeDir("home/Other/Deep");
    LXFileTree* tree = ShowTree(m_home + "/Pics/Day1/");
    ASSERT_NE(tree, nullptr);
    // This lookup opens a second branch beside Pics/Day1, so the refresh has two to bring back.
    ASSERT_TRUE(ItemOf(tree, m_home + "/Other/Deep").IsOk());
    tree->Refresh();
    for (const wxString& path : {m_home + "/Pics/Day1", m_home + "/Other/Deep"}) {
        SCOPED_TRACE(path);
        // Find the item without expanding anything on the way.
        wxString rest = path.substr(m_home.size() + 1);
        wxTreeItemIdValue cookie;
        wxTreeItemId item = tree->GetFirstChild(tree->m_myComputer, cookie);
        // For Pics/Day1 the loop requires the home drive and then Pics to be open, and the check
        // after it covers Day1 itself.
        for (const wxString& part : wxSplit(rest, '/')) {
            ASSERT_TRUE(tree->IsExpanded(item)) << tree->GetItemText(item);
            wxTreeItemIdValue c2;
            wxTreeItemId child = tree->GetFirstChild(item, c2);
            while (child.IsOk() && tree->GetItemText(child) != part)
                child = tree->GetNextChild(item, c2);
            ASSERT_TRUE(child.IsOk()) << part;
            item = child;
        }
        EXPECT_TRUE(tree->IsExpanded(item));
    }

    // Only "My Computer" open, no drive: it comes back collapsed.
    tree->CollapseAllChildren(tree->m_myComputer);
    // CollapseAllChildren closes the item it is given as well, so My Computer is opened again by
    // itself.
    tree->Expand(tree->m_myComputer);
    tree->Refresh();
    EXPECT_FALSE(tree->IsExpanded(tree->m_myComputer));
}

TEST_F(LXFileTreeTest, DoubleClickingTheWorkingFolderReadsItAgainAndKeepsItSelected)
{
    MakeDir("home/Pics/Day1/Sub");
    LXFileTree* tree = ShowTree(m_home + "/Pics/Day1/");
    ASSERT_NE(tree, nullptr);
    m_frame->Show();
    const wxTreeItemId day1 = tree->GetSelection();
    tree->Collapse(day1);
    // GetBoundingRect fails for an item that is not visible, so the window is shown and the item
    // scrolled into view first.
    tree->EnsureVisible(day1);
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(day1, rect, true));
    // Events left from showing the window are handled before the recording starts, so that they
    // are not counted as the click's.
    Drain();
    Record(false);
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetPosition(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    click.SetEventObject(tree);
    tree->GetEventHandler()->ProcessEvent(click);
    Drain();
    // Exactly one call is expected: the double-click must start the read, and must not start it
    // twice.
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10083).size(), 1u);
    EXPECT_EQ(wxGetApp().m_workingFolder, m_home + "/Pics/Day1/");
    // The read rebuilds the tree and leads it back to the working folder: its items are new, and
    // the folder read is the one selected.
    ASSERT_TRUE(tree->GetSelection().IsOk());
    EXPECT_EQ(tree->GetItemPath(tree->GetSelection()), m_home + "/Pics/Day1");

    // A double-click on empty space does nothing.
    m_calls.clear();
    wxMouseEvent empty(wxEVT_LEFT_DCLICK);
    // The point lies three pixels above the lower edge of the client area, below the last item.
    empty.SetPosition(wxPoint(5, tree->GetClientSize().y - 3));
    tree->GetEventHandler()->ProcessEvent(empty);
    Drain();
    EXPECT_TRUE(HandlersFor(wxEVT_MENU, 10083).empty());
}

TEST_F(LXFileTreeTest, TypingDoesNotMoveTheSelection)
{
    MakeDir("home/Alpha");
    MakeDir("home/Beta");
    LXFileTree* tree = ShowTree(m_home + "/Alpha/");
    ASSERT_NE(tree, nullptr);
    const wxTreeItemId before = tree->GetSelection();
    // wxWidgets' generic tree control jumps to the item whose label begins with the typed letters.
    // Without the tree's own handling, "B" would move the selection from Alpha to Beta.
    for (int c : {'B', 'b', 'e'}) {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = c;
        key.m_uniChar = c;
        key.SetEventObject(tree);
        tree->GetEventHandler()->ProcessEvent(key);
    }
    EXPECT_EQ(tree->GetSelection(), before);
}
