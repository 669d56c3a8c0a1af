// Deleting a raw picture whose developed TIFF lies beside it, both open in the program's list:
// the TIFF goes into the recycle folder with its raw picture, and its list entry must go with
// it, or the strip keeps a picture whose file is gone ("not saved") and makes it current.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "common/LXRawFixtures.h"
#include "common/LXTestSupport.h"
#include "ui/frame/LXFrameRecycle.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/records/LXPaths.h"
#include "TextFileSupport.h"

namespace {

class RecycleListTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        wxGetApp().m_recycledFiles.clear();
        wxGetApp().CreatePictureList();
        m_pics = m_home + "/ZUZozorivo/";
        m_bin = m_home + "/DEVevudor/";
    }
    void TearDown() override
    {
        wxGetApp().DestroyPictureList();
        wxGetApp().m_recycledFiles.clear();
        LXTempDirTest::TearDown();
    }
    // A picture of the list on the file name (made with content); processed names its
    // developed file in the files settings.
    LXpicture* Add(const wxString& name, const wxString& processed = wxString())
    {
        Write(m_pics + name, name.ToStdString());
        LXpicture* p = wxGetApp().NewPicture();
        EXPECT_TRUE(LXNamePicture(*p, m_pics + name));
        p->m_header.Init(8, 4);
        if (!processed.empty())
            LXStoreNarrow(p->m_header.m_fileSettings.processedPath, m_pics + processed);
        return p;
    }
    std::vector<std::string> ListNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < wxGetApp().PictureCount(); ++i)
            names.push_back(LXLoadNarrow(wxGetApp().GetPicture(i)->m_fileName).ToStdString());
        return names;
    }

    wxString m_pics, m_bin;
};

TEST_F(RecycleListTest, TheDevelopedPictureLeavesTheListWithItsFile)
{
    struct Case {
        const char* name;
        bool all;                     // "Delete all pictures and reset", else the selected ones
        std::vector<const char*> list;  // in list order; "+" marks the developed picture of a raw one
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"selected: the current raw picture", false, {"S_001.dng", "+S_001.tif", "S_002.dng"}, {"S_002.dng"}},
        // A list read in another order has the developed picture first; "delete all" reaches
        // the raw picture first and takes the TIFF with it.
        {"all: developed picture listed first", true, {"+S_001.tif", "S_001.dng"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXApp& app = wxGetApp();
        app.DestroyPictureList();
        app.CreatePictureList();
        app.m_recycledFiles.clear();
        wxFileName::Rmdir(m_bin, wxPATH_RMDIR_RECURSIVE);
        wxFileName::Rmdir(m_pics, wxPATH_RMDIR_RECURSIVE);
        for (const char* entry : c.list) {
            if (entry[0] == '+')
                Add(entry + 1);
            else
                Add(entry, wxString(entry).BeforeLast('.') + ".tif");
        }
        ASSERT_EQ(app.PictureCount(), static_cast<int>(c.list.size()));
        app.m_currentPicture = 0;
        for (int i = 0; i < app.PictureCount(); ++i)
            if (LXLoadNarrow(app.GetPicture(i)->m_fileName) == "S_001.dng")
                app.m_currentPicture = i;
        m_dialogs.QueueButton(wxNO);  // "Empty Recycle Folder?" after deleting all: No

        if (c.all)
            app.DeleteAllPictures(LXProgramRecycleHost());
        else
            app.DeleteSelectedPictures(LXProgramRecycleHost());

        EXPECT_EQ(ListNames(), c.left);
        for (int i = 0; i < app.PictureCount(); ++i)
            EXPECT_TRUE(FileExists(LXLoadNarrow(app.GetPicture(i)->m_path))) << ListNames()[i];
        EXPECT_TRUE(app.m_currentPicture >= 0 && (app.PictureCount() == 0 || app.m_currentPicture < app.PictureCount()));
        EXPECT_EQ(Read(m_bin + "S_001.dng"), "S_001.dng");
        EXPECT_EQ(Read(m_bin + "S_001.tif"), "S_001.tif");
        EXPECT_FALSE(FileExists(m_pics + "S_001.tif"));
        m_dialogs.Clear();
    }
}

// Undelete brings the raw picture back with its developed TIFF, and the TIFF into the list again,
// read as the picture it is.
TEST_F(RecycleListTest, UndeleteBringsTheDevelopedPictureBackIntoTheList)
{
    LXApp& app = wxGetApp();
    ASSERT_TRUE(MakeDirectories(m_pics));
    LXRawFixture raw(32, 24, std::vector<std::uint16_t>(32 * 24, 900));
    LXStoreNarrow(raw.header.m_fileSettings.processedPath, m_pics + "S_001.tif");
    ASSERT_EQ(raw.Write(m_pics + "S_001.dng"), LXFE_OK);
    LXRawFixture developed(29, 21, std::vector<std::uint16_t>(29 * 21 * 3, 400), 1, 3);
    ASSERT_EQ(developed.Write(m_pics + "S_001.tif"), LXFE_OK);
    for (const char* name : {"S_001.dng", "S_001.tif"}) {
        LXpicture* p = app.NewPicture();
        ASSERT_TRUE(LXNamePicture(*p, m_pics + name));
        ASSERT_EQ(ReadHeaderOnly(p, &p->m_header), LXFE_OK) << name;
    }
    app.m_currentPicture = 0;
    app.DeleteSelectedPictures(LXProgramRecycleHost());
    ASSERT_EQ(ListNames(), std::vector<std::string>{});

    app.UndeletePicture(LXProgramRecycleHost());
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"S_001.dng", "S_001.tif"}));
    EXPECT_TRUE(FileExists(m_pics + "S_001.dng"));
    EXPECT_TRUE(FileExists(m_pics + "S_001.tif"));
    ASSERT_EQ(app.PictureCount(), 2);
    EXPECT_EQ(app.GetPicture(1)->m_header.m_width, 29);
    EXPECT_EQ(app.GetPicture(1)->m_header.m_samplesPerPixel, 3);
    // Undeleting again finds nothing more to bring back and adds nothing.
    app.UndeletePicture(LXProgramRecycleHost());
    EXPECT_EQ(app.PictureCount(), 2);
}

}  // namespace
