// The main window over a folder of raw pictures and the TIFF files developed from them (which
// carry no develop record), worked with the real pointer and menus as a photographer works: the
// thumbnail strip after the batch jobs that rewrite pictures' records (every thumbnail shows what
// a fresh reading of the folder shows), the picture windows of the Tools and Pictures menus, the
// white balance sampled in the view, and the colour separations of the fitted view.

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/filename.h>

#include "DevelopPictureFixture.h"
#include "ui/batch/lxChangeDialog.h"
#include "common/LXModalWatcher.h"
#include "common/LXRawFixtures.h"
#include "common/LXRealMenu.h"
#include "common/LXScreenShots.h"
#include "frame/FrameTestSupport.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/settings/lxErrorDialog.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// Sees the toolkit hand a button's click to its handlers.
class ClickSeen : public wxEventFilter {
public:
    explicit ClickSeen(wxWindow& button) : m_button(&button) { wxEvtHandler::AddFilter(this); }
    ~ClickSeen() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_BUTTON && event.GetEventObject() == m_button)
            m_seen = true;
        return Event_Skip;
    }
    bool Seen() const { return m_seen; }

private:
    wxWindow* m_button;
    bool m_seen = false;
};

class PictureRoadsTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        app.ClearDevelopQueue();
        app.CreatePictureList();
        app.m_baseFolder = m_programFolder + "/";
        app.m_colorFolder = m_root + "/";
        app.m_toneFolder = m_root + "/";
        app.m_thumbMaxSize = 128;
        app.m_thumbDisplayPercent = 100;
        app.m_filenamesUnderThumbs = 1;
        app.m_colorManagementOn = 0;
        LXDevelop::SetPictureRoutineForTests({});
        MakeFrame(true, true);
        app.m_frame = m_frame;
        app.CreateWindowList();
        app.m_pictureWindowList.m_mode = 0;
        m_dialogs.Install();
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.StopAllThreads();
        app.ClearDevelopQueue();
        app.DestroyPictureList();
        if (app.m_frame == m_frame)
            app.m_frame = nullptr;
        app.m_developRunning = 0;
        app.m_openWindowsAfterDevelop = 0;
        app.m_pictureWindowList.m_mode = 0;
        app.m_pictureWindowKind = 0;
        app.m_baseFolder.clear();
        m_dialogs.Uninstall();
        LXFrameTest::TearDown();
    }

    // Raw pictures (stem and recipe) written into the working folder, which the window reads and
    // shows. Their settings name their developed pictures beside them.
    void ShowRawPictures(const std::vector<std::pair<const char*, LXrawRecipe>>& raws)
    {
        LXApp& app = wxGetApp();
        m_folder = m_root + "/pictures/";
        const wxString low = m_root + "/lowres/";
        ASSERT_TRUE(wxFileName::Mkdir(m_folder));
        ASSERT_TRUE(wxFileName::Mkdir(low));
        for (const auto& [stem, recipe] : raws)
            LXWriteTestRaw(m_folder, m_folder, low, stem, recipe);
        m_frame->SetSize(1200, 900);
        app.m_workingFolder = m_folder;
        ReadFolder();
        ASSERT_EQ(app.PictureCount(), static_cast<int>(raws.size()));
        m_strip = m_frame->m_sideWindow->Thumbnails();
    }

    // The one picture window open shows the developed picture at path (its title); it is closed
    // afterwards.
    void ExpectTheWindowOf(const wxString& developed)
    {
        LXApp& app = wxGetApp();
        ASSERT_EQ(app.PictureWindowCount(), 1);
        LXpictureWindowEntry* entry = app.GetPictureWindowEntry(0);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->m_window, nullptr);
        EXPECT_EQ(entry->m_window->GetTitle(), developed) << "the window shows another picture";
        entry->m_window->Destroy();
        Drain();
    }

    // The central view's inside as the screen shows it, once its drawing has settled.
    wxImage ShootView()
    {
        lxViewWindow* view = m_frame->m_viewWindow;
        const wxImage screen = LXShootSettled([&] { return LXClientOnScreen(*view); });
        return screen.IsOk() ? screen.GetSubImage(LXClientOnScreen(*view)) : wxImage();
    }

    // Two raw pictures in the working folder, developed through the Pictures menu into the same
    // folder: the strip then lists a_001.dng, a_001.tif, a_002.dng, a_002.tif, each with its
    // thumbnail.
    void ShowDevelopedFolder()
    {
        LXApp& app = wxGetApp();
        LXrawRecipe recipe;
        recipe.width = 300;
        recipe.height = 200;
        ShowRawPictures({{"a_001", recipe}, {"a_002", recipe}});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", "Develop undeveloped pictures"}));
        ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_developRunning == 0 && app.m_contactRunning == 0; }, 120000));
        ASSERT_TRUE(wxFileName::FileExists(m_folder + "a_002.tif"));
        ReadFolder();
        ASSERT_EQ(app.PictureCount(), 4);
        // Every picture gets its thumbnail; one the develop's own report sent to a run of its
        // own may come a moment after the folder's run has ended.
        const auto thumbnailed = [&] {
            for (int i = 0; i < 4; ++i)
                if (LXField(app.GetPicture(i)->m_thumbnail) == nullptr)
                    return false;
            return true;
        };
        LXPumpEventsUntil(thumbnailed, 60000);  // the assertions below say which is missing
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(LXField(app.GetPicture(i)->m_thumbnail), nullptr) << i;
        m_strip = m_frame->m_sideWindow->Thumbnails();
        ASSERT_TRUE(m_strip->IsShownOnScreen());
    }

    // The read-folder command, and the contact run it starts, to their end.
    void ReadFolder()
    {
        LXApp& app = wxGetApp();
        PostMenu(10083);
        ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_contactRunning == 0; }, 120000));
        Drain();
    }

    // A click on picture i's thumbnail, with the Control key held to add it to the selection.
    // The current picture is not clicked again: a second click there soon after the first would
    // be a double click (which opens the picture).
    void ClickThumbnail(int i, bool control)
    {
        if (!control && wxGetApp().m_currentPicture == i)
            return;
        ASSERT_TRUE(m_strip->GetCellRect(i - m_strip->FirstVisibleRow() * m_strip->m_columns));
        const wxPoint middle((m_strip->m_cellLeft + m_strip->m_cellRight) / 2,
                             (m_strip->m_cellTop + m_strip->m_cellBottom) / 2);
        ASSERT_TRUE(LXRealClickAt(*m_strip, middle, control));
        LXApp& app = wxGetApp();
        ASSERT_TRUE(LXPumpEventsUntil(
            [&] { return control ? app.GetPicture(i)->m_selected != 0 : app.m_currentPicture == i; }, 60000));
    }

    // Each listed picture's thumbnail as the screen shows it (its cell of the strip).
    std::vector<wxImage> ShownThumbnails()
    {
        m_strip->Refresh();
        m_strip->Update();
        const wxImage screen = LXShootSettled([this] { return LXClientOnScreen(*m_strip); });
        std::vector<wxImage> cells;
        if (!screen.IsOk())
            return cells;
        const wxPoint origin = LXClientOnScreen(*m_strip).GetPosition();
        for (int i = 0; i < wxGetApp().PictureCount(); ++i) {
            if (!m_strip->GetCellRect(i - m_strip->FirstVisibleRow() * m_strip->m_columns))
                break;
            const wxRect cell(origin.x + m_strip->m_cellLeft, origin.y + m_strip->m_cellTop,
                              m_strip->m_cellRight - m_strip->m_cellLeft, m_strip->m_cellBottom - m_strip->m_cellTop);
            cells.push_back(screen.GetSubImage(cell));
        }
        return cells;
    }

    // The thumbnails the strip shows now are those a fresh reading of the folder shows, with the
    // same picture current (a picture shown gets its thumbnail from its view).
    void ExpectThumbnailsAsMadeAfresh(const char* keepName)
    {
        LXApp& app = wxGetApp();
        std::vector<wxString> names;
        for (int i = 0; i < app.PictureCount(); ++i)
            names.push_back(LXLoadNarrow(app.GetPicture(i)->m_fileName));
        const std::vector<wxImage> after = ShownThumbnails();
        LXPhotographWindow(*m_frame, TempPath(wxString(keepName) + ".png"), wxString("strip-") + keepName + ".png");
        const int current = app.m_currentPicture;
        ReadFolder();
        ClickThumbnail(current, false);
        const std::vector<wxImage> fresh = ShownThumbnails();
        ASSERT_EQ(after.size(), names.size());
        ASSERT_EQ(fresh.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            ASSERT_EQ(LXLoadNarrow(app.GetPicture(static_cast<int>(i))->m_fileName), names[i]);
            ASSERT_EQ(after[i].GetSize(), fresh[i].GetSize());
            int differ = 0;
            const std::size_t bytes = static_cast<std::size_t>(after[i].GetWidth()) * after[i].GetHeight() * 3;
            for (std::size_t b = 0; b < bytes; ++b)
                differ += after[i].GetData()[b] != fresh[i].GetData()[b];
            EXPECT_EQ(differ, 0) << "the thumbnail shown after the job differs from the one made afresh";
        }
    }

    wxString m_folder;
    lxSideThumb* m_strip = nullptr;
    LXDialogRecorder m_dialogs;
};

}  // namespace

// The change of develop and folder properties and the neutral balance carried to the
// selection, each over a selection that holds the developed TIFFs (which carry no develop
// record): the TIFFs' files stay as they were, and every thumbnail of the strip, raw or developed,
// stays what a fresh reading of the folder shows. With a developed TIFF current, the change of
// develop properties has no settings to carry: the raw pictures' files stay as they were too.
TEST_F(PictureRoadsTest, JobsOverDevelopedTiffsLeaveTheThumbnailsTrue)
{
    struct Case {
        const char* name;
        const char* item;
        int current;
        std::vector<int> selected;
        bool nothingToCarry;  // the current picture has no develop settings
    };
    const Case cases[] = {
        {"change-develop", "Change Develop Properties", 0, {1, 3}, false},
        {"change-folders", "Change Folder Properties", 0, {1, 3}, false},
        {"assign-balance", "Assign balance to selected pictures", 0, {1, 3}, false},
        {"change-develop-tiff-current", "Change Develop Properties", 1, {2, 3}, true},
    };
    ShowDevelopedFolder();
    if (HasFatalFailure())
        return;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::uint8_t>> files;
        for (const char* f : {"a_001.dng", "a_001.tif", "a_002.dng", "a_002.tif"})
            files.push_back(LXFileBytes(m_folder + f));
        ClickThumbnail(c.current, false);
        for (const int i : c.selected)
            ClickThumbnail(i, true);
        if (HasFatalFailure())
            return;
        LXModalWatcher<lxChangeDialog> change([&c](lxChangeDialog& d) {
            wxWindow& changeSelected = *d.FindWindow(lxChangeDialog::kChangeSelected);
            if (!c.nothingToCarry) {
                EXPECT_TRUE(LXRealClick(changeSelected));
                return;
            }
            // With nothing to carry the dialog does nothing and stays open until Cancel.
            const ClickSeen seen(changeSelected);
            EXPECT_TRUE(LXRealClick(changeSelected));
            ASSERT_TRUE(LXPumpEventsUntil([&] { return seen.Seen(); }, 60000));
            EXPECT_TRUE(d.IsModal()) << "Change Selected ended the dialog with nothing to carry";
            if (d.IsModal()) {
                EXPECT_TRUE(LXRealClick(*d.FindWindow(lxChangeDialog::kCancel)));
            }
        });
        LXModalWatcher<lxErrorDialog> report([](lxErrorDialog& d) { d.EndModal(wxID_OK); });
        ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", c.item}));
        EXPECT_EQ(report.Shown(), 0) << "a developed picture without develop settings is no failure";
        EXPECT_EQ(LXFileBytes(m_folder + "a_001.tif"), files[1]);
        EXPECT_EQ(LXFileBytes(m_folder + "a_002.tif"), files[3]);
        if (c.nothingToCarry) {
            EXPECT_EQ(LXFileBytes(m_folder + "a_001.dng"), files[0]);
            EXPECT_EQ(LXFileBytes(m_folder + "a_002.dng"), files[2]);
        }
        ExpectThumbnailsAsMadeAfresh(c.name);
        if (HasFatalFailure())
            return;
    }
}

// Tools > Setup Sharpen with a developed TIFF current: there is nothing to develop and no raw
// picture to sharpen, so no window opens; the user is told why, and the Tools menu stays usable:
// Setup Sharpen on the raw picture then opens its window.
TEST_F(PictureRoadsTest, SetupSharpenOnADevelopedPictureSaysWhyAndGivesTheToolsMenuBack)
{
    LXApp& app = wxGetApp();
    ShowDevelopedFolder();
    if (HasFatalFailure())
        return;
    ClickThumbnail(1, false);
    ASSERT_EQ(LXLoadNarrow(app.GetPicture(1)->m_fileName), "a_001.tif");
    m_dialogs.Clear();
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Tools", "Setup Sharpen"}));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_developRunning == 0; }, 120000));
    Drain();
    EXPECT_EQ(app.PictureWindowCount(), 0);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u) << "the user is told why no window opens";
    EXPECT_TRUE(m_dialogs.Requests()[0].text.Contains("a_001.tif")) << m_dialogs.Requests()[0].text;
    for (const char* item : {"Setup Sharpen", "Open L*A*B file for Measurement", "Open DNG file for Measurement"}) {
        bool enabled = false;
        ASSERT_TRUE(LXMenuBarItemEnabled(*m_frame, {"Tools", item}, enabled));
        EXPECT_TRUE(enabled) << item;
    }

    ClickThumbnail(2, false);
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Tools", "Setup Sharpen"}));
    EXPECT_TRUE(LXPumpEventsUntil([&] { return app.PictureWindowCount() == 1; }, 120000))
        << "the raw picture's window opens";
    for (int i = app.PictureWindowCount() - 1; i >= 0; --i)
        if (LXpictureWindowEntry* e = app.GetPictureWindowEntry(i); e != nullptr && e->m_window != nullptr)
            e->m_window->Destroy();
    Drain();
}

// White balance sampled in a picture lit by one red band of light (its green and blue a
// twentieth and a fiftieth of its red): the sample cannot be balanced, so the user is told which
// colour is too weak, the picture keeps its white balance and the view stays as it was drawn.
TEST_F(PictureRoadsTest, WhiteBalanceOnARedBandPictureIsRefusedWithAMessage)
{
    LXApp& app = wxGetApp();
    LXrawRecipe recipe;
    recipe.width = 600;
    recipe.height = 400;
    recipe.scene = [](int x, int y, int) {
        const int red = 400 + (30 * (x % 100) + 20 * (y % 100)) % 3000;
        const int site = 2 * (y % 2) + x % 2;  // red, green, green, blue
        return static_cast<std::uint16_t>(site == 0 ? red : site == 3 ? red / 50 : red / 20);
    };
    ShowRawPictures({{"red_001", recipe}});
    if (HasFatalFailure())
        return;
    lxViewWindow* view = m_frame->m_viewWindow;
    const wxImage before = ShootView();
    ASSERT_TRUE(before.IsOk());
    PMTRS_STX* record = app.GetPicture(0)->m_header.m_params;
    ASSERT_NE(record, nullptr);
    const std::array<double, 3> white{record->afdWhtPtResetRGB[0], record->afdWhtPtResetRGB[1],
                                      record->afdWhtPtResetRGB[2]};

    LXHorzZeph* bar = m_frame->m_horizWindow->CaptureBar();
    ASSERT_TRUE(LXRealClick(*bar->m_balanceButton));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_balancePick != 0; }, 10000));
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxCANCEL);  // no further sampling
    ASSERT_TRUE(LXRealClickAt(*view, wxPoint(view->GetClientSize().x / 3, view->GetClientSize().y / 3)));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_balancePick == 0; }, 60000));
    Drain();
    ASSERT_EQ(m_dialogs.Requests().size(), 1u) << "the user is told the sample cannot balance";
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "White Balance Error");
    EXPECT_TRUE(m_dialogs.Requests()[0].text.StartsWith("Average green value too low.")) << m_dialogs.Requests()[0].text;
    record = app.GetPicture(0)->m_header.m_params;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(LXField(record->afdWhtPtResetRGB[k]), white[static_cast<std::size_t>(k)]) << "the white balance is kept";
    const wxImage after = ShootView();
    ASSERT_TRUE(after.IsOk());
    ASSERT_EQ(after.GetSize(), before.GetSize());
    EXPECT_EQ(std::memcmp(after.GetData(), before.GetData(), std::size_t(before.GetWidth()) * before.GetHeight() * 3), 0)
        << "the view is drawn as it was";
}

// Pictures > "Open developed picture in new window" with a developed TIFF current: the user is
// told why no window opens each time the command is chosen, and the command then opens the
// window of a raw picture made current. (After one refusal every later request did nothing, with
// no window and no word, until the program started again.)
TEST_F(PictureRoadsTest, OpenDevelopedPictureSaysWhyEachTimeItIsRefusedAndThenOpens)
{
    LXApp& app = wxGetApp();
    ShowDevelopedFolder();
    if (HasFatalFailure())
        return;
    ClickThumbnail(1, false);
    ASSERT_EQ(LXLoadNarrow(app.GetPicture(1)->m_fileName), "a_001.tif");
    for (int request = 1; request <= 2; ++request) {
        SCOPED_TRACE(request);
        m_dialogs.Clear();
        ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", "Open developed picture in new window"}));
        EXPECT_TRUE(LXPumpEventsUntil([&] { return !m_dialogs.Requests().empty(); }, 60000))
            << "the request did nothing and said nothing";
        Drain();
        EXPECT_EQ(app.PictureWindowCount(), 0);
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        EXPECT_TRUE(m_dialogs.Requests()[0].text.Contains("a_001.tif")) << m_dialogs.Requests()[0].text;
    }

    ClickThumbnail(2, false);
    ASSERT_EQ(LXLoadNarrow(app.GetPicture(2)->m_fileName), "a_002.dng");
    m_dialogs.Clear();
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", "Open developed picture in new window"}));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureWindowCount() == 1; }, 120000))
        << "the raw picture's window does not open";
    Drain();
    EXPECT_TRUE(m_dialogs.Requests().empty());
    ExpectTheWindowOf(m_folder + "a_002.tif");
}

// "Open developed picture in new window" on a raw picture not developed yet develops it first and
// then opens its window. Its developed TIFF is named so that it sorts ahead of the raw picture:
// it joins the picture list before it while the develop runs, and the window must still show the
// picture asked for. (The request kept the list positions across the develop, read the TIFF in
// the raw picture's place and refused it: "a_009.tif is a developed picture".)
TEST_F(PictureRoadsTest, AWindowDevelopedFirstShowsThePictureAskedForWhereverItsTiffSorts)
{
    LXApp& app = wxGetApp();
    LXrawRecipe recipe;
    recipe.width = 300;
    recipe.height = 200;
    LXrawRecipe named = recipe;
    const wxString developed = m_root + "/pictures/a_009.tif";
    named.settings = [&developed](LXfileSettings& fs) { LXStoreNarrow(fs.processedPath, developed); };
    ShowRawPictures({{"a_001", recipe}, {"b_001", named}});
    if (HasFatalFailure())
        return;
    ClickThumbnail(1, false);
    ASSERT_EQ(LXLoadNarrow(app.GetPicture(1)->m_fileName), "b_001.dng");

    m_dialogs.Clear();
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", "Open developed picture in new window"}));
    ASSERT_TRUE(LXPumpEventsUntil(
        [&] {
            return app.m_openWindowsAfterDevelop == 0 && app.m_developRunning == 0 &&
                   (app.PictureWindowCount() > 0 || !m_dialogs.Requests().empty());
        },
        120000));
    Drain();
    ASSERT_TRUE(wxFileName::FileExists(developed));
    ASSERT_EQ(app.PictureCount(), 3);
    EXPECT_EQ(LXLoadNarrow(app.GetPicture(1)->m_fileName), "a_009.tif") << "the developed TIFF sorts ahead";
    wxString asked;
    for (const LXDialogRequest& r : m_dialogs.Requests())
        asked += "\n  " + r.caption + ": " + r.text;
    EXPECT_TRUE(m_dialogs.Requests().empty()) << "asked:" << asked;
    ExpectTheWindowOf(developed);
}

// Overview > Separations on a raw picture in the fitted view. The scene holds four upright bands:
// red, green and blue light (one colour of the mosaic lit, the others at a tenth), and grey. A
// separation shows its own channel: its band is the brightest of the three coloured ones, while
// the luminance shows the green band brightest. (The fitted view showed the luminance for every
// separation; zoomed in they were right.)
TEST_F(PictureRoadsTest, EachSeparationShowsItsOwnChannelInTheFittedView)
{
    LXApp& app = wxGetApp();
    LXrawRecipe recipe;
    recipe.width = 600;
    recipe.height = 400;
    recipe.scene = [](int x, int y, int) {
        const int band = x / 150;                // red, green, blue, grey
        const int site = 2 * (y % 2) + x % 2;    // red, green, green, blue
        const int colour = site == 0 ? 0 : site == 3 ? 2 : 1;
        if (band == 3)
            return static_cast<std::uint16_t>(1500);
        return static_cast<std::uint16_t>(colour == band ? 3000 : 300);
    };
    ShowRawPictures({{"bands_001", recipe}});
    if (HasFatalFailure())
        return;
    lxViewWindow* view = m_frame->m_viewWindow;

    // The mean screen level of each band's middle (a fifth of its width, the middle third of the
    // picture's height) inside the picture as the view places it.
    const auto bandLevels = [&] {
        std::array<double, 4> levels{};
        view->Refresh();
        view->Update();
        const wxImage shown = ShootView();
        if (!shown.IsOk())
            return levels;
        const int x0 = view->m_dstXoff, y0 = view->m_dstYoff, w = view->m_dstXlen, h = view->m_dstYlen;
        for (int band = 0; band < 4; ++band) {
            double sum = 0;
            int n = 0;
            for (int y = y0 + h / 3; y < y0 + 2 * h / 3; ++y)
                for (int x = x0 + (10 * band + 4) * w / 40; x < x0 + (10 * band + 6) * w / 40; ++x) {
                    if (x < 0 || y < 0 || x >= shown.GetWidth() || y >= shown.GetHeight())
                        continue;
                    sum += shown.GetRed(x, y) + shown.GetGreen(x, y) + shown.GetBlue(x, y);
                    n += 3;
                }
            levels[static_cast<std::size_t>(band)] = n > 0 ? sum / n : -1;
        }
        return levels;
    };

    struct Case {
        const char* item;
        int brightest;  // the band of the channel shown
    };
    const Case cases[] = {
        {"Red Separation (Ctrl+1)", 0},
        {"Green Separation   (Ctrl+2)", 1},
        {"Blue Separation    (Ctrl+3)", 2},
        {"Luminance  (Ctrl+4)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Overview", "Separations", c.item}));
        Drain();
        ASSERT_NE(app.m_viewFit, 0) << "the view is not fitted";
        const std::array<double, 4> levels = bandLevels();
        const auto at = [&](int band) { return levels[static_cast<std::size_t>(band)]; };
        for (int band = 0; band < 3; ++band) {
            if (band != c.brightest) {
                EXPECT_GT(at(c.brightest), at(band) + 40)
                    << "levels red " << at(0) << ", green " << at(1) << ", blue " << at(2) << ", grey " << at(3);
            }
        }
    }
    app.m_separationMode = 0;
}
