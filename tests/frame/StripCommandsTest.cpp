// What the thumbnail strip's commands do in the main window: the file names under the
// thumbnails switched from the Thumbnails menu, the popup's two delete commands carried out on
// the files, and a developed file joining the strip beside its raw picture.

#include <fstream>

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "FrameTestSupport.h"
#include "engine/app/LXApp_WUtils.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"

class StripCommandsTest : public LXPictureListFrameTest {
protected:
    void SetUp() override
    {
        LXPictureListFrameTest::SetUp();
        OpenPictureList();
        MakeAppFrame();
        m_folder = m_root + "/shots/";
        ASSERT_TRUE(wxFileName::Mkdir(m_folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        wxGetApp().m_workingFolder = m_folder;
    }

    void TearDown() override
    {
        StopContactSheet();
        wxGetApp().StopAllThreads();
        ClosePictureList();
        LXPictureListFrameTest::TearDown();
    }

    // A file of the shots folder, listed as an open picture.
    LXpicture& Open(const wxString& name)
    {
        std::ofstream(wxString(m_folder + name).fn_str(), std::ios::binary) << "picture " << name;
        LXpicture* p = wxGetApp().NewPicture();
        EXPECT_TRUE(LXNamePicture(*p, m_folder + name));
        p->m_state = 1;
        return *p;
    }

    std::vector<wxString> Listed() const
    {
        std::vector<wxString> names;
        for (const LXpicture& p : *wxGetApp().m_pictures)
            names.push_back(LXLoadNarrow(p.m_fileName));
        return names;
    }

    // A command of the strip's popup, chosen as the menu would send it.
    void Popup(int id)
    {
        wxCommandEvent choice(wxEVT_MENU, id);
        m_frame->m_sideWindow->Thumbnails()->GetEventHandler()->ProcessEvent(choice);
        Drain();
    }

    wxString Recycled(const wxString& name) const
    {
        return wxGetApp().RecycleFolderFor(m_folder) + name;
    }

    wxString m_folder;
};

TEST_F(StripCommandsTest, FileNamesUnderThumbnailsSwitchOffAndOnAgain)
{
    LXApp& app = wxGetApp();
    app.m_filenamesUnderThumbs = 1;
    Open("a_001.dng");
    lxSideThumb* strip = m_frame->m_sideWindow->Thumbnails();
    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(4);
    ASSERT_NE(item, nullptr);
    for (const std::uint8_t expected : {0, 1, 0}) {
        PostMenu(4);
        EXPECT_EQ(app.m_filenamesUnderThumbs, expected);
        EXPECT_EQ(item->IsChecked(), expected != 0);
        // The strip takes the setting and lays its rows out with or without the names' room.
        strip->RedrawNow();
        EXPECT_EQ(strip->m_showNames, expected);
        EXPECT_EQ(strip->m_vGap, expected ? 22 : 12);
    }
}

TEST_F(StripCommandsTest, ThePopupsDeleteCommandsMoveTheFilesToTheRecycleFolder)
{
    LXApp& app = wxGetApp();
    Open("a_001.dng").m_marked = 1;
    Open("a_002.dng");
    Open("a_003.dng");
    Open("a_004.dng");
    app.m_currentPicture = 1;

    // "Delete selected pictures": the marked one and the current one.
    Popup(20018);
    EXPECT_EQ(Listed(), (std::vector<wxString>{"a_003.dng", "a_004.dng"}));
    for (const char* gone : {"a_001.dng", "a_002.dng"}) {
        EXPECT_FALSE(wxFileExists(m_folder + gone)) << gone;
        EXPECT_TRUE(wxFileExists(Recycled(gone))) << gone;
    }
    EXPECT_TRUE(wxFileExists(m_folder + "a_003.dng"));

    // "Delete all pictures and reset", keeping the recycle folder: the rest goes there too.
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxNO);
    Popup(20019);
    EXPECT_TRUE(Listed().empty());
    for (const char* gone : {"a_001.dng", "a_002.dng", "a_003.dng", "a_004.dng"})
        EXPECT_TRUE(wxFileExists(Recycled(gone))) << gone;
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Empty Recycle Folder? ");

    // While the thumbnails are drawn over the list nothing is deleted, and the user is told.
    Open("b_001.dng");
    app.m_currentPicture = 0;
    app.m_contactRunning = 1;
    Popup(20018);
    app.m_contactRunning = 0;
    EXPECT_EQ(Listed(), std::vector<wxString>{"b_001.dng"});
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(8),
              "Pictures cannot be deleted while the thumbnails are being drawn");
}

TEST_F(StripCommandsTest, ADevelopedTiffJoinsTheStripBesideItsRawPictureWithItsExtensionShown)
{
    LXApp& app = wxGetApp();
    Open("x_001.dng");
    Open("y_001.dng");
    app.m_currentPicture = 1;
    auto write = [](const wxString& path) { std::ofstream(path.fn_str(), std::ios::binary) << "developed"; };

    write(m_folder + "x_001.tif");
    const std::uint32_t runs = m_frame->m_contactRun;
    m_frame->AddDevelopedPicture(m_folder + "x_001.tif");
    EXPECT_EQ(Listed(), (std::vector<wxString>{"x_001.dng", "x_001.tif", "y_001.dng"}));
    EXPECT_EQ(app.m_currentPicture, 2) << "the current picture stays the same picture";
    // The run may already have ended on a loaded machine: that one was started is what counts.
    EXPECT_GT(m_frame->m_contactRun, runs) << "a contact run makes the new thumbnail";
    EXPECT_EQ(LXThumbnailLabel(0), "x_001.dng");
    EXPECT_EQ(LXThumbnailLabel(1), "x_001.tif");
    EXPECT_EQ(LXThumbnailLabel(2), "y_001");
    m_frame->StopContactThread();

    // The same file written again (its path spelled as the develop spells it: a doubled
    // separator, a "." or ".." in it), a file of another folder, and a JPEG do not join.
    ASSERT_TRUE(wxFileName::Mkdir(m_root + "/processed"));
    write(m_root + "/processed/y_001.tif");
    write(m_folder + "y_001.jpg");
    const wxString folderName = wxFileName::DirName(m_folder).GetDirs().Last();
    for (const wxString& path : {m_folder + "x_001.tif", m_folder + "/x_001.tif", m_folder + "./x_001.tif",
                                 m_folder + "../" + folderName + "/x_001.tif", m_root + "/processed/y_001.tif",
                                 m_folder + "y_001.jpg"})
        m_frame->AddDevelopedPicture(path);
    EXPECT_EQ(Listed(), (std::vector<wxString>{"x_001.dng", "x_001.tif", "y_001.dng"}));
}

TEST_F(StripCommandsTest, APictureTheDevelopReportsWhileTheFolderIsReadIsListedOnce)
{
    // The develop reports each written picture through a queued call. A folder read that lets
    // waiting events run after it has emptied the list meets that call before it lists the folder.
    for (const char* name : {"x_001.dng", "x_001.tif"})
        std::ofstream(wxString(m_folder + name).fn_str(), std::ios::binary) << "picture " << name;
    const wxString developed = m_folder + "x_001.tif";
    LXFrame* frame = m_frame;
    wxGetApp().CallAfter([frame, developed] { frame->AddDevelopedPicture(developed); });
    wxCommandEvent read(wxEVT_MENU, 10083);
    m_frame->GetEventHandler()->ProcessEvent(read);
    m_frame->StopContactThread();
    EXPECT_EQ(Listed(), (std::vector<wxString>{"x_001.dng", "x_001.tif"}));
}
