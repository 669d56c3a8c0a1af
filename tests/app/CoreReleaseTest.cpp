// The release of the application's resources once the start-up has loaded the bitmaps: the
// close records the last capture folder and frees every list, and a start-up that failed
// part-way releases what it made.
#include <cstring>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "engine/app/LXApp_WUtils.h"
#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXFolderSet.h"
#include "tests/app/CoreShutdownSupport.h"

TEST_F(CoreShutdown, CloseDownRecordsTheLastCaptureFolderAndReleasesEverything)
{
    LXApp& app = wxGetApp();
    wxString err;
    ASSERT_TRUE(app.LoadPrefs(err)) << err;
    app.LoadBitmaps(err);
    ASSERT_TRUE(app.m_bitmaps[298].IsOk());
    app.CreatePictureList();
    app.CreateWindowList();
    app.CreateCaptureList();
    ASSERT_NE(app.NewPicture(), nullptr);
    ASSERT_NE(app.NewPictureWindowEntry(), nullptr);
    ASSERT_NE(app.NewCapture(), nullptr);
    app.m_profileData.assign(128, 1);
    const wxString lastCapture = m_home + "/ZUZozorivo/day1";
    ASSERT_TRUE(MakeDirectories(lastCapture));
    LXStoreNarrow(app.m_lastFileSettings.captureFolder, lastCapture);
    ASSERT_TRUE(wxRemoveFile(app.PrefsFilePath()));

    app.CloseDown();

    EXPECT_EQ(app.m_workingFolder, lastCapture + "/");
    EXPECT_EQ(LXLoadNarrow(app.m_workingPath), lastCapture + "/");
    LXFolderSetList history(app.m_prefsFolder);
    ASSERT_TRUE(history.Load(10135));
    bool recorded = false;
    for (std::int16_t i = 0; i < history.Count(); ++i)
        recorded = recorded || LXLoadNarrow(history.Item(i)->folder) == lastCapture + "/";
    EXPECT_TRUE(recorded) << "the folder history holds the last capture folder";
    EXPECT_EQ(wxFileName::GetSize(app.PrefsFilePath()), wxULongLong(59241));
    EXPECT_EQ(app.m_pictures, nullptr);
    EXPECT_EQ(app.m_pictureWindows, nullptr);
    EXPECT_EQ(app.m_captures, nullptr);
    for (int slot = 0; slot < LXAppBitmaps::kBitmapSlots; ++slot)
        EXPECT_FALSE(app.m_bitmaps[slot].IsOk()) << slot;
    EXPECT_TRUE(app.m_profileData.empty());
    EXPECT_TRUE(m_dialogs.Requests().empty());

    // A last capture folder too long to be stored is refused with a message; the working
    // folder stays as it was. An empty one changes nothing.
    const wxString working = app.m_workingFolder;
    LXStoreNarrow(app.m_lastFileSettings.captureFolder, "/" + wxString('d', 2100));
    app.CloseDown();
    EXPECT_EQ(app.m_workingFolder, working);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Invalid Folder");
    std::memset(app.m_lastFileSettings.captureFolder, 0, sizeof app.m_lastFileSettings.captureFolder);
    app.CloseDown();
    EXPECT_EQ(app.m_workingFolder, working);
}

// The release of a start-up that failed part-way: what set-up made is released (the open and
// window lists, the capture list, the bitmaps); releasing what was never made is harmless.
TEST_F(CoreShutdown, ReleaseAfterAFailedStartUp)
{
    LXApp& app = wxGetApp();
    wxString err;
    app.LoadBitmaps(err);
    app.CreateCaptureList();
    ASSERT_NE(app.NewCapture(), nullptr);
    // Set-up stopped before the picture lists were made.
    app.ReleaseResources();
    EXPECT_EQ(app.m_captures, nullptr);
    EXPECT_EQ(app.m_pictures, nullptr);
    EXPECT_EQ(app.m_pictureWindows, nullptr);
    EXPECT_FALSE(app.m_bitmaps[298].IsOk());
    app.ReleaseResources();
    app.ShutdownDevices();
    EXPECT_EQ(app.m_captures, nullptr);
}
