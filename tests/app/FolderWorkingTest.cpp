/*
 * Checks the working folder, the picture list read from it, IPTC fields written by slot number,
 * the copies of the metadata blocks and the paths built for renaming. The listing walks whatever
 * folder SetWorkingFolder stored last, so that call and CreatePictureList come before
 * ListPictureFiles. Results are read back from the records' fixed-size text fields, mostly through
 * LXLoadNarrow, and reported errors from m_dialogs.
 */
#include <gtest/gtest.h>

#include "NamingTestSupport.h"

namespace {

class WorkingFolder : public NamingFixture {};

// Names in list order, so one comparison checks both which pictures are listed and how they are
// sorted.
std::vector<wxString> Listed(LXApp& app)
{
    std::vector<wxString> names;
    for (int i = 0; i < app.PictureCount(); ++i)
        names.push_back(LXLoadNarrow(app.GetPicture(i)->m_fileName));
    return names;
}

}  // namespace

TEST_F(WorkingFolder, SetWorkingFolderEndsInOneSeparator)
{
    // Trailing blanks go before the separator is added, and a separator already there is not
    // doubled.
    EXPECT_TRUE(app.SetWorkingFolder(m_home + "/pics  "));
    EXPECT_EQ(app.m_workingFolder, m_home + "/pics/");
    EXPECT_EQ(LXLoadNarrow(app.m_workingPath), m_home + "/pics/");
    EXPECT_TRUE(app.SetWorkingFolder(m_home + "/pics/"));
    EXPECT_EQ(app.m_workingFolder, m_home + "/pics/");

    // Too long for the stored text: refused and reported, the old folder stays.
    EXPECT_FALSE(app.SetWorkingFolder("/" + wxString('w', 2100)));
    EXPECT_EQ(app.m_workingFolder, m_home + "/pics/");
    ASSERT_FALSE(m_dialogs.Requests().empty());
    EXPECT_EQ(m_dialogs.Requests().back().caption, "Invalid Folder");
}

TEST_F(WorkingFolder, ListPictureFilesKeepsRawAndTiffFiles)
{
    app.CreatePictureList();
    app.m_includeSubFolders = 0;
    EXPECT_EQ(app.ListPictureFiles(), 0);  // no working folder: nothing walked

    for (const char* f : {"a.TIF", "b.dng", "c.jpg", "d.zep", "e.raw", "x.y.tif", "sub/s.dng", "View/v.dng"})
        Touch(m_home + "/pics/" + f);
    app.SetWorkingFolder(m_home + "/pics");
    // Four of the eight files stay: .jpg and .raw are not taken, and two lie in subfolders.
    EXPECT_EQ(app.ListPictureFiles(), 4);
    EXPECT_EQ(Listed(app), (std::vector<wxString>{"a.TIF", "b.dng", "d.zep", "x.y.tif"}));
    const LXpicture* xy = app.GetPicture(3);
    // The extension is what follows the last dot, without the dot: "tif", not "y.tif".
    EXPECT_EQ(LXLoadNarrow(xy->m_extension), "tif");
    EXPECT_EQ(LXLoadNarrow(xy->m_folder), m_home + "/pics/");
    EXPECT_EQ(LXLoadNarrow(xy->m_path), m_home + "/pics/x.y.tif");

    app.CreatePictureList();
    app.m_includeSubFolders = 1;
    EXPECT_EQ(app.ListPictureFiles(), 5);
    // With subfolders on, s.dng joins at index 3, but View/v.dng still stays out.
    EXPECT_EQ(Listed(app), (std::vector<wxString>{"a.TIF", "b.dng", "d.zep", "s.dng", "x.y.tif"}));
    EXPECT_EQ(LXLoadNarrow(app.GetPicture(3)->m_path), m_home + "/pics/sub/s.dng");
    app.m_includeSubFolders = 0;

    // A file whose path does not fit its record is left out for the folder's reader to name,
    // never cut short into another path; no box holds the reading.
    const wxString tooLong = m_home + "/pics/" + wxString('n', 250) + ".dng";
    // The name has 250 + 4 = 254 characters, within the 255 bytes Linux file systems commonly
    // allow, so the file can exist although its full path is too long for the record.
    Touch(tooLong);
    app.CreatePictureList();
    // Emptied so that the check below sees only boxes from this listing.
    m_dialogs.Clear();
    EXPECT_EQ(app.ListPictureFiles(), 4);
    EXPECT_EQ(app.m_unlistedPaths, wxArrayString(1, &tooLong));
    EXPECT_TRUE(m_dialogs.Requests().empty());
    app.DestroyPictureList();
}

TEST_F(WorkingFolder, IptcFieldsBySlot)
{
    LXiptcMeta record{};
    std::memcpy(record.m_name, "MySet", 6);
    record.m_current = 1;
    // Slots 16 to 27 are the twelve keywords, at index slot - 16: 16 gives 0 and 27 gives 11.
    app.SetIptcField(record, 16, "first");
    app.SetIptcField(record, 27, "twelfth");
    app.SetIptcField(record, 28, "nowhere");
    app.SetIptcField(record, 15, "7");
    app.SetIptcField(record, 6, "20240305");
    EXPECT_STREQ(record.m_keywords[0], "first");
    EXPECT_STREQ(record.m_keywords[11], "twelfth");
    EXPECT_EQ(int(record.m_urgency), 0);
    // Compared by length, so the check does not depend on a terminator after the eight digits.
    EXPECT_EQ(std::string(record.m_dayEntered, 8), "20240305");

    std::memcpy(record.m_captionWriter, "writer", 7);
    app.SetIptcField(record, 2, wxString('c', 2000));
    EXPECT_EQ(std::string(record.m_caption, 2000), std::string(2000, 'c'));  // no terminator
    EXPECT_STREQ(record.m_captionWriter, "writer");
    // A shorter text must bring its own terminator, or the old c characters would still follow it.
    app.SetIptcField(record, 2, "short");
    EXPECT_STREQ(record.m_caption, "short");

    LXiptcMeta target{};
    std::memcpy(target.m_name, "Target", 7);
    target.m_current = 0;
    // The two records differ in name and current flag, so the checks show that the copy leaves
    // both as the target had them.
    app.CopyIptcFields(target, record);
    EXPECT_STREQ(target.m_name, "Target");
    EXPECT_EQ(int(target.m_current), 0);
    EXPECT_STREQ(target.m_keywords[11], "twelfth");
    EXPECT_STREQ(target.m_captionWriter, "writer");
}

TEST_F(WorkingFolder, MetadataCopiesAndPaths)
{
    app.m_calibrateSettings.targetAuto = 1;
    app.m_fileSettings.suffixNumber = 77;
    // With true the 77 does not reach the last file settings; with false, below, it does, and the
    // working folder is stored with them.
    app.CopyMetadataBlocks(true);
    EXPECT_EQ(int(app.m_lastCalibrateSettings.targetAuto), 1);
    EXPECT_EQ(int(app.m_lastFileSettings.suffixNumber), 0);

    app.SetWorkingFolder(m_home + "/w");
    app.CopyMetadataBlocks(false);
    EXPECT_EQ(int(app.m_lastFileSettings.suffixNumber), 77);
    EXPECT_EQ(LXLoadNarrow(app.m_lastFileSettings.captureFolder), m_home + "/w/");

    // Set to 1 first so that the return to 0 made by SetSavedFileName can be seen.
    app.m_fileSettings.fileIptcSource = 1;
    app.SetSavedFileName("Renamed");
    EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.fileBaseName), "Renamed");
    EXPECT_EQ(int(app.m_fileSettings.fileIptcSource), 0);

    wxString out;
    // A missing underscore or folder separator is added and a present one kept. The extension
    // comes without its dot here, but with it in MakeRenamePath.
    EXPECT_TRUE(app.MakeRenumberPath("Pic_", "/D/A", "0012", "tif", out));
    EXPECT_EQ(out, "/D/A/Pic_0012.tif");
    EXPECT_TRUE(app.MakeRenumberPath("Pic", "/D/A/", "0012", "tif", out));
    EXPECT_EQ(out, "/D/A/Pic_0012.tif");
    EXPECT_TRUE(app.MakeRenamePath("/D/A  ", "New", ".dng", out));
    EXPECT_EQ(out, "/D/A/New.dng");
}
