// The recycle folder: delete, undelete and empty.
#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXRecycle.h"
#include "common/LXTestSupport.h"
#include "ground/platform/LXFileOps.h"
#include "TextFileSupport.h"

namespace {

// An open-picture list and main window that record what the commands ask of them.
class FakeHost : public LXRecycleHost {
public:
    struct Picture {
        LXPictureFiles files;
        bool marked = false;
    };
    std::vector<Picture> pictures;
    // -1 means no picture is current, and CurrentPath() then returns an empty string. RemoveAt()
    // leaves the index alone, so after a removal the same value can name a different picture.
    int current = -1;
    std::vector<std::string> calls;
    // Derived files that the header of an undeleted picture names, by its path.
    std::map<wxString, LXPictureFiles> headers;

    // Registers the picture twice: as an entry of the open list and as a header under its path. No
    // file is written, so a test creates with Write() the ones it wants on disk.
    void Add(const wxString& path, bool marked = false, std::initializer_list<wxString> derived = {},
             const wxString& linked = wxString())
    {
        Picture p;
        p.files.path = path;
        p.files.linked = linked;
        // Derived names fill the slots from 0 in the order given. An empty string still uses up
        // its slot, so a test can leave a gap between two names.
        int i = 0;
        for (const wxString& d : derived)
            p.files.derived[i++] = d;
        p.marked = marked;
        pictures.push_back(p);
        // The header outlives the list entry. Once RemoveAt() has dropped the picture,
        // ReadLastHeader() can still tell an undelete which derived files belong to it.
        headers[path] = p.files;
    }
    std::vector<wxString> Paths() const
    {
        std::vector<wxString> out;
        for (const auto& p : pictures)
            out.push_back(p.files.path);
        return out;
    }

    bool HasList() const override { return true; }
    int Count() const override { return static_cast<int>(pictures.size()); }
    LXPictureFiles FilesAt(int i) const override { return pictures[i].files; }
    bool IsMarked(int i) const override { return pictures[i].marked; }
    wxString CurrentPath() const override { return current >= 0 ? pictures[current].files.path : wxString(); }
    // Erasing moves every later picture down one position, so a caller looping over indices has to
    // go from the last to the first or it skips entries. The lock count must be exactly 1 here;
    // the tests check separately that it is back at 0.
    void RemoveAt(int i) override
    {
        EXPECT_EQ(wxGetApp().m_pictureListLocked, 1) << "the list is locked while pictures are removed";
        pictures.erase(pictures.begin() + i);
    }
    // Stores the path alone and succeeds even when no such file exists. The linked and derived
    // names stay empty until ReadLastHeader() fills them in.
    bool AddPicture(const wxString& path) override
    {
        calls.push_back("add");
        Picture p;
        p.files.path = path;
        pictures.push_back(p);
        return true;
    }
    void RemoveLast() override
    {
        calls.push_back("removeLast");
        pictures.pop_back();
    }
    // Looks up the picture added last by its exact path. On success the names go both to the
    // caller and into the list entry; with no header known it returns false and leaves both
    // unchanged.
    bool ReadLastHeader(LXPictureFiles& files) override
    {
        const auto it = headers.find(pictures.back().files.path);
        if (it == headers.end())
            return false;
        files = it->second;
        pictures.back().files = files;
        return true;
    }
    void SortByName() override { calls.push_back("sort"); }
    void ResetNameSuffix() override { calls.push_back("resetSuffix"); }
    void RefreshPanes() override { calls.push_back("refresh"); }
    void EnableTopMenus(bool enable) override { calls.push_back(enable ? "menusOn" : "menusOff"); }
    void ShowDiskSpace() override { calls.push_back("diskSpace"); }
    void StartContactThread() override { calls.push_back("contact"); }
};

// The application object is shared by all tests, so the recycle entries, the lock, the contact
// flag and the hooks are reset around each one. Otherwise an entry left by one test would be
// undeleted by the next.
class CoreRecycle : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        wxGetApp().m_recycledFiles.clear();
        // Each status text is kept as "field:text", so clearing field 7 is recorded as "7:". The
        // text is appended after formatting, so a percent sign in a path is not read as a format
        // code.
        wxGetApp().m_statusObserver = [this](int field, const wxString& text) {
            m_status.push_back(wxString::Format("%d:", field) + text);
        };
        // Both folders end in a slash because the tests append bare file names to them.
        m_bin = m_home + "/DEVevudor/";
        m_pics = m_home + "/ZUZozorivo/day1/";
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        // The observer captures this fixture, so it has to go before the fixture is destroyed; a
        // later status message would otherwise write into a dead m_status.
        app.m_statusObserver = {};
        app.m_recycledFiles.clear();
        app.m_pictureListLocked = 0;
        app.m_contactRunning = 0;
        // Drops a provider set by a test. The one in the cross-file-system test refers to a local
        // counter and must not outlive that test.
        LXSetRenameProvider({});
        LXTempDirTest::TearDown();
    }
    std::vector<wxString> m_status;
    wxString m_bin, m_pics;
};

}  // namespace

TEST_F(CoreRecycle, DeletedPictureTakesItsFilesAndTwins)
{
    LXApp& app = wxGetApp();
    const wxString dev = m_home + "/ZUZozorivo/Processed/";
    Write(m_pics + "x_001.dng", "raw1");
    Write(m_pics + "x_001_link.tif", "link");
    Write(m_pics + "x_001_link.jpg", "link twin");
    Write(dev + "x_001.tif", "developed");
    Write(dev + "x_001.jpg", "developed jpg");
    Write(dev + "x_lo_001.tif", "low");
    Write(m_pics + "x_002.tif", "main tif");
    Write(m_pics + "x_002.jpg", "its jpg stays");

    FakeHost host;
    // Slot 2 is empty and slot 3 names a file that does not exist. Neither may stop the picture
    // from being deleted.
    host.Add(m_pics + "x_001.dng", true, {dev + "x_001.tif", dev + "x_lo_001.tif", wxString(), dev + "missing.tif"},
             m_pics + "x_001_link.tif");
    host.Add(m_pics + "x_002.tif", true);
    app.DeleteSelectedPictures(host);

    EXPECT_TRUE(host.pictures.empty());
    EXPECT_EQ(app.m_pictureListLocked, 0);
    EXPECT_EQ(host.calls, std::vector<std::string>{"refresh"});
    for (const char* gone : {"x_001.dng", "x_001_link.tif", "x_002.tif"})
        EXPECT_FALSE(FileExists(m_pics + gone)) << gone;
    EXPECT_TRUE(FileExists(m_pics + "x_001_link.jpg"));  // linked files move without twins
    EXPECT_TRUE(FileExists(m_pics + "x_002.jpg"));       // and so do main files
    // x_001.jpg is named in no slot. It goes along as the twin of the derived x_001.tif, while the
    // twins of the linked and main files stay.
    for (const char* gone : {"x_001.tif", "x_001.jpg", "x_lo_001.tif"})
        EXPECT_FALSE(FileExists(dev + gone)) << gone;
    EXPECT_EQ(Read(m_bin + "x_001.jpg"), "developed jpg");
    EXPECT_EQ(Read(m_bin + "x_001.dng"), "raw1");
    // Two entries for two pictures: linked files, derived files and twins are moved without an
    // entry of their own.
    ASSERT_EQ(app.m_recycledFiles.size(), 2u);
    EXPECT_EQ(app.m_recycledFiles[0], m_pics + "x_002.tif");  // deleted from the last position down
    EXPECT_EQ(app.m_recycledFiles[1], m_pics + "x_001.dng");
    EXPECT_TRUE(app.IsDeletedInRecycle(m_pics + "x_001.dng"));
    EXPECT_FALSE(app.IsDeletedInRecycle(dev + "x_001.tif"));  // not a deleted picture

    // Undelete brings back the last picture with its derived files and their twins.
    host.headers[m_pics + "x_001.dng"].derived[0] = dev + "x_001.tif";
    // Takes the entry at the end of the list, x_001.dng, which was deleted last because deletion
    // runs from the last position down. The entry for x_002.tif remains.
    app.UndeletePicture(host);
    EXPECT_EQ(host.Paths(), std::vector<wxString>{m_pics + "x_001.dng"});
    EXPECT_EQ(Read(m_pics + "x_001.dng"), "raw1");
    EXPECT_EQ(Read(dev + "x_001.tif"), "developed");
    EXPECT_EQ(Read(dev + "x_001.jpg"), "developed jpg");
    EXPECT_EQ(Read(dev + "x_lo_001.tif"), "low");
    EXPECT_FALSE(FileExists(m_pics + "x_001_link.tif"));  // the linked file is not brought back
    // The leading "refresh" is from the deletion, as the calls were not cleared in between. The
    // undelete itself adds, sorts and starts the contact thread.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"refresh", "add", "sort", "contact"}));
    EXPECT_EQ(app.m_recycledFiles.size(), 1u);
}

TEST_F(CoreRecycle, SelectedMeansMarkedOrTheCurrentPicture)
{
    LXApp& app = wxGetApp();
    for (const char* n : {"a_001.dng", "a_002.dng", "a_003.dng"})
        Write(m_pics + n, n);
    FakeHost host;
    host.Add(m_pics + "a_001.dng");
    host.Add(m_pics + "a_002.dng");
    host.Add(m_pics + "a_003.dng", true);
    // a_001 is current but unmarked and a_003 is marked but not current, so both are deleted in
    // one call. a_002 is neither and stays.
    host.current = 0;
    app.DeleteSelectedPictures(host);
    EXPECT_EQ(host.Paths(), std::vector<wxString>{m_pics + "a_002.dng"});
    EXPECT_TRUE(FileExists(m_pics + "a_002.dng"));
    EXPECT_TRUE(FileExists(m_bin + "a_001.dng"));
    EXPECT_TRUE(FileExists(m_bin + "a_003.dng"));
}

TEST_F(CoreRecycle, SameNameFromTwoFoldersKeepsBoth)
{
    LXApp& app = wxGetApp();
    const wxString a = m_home + "/ZUZozorivo/A/x_001.dng";
    const wxString b = m_home + "/ZUZozorivo/B/x_001.dng";
    Write(a, "from A");
    Write(b, "from B");
    FakeHost host;
    host.Add(a, true);
    app.DeleteSelectedPictures(host);
    // A second, separate delete, so x_001.dng is already taken in the recycle folder when the file
    // from B arrives.
    host.Add(b, true);
    app.DeleteSelectedPictures(host);
    EXPECT_FALSE(FileExists(a));
    EXPECT_FALSE(FileExists(b));
    EXPECT_EQ(Read(m_bin + "x_001.dng"), "from A");
    // The later one is stored under a name whose picture number still reads 001.
    EXPECT_EQ(Read(m_bin + "x_001.2.dng"), "from B");
    wxString base;
    std::int16_t number = 0, digits = 0;
    char letter = 0;
    ParseNumberedName("x_001.2.dng", base, number, digits, letter);
    EXPECT_EQ(number, 1);

    // Each comes back to its own place, newest first.
    app.UndeletePicture(host);
    // Both entries share the bare name x_001.dng, so the full original path has to lead to the
    // right stored file: B's is x_001.2.dng.
    EXPECT_EQ(Read(b), "from B");
    EXPECT_FALSE(FileExists(a));
    app.UndeletePicture(host);
    EXPECT_EQ(Read(a), "from A");
    // Undelete moves the files, so neither stored name is left behind.
    EXPECT_FALSE(FileExists(m_bin + "x_001.dng"));
    EXPECT_FALSE(FileExists(m_bin + "x_001.2.dng"));
}

TEST_F(CoreRecycle, UndeleteNeverOverwritesAReusedNumber)
{
    LXApp& app = wxGetApp();
    const wxString shot = m_pics + "x_007.dng";
    Write(shot, "deleted shot");
    FakeHost host;
    host.Add(shot, true);
    app.DeleteSelectedPictures(host);
    Write(shot, "new capture");  // a new capture reused the number
    app.UndeletePicture(host);
    EXPECT_EQ(Read(shot), "new capture");
    EXPECT_EQ(Read(m_bin + "x_007.dng"), "deleted shot");
    EXPECT_EQ(app.m_recycledFiles.size(), 1u);  // kept, to try again after a rename
    // The refused picture must not be left in the open list either.
    EXPECT_TRUE(host.pictures.empty());
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Warning: Duplicate filename");
    EXPECT_TRUE(m_dialogs.Requests()[0].text.Contains(shot));
    // The direct restore refuses as well, so the new capture is protected even without the
    // duplicate check that shows the dialog.
    EXPECT_FALSE(app.RestoreFromRecycle(shot, false));
    EXPECT_EQ(Read(shot), "new capture");
}

TEST_F(CoreRecycle, UndeleteRefusesAnOpenDuplicateAndKeepsTheEntry)
{
    LXApp& app = wxGetApp();
    Write(m_pics + "x_003.dng", "old");
    FakeHost host;
    host.Add(m_pics + "x_003.dng", true);
    app.DeleteSelectedPictures(host);
    // Only the list entry is made, with no file written for it, so the refusal has to come from
    // comparing names with the open pictures.
    host.Add(m_pics + "X_003.DNG");  // open under the same name (letter case aside)
    app.UndeletePicture(host);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Warning: Duplicate filename");
    EXPECT_EQ(m_dialogs.Requests()[0].text,
              "Lorvex cannot undelete the image: \n\n" + m_pics +
                  "x_003.dng\n\n An image with the same name is currently open.\n\n Rename/renumber currently open file before undeleting.");
    EXPECT_EQ(app.m_recycledFiles.size(), 1u);
    EXPECT_EQ(host.Count(), 1);

    // Busy list or contact sheet: nothing happens.
    host.pictures.clear();
    app.m_contactRunning = 1;
    app.UndeletePicture(host);
    app.m_contactRunning = 0;
    EXPECT_TRUE(host.pictures.empty());
    EXPECT_EQ(app.m_recycledFiles.size(), 1u);
}

TEST_F(CoreRecycle, AFailedMoveKeepsThePicture)
{
    LXApp& app = wxGetApp();
    Write(m_pics + "x_001.dng", "keep me");
    // A plain file under the folder's name keeps the recycle folder from being created, so every
    // move into it fails.
    Write(m_home + "/DEVevudor", "a file where the folder should be");
    FakeHost host;
    host.Add(m_pics + "x_001.dng", true);
    host.Add(m_pics + "missing_002.dng", true);
    EXPECT_FALSE(app.MoveToRecycle(m_pics + "x_001.dng", false));
    app.DeleteSelectedPictures(host);
    // A picture leaves the list only if its move succeeded. Here both stay, and no recycle entry
    // is made that an undelete could later trip over.
    EXPECT_EQ(host.Count(), 2);
    EXPECT_EQ(Read(m_pics + "x_001.dng"), "keep me");
    EXPECT_TRUE(app.m_recycledFiles.empty());
}

TEST_F(CoreRecycle, MoveAcrossFileSystemsCopiesChecksAndDeletes)
{
    LXApp& app = wxGetApp();
    // The bytes run 3, 10, 17 and so on, wrapping at 256. The size is no multiple of 256 (1171 *
    // 256 + 224), so a copy that is cut short or shifted does not compare equal.
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + 3);
    Write(m_pics + "x_001.dng", big);
    int renames = 0;
    // EXDEV is the error a rename gives when source and target are on different file systems.
    // Returning it for every rename forces the copying path without needing a second disk.
    LXSetRenameProvider([&](const wxString&, const wxString&) {
        ++renames;
        return EXDEV;
    });
    EXPECT_TRUE(app.MoveToRecycle(m_pics + "x_001.dng", false));
    // Shows that the provider was really asked; without this the test could pass on an ordinary
    // rename.
    EXPECT_GE(renames, 1);
    EXPECT_FALSE(FileExists(m_pics + "x_001.dng"));
    EXPECT_EQ(Read(m_bin + "x_001.dng"), big);
    // The temporary name used during the copy must be gone once the move has succeeded.
    EXPECT_FALSE(FileExists(m_bin + "x_001.dng.lxmove-tmp"));
    // The provider is still in place, so the way back is a copy too.
    EXPECT_TRUE(app.RestoreFromRecycle(m_pics + "x_001.dng", false));
    EXPECT_EQ(Read(m_pics + "x_001.dng"), big);
}

TEST_F(CoreRecycle, DeleteAllAsksAndEmptiesWithAReport)
{
    LXApp& app = wxGetApp();
    Write(m_pics + "b_002.dng", "2");
    Write(m_pics + "a_001.dng", "1");
    FakeHost host;
    host.Add(m_pics + "a_001.dng");
    host.Add(m_pics + "b_002.dng");
    host.current = 1;
    // The answer has to be queued before the call, because the question is asked and answered
    // inside it.
    m_dialogs.QueueButton(wxYES);
    app.DeleteAllPictures(host);
    EXPECT_TRUE(host.pictures.empty());
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    const LXDialogRequest& q = m_dialogs.Requests()[0];
    EXPECT_EQ(q.caption, "Empty Recycle Folder? ");
    EXPECT_TRUE(q.style & wxYES_NO);
    EXPECT_TRUE(q.style & wxICON_QUESTION);
    EXPECT_EQ(q.text, "The deleted files have been placed in the DEVevudor folder.     \n\n"
                      "To ensure that the count numbers restart at 1, the deleted     \n"
                      "files should be removed by emptying the DEVevudor folder.\n\n"
                      "Emptying the DEVevudor folder can be done now, or later\n"
                      "by selecting 'Empty DEVevudor' from the 'File' menu.\n\n"
                      "Do you wish to empty the DEVevudor folder now?\n\n");
    // One message per removed file, then an empty text that clears field 7. The report runs a_001,
    // b_002, although deleting from the last position down recycles b_002 first.
    EXPECT_EQ(m_status, (std::vector<wxString>{"7:Removed ---- " + m_bin + "a_001.dng",
                                               "7:Removed ---- " + m_bin + "b_002.dng", "7:"}));
    // The menus are switched off and on again as a pair, and the disk space is shown after that.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"resetSuffix", "refresh", "menusOff", "menusOn", "diskSpace"}));
    EXPECT_FALSE(FileExists(m_bin + "a_001.dng"));
    // The entries stay; undelete of an emptied picture adds nothing.
    EXPECT_EQ(app.m_recycledFiles.size(), 2u);
    host.calls.clear();
    app.UndeletePicture(host);
    EXPECT_TRUE(host.pictures.empty());
    // The picture is added on trial and taken off again when its file cannot be brought back, so
    // neither the sort nor the contact thread follows.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"add", "removeLast"}));
}

TEST_F(CoreRecycle, DeleteAllOnAnEmptyListStillAsksAndNoLeavesTheFolder)
{
    LXApp& app = wxGetApp();
    // Placed straight in the recycle folder, with no entry in m_recycledFiles. The folder can hold
    // files this run did not delete, which is why the question comes even for an empty list.
    Write(m_bin + "old_005.dng", "older run");
    FakeHost host;
    m_dialogs.QueueButton(wxNO);
    app.DeleteAllPictures(host);
    EXPECT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_TRUE(FileExists(m_bin + "old_005.dng"));
    EXPECT_TRUE(m_status.empty());
}

TEST_F(CoreRecycle, EmptyingAnEmptyOrMissingFolder)
{
    LXApp& app = wxGetApp();
    FakeHost host;
    // A missing folder gives false and an existing empty one true. In both cases the menus, the
    // disk space and the status field are left untouched.
    EXPECT_FALSE(app.EmptyRecycleFolder(m_pics, &host));
    ASSERT_TRUE(MakeDirectories(m_bin));
    EXPECT_TRUE(app.EmptyRecycleFolder(m_pics, &host));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(m_status.empty());
}
