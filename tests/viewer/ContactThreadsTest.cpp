// The threads a folder's first showing starts: the contact run, the tile coder that reads and
// rewrites each picture, and the rows of its view share the program's workers, so a folder of a
// hundred pictures starts no more threads than a folder of ten.

#include <cstdint>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "ContactRunSupport.h"
#include "common/LXThreadStarts.h"
#include "ViewFixtures.h"
#include "platform/LXNarrowText.h"

class ContactThreadsTest : public LXContactFolderTest {
protected:
    // A folder of `count` copies of one picture of four tiles without a stored view.
    wxString FolderOf(const wxString& name, int count, const wxString& original)
    {
        const wxString folder = m_folder + name + "/";
        EXPECT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        for (int i = 1; i <= count; ++i)
            EXPECT_TRUE(wxCopyFile(original, folder + wxString::Format("t_%03d.dng", i)));
        return folder;
    }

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
    const wxString ten = FolderOf("ten", 10, original);
    const wxString hundred = FolderOf("hundred", 100, original);

    const std::uint64_t forTen = ThreadsStartedShowing(ten, 10);
    const std::uint64_t forHundred = ThreadsStartedShowing(hundred, 100);
    EXPECT_GE(forTen, 1u) << "the run's own thread is counted";
    EXPECT_LE(forHundred, forTen) << "threads started for 10 pictures: " << forTen << ", for 100: " << forHundred;
}
