// The folder lists: the "Recent Folders List" dialog over the working-folder history, and the
// "Folders" dialog over the output-folder list, driven through their controls and menu commands,
// with the files they read and write checked on disk.

#include <cstring>

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "DialogsTestSupport.h"
#include "ui/dialogs/lxFoldDialog.h"
#include "ui/dialogs/lxListDialog.h"
#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXFolderSet.h"

namespace {

// Seeds a list file before a dialog loads it and reads it back from disk afterwards, so a test can
// tell what was saved from what the dialog merely holds in memory.
class FolderListsTest : public LXDialogsTest {
protected:
    // Writes a folder list file: the folders in order, record `current` marked.
    void WriteList(int fileId, const std::vector<wxString>& folders, int current)
    {
        std::vector<LXfolderSet> records(folders.size());
        for (std::size_t i = 0; i < folders.size(); ++i) {
            LXfolderSet& r = records[i];
            // The records go to disk as raw memory, so each is zeroed whole before its folder and
            // mark are set; otherwise bytes that neither of them fills would be undefined in the
            // file.
            std::memset(&r, 0, sizeof r);
            LXStoreNarrow(r.folder, folders[i]);
            // An index that matches no record, such as the -1 passed with an empty list, leaves
            // the file without a current mark.
            r.current = static_cast<std::int16_t>(static_cast<int>(i) == current ? 1 : 0);
        }
        // A fatal assertion returns from this helper alone; the calling test carries on after it.
        ASSERT_TRUE(LXWriteFileReplacing(LXSetFilePath(wxGetApp().SetsFolder(), fileId), records.data(),
                                         records.size() * sizeof(LXfolderSet)));
    }

    // The folders of a list file, and the current one's index.
    std::vector<wxString> ReadList(int fileId, int* current = nullptr)
    {
        LXFolderSetList list(wxGetApp().SetsFolder());
        // Not an ASSERT, because a fatal assertion cannot be used in a function that returns a
        // value. After a failed load the test still compares whatever the list holds.
        EXPECT_TRUE(list.Load(fileId));
        std::vector<wxString> folders;
        for (std::int16_t i = 0; i < list.Count(); ++i)
            folders.push_back(LXLoadNarrow(list.Item(i)->folder));
        if (current != nullptr)
            *current = list.CurrentIndex();
        return folders;
    }

    static std::vector<wxString> Entries(wxChoice* choice)
    {
        std::vector<wxString> out;
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            out.push_back(choice->GetString(i));
        return out;
    }

    wxString OutputPath() const { return LXSetFilePath(wxGetApp().SetsFolder(), kLXFileOutput); }

    // Folders f00/ ... of the temporary root.
    wxString Folder(int n) const { return wxString::Format("%s/f%02d/", m_root, n); }
    // Folders(3) gives f00/, f01/ and f02/ below the test root. These are names only: nothing is
    // created on disk.
    std::vector<wxString> Folders(int count) const
    {
        std::vector<wxString> out;
        for (int i = 0; i < count; ++i)
            out.push_back(Folder(i));
        return out;
    }
};

// --- Recent Folders List --------------------------------------------------------------------

TEST_F(FolderListsTest, RecentListPreselectsTheCaptureFolderOnlyWhenSpeltTheSame)
{
    LXApp& app = wxGetApp();
    const wxString a = m_root + "/Alpha/", b = m_root + "/Beta/";
    WriteList(kLXFileFolders, {a, b}, 0);
    struct Case {
        wxString captureFolder;
        int selected;
    };
    // Beta is record 1 and is found by its exact spelling. BETA differs in case and "other" is not
    // listed, so both end at index 0, which here is the first record and also the marked one.
    for (const Case& c : {Case{b, 1}, Case{m_root + "/BETA/", 0}, Case{m_root + "/other/", 0}}) {
        // Must be set before the dialog is built, as the selection is checked right after Init
        // with no event loop run.
        app.m_captureFolderPath = c.captureFolder;
        lxListDialog dialog(m_frame);
        ASSERT_TRUE(dialog.Init());
        EXPECT_EQ(Entries(dialog.m_folderChoice), (std::vector<wxString>{a, b}));
        EXPECT_EQ(dialog.m_folderChoice->GetSelection(), c.selected) << c.captureFolder;
        EXPECT_EQ(dialog.m_path, c.selected == 1 ? b : a);
    }
}

// Types each value twice: in a dialog that is cancelled, where the stored 60 must survive, and in
// a fresh one closed with OK, where the corrected count must be stored.
TEST_F(FolderListsTest, RecentListCountFieldKeepsOneToOneHundredAndOnlyOkStoresIt)
{
    LXApp& app = wxGetApp();
    WriteList(kLXFileFolders, {m_root + "/a/"}, 0);
    // The capture folder is the one listed folder, so OK has no change of folder to carry out and
    // the rounds test the count alone.
    app.m_captureFolderPath = m_root + "/a/";
    struct Case {
        const char* typed;
        int count;
        const char* shown;
    };
    // An emptied field keeps the count it had (starting from the stored 60).
    for (const Case& c : {Case{"0", 1, "1"}, Case{"150", 100, "100"}, Case{"12a", 12, "12"}, Case{"", 60, ""}}) {
        // Reset for each row, since the OK half of the previous row has stored another count.
        app.m_recentFolderCount = 60;
        lxListDialog dialog(m_frame);
        ASSERT_TRUE(dialog.Init());
        EXPECT_EQ(dialog.m_countField->GetValue(), "60");
        const int result = RunModal(dialog, [&] {
            // SetValue sends the text event just as typing does, so the field and the count are
            // already corrected on the next line: "150" has become "100" before a button is
            // pressed.
            dialog.m_countField->SetValue(c.typed);
            EXPECT_EQ(dialog.m_countField->GetValue(), c.shown) << c.typed;
            EXPECT_EQ(dialog.m_count, c.count) << c.typed;
            Press(dialog.m_cancelButton);
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(LXField(app.m_recentFolderCount), 60) << "Cancel keeps the count";

        lxListDialog again(m_frame);
        ASSERT_TRUE(again.Init());
        EXPECT_EQ(RunModal(again, [&] {
                      again.m_countField->SetValue(c.typed);
                      Press(again.m_okButton);
                  }),
                  wxID_OK)
            << "the capture folder is chosen: no folder to read";
        EXPECT_EQ(LXField(app.m_recentFolderCount), c.count) << c.typed;
    }
}

// Follows the whole path: menu command, modal dialog, OK, new working folder, history file, and
// finally the read command that reaches the frame.
TEST_F(FolderListsTest, RecentListOkMakesTheChosenFolderTheWorkingFolderAndTheFrameReadsIt)
{
    LXApp& app = wxGetApp();
    const wxString a = m_root + "/a/", b = m_root + "/b/";
    ASSERT_TRUE(wxFileName::Mkdir(b));
    WriteList(kLXFileFolders, {a, b}, 0);
    app.m_captureFolderPath = a;
    app.m_recentFolderCount = 60;
    Record(false);
    // Has to exist before the command is posted, because the dialog runs inside that command and
    // the test gets control back only once it is closed.
    LXWhenModal<lxListDialog> when([&](lxListDialog& dialog) {
        Choose(dialog.m_folderChoice, 1);
        Press(dialog.m_okButton);
    });
    PostMenu(10095);
    ASSERT_EQ(when.Shown(), 1);
    // The read command may arrive after the dialog has closed, so events are pumped until its
    // handler is recorded. If the wait runs out, the next check fails.
    LXPumpEventsUntil([&] { return !HandlersFor(wxEVT_MENU, 10083).empty(); }, 2000);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10083), std::vector<std::string>{"LXFrame::OnReadFolder"});
    EXPECT_EQ(app.m_workingFolder, b);
    int current = -1;
    // Choosing a folder moves the mark from record 0 to record 1 but does not reorder the list.
    EXPECT_EQ(ReadList(kLXFileFolders, &current), (std::vector<wxString>{a, b}));
    EXPECT_EQ(current, 1) << "the history file records the new working folder";
}

// With no entry to choose, OK must still close the dialog and store the count, and must leave the
// working folder alone.
TEST_F(FolderListsTest, RecentListOfAnEmptyHistoryOnlyStoresTheCount)
{
    LXApp& app = wxGetApp();
    WriteList(kLXFileFolders, {}, -1);
    app.m_captureFolderPath = m_root + "/a/";
    const wxString working = app.m_workingFolder;
    lxListDialog dialog(m_frame);
    ASSERT_TRUE(dialog.Init());
    EXPECT_EQ(dialog.m_folderChoice->GetCount(), 0u);
    EXPECT_EQ(RunModal(dialog, [&] {
                  dialog.m_countField->SetValue("7");
                  Press(dialog.m_okButton);
              }),
              wxID_OK);
    EXPECT_EQ(LXField(app.m_recentFolderCount), 7);
    EXPECT_EQ(app.m_workingFolder, working);
}

// --- Folders ------------------------------------------------------------------------------

TEST_F(FolderListsTest, FoldersDialogTrimsToTheKeptNumberAndOnlyOkWritesTheFile)
{
    LXApp& app = wxGetApp();
    app.m_keptFolderCount = 15;
    WriteList(kLXFileOutput, Folders(20), 2);
    // Taken before a dialog opens the file, so the Cancel round can prove that trimming to 15
    // happened in memory only.
    const std::vector<char> stored = LXReadBytes(OutputPath());
    // The five oldest records that are not current go; the current one stays.
    std::vector<wxString> kept = Folders(20);
    // Of 20 records with number 2 current, numbers 0, 1, 3, 4 and 5 must go. The later range is
    // erased first, because erasing 0 and 1 first would shift the indexes of the others.
    kept.erase(kept.begin() + 3, kept.begin() + 6);
    kept.erase(kept.begin(), kept.begin() + 2);
    ASSERT_EQ(kept.size(), 15u);

    // The Cancel round comes first: it leaves all 20 records on disk, so the OK round starts from
    // the same file.
    for (const bool ok : {false, true}) {
        lxFoldDialog dialog(m_frame);
        ASSERT_TRUE(dialog.Init());
        const unsigned long long inode = LXInodeOf(OutputPath());
        // Stays 0 if the steps inside the modal run are never carried out, which the check after
        // the run would then catch.
        int shown = 0;
        const int result = RunModal(dialog, [&] {
            shown = static_cast<int>(dialog.m_outputChoice->GetCount());
            EXPECT_EQ(dialog.m_countField->GetValue(), "15");
            EXPECT_EQ(Entries(dialog.m_outputChoice), kept);
            EXPECT_EQ(dialog.m_outputChoice->GetStringSelection(), Folder(2));
            if (ok)
                Press(dialog.m_okButton);
            else
                dialog.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(shown, 15);
        if (!ok) {
            EXPECT_EQ(result, wxID_CANCEL);
            EXPECT_EQ(LXReadBytes(OutputPath()), stored) << "Cancel leaves the file as it was";
            continue;
        }
        EXPECT_EQ(result, wxID_OK);
        int current = -1;
        EXPECT_EQ(ReadList(kLXFileOutput, &current), kept);
        // Folder f02 was record 2; with f00 and f01 gone it is record 0, still marked as current.
        EXPECT_EQ(current, 0);
        EXPECT_NE(LXInodeOf(OutputPath()), inode) << "written through a new file renamed over the old";
    }
}

// Checks that text typed in the count field trims the list at once, while the current folder stays
// listed and selected whatever the number.
TEST_F(FolderListsTest, FoldersDialogCountFieldTable)
{
    LXApp& app = wxGetApp();
    app.m_keptFolderCount = 15;
    // The values in typed are entered one after another in the same dialog; count and entries are
    // what must hold after the last of them.
    struct Case {
        std::vector<const char*> typed;
        std::int16_t count;
        std::size_t entries;
    };
    // Eight records, the fourth current.
    const Case cases[] = {
        {{""}, 15, 8},            // emptied: nothing changes
        {{"abc"}, 15, 8},         // no number: nothing changes
        {{"5"}, 5, 5},            // smaller: the oldest go at once
        {{"5", "30"}, 30, 5},     // larger afterwards brings nothing back
        {{"0"}, 0, 1},            // the current record alone
        {{"-3"}, -3, 1},
        {{"40000"}, 32767, 8},    // read as the largest count, never wrapped to a negative one
        {{" 6x"}, 6, 6},          // leading blanks and trailing characters
    };
    for (const Case& c : cases) {
        // The file is written afresh so that each row starts with eight records and f03 current.
        // For "5" the oldest three, f00 to f02, go and f03 to f07 stay; for "0" and "-3" only f03
        // is left.
        WriteList(kLXFileOutput, Folders(8), 3);
        lxFoldDialog dialog(m_frame);
        ASSERT_TRUE(dialog.Init());
        RunModal(dialog, [&] {
            for (const char* typed : c.typed)
                dialog.m_countField->SetValue(typed);
            EXPECT_EQ(dialog.m_count, c.count) << c.typed.back();
            EXPECT_EQ(dialog.m_outputChoice->GetCount(), c.entries) << c.typed.back();
            // Compared by name, not by index, since the current folder moves up as older ones go:
            // with "6" it is at index 1, with "5" at index 0.
            EXPECT_EQ(dialog.m_outputChoice->GetStringSelection(), Folder(3)) << c.typed.back();
            dialog.EndModal(wxID_CANCEL);
        });
    }
}

// Runs one dialog through a series of additions without showing it, so each step builds on the
// list the previous one left.
TEST_F(FolderListsTest, FoldersDialogAddsFoldersByExactSpellingAndRefusesOverlongOnes)
{
    LXApp& app = wxGetApp();
    app.m_keptFolderCount = 3;
    const wxString a = m_root + "/a", b = m_root + "/b";
    WriteList(kLXFileOutput, {a, b}, 1);
    lxFoldDialog dialog(m_frame);
    ASSERT_TRUE(dialog.Init());
    // Stands in for the user: the chooser's answer is queued first, because the command asks for
    // it while it is being processed. An empty path plays a cancelled chooser.
    auto add = [&](const wxString& chosen) {
        LXDialogAnswer answer;
        answer.accepted = !chosen.empty();
        answer.path = chosen;
        m_dialogs.QueueAnswer(answer);
        wxCommandEvent command(wxEVT_MENU, lxFoldDialog::kAddFolderId);
        dialog.ProcessWindowEvent(command);
    };
    add(a);  // listed, same spelling: only made current
    EXPECT_EQ(Entries(dialog.m_outputChoice), (std::vector<wxString>{a, b}));
    EXPECT_EQ(dialog.m_folderList->CurrentIndex(), 0);
    EXPECT_EQ(dialog.m_outputChoice->GetSelection(), 0);
    add(m_root + "/A");  // another spelling is another folder
    EXPECT_EQ(Entries(dialog.m_outputChoice), (std::vector<wxString>{a, b, m_root + "/A"}));
    EXPECT_EQ(dialog.m_folderList->CurrentIndex(), 2);
    // At the kept number the first record goes first, current or not.
    dialog.m_folderList->SetCurrent(0);
    // The list is full at three, and a is both first and current. It goes all the same, unlike
    // when the count field trims the list, and the new folder becomes current at index 2.
    add(m_root + "/c");
    EXPECT_EQ(Entries(dialog.m_outputChoice), (std::vector<wxString>{b, m_root + "/A", m_root + "/c"}));
    EXPECT_EQ(dialog.m_outputChoice->GetSelection(), 2);
    // Cancelled chooser and an over-long folder add nothing; the long one is named.
    add(wxString());
    // Drops the requests recorded so far, so that the two counted below, the chooser and then the
    // refusal, both belong to the over-long folder.
    m_dialogs.Clear();
    const wxString tooLong = m_root + "/" + wxString('x', 256);
    add(tooLong);
    EXPECT_EQ(dialog.m_outputChoice->GetCount(), 3u);
    ASSERT_EQ(m_dialogs.Requests().size(), 2u);
    EXPECT_EQ(m_dialogs.Requests()[0].kind, LXDialogKind::Folder);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Select folder");
    EXPECT_EQ(m_dialogs.Requests()[1].caption, "Folder Dialog");
    EXPECT_NE(m_dialogs.Requests()[1].text.Find(tooLong), wxNOT_FOUND);
}

// Deletes from three folders down to one, checking which record becomes current and that the last
// one is kept both by the menu and by the command itself.
TEST_F(FolderListsTest, FoldersDialogDeletesTheCurrentFolderButNeverTheLast)
{
    WriteList(kLXFileOutput, {Folder(0), Folder(1), Folder(2)}, 2);
    lxFoldDialog dialog(m_frame);
    ASSERT_TRUE(dialog.Init());
    // Sends the command straight to the dialog without going through the menu, so it arrives even
    // when the menu item is disabled.
    auto del = [&] {
        wxCommandEvent command(wxEVT_MENU, lxFoldDialog::kDeleteFolderId);
        dialog.ProcessWindowEvent(command);
    };
    EXPECT_TRUE(dialog.MakeFolderMenu(lxFoldDialog::kOutputButtonId)->IsEnabled(lxFoldDialog::kDeleteFolderId));
    // The input row's menu has its title and no command.
    const auto inputMenu = dialog.MakeFolderMenu(lxFoldDialog::kInputButtonId);
    EXPECT_EQ(inputMenu->GetTitle(), "Folder Setup");
    EXPECT_EQ(inputMenu->FindItem(lxFoldDialog::kAddFolderId), nullptr);
    EXPECT_EQ(inputMenu->FindItem(lxFoldDialog::kDeleteFolderId), nullptr);
    del();  // the last record: the new last one becomes current
    EXPECT_EQ(Entries(dialog.m_outputChoice), (std::vector<wxString>{Folder(0), Folder(1)}));
    EXPECT_EQ(dialog.m_folderList->CurrentIndex(), 1);
    EXPECT_EQ(dialog.m_outputChoice->GetSelection(), 1);
    dialog.m_folderList->SetCurrent(0);
    del();
    EXPECT_EQ(Entries(dialog.m_outputChoice), std::vector<wxString>{Folder(1)});
    // The menu is built again because its items reflect the list at the time of building: with one
    // folder left, Delete is disabled.
    EXPECT_FALSE(dialog.MakeFolderMenu(lxFoldDialog::kOutputButtonId)->IsEnabled(lxFoldDialog::kDeleteFolderId));
    del();  // arrives although its item is disabled
    EXPECT_EQ(Entries(dialog.m_outputChoice), std::vector<wxString>{Folder(1)});
    EXPECT_EQ(dialog.m_folderList->Count(), 1);
}

// Makes the save fail after a good load, and checks that the user is told and loses neither the
// dialog nor its list.
TEST_F(FolderListsTest, FoldersDialogThatCannotWriteSaysSoAndStaysOpen)
{
    WriteList(kLXFileOutput, {Folder(0), Folder(1)}, 0);
    lxFoldDialog dialog(m_frame);
    ASSERT_TRUE(dialog.Init());
    // The file is replaced by a folder after it was loaded.
    ASSERT_TRUE(wxRemoveFile(OutputPath()));
    // A regular file cannot be renamed over a folder, so the save must fail whatever rights the
    // test runs with.
    ASSERT_TRUE(wxFileName::Mkdir(OutputPath()));
    m_dialogs.Clear();
    const int result = RunModal(dialog, [&] { Press(dialog.m_okButton); });
    EXPECT_EQ(result, kStillOpen) << "the dialog stays open with its list";
    EXPECT_EQ(Entries(dialog.m_outputChoice), (std::vector<wxString>{Folder(0), Folder(1)}));
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Folder Dialog");
    // The failed save must not have cleared away what stood in its place.
    EXPECT_TRUE(wxDirExists(OutputPath()));
}

// Opens both dialogs through their menu commands, 10095 and 10096, and takes a picture of each
// before cancelling it.
TEST_F(FolderListsTest, FolderMenuItemsOpenTheirDialogsWhichArePhotographed)
{
    LXApp& app = wxGetApp();
    WriteList(kLXFileFolders, {m_root + "/Alpha/", m_root + "/Beta/"}, 0);
    app.m_captureFolderPath = m_root + "/Beta/";
    app.m_keptFolderCount = 15;
    int shots = 0;
    LXWhenModal<lxListDialog> recent([&](lxListDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Recent Folders List");
        shots += ShootDialog(dialog, ShotFolder(), "recent-folders").IsOk();
        dialog.EndModal(wxID_CANCEL);
    });
    PostMenu(10095);
    EXPECT_EQ(recent.Shown(), 1);

    // A missing output list is made with the pictures root as its only, current folder.
    ASSERT_FALSE(wxFileExists(OutputPath()));
    LXWhenModal<lxFoldDialog> folders([&](lxFoldDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Folders");
        EXPECT_EQ(Entries(dialog.m_outputChoice), std::vector<wxString>{LXDefaultPicturesRoot()});
        shots += ShootDialog(dialog, ShotFolder(), "folders").IsOk();
        dialog.EndModal(wxID_CANCEL);
    });
    PostMenu(10096);
    EXPECT_EQ(folders.Shown(), 1);
    // The dialog was cancelled, yet the file exists: the default list is written on opening, not
    // by OK.
    EXPECT_TRUE(wxFileExists(OutputPath()));
    // Pictures are counted only where the screenshot tool is installed; without it the rest of the
    // test still holds.
    if (LXHaveTool("import")) {
        EXPECT_EQ(shots, 2);
    }
}

}  // namespace
