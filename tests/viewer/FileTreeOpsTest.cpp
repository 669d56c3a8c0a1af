// The folder tree's file operations: deleting into the recycle folder, folder deletes with their
// refusals, drops that copy or move without ever losing the old destination, links kept as
// links, refused self-targets, the properties dialog and renaming.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "FileTreeSupport.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/LXFilePropDialog.h"
#include "ui/viewer/LXTreeFileOps.h"

// Runs deletes, drops, the properties dialog and label edits against real files under the
// fixture's temporary root, then checks the disk, the tree's items and the boxes shown. Boxes are
// answered ahead of time: a test queues buttons on m_dialogs, starts the operation, then reads the
// recorded requests, often through Captions. A drop lands in the selected folder, so Target has to
// run before DropFile. ItemOf expands and selects on its way, so looking up an item also moves
// that destination. The rename provider and the permissions outlive a test's body, so TearDown
// puts them back before the base class takes the fixture down.
class FileTreeOpsTest : public LXFileTreeTest {
protected:
    void TearDown() override
    {
        // A test that stops at a failed ASSERT may leave its own rename function installed. The
        // empty provider takes it out, so that the next test renames for real.
        LXSetRenameProvider({});
        // chmod'ed fixtures must be removable again.
        LXRunTool({"chmod", "-R", "u+w", m_root.utf8_string()});
        LXFileTreeTest::TearDown();
    }

    // The captions of the message boxes shown so far.
    std::vector<wxString> Captions() const
    {
        // The order is that of Requests(), so one index names the same box in both. Clear() on
        // m_dialogs starts the count again, which is why the loops call it in each round.
        std::vector<wxString> out;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            out.push_back(r.caption);
        return out;
    }

    LXFileTree* TreeAt(const wxString& relative)
    {
        // SetUp turned files off. The flag has to be on before ShowTree reads the folders, or
        // ItemOf would find no item for a file. The working folder is passed on with a trailing
        // slash, so relative is given without one.
        wxGetApp().m_treeShowFiles = 1;
        return ShowTree(TempPath(relative) + "/");
    }

    // Selects the folder a drop lands in.
    void Target(LXFileTree* tree, const wxString& relative)
    {
        // A failed ASSERT returns from this helper only. The calling test goes on, with the
        // selection wherever ItemOf left it.
        const wxTreeItemId item = ItemOf(tree, TempPath(relative));
        ASSERT_TRUE(item.IsOk()) << relative;
        tree->SelectItem(item);
    }

    // Hidden names left in a folder (temporary copies, set-aside folders).
    wxArrayString Leftovers(const wxString& relative)
    {
        // Folders and other entries arrive in separate lists. Both are searched, because what an
        // operation leaves behind may be a temporary file as well as a folder set aside.
        wxArrayString folders, others, hidden;
        LXListFolder(TempPath(relative), &folders, &others);
        for (const wxString& n : folders)
            if (n.StartsWith("."))
                hidden.Add(n);
        for (const wxString& n : others)
            if (n.StartsWith("."))
                hidden.Add(n);
        return hidden;
    }
};

TEST_F(FileTreeOpsTest, ADeletedFileGoesToTheRecycleFolderAndComesBack)
{
    // The file's bytes are compared again after the restore, so the test shows that the delete
    // kept the content and not just the name.
    MakeDir("home/Pics");
    MakeFile("home/Pics/a.jpg", "picture bytes");
    LXFileTree* tree = TreeAt("home/Pics");
    ASSERT_NE(tree, nullptr);
    const wxString path = TempPath("home/Pics/a.jpg");
    const wxTreeItemId item = ItemOf(tree, path);
    ASSERT_TRUE(item.IsOk());
    // The parent is fetched while the item still exists. After the delete the item's id can no
    // longer lead to its folder.
    const wxTreeItemId folder = tree->GetItemParent(item);
    tree->DeleteItem(item);
    EXPECT_FALSE(wxFileExists(path));
    EXPECT_TRUE(m_dialogs.Requests().empty()) << "a recoverable delete asks nothing";
    EXPECT_EQ(Children(tree, folder).Index("a.jpg"), wxNOT_FOUND);
    ASSERT_TRUE(wxGetApp().RestoreFromRecycle(path, false));
    EXPECT_EQ(ReadAll(path), "picture bytes");
}

TEST_F(FileTreeOpsTest, AFolderDeleteAsksAndKeepsAReadOnlyFileWithItsFolder)
{
    MakeDir("home/Old/Sub");
    MakeFile("home/Old/keep.jpg");
    MakeFile("home/Old/x.txt");
    MakeFile("home/Old/Sub/y.txt");
    // On Linux, removing a file depends on the permissions of its folder, not on its own mode. A
    // plain unlink of this 0444 file would succeed, so the refusal has to come from a look at the
    // file's mode.
    ASSERT_EQ(::chmod(TempPath("home/Old/keep.jpg").fn_str(), 0444), 0);
    LXFileTree* tree = TreeAt("home");
    ASSERT_NE(tree, nullptr);
    const wxString folder = TempPath("home/Old");
    const wxTreeItemId item = ItemOf(tree, folder);
    ASSERT_TRUE(item.IsOk());
    m_dialogs.Clear();
    // One answer is queued for two boxes: the Yes is for the question about the folder, and the
    // second box only reports the read-only file.
    m_dialogs.QueueButton(wxYES);
    tree->DeleteItem(item);
    ASSERT_EQ(Captions().size(), 2u);
    EXPECT_EQ(Captions()[0], "Delete     " + folder);
    EXPECT_TRUE(m_dialogs.Requests()[0].text.Contains("REALLY, REALLY deleted"));
    EXPECT_EQ(Captions()[1], "Delete");
    EXPECT_EQ(m_dialogs.Requests()[1].text, TempPath("home/Old/keep.jpg") + " is ReadOnly. Cannot delete it.");
    // The refusal of one file does not stop the delete. x.txt and Sub go, while keep.jpg stays and
    // so keeps home/Old on the disk and in the tree.
    EXPECT_TRUE(wxFileExists(TempPath("home/Old/keep.jpg")));
    EXPECT_FALSE(wxFileExists(TempPath("home/Old/x.txt")));
    EXPECT_FALSE(wxDirExists(TempPath("home/Old/Sub")));
    EXPECT_TRUE(wxDirExists(folder));
    EXPECT_TRUE(ItemOf(tree, folder).IsOk()) << "the folder keeps its item";

    // Read-only itself: refused before anything is asked.
    m_dialogs.Clear();
    ASSERT_EQ(::chmod(folder.fn_str(), 0555), 0);
    tree->DeleteItem(ItemOf(tree, folder));
    ASSERT_EQ(Captions().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].text, folder + " is ReadOnly. Cannot delete it.");
}

TEST_F(FileTreeOpsTest, FoldersAboveAtOrBelowTheHomeFolderAreNotDeleted)
{
    for (const char* d : {"home/Pics/Day1/Sub", "home/Pic", "home/Other"})
        MakeDir(d);
    // The home folder of the captions is the capture folder, here home/Pics/Day1. That puts
    // home/Pics above it and Day1/Sub below it, while home/Other is unrelated and gets the
    // ordinary question.
    LXStoreNarrow(wxGetApp().m_lastFileSettings.captureFolder, TempPath("home/Pics/Day1"));
    LXFileTree* tree = TreeAt("home");
    ASSERT_NE(tree, nullptr);
    struct Case {
        const char* folder;
        const char* caption;
    };
    const Case cases[] = {{"home/Pics", "Cannot delete home folder"},
                          {"home/Pics/Day1", "Cannot delete home folder"},
                          {"home/Pics/Day1/Sub", "Cannot delete home folder"},
                          {"home/Pic", "Cannot delete home folder"},  // a leading part of the home text
                          {"home/Other", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const wxString path = TempPath(c.folder);
        const wxTreeItemId item = ItemOf(tree, path);
        ASSERT_TRUE(item.IsOk());
        m_dialogs.Clear();
        // The No is meant for home/Other, the one row that is asked about. It keeps that folder
        // too, so the check that the folder still exists holds for every row.
        m_dialogs.QueueButton(wxNO);
        tree->DeleteItem(item);
        ASSERT_EQ(Captions().size(), 1u);
        EXPECT_EQ(Captions()[0], c.caption != nullptr ? wxString(c.caption) : "Delete     " + path);
        EXPECT_TRUE(wxDirExists(path));
    }
    // The setting belongs to the application object and not to the fixture, so it is emptied here
    // for the tests that follow.
    LXStoreNarrow(wxGetApp().m_lastFileSettings.captureFolder, wxString());
}

TEST_F(FileTreeOpsTest, WhileTheWorkingFolderLoadsPopupAndKeyRefuseItsFamily)
{
    MakeDir("home/Pics/Day1");
    MakeFile("home/Pics/Day1/a.jpg");
    MakeDir("home/Else");
    MakeFile("home/Else/b.jpg");
    LXFileTree* tree = TreeAt("home/Pics/Day1");
    ASSERT_NE(tree, nullptr);
    // With this flag set, the working folder home/Pics/Day1 counts as being loaded. It is set
    // after the tree has been built, and the base TearDown clears it.
    wxGetApp().m_contactRunning = 1;
    for (const char* p : {"home/Pics", "home/Pics/Day1", "home/Pics/Day1/a.jpg", "home/Else/b.jpg"}) {
        SCOPED_TRACE(p);
        // The rows are the loading folder's parent, the folder itself, a file in it and a file
        // elsewhere. Only the last, home/Else/b.jpg, may be deleted.
        const bool refused = !wxString(p).StartsWith("home/Else");
        for (bool byKey : {false, true}) {
            // The item is looked up again in each round, because a delete that went through in the
            // round before removed it.
            const wxTreeItemId item = ItemOf(tree, TempPath(p));
            ASSERT_TRUE(item.IsOk());
            m_dialogs.Clear();
            m_dialogs.QueueButton(wxNO);
            if (byKey) {
                // The key acts on the selected item, while the popup branch below acts on
                // m_menuItem. Each branch sets the one its handler uses.
                tree->SelectItem(item);
                wxKeyEvent key(wxEVT_KEY_DOWN);
                key.m_keyCode = WXK_DELETE;
                // The event goes straight to the tree's handler, so the test needs neither a shown
                // window nor the keyboard focus. The id is set because handlers may be bound to
                // the tree's id.
                wxTreeEvent event(wxEVT_TREE_KEY_DOWN, tree);
                event.SetId(LXFileTree::kTreeId);
                event.SetKeyEvent(key);
                tree->GetEventHandler()->ProcessEvent(event);
            } else {
                tree->m_menuItem = item;
                wxCommandEvent menu(wxEVT_MENU, LXFileTree::kDeleteMenuId);
                tree->GetEventHandler()->ProcessEvent(menu);
            }
            if (refused) {
                ASSERT_EQ(Captions().size(), 1u);
                EXPECT_EQ(Captions()[0], "Operation cannot be performed");
                EXPECT_EQ(m_dialogs.Requests()[0].text, "Parent, Folder or Subfolder being loaded.");
                // LXKindOf serves for the folders and the file alike, where wxFileExists would
                // answer false for a folder.
                EXPECT_TRUE(LXKindOf(TempPath(p)) != LXPathKind::Missing);
            } else {
                EXPECT_TRUE(Captions().empty());
                EXPECT_FALSE(wxFileExists(TempPath(p)));
                // The popup round has deleted b.jpg, and the key round needs it again. Without the
                // restore the second lookup would find no item.
                ASSERT_TRUE(wxGetApp().RestoreFromRecycle(TempPath(p), false));
                ItemOf(tree, TempPath("home/Else"));  // read the folder again
            }
        }
    }
}

TEST_F(FileTreeOpsTest, DropsMoveWithinAFileSystemAndCopyAcrossOrWhenAsked)
{
    MakeDir("home/Src");
    MakeDir("home/Dst");
    MakeFile("home/Src/move.jpg", "m");
    MakeFile("home/Src/copy.jpg", "c");
    MakeFile("home/Src/far.jpg", std::string(300000, 'f'));
    LXFileTree* tree = TreeAt("home");
    ASSERT_NE(tree, nullptr);
    // The selection made here serves all three drops below.
    Target(tree, "home/Dst");

    EXPECT_TRUE(tree->DropFile(TempPath("home/Src/move.jpg"), wxDragMove));
    EXPECT_FALSE(wxFileExists(TempPath("home/Src/move.jpg")));
    EXPECT_EQ(ReadAll(TempPath("home/Dst/move.jpg")), "m");

    EXPECT_TRUE(tree->DropFile(TempPath("home/Src/copy.jpg"), wxDragCopy));
    EXPECT_EQ(ReadAll(TempPath("home/Src/copy.jpg")), "c");
    EXPECT_EQ(ReadAll(TempPath("home/Dst/copy.jpg")), "c");

    // The rename answering EXDEV, as across file systems: copied, compared, then the source goes.
    int renames = 0;
    // The function stands in for the real rename and answers with an errno value. Both paths are
    // really on one file system, so the drop stays a move and only its rename fails.
    LXSetRenameProvider([&](const wxString&, const wxString&) {
        ++renames;
        return EXDEV;
    });
    EXPECT_TRUE(tree->DropFile(TempPath("home/Src/far.jpg"), wxDragMove));
    // The lambda holds a reference to the local counter, so it is taken out as soon as the drop is
    // done.
    LXSetRenameProvider({});
    // One call means that the move tried a rename first. A second would show the finished copy
    // also being put in place through the provider.
    EXPECT_EQ(renames, 1);
    EXPECT_FALSE(wxFileExists(TempPath("home/Src/far.jpg")));
    EXPECT_EQ(ReadAll(TempPath("home/Dst/far.jpg")), std::string(300000, 'f'));
    EXPECT_TRUE(Leftovers("home/Dst").empty());
    // None of the three names existed in home/Dst, so there was nothing to ask about.
    EXPECT_TRUE(m_dialogs.Requests().empty());

    // The new names are in the expanded target.
    const wxArrayString names = Children(tree, ItemOf(tree, TempPath("home/Dst")));
    for (const char* n : {"move.jpg", "copy.jpg", "far.jpg"})
        EXPECT_NE(names.Index(n), wxNOT_FOUND) << n;
}

TEST_F(FileTreeOpsTest, ADropFromAnotherFileSystemIsACopyEvenWhenAMoveWasSuggested)
{
    // The test needs two real file systems. Differing st_dev values prove that; where they are
    // equal, or /dev/shm cannot be written, it is skipped.
    struct stat shm, root;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(m_root.fn_str(), &root) != 0 || shm.st_dev == root.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no writable second file system at /dev/shm";
    // The process id keeps test runs going on at the same time from using the same file. It lies
    // outside the fixture's root, so the test removes it itself at the end.
    const wxString outside = wxString::Format("/dev/shm/lorvex-tree-%d.jpg", static_cast<int>(::getpid()));
    std::ofstream(outside.fn_str()) << "other disk";
    MakeDir("home/Dst");
    LXFileTree* tree = TreeAt("home");
    ASSERT_NE(tree, nullptr);
    Target(tree, "home/Dst");
    // Unlike the EXDEV case in the test before, the source must survive here: a suggested move
    // from another file system is carried out as a copy.
    EXPECT_TRUE(tree->DropFile(outside, wxDragMove));
    EXPECT_TRUE(wxFileExists(outside));
    EXPECT_EQ(ReadAll(LXJoinPath(TempPath("home/Dst"), wxFileName(outside).GetFullName())), "other disk");
    ::unlink(outside.fn_str());
}

TEST_F(FileTreeOpsTest, ReplacingAsksAndNoKeepsBothWhileYesReplacesOnlyOnceTheNewOneIsComplete)
{
    MakeDir("home/Src/Album");
    MakeFile("home/Src/Album/new.jpg", "new");
    MakeFile("home/Src/one.jpg", "new one");
    MakeDir("home/Dst/Album");
    MakeFile("home/Dst/Album/old.jpg", "old");
    MakeFile("home/Dst/one.jpg", "old one");
    LXFileTree* tree = TreeAt("home");
    ASSERT_NE(tree, nullptr);
    Target(tree, "home/Dst");

    for (const char* name : {"one.jpg", "Album"}) {
        SCOPED_TRACE(name);
        m_dialogs.Clear();
        m_dialogs.QueueButton(wxNO);
        // A No still gives true, since the drop was dealt with. The read-only folder in a later
        // test is what gives false.
        EXPECT_TRUE(tree->DropFile(TempPath(wxString("home/Src/") + name), wxDragCopy));
        ASSERT_EQ(Captions().size(), 1u);
        EXPECT_EQ(Captions()[0], "Confirm File Replace");
        EXPECT_EQ(m_dialogs.Requests()[0].text, "This file exists already. Would you like to overwrite it?");
    }
    EXPECT_EQ(ReadAll(TempPath("home/Dst/one.jpg")), "old one");
    EXPECT_EQ(ReadAll(TempPath("home/Dst/Album/old.jpg")), "old");
    EXPECT_TRUE(wxFileExists(TempPath("home/Src/Album/new.jpg")));

    m_dialogs.Clear();
    // Two answers are queued, one for each drop below, and they are used in that order.
    m_dialogs.QueueButton(wxYES);
    m_dialogs.QueueButton(wxYES);
    EXPECT_TRUE(tree->DropFile(TempPath("home/Src/one.jpg"), wxDragMove));
    EXPECT_TRUE(tree->DropFile(TempPath("home/Src/Album"), wxDragMove));
    EXPECT_EQ(ReadAll(TempPath("home/Dst/one.jpg")), "new one");
    EXPECT_EQ(ReadAll(TempPath("home/Dst/Album/new.jpg")), "new");
    // The dropped folder takes the old one's place and is not merged into it. After the Yes, Album
    // holds new.jpg and old.jpg is gone.
    EXPECT_FALSE(wxFileExists(TempPath("home/Dst/Album/old.jpg")));
    EXPECT_FALSE(wxDirExists(TempPath("home/Src/Album")));
    EXPECT_TRUE(Leftovers("home/Dst").empty()) << "nothing set aside stays behind";
}

TEST_F(FileTreeOpsTest, AWriteFailureMidCopyKeepsTheOldDestination)
{
    MakeDir("home/Src/Album");
    MakeDir("home/Dst/Album");
    // 256 KiB is four times the limit set below, so the copy fails after part of it has been
    // written and not at the start.
    const std::string big(256 * 1024, 'n');
    MakeFile("home/Src/big.jpg", big);
    MakeFile("home/Src/Album/big.jpg", big);
    MakeFile("home/Dst/big.jpg", "old file");
    MakeFile("home/Dst/Album/old.jpg", "old folder");
    LXFileTree* tree = TreeAt("home");
    ASSERT_NE(tree, nullptr);
    Target(tree, "home/Dst");

    // Writes beyond 64 KiB fail (EFBIG) while the limit holds.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. It has to be ignored before the limit is
    // lowered, so that a write past it fails with EFBIG instead.
    void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. With the hard limit left alone, the saved value can be set
    // again without special rights.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Both names exist in home/Dst, so each drop asks first. The two Yes answers let the copies
    // begin, which is where the failure has to happen.
    m_dialogs.QueueButton(wxYES);
    m_dialogs.QueueButton(wxYES);
    tree->DropFile(TempPath("home/Src/big.jpg"), wxDragCopy);
    tree->DropFile(TempPath("home/Src/Album"), wxDragCopy);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    // The limit and the signal action hold for the whole process and are put back before any check
    // runs, so a failing check can still write its report.
    EXPECT_EQ(ReadAll(TempPath("home/Dst/big.jpg")), "old file");
    EXPECT_EQ(ReadAll(TempPath("home/Dst/Album/old.jpg")), "old folder");
    EXPECT_FALSE(wxFileExists(TempPath("home/Dst/Album/big.jpg")));
    EXPECT_TRUE(Leftovers("home/Dst").empty());
    // The existing Album is searched as well, since a partial copy could have been left inside it
    // and not only beside it.
    EXPECT_TRUE(Leftovers("home/Dst/Album").empty());
}

TEST_F(FileTreeOpsTest, LinksAreCopiedAndDeletedAsLinks)
{
    MakeDir("outside/Private");
    MakeFile("outside/Private/secret.jpg", "s");
    MakeDir("home/Src/Album");
    MakeFile("home/Src/Album/a.jpg", "a");
    // The link points to a folder outside home/Src. Following it would copy secret.jpg along with
    // the album, and a delete that followed it would remove the original.
    ASSERT_EQ(::symlink(TempPath("outside/Private").fn_str(), TempPath("home/Src/Album/link").fn_str()), 0);
    MakeDir("home/Dst");
    LXFileTree* tree = TreeAt("home");
    ASSERT_NE(tree, nullptr);
    Target(tree, "home/Dst");
    EXPECT_TRUE(tree->DropFile(TempPath("home/Src/Album"), wxDragCopy));
    const wxString copied = TempPath("home/Dst/Album/link");
    ASSERT_EQ(LXKindOf(copied), LXPathKind::Link);
    // readlink writes no terminating zero. The zeroed buffer and the length of one less than its
    // size, 4095 bytes, make sure one follows.
    char target[4096] = {};
    ASSERT_GT(::readlink(copied.fn_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(wxString::FromUTF8(target), TempPath("outside/Private"));

    // Deleting the folder removes the link, never what it points at.
    m_dialogs.QueueButton(wxYES);
    tree->DeleteItem(ItemOf(tree, TempPath("home/Src/Album")));
    EXPECT_FALSE(wxDirExists(TempPath("home/Src/Album")));
    EXPECT_EQ(ReadAll(TempPath("outside/Private/secret.jpg")), "s");
}

TEST_F(FileTreeOpsTest, DropsOntoThemselvesChangeNothing)
{
    MakeDir("home/Album/Sub");
    MakeFile("home/Album/a.jpg", "a");
    LXFileTree* tree = TreeAt("home");
    ASSERT_NE(tree, nullptr);
    struct Case {
        const char* dropped;
        const char* target;
        wxDragResult result;
        const char* caption;  // null: silently nothing
    };
    // The first two rows drop a file into the folder it is already in, so source and destination
    // are one path and nothing is said. The others put a folder into itself or its own subfolder,
    // where a copy would keep meeting its own output, and show a box.
    const Case cases[] = {
        {"home/Album/a.jpg", "home/Album", wxDragMove, nullptr},
        {"home/Album/a.jpg", "home/Album", wxDragCopy, nullptr},
        {"home/Album", "home/Album", wxDragCopy, "Copy Error"},
        {"home/Album", "home/Album/Sub", wxDragCopy, "Copy Error"},
        {"home/Album", "home/Album/Sub", wxDragMove, "Copy Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString(c.dropped) + " -> " + c.target);
        Target(tree, c.target);
        m_dialogs.Clear();
        tree->DropFile(TempPath(c.dropped), c.result);
        if (c.caption == nullptr) {
            EXPECT_TRUE(Captions().empty());
        } else {
            ASSERT_EQ(Captions().size(), 1u);
            EXPECT_EQ(Captions()[0], c.caption);
        }
        EXPECT_EQ(ReadAll(TempPath("home/Album/a.jpg")), "a");
        // Sub has to stay empty in every row. An entry in it would mean that a refused copy had
        // begun before the check.
        wxArrayString folders, others;
        LXListFolder(TempPath("home/Album/Sub"), &folders, &others);
        EXPECT_TRUE(folders.empty() && others.empty());
        EXPECT_TRUE(Leftovers("home/Album").empty());
    }
}

TEST_F(FileTreeOpsTest, ADropOntoAReadOnlyFolderIsRefused)
{
    MakeDir("home/Locked");
    MakeFile("home/a.jpg");
    LXFileTree* tree = TreeAt("home");
    ASSERT_NE(tree, nullptr);
    Target(tree, "home/Locked");
    // Mode 0555 still lets the folder be listed and selected, so it remains a target for the drop.
    // TearDown gives the write permission back.
    ASSERT_EQ(::chmod(TempPath("home/Locked").fn_str(), 0555), 0);
    EXPECT_FALSE(tree->DropFile(TempPath("home/a.jpg"), wxDragCopy));
    ASSERT_EQ(Captions().size(), 1u);
    EXPECT_EQ(Captions()[0], "Copy Error");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "A readonly file cannot be copied over.");
}

// The properties dialog is shown modally; this answers it from inside its loop.
static void AnswerProperties(const wxString& newName, int button, wxString* sizeLine)
{
    // The answer has to be arranged before ShowProperties, which blocks until the dialog ends; the
    // dialog's own event loop then runs this call. The captures are copies, because the function
    // has returned by then. The string behind sizeLine must live until the dialog has closed.
    wxTheApp->CallAfter([=] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<LXFilePropDialog*>(w); dialog != nullptr && dialog->IsModal()) {
                if (sizeLine != nullptr)
                    *sizeLine = dialog->m_sizeText->GetLabel();
                // The name is filled in for Cancel too, so a caller that only wants the size line
                // passes the file's own name.
                dialog->m_nameCtrl->SetValue(newName);
                dialog->EndModal(button);
                return;
            }
    });
}

TEST_F(FileTreeOpsTest, PropertiesShowSizesWithCommasAndTheFileSystemsTimes)
{
    MakeDir("home/P");
    struct Case {
        const char* name;
        long long size;
        const char* line;
    };
    // The rows cover a number without a comma, one with two, and one above 4,294,967,295, which a
    // 32-bit size could not hold.
    const Case cases[] = {{"small.jpg", 999, "Size:             999 Bytes"},
                          {"mid.jpg", 1234567, "Size:             1,234,567 Bytes"},
                          {"huge.dng", 5000000000LL, "Size:             5,000,000,000 Bytes"}};
    for (const Case& c : cases) {
        const wxString path = TempPath(wxString("home/P/") + c.name);
        std::ofstream(path.fn_str()).close();
        // truncate sets the length without writing data, so the file of 5,000,000,000 bytes takes
        // up hardly any disk space.
        ASSERT_EQ(::truncate(path.fn_str(), c.size), 0);  // sparse
    }
    wxGetApp().m_treeShowFiles = 1;
    LXFileTree* tree = TreeAt("home/P");
    ASSERT_NE(tree, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxString line;
        AnswerProperties(c.name, wxID_CANCEL, &line);
        tree->ShowProperties(ItemOf(tree, TempPath(wxString("home/P/") + c.name)));
        EXPECT_EQ(line, c.line);
    }
    EXPECT_EQ(LXFormatByteCount(0), "0");
    EXPECT_EQ(LXReadPathTimes(TempPath("home/P")).size, 0u) << "folders show 0 Bytes";

    // Times as stat reports them (%W is 0 where no birth time is kept).
    LX_REQUIRE_TOOL("stat");
    const wxString path = TempPath("home/P/mid.jpg");
    // The three numbers are the birth, modification and access times in whole seconds since 1970,
    // the unit in which LXReadPathTimes is compared below.
    const LXToolResult st = LXRunTool({"stat", "-c", "%W %Y %X", path.utf8_string()});
    ASSERT_EQ(st.exitCode, 0) << st.output;
    long long born = 0, modified = 0, accessed = 0;
    ASSERT_EQ(std::sscanf(st.output.c_str(), "%lld %lld %lld", &born, &modified, &accessed), 3);
    const LXPathTimes t = LXReadPathTimes(path);
    // A birth time of 0 from stat means that it is not known. LXReadPathTimes gives -1 for it,
    // which LXFormatFileTime shows as "unknown".
    EXPECT_EQ(t.created, born == 0 ? -1 : born);
    EXPECT_EQ(t.modified, modified);
    EXPECT_EQ(t.accessed, accessed);
    EXPECT_EQ(LXFormatFileTime(-1), "unknown");
}

TEST_F(FileTreeOpsTest, PropertiesRenameAsksBeforeReplacingAName)
{
    MakeDir("home/P");
    MakeFile("home/P/a.jpg", "a");
    MakeFile("home/P/b.jpg", "b");
    wxGetApp().m_treeShowFiles = 1;
    LXFileTree* tree = TreeAt("home/P");
    ASSERT_NE(tree, nullptr);
    wxTreeItemId a = ItemOf(tree, TempPath("home/P/a.jpg"));

    // b.jpg exists, so OK in the properties dialog leads to a second question. The No leaves both
    // files with their own bytes.
    m_dialogs.QueueButton(wxNO);
    AnswerProperties("b.jpg", wxID_OK, nullptr);
    tree->ShowProperties(a);
    ASSERT_EQ(Captions().size(), 1u);
    EXPECT_EQ(Captions()[0], "Confirm File Replace");
    EXPECT_EQ(ReadAll(TempPath("home/P/a.jpg")), "a");
    EXPECT_EQ(ReadAll(TempPath("home/P/b.jpg")), "b");

    m_dialogs.Clear();
    AnswerProperties("c.jpg", wxID_OK, nullptr);
    tree->ShowProperties(a);
    EXPECT_TRUE(Captions().empty());
    EXPECT_EQ(ReadAll(TempPath("home/P/c.jpg")), "a");
    // The item is relabelled in place and keeps its id, so the next step can use the same variable
    // for what is now c.jpg.
    EXPECT_EQ(tree->GetItemText(a), "c.jpg");

    // This is the first question again, now answered Yes: the bytes "a" end up under b.jpg and the
    // name c.jpg disappears.
    m_dialogs.QueueButton(wxYES);
    AnswerProperties("b.jpg", wxID_OK, nullptr);
    tree->ShowProperties(a);
    EXPECT_EQ(ReadAll(TempPath("home/P/b.jpg")), "a");
    EXPECT_FALSE(wxFileExists(TempPath("home/P/c.jpg")));
}

TEST_F(FileTreeOpsTest, EditingALabelRenamesOnDiskOrRestoresTheLabel)
{
    MakeDir("home/P/Day1");
    MakeFile("home/P/a.jpg", "a");
    MakeFile("home/P/b.jpg", "b");
    wxGetApp().m_treeShowFiles = 1;
    LXFileTree* tree = TreeAt("home/P");
    ASSERT_NE(tree, nullptr);
    // Sends the event that ends a label edit without opening an edit field. The event starts out
    // allowed, so false means that the tree vetoed it, and a veto makes the control keep the old
    // label.
    auto endEdit = [&](const wxTreeItemId& item, const wxString& label) {
        wxTreeEvent event(wxEVT_TREE_END_LABEL_EDIT, tree, item);
        event.SetId(LXFileTree::kTreeId);
        event.SetLabel(label);
        tree->GetEventHandler()->ProcessEvent(event);
        return event.IsAllowed();
    };
    const wxTreeItemId a = ItemOf(tree, TempPath("home/P/a.jpg"));
    struct Case {
        const char* label;
        bool allowed;
        const char* caption;
    };
    // The row that succeeds has to come last. The three refusals before it all need the file still
    // to be called a.jpg.
    const Case cases[] = {{"x/y.jpg", false, "Rename"}, {"bad|name.jpg", false, "Rename"},
                          {"b.jpg", false, "Rename"},  // never over an existing name
                          {"renamed.jpg", true, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_dialogs.Clear();
        EXPECT_EQ(endEdit(a, c.label), c.allowed);
        if (c.caption != nullptr) {
            ASSERT_EQ(Captions().size(), 1u);
            EXPECT_EQ(Captions()[0], c.caption);
        }
    }
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_EQ(ReadAll(TempPath("home/P/renamed.jpg")), "a");
    EXPECT_EQ(ReadAll(TempPath("home/P/b.jpg")), "b");

    // The folder being loaded keeps its name; drives are not editable.
    wxGetApp().m_workingFolder = TempPath("home/P/Day1/");
    // Both values are needed: the working folder says which folder is loading, and the flag says
    // that a load is running.
    wxGetApp().m_contactRunning = 1;
    m_dialogs.Clear();
    EXPECT_FALSE(endEdit(ItemOf(tree, TempPath("home/P/Day1")), "Day2"));
    EXPECT_TRUE(wxDirExists(TempPath("home/P/Day1")));
    // The flag is cleared first, so that the refusal for the drive below cannot come from the
    // loading folder.
    wxGetApp().m_contactRunning = 0;
    wxTreeItemIdValue cookie;
    // The first child of My Computer is the home drive. Its edit is vetoed at the begin event,
    // before any field opens.
    wxTreeEvent begin(wxEVT_TREE_BEGIN_LABEL_EDIT, tree, tree->GetFirstChild(tree->m_myComputer, cookie));
    begin.SetId(LXFileTree::kTreeId);
    tree->GetEventHandler()->ProcessEvent(begin);
    EXPECT_FALSE(begin.IsAllowed());
}
