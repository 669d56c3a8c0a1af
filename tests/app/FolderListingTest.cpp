/*
 * Checks the order of file names and the listing of folders, using real files made under a
 * temporary directory. The fixture's Touch and Folder build the tree, the application object lists
 * it, and Of turns each result into a vector so that content and order are compared at once. The
 * application object is shared, so the collecting test sets the extension list and empties the
 * file list itself.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "ground/records/LXFolderListing.h"

namespace fs = std::filesystem;

namespace {

class FolderListing : public LXTempDirTest {
protected:
    // The parent folders are made first because an output stream creates a file but no folders.
    // The unnamed stream closes at the end of its statement, so the file is complete before
    // anything lists it.
    void Touch(const wxString& relative)
    {
        const fs::path p(std::string(TempPath(relative).utf8_str()));
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    wxString Folder(const wxString& relative)
    {
        const wxString path = TempPath(relative);
        fs::create_directories(std::string(path.utf8_str()));
        return path + "/";
    }
    static std::vector<wxString> Of(const wxArrayString& a) { return {a.begin(), a.end()}; }
    LXApp& app = wxGetApp();
};

using Names = std::vector<wxString>;

}  // namespace

TEST(FileNameOrder, BandsOfOneCaptureSortTogether)
{
    struct Case {
        const char* a;
        const char* b;
        // Below 0 when a sorts first; 0 means equal rank, which different names can have.
        int sign;
    };
    const Case cases[] = {
        {"untitled+650nm_001.dng", "untitled+450nm_002.dng", -1},  // by number, not wavelength
        {"untitled+450nm_003.dng", "untitled+650nm_003.dng", 0},
        {"band_450nm_003.dng", "band_450nm_002.dng", 1},
        {"shot_001_F.tif", "shot_001.tif", 0},                      // flattened marker ignored
        {"shot_001.tif", "shot_002.tif", -1},
        {"Shot_001.tif", "shot_001.tif", -1},                       // by character code
        {"shot", "shot_001.tif", -1},                               // the shorter first
        // Folders above the name are compared as they are: a "+" or "nm" there never cuts the
        // path (a temporary folder such as "/tmp/t-Xnm0/" once sorted subfolders first).
        {"/tmp/t-Xnm0/pics/b.dng", "/tmp/t-Xnm0/pics/sub/a.dng", -1},
        {"/data/run+2/shot_002.dng", "/data/run+2/shot_001.dng", 1},
    };
    for (const Case& c : cases) {
        const int r = CompareFileNames(c.a, c.b);
        // Only the sign counts: a result of 7 becomes 1 - 0 = 1, and -7 becomes 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
}

TEST_F(FolderListing, ListFiles)
{
    wxArrayString names;
    // A leftover entry shows that a failing call empties the array too.
    names.Add("stale");
    EXPECT_FALSE(app.ListFiles("", "*", names));
    EXPECT_TRUE(names.IsEmpty());
    EXPECT_FALSE(app.ListFiles(TempPath("missing"), "*", names));

    // An existing empty folder succeeds with no names, while a missing one fails.
    const wxString empty = Folder("empty");
    EXPECT_TRUE(app.ListFiles(empty, "*", names));
    EXPECT_TRUE(names.IsEmpty());

    Touch("f/untitled+650nm_001.dng");
    Touch("f/untitled+450nm_002.dng");
    Touch("f/B_003.DNG");
    Touch("f/.hidden.dng");
    Touch("f/notes.txt");
    Folder("f/sub.dng");
    ASSERT_TRUE(app.ListFiles(TempPath("f"), "*.dng", names));
    // The pattern matches .DNG too; the hidden file, the text file and the folder sub.dng are left
    // out.
    EXPECT_EQ(Of(names), (Names{"B_003.DNG", "untitled+650nm_001.dng", "untitled+450nm_002.dng"}));

    wxArrayString subs;
    app.ListSubfolders(TempPath("f"), subs);
    EXPECT_EQ(Of(subs), (Names{"sub.dng"}));
}

TEST_F(FolderListing, ListFilesContainingNeedsTheTextAfterTheFirstCharacter)
{
    Touch("darks/ABC_1_100_500d.tif");
    Touch("darks/d.tif");
    Touch("darks/ABC_1_100_500c.tif");
    wxArrayString names;
    ASSERT_TRUE(app.ListFilesContaining(TempPath("darks"), "*.tif", "d.tif", names));
    // In d.tif the text starts at the first character, so it does not count.
    EXPECT_EQ(Of(names), (Names{"ABC_1_100_500d.tif"}));
    EXPECT_FALSE(app.ListFilesContaining(TempPath("none"), "*.tif", "d.tif", names));
}

TEST_F(FolderListing, CollectSkipsOnlyViewFoldersAndNeverFollowsFolderLinks)
{
    Touch("pics/a.TIF");
    Touch("pics/b.dng");
    Touch("pics/c.txt");
    Touch("pics/View/v.tif");
    Touch("pics/Overview shots/o.tif");
    Touch("pics/Views/w.dng");
    // The link leads back to pics: following it would list the same files again.
    fs::create_directory_symlink(std::string(TempPath("pics").utf8_str()),
                                 std::string(TempPath("pics/loop").utf8_str()));
    app.m_fileExtensions.Clear();
    for (const char* e : {"tif", "dng"})
        app.m_fileExtensions.Add(e);

    app.m_fileList.Clear();
    app.CollectFolderFiles(TempPath("pics/"), false);
    EXPECT_EQ(Of(app.m_fileList), (Names{TempPath("pics/a.TIF"), TempPath("pics/b.dng")}));

    app.m_fileList.Clear();
    app.CollectFolderFiles(TempPath("pics/"), true);
    // Only the exact name View is skipped: "Overview shots" and "Views" are walked.
    EXPECT_EQ(Of(app.m_fileList),
              (Names{TempPath("pics/Overview shots/o.tif"), TempPath("pics/Views/w.dng"),
                     TempPath("pics/a.TIF"), TempPath("pics/b.dng")}));

    app.m_fileList.Clear();
    // A View folder given as the start is skipped as well.
    app.CollectFolderFiles(TempPath("pics/View/"), true);
    EXPECT_TRUE(app.m_fileList.IsEmpty());
    app.CollectFolderFiles(TempPath("pics/missing/"), true);
    EXPECT_TRUE(app.m_fileList.IsEmpty());
}
