// The Pictures and Thumbnails menus of the main window: which command each row passes on (posted,
// so it runs after the row's own handler), what needs open pictures, the delete rows on real
// files, and the thumbnail settings with their check marks and the contact-sheet restart.

#include <fstream>

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "FrameTestSupport.h"
#include "engine/app/LXApp_WUtils.h"
#include "formats/files/LXFile.h"
#include "ui/metadata/lxPropDialog.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxSideWindow.h"

namespace {

// Fixture for driving the menu rows on a frame made over an open picture list. Tests reach a row
// in two ways: RunAndProbe runs only the row's own handler and just notes what it posts, while
// PostMenu lets the whole chain take effect, as the delete and size tests need. Files live in
// m_folder, below the test's root.
class PicturesMenuTest : public LXPictureListFrameTest {
protected:
    void SetUp() override
    {
        LXPictureListFrameTest::SetUp();
        m_dialogs.Install();
        OpenPictureList();
        // The app object is shared between tests, so a kind left over from an earlier picture
        // window is cleared here and again in TearDown.
        wxGetApp().m_pictureWindowKind = 0;
        MakeAppFrame();
        m_folder = m_root + "/shots/";
        ASSERT_TRUE(wxFileName::Mkdir(m_folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    }

    void TearDown() override
    {
        // The contact sheet is stopped first, while the picture list is still open, and the base
        // fixture is taken down last.
        StopContactSheet();
        ClosePictureList();
        wxGetApp().m_pictureWindowKind = 0;
        m_dialogs.Uninstall();
        LXPictureListFrameTest::TearDown();
    }

    // A file of the shots folder, listed as an open picture.
    LXpicture& Open(const wxString& name)
    {
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement, before the picture is given its name.
        std::ofstream(wxString(m_folder + name).fn_str(), std::ios::binary) << "picture " << name;
        LXpicture* p = wxGetApp().NewPicture();
        EXPECT_TRUE(LXNamePicture(*p, m_folder + name));
        // A state of 1 stands for a thumbnail already made; the maximum size test sees it fall
        // back to 0.
        p->m_state = 1;
        return *p;
    }

    // Runs one command's own handler, then lets the commands it posted reach their handlers
    // without running them. Returns every handler noted, in order.
    std::vector<std::pair<std::string, int>> RunAndProbe(int id)
    {
        Record(false);
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(command);
        // The switch has to fall between the two steps. Earlier, the row's own handler would not
        // run and would post nothing; after Drain, the posted commands would already have run for
        // real. Both phases note into m_calls, which keeps the order.
        LXHandlerTrace::Install(&m_calls, true);
        Drain();
        std::vector<std::pair<std::string, int>> out;
        // Draining may bring other event types through the trace, so only menu commands are
        // returned.
        for (const LXHandlerCall& c : m_calls)
            if (c.type == wxEVT_MENU)
                out.emplace_back(c.handler, c.id);
        return out;
    }

    wxString Status(int field) const { return m_frame->GetStatusBar()->GetStatusText(field); }

    wxString m_folder;
};

TEST_F(PicturesMenuTest, EachRowPassesItsCommandOnAfterItsOwnHandlerAndOnlyWithPicturesWhereNeeded)
{
    struct Row {
        int id;
        bool needsPictures;
        int posted;
        const char* handler;
    };
    // With a picture open, 10037 is expected to give OnPicturesMenu with 10037, then
    // OnThumbnailsMenu with 10033; with none open, only the first pair. 10046 and 10047 give both
    // pairs either way.
    const Row rows[] = {
        {10037, true, 10033, "LXFrame::OnThumbnailsMenu"},
        {10040, true, 10199, "LXFrame::ApplyBalanceToSelected"},
        {10042, true, 10140, "LXFrame::OnChangeSelected"},
        {10043, true, 10141, "LXFrame::OnChangeSelected"},
        {10044, true, 10388, "LXFrame::OnDevelopSelected"},
        {10045, true, 10387, "LXFrame::OnDevelopUndeveloped"},
        {10046, false, 10145, "LXFrame::OnHaltDevelop"},
        {10047, false, 10142, "LXFrame::OnConvertZepToDng"},
        {10049, true, 10182, "LXFrame::OnMultispectralSetup"},
    };
    // The empty pass must come first, since the picture opened for the second pass stays in the
    // list.
    for (const bool withPictures : {false, true}) {
        if (withPictures)
            Open("a_001.dng");
        for (const Row& row : rows) {
            const auto calls = RunAndProbe(row.id);
            std::vector<std::pair<std::string, int>> expected{{"LXFrame::OnPicturesMenu", row.id}};
            if (withPictures || !row.needsPictures)
                expected.emplace_back(row.handler, row.posted);
            EXPECT_EQ(calls, expected) << row.id << (withPictures ? " with pictures" : " without pictures");
        }
        // Properties opens the File Properties dialog, and only with a picture open.
        int opened = 0;
        // Queued before the command because a modal dialog holds RunAndProbe inside
        // ProcessWindowEvent: the dialog's own event loop runs this call, which ends it. With no
        // picture open it runs during Drain, finds no dialog and leaves the count at 0.
        wxTheApp->CallAfter([&opened] {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<lxPropDialog*>(w);
                if (dialog != nullptr && dialog->IsModal()) {
                    ++opened;
                    dialog->EndModal(kLXPropExit);
                }
            }
        });
        EXPECT_EQ(RunAndProbe(10041), (std::vector<std::pair<std::string, int>>{{"LXFrame::OnPicturesMenu", 10041}}));
        EXPECT_EQ(opened, withPictures ? 1 : 0);
    }
    // The ids nothing raises: 10195 does nothing, 10016 only redraws the histogram when zoomed.
    for (int id : {10195, 10016})
        EXPECT_EQ(RunAndProbe(id), (std::vector<std::pair<std::string, int>>{{"LXFrame::OnPicturesMenu", id}}));
    // Read after the loop above, which has already run 10016 once. Of the two runs below only the
    // one at zoom 2 may count: ignoring the zoom would give 2 more, never refreshing none.
    const int before = m_frame->m_sideWindow->HistogramRefreshes();
    wxGetApp().m_zoomLevel = 2;
    RunAndProbe(10016);
    wxGetApp().m_zoomLevel = 0;
    RunAndProbe(10016);
    EXPECT_EQ(m_frame->m_sideWindow->HistogramRefreshes(), before + 1);
}

TEST_F(PicturesMenuTest, TheLightMeterKeyCyclesOnlyWhileTheCaptureBarHoldsThePane)
{
    ASSERT_EQ(m_frame->m_shownPanel, 10058);
    // Tells whether one press of the key reached the bar. Record starts the notes afresh,
    // otherwise the second use would still find the call of the first.
    auto cycled = [&] {
        Record(false);
        PostMenu(10193);
        for (const LXHandlerCall& c : m_calls)
            if (c.handler == "LXHorzZeph::CycleLightMeter")
                return true;
        return false;
    };
    const std::uint8_t rangeBefore = wxGetApp().m_rangeOn;
    EXPECT_TRUE(cycled());
    EXPECT_NE(wxGetApp().m_rangeOn, rangeBefore) << "the meter moved to its next state";
    // A tool panel in the pane: the key does nothing.
    m_frame->m_shownPanel = 10393;
    const std::uint8_t rangeNow = wxGetApp().m_rangeOn;
    EXPECT_FALSE(cycled());
    EXPECT_EQ(wxGetApp().m_rangeOn, rangeNow);
    m_frame->m_shownPanel = 10058;
    // 10194 goes straight to the bar's command handler.
    Record(false);
    PostMenu(10194);
    // Both handlers see the same id, unlike the rows that post a different command.
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10194),
              (std::vector<std::string>{"LXFrame::OnPicturesMenu", "LXHorzZeph::OnButton"}));
}

TEST_F(PicturesMenuTest, DeleteRowsMoveTheFilesToTheRecycleFolderAndAskToEmptyIt)
{
    LXApp& app = wxGetApp();
    Open("a_001.dng").m_marked = 1;
    Open("a_002.dng");
    Open("a_003.dng");
    // The current picture is a_002, which is not marked, while a_001 is marked but not current.
    // The delete takes both, so one picture of the three is left.
    app.m_currentPicture = 1;
    const wxString recycle = app.RecycleFolderFor(m_folder);

    PostMenu(10050);
    ASSERT_EQ(app.PictureCount(), 1);
    EXPECT_EQ(LXLoadNarrow(app.GetPicture(0)->m_fileName), "a_003.dng");
    for (const char* gone : {"a_001.dng", "a_002.dng"}) {
        EXPECT_FALSE(wxFileExists(m_folder + gone)) << gone;
        EXPECT_TRUE(wxFileExists(recycle + gone)) << gone;
    }
    EXPECT_TRUE(m_dialogs.Requests().empty()) << "deleting the selected asks nothing";

    // Delete all, answered Yes: every picture goes, and the recycle folder is emptied.
    m_dialogs.QueueButton(wxYES);
    PostMenu(10051);
    EXPECT_EQ(app.PictureCount(), 0);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Empty Recycle Folder? ");
    // The first two were already in the recycle folder from the earlier delete, so their absence
    // shows that the whole folder was emptied, not just the last file kept out of it.
    for (const char* gone : {"a_001.dng", "a_002.dng", "a_003.dng"}) {
        EXPECT_FALSE(wxFileExists(m_folder + gone)) << gone;
        EXPECT_FALSE(wxFileExists(recycle + gone)) << gone;
    }

    // With no picture open both rows still run, and change nothing.
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxNO);
    PostMenu(10050);
    PostMenu(10051);
    EXPECT_EQ(m_dialogs.Requests().size(), 1u);
}

TEST_F(PicturesMenuTest, ThumbnailSizesMoveTheirCheckMarksAndASameChoiceDoesNothing)
{
    LXApp& app = wxGetApp();
    wxMenu* menu = m_frame->m_thumbnailsMenu;
    app.m_thumbDisplayPercent = 50;
    app.m_thumbSidePanelPercent = 50;
    menu->Check(50, false);  // a mark the handler would put back if it acted
    PostMenu(50);
    EXPECT_FALSE(menu->IsChecked(50)) << "the size already set changes nothing";
    EXPECT_EQ(app.m_thumbDisplayPercent, 50);

    struct Case {
        int id;
        const std::int16_t* setting;
        int value;
        int oldItem;
    };
    // The order matters: each case's old item is the one chosen before it, 50 to 30 to 100 and 250
    // to 230 to 210. Side panel ids are the percentage plus 200, so 230 sets 30.
    for (const Case& c : {Case{30, &app.m_thumbDisplayPercent, 30, 50}, Case{100, &app.m_thumbDisplayPercent, 100, 30},
                          Case{230, &app.m_thumbSidePanelPercent, 30, 250},
                          Case{210, &app.m_thumbSidePanelPercent, 10, 230}}) {
        // The settings were written straight into the app, so the old mark is set by hand; without
        // it the check that it goes away could pass for nothing.
        menu->Check(c.oldItem, true);
        PostMenu(c.id);
        EXPECT_EQ(*c.setting, c.value) << c.id;
        EXPECT_TRUE(menu->IsChecked(c.id)) << c.id;
        EXPECT_FALSE(menu->IsChecked(c.oldItem)) << c.id;
    }
}

TEST_F(PicturesMenuTest, ADisabledMaximumSizeIsAppliedAndTheThumbnailsAreDrawnAgainOnce)
{
    LXApp& app = wxGetApp();
    wxMenu* menu = m_frame->m_thumbnailsMenu;
    app.m_thumbMaxSize = 192;
    menu->Check(192, true);
    ASSERT_FALSE(menu->IsEnabled(160));
    Open("a_001.dng").m_state = 1;
    const std::uint32_t runs = m_frame->m_contactRun;

    // Sent straight to the frame, so the disabled menu item does not stop it and the state can be
    // examined before Drain delivers the posted restart.
    wxCommandEvent command(wxEVT_MENU, 160);
    m_frame->ProcessWindowEvent(command);
    EXPECT_EQ(app.m_thumbMaxSize, 160);
    EXPECT_TRUE(menu->IsChecked(160));
    EXPECT_FALSE(menu->IsChecked(192));
    EXPECT_EQ(app.GetPicture(0)->m_state, 0) << "the thumbnail of the old size is dropped";
    EXPECT_EQ(m_frame->m_contactRun, runs) << "the contact sheet starts after the command";
    Drain();
    EXPECT_EQ(m_frame->m_contactRun, runs + 1);
    m_frame->StopContactThread();
    // The count is taken again after the stop, so that the comparison covers the repeated command
    // alone.
    const std::uint32_t stopped = m_frame->m_contactRun;
    PostMenu(160);
    EXPECT_EQ(m_frame->m_contactRun, stopped) << "the same size starts nothing";
}

TEST_F(PicturesMenuTest, PictureWindowCommandOpensThenRaisesThenOpensAgainAfterTheReset)
{
    LXApp& app = wxGetApp();
    // Counts the requests for a new window: 1 when the command asks for one, 0 when it only
    // raises. The kind stays 10033 after the first request, so it is the listed window that makes
    // the difference.
    auto opened = [&] {
        Record(false);
        PostMenu(10033);
        return HandlersFor(wxEVT_MENU, 10085).size();
    };
    EXPECT_EQ(opened(), 1u);
    EXPECT_EQ(app.m_pictureWindowKind, 10033);
    // No window opened (nothing is listed here): the same command asks again.
    EXPECT_EQ(opened(), 1u) << "a request that opened no window blocks the next";
    app.CreateWindowList();
    ASSERT_NE(app.NewPictureWindowEntry(), nullptr);  // the window the command opened
    EXPECT_EQ(opened(), 0u) << "the second only raises the newest window";
    app.RemovePictureWindow(0);  // the last picture window closed
    EXPECT_EQ(app.m_pictureWindowKind, 0);
    EXPECT_EQ(opened(), 1u);
}

TEST_F(PicturesMenuTest, FilenamesUnderThumbnailsFlipWhateverTheMarkShowed)
{
    LXApp& app = wxGetApp();
    app.m_filenamesUnderThumbs = 1;
    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(4);
    ASSERT_NE(item, nullptr);
    // The mark is put out of step with the setting on purpose. A handler that flipped the mark
    // would give 1 on the first pass; flipping the setting gives 0, 1, 0, with the mark following.
    item->Check(false);
    for (const std::uint8_t expected : {0, 1, 0}) {
        PostMenu(4);
        EXPECT_EQ(app.m_filenamesUnderThumbs, expected);
        EXPECT_EQ(item->IsChecked(), expected != 0);
    }
}

}  // namespace
