// The threads a folder's first showing starts: the contact run, the tile coder that reads and
// rewrites each picture, and the rows of its view share the program's workers, so a folder of a
// hundred pictures starts no more threads than a folder of ten.

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "ContactRunSupport.h"
#include "common/LXThreadStarts.h"
#include "ViewFixtures.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/frame/LXFrameThreads.h"

class ContactThreadsTest : public LXContactFolderTest {
protected:
    // The threads started while the folder is read and every view made and stored.
    std::uint64_t ThreadsStartedShowing(const wxString& folder, int count)
    {
        LXApp& app = wxGetApp();
        const std::uint64_t before = LXProgramThreadStarts();
        app.m_workingFolder = folder;
        PostMenu(10083);
        EXPECT_TRUE(WaitForContactRun());
        const std::uint64_t started = LXProgramThreadStarts() - before;
        EXPECT_EQ(app.PictureCount(), count);
        for (const LXpicture& p : *app.m_pictures)
            EXPECT_EQ(+p.m_state, 1) << LXLoadNarrow(p.m_fileName) << ": its view is made";
        return started;
    }
};

TEST_F(ContactThreadsTest, AFolderOfAHundredPicturesStartsNoMoreThreadsThanAFolderOfTen)
{
    // 512 x 384: two by two tiles, which the readers and writers code side by side.
    const wxString original = m_folder + "original.dng";
    ASSERT_TRUE(WriteSceneDng(original, 512, 384));
    const wxString ten = FolderOfCopies("ten", 10, original);
    const wxString hundred = FolderOfCopies("hundred", 100, original);

    const std::uint64_t forTen = ThreadsStartedShowing(ten, 10);
    const std::uint64_t forHundred = ThreadsStartedShowing(hundred, 100);
    EXPECT_GE(forTen, 1u) << "the run's own thread is counted";
    EXPECT_LE(forHundred, forTen) << "threads started for 10 pictures: " << forTen << ", for 100: " << forHundred;
}

// The frame looks for each result's record from where the last one went (results come in the
// list's order): results out of that order, and after the list changed, still reach their own
// records, and a refused one removes its own.
TEST_F(ContactThreadsTest, EachResultReachesItsOwnRecordWhateverTheOrderAndTheListsChanges)
{
    LXApp& app = wxGetApp();
    for (int i = 1; i <= 6; ++i) {
        LXpicture& p = app.m_pictures->emplace_back();
        ASSERT_TRUE(LXNamePicture(p, m_folder + wxString::Format("r_%d.dng", i)));
    }
    app.NotePictureListChanged();
    std::vector<const LXpicture*> records;
    for (const LXpicture& p : *app.m_pictures)
        records.push_back(&p);
    const auto hand = [&](int i, int result) {
        auto r = std::make_shared<LXcontactResult>();
        r->run = m_frame->m_contactRun;
        r->key = records[static_cast<std::size_t>(i)];
        r->picture = std::make_unique<LXpicture>();
        std::memcpy(r->picture->m_path, records[static_cast<std::size_t>(i)]->m_path, sizeof r->picture->m_path);
        r->picture->m_previewWidth = static_cast<std::int16_t>(10 + i);
        r->result = result;
        m_frame->OnContactResult(r);
    };
    hand(3, 0);
    hand(4, 0);
    hand(0, 0);  // before the last one
    hand(2, 1);  // refused: its record leaves the list
    hand(5, 0);  // after the list changed
    hand(1, 0);
    Drain();
    std::vector<wxString> names;
    for (const LXpicture& p : *app.m_pictures) {
        names.push_back(LXLoadNarrow(p.m_fileName));
        EXPECT_EQ(+p.m_state, 1) << names.back();
        EXPECT_EQ(+p.m_previewWidth, 10 + (names.back()[2] - '1')) << names.back() << " got its own result";
    }
    EXPECT_EQ(names, (std::vector<wxString>{"r_1.dng", "r_2.dng", "r_4.dng", "r_5.dng", "r_6.dng"}));
}

// Stopping the contact run joins its thread even when the running flag is already clear: the run
// clears the flag itself just before its last reports to the window, and a window that went in
// that moment (its destructor stops the run) was left to a thread still reporting to it.
TEST_F(ContactThreadsTest, StoppingTheRunJoinsItsThreadWhateverTheRunningFlagSays)
{
    const wxString original = m_folder + "original.dng";
    ASSERT_TRUE(WriteSceneDng(original, 512, 384));
    const wxString folder = FolderOfCopies("many", 100, original);
    LXApp& app = wxGetApp();
    app.m_workingFolder = folder;
    PostMenu(10083);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_contactRunning != 0; }, 30000)) << "no contact run started";
    // The flag as the run leaves it before its last reports.
    app.m_contactRunning = 0;
    m_frame->StopContactThread();
    std::lock_guard<std::mutex> lock(app.m_threadsLock);
    for (const auto& t : app.m_threads)
        EXPECT_FALSE(dynamic_cast<const LXContact*>(t.get()) != nullptr && t->IsRunning())
            << "the contact run's thread still runs after it was stopped";
}
