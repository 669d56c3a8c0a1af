// The main window's own commands: option groups, update-UI rules, view commands, picture
// windows, the picture display and the lens programming's answers.
#include <cstring>

#include <wx/file.h>
#include <wx/filename.h>

#include "FrameTestSupport.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxPictFrame.h"
#include "ui/viewer/lxPictImage.h"

class FrameCommandsTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        MakeFrame(false);
        LXApp& app = wxGetApp();
        app.m_frame = m_frame;
        app.CreatePictureList();
        app.m_currentPicture = 0;
        m_dialogs.Install();
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        // A develop a command started (or queued) runs on a thread of its own: it ends here, and
        // what it queued for the window is handled while the dialog sink still answers, so that
        // none of it reaches the next test.
        app.m_openWindowsAfterDevelop = 0;
        for (int round = 0; round < 10; ++round) {
            Drain();
            app.StopAllThreads();
            if (!wxTheApp->HasPendingEvents())
                break;
        }
        m_dialogs.Uninstall();
        app.m_livePreview = 0;
        app.m_pictureListLocked = 0;
        app.m_pictureWindowList = {};
        app.m_measurementPath.clear();
        app.m_developImage.Clear();
        app.DestroyPictureList();
        app.m_frame = nullptr;
        LXFrameTest::TearDown();
    }

    LXpicture* AddPicture(const wxString& name, bool selected = false)
    {
        LXpicture* p = wxGetApp().NewPicture();
        EXPECT_TRUE(LXNamePicture(*p, m_root + "/" + name));
        p->m_header.m_params = LXNewParams();
        p->m_header.m_hasParams = 1;  // a raw picture, whose file carries its develop settings
        p->m_selected = selected ? 1 : 0;
        return p;
    }

    // Sends a menu command as the toolkit does after it toggled a check item.
    void Click(int id, bool checked)
    {
        wxMenuBar* bar = m_frame->m_menuBar;
        if (bar->FindItem(id) != nullptr && bar->FindItem(id)->IsCheckable())
            bar->Check(id, checked);
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetInt(checked ? 1 : 0);
        m_frame->ProcessWindowEvent(event);
    }

    void Query(int id)
    {
        wxUpdateUIEvent query(id);
        m_frame->ProcessWindowEvent(query);
    }
};

TEST_F(FrameCommandsTest, OptionGroupsStoreTheChoiceAndTakeTheOldMarkOff)
{
    LXApp& app = wxGetApp();
    wxMenuBar* bar = m_frame->m_menuBar;
    struct Case {
        int id;       // item clicked
        int oldId;    // item of the stored choice before
        std::function<int()> stored;
        int value;
    };
    app.m_sampleSize = 5;
    app.m_intensityUnit = 2;
    app.m_dimensionUnit = 0;
    app.m_resolutionUnit = 2;
    app.m_gridSizeIndex = 1;
    app.m_gridColorIndex = 0;
    app.m_renderingIntent = 0;
    const Case cases[] = {
        {10265, 10264, [&] { return int(app.m_sampleSize); }, 7},
        {10274, 10276, [&] { return int(app.m_intensityUnit); }, 0},
        {10283, 10278, [&] { return int(app.m_dimensionUnit); }, 5},
        {10285, 10287, [&] { return int(app.m_resolutionUnit); }, 0},
        {10294, 10291, [&] { return int(app.m_gridSizeIndex); }, 4},
        {10298, 10296, [&] { return int(app.m_gridColorIndex); }, 2},
        {10306, 10303, [&] { return int(app.m_renderingIntent); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        bar->Check(c.oldId, true);
        Click(c.id, true);
        EXPECT_EQ(c.stored(), c.value);
        EXPECT_TRUE(bar->IsChecked(c.id));
        EXPECT_FALSE(bar->IsChecked(c.oldId));
    }
    // The switches take the item's own state.
    for (const auto& [id, flag] : {std::pair{10300, &app.m_startMaximized}, std::pair{10301, &app.m_startAsPanel},
                                   std::pair{10307, &app.m_colorManagementOn}}) {
        Click(id, true);
        EXPECT_EQ(*flag, 1) << id;
        Click(id, false);
        EXPECT_EQ(*flag, 0) << id;
    }
}

TEST_F(FrameCommandsTest, UpdateRulesFollowPicturesIdleStateAndSwitches)
{
    LXApp& app = wxGetApp();
    wxMenuBar* bar = m_frame->m_menuBar;
    struct Case {
        const char* name;
        int pictures;
        bool live;
        std::uint8_t startAsPanel;
        // expected
        bool pictures10037, overview10242, sharpen10060, measure10061, setup10165;
    };
    const Case cases[] = {
        {"no picture", 0, false, 0, false, false, false, true, true},
        {"a picture", 1, false, 0, true, true, true, true, true},
        {"a picture, live view", 1, true, 0, true, true, false, false, false},
        {"panel start", 1, false, 1, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (app.PictureCount() < c.pictures)
            AddPicture("a_001.dng");
        app.m_livePreview = c.live ? 1 : 0;
        app.m_startAsPanel = c.startAsPanel;
        for (int id : {10037, 10242, 10060, 10061, 10165, 10160})
            Query(id);
        EXPECT_EQ(bar->IsEnabled(10037), c.pictures10037);
        EXPECT_EQ(bar->IsEnabled(10242), c.overview10242);
        EXPECT_EQ(bar->IsEnabled(10060), c.sharpen10060);
        EXPECT_EQ(bar->IsEnabled(10061), c.measure10061);
        EXPECT_EQ(bar->IsEnabled(10165), c.setup10165);
        EXPECT_FALSE(bar->IsEnabled(10160)) << "no camera back is attached";
    }
    // Marks of the capture menu follow their switches.
    for (const std::uint8_t on : {std::uint8_t{1}, std::uint8_t{0}}) {
        app.m_useNShotTable = on;
        app.m_showTimer = on;
        Query(10168);
        Query(10174);
        EXPECT_EQ(bar->IsChecked(10168), on != 0);
        EXPECT_EQ(bar->IsChecked(10174), on != 0);
    }
}

TEST_F(FrameCommandsTest, SeparationCommandsMoveTheMarkAndNeedAPicture)
{
    LXApp& app = wxGetApp();
    wxMenuBar* bar = m_frame->m_menuBar;
    // Without a picture (and no live view) nothing happens.
    Click(10247, false);
    EXPECT_EQ(app.m_separationMode, 0);

    AddPicture("a_001.dng");
    app.m_separationMode = 0;
    bar->Check(10245, true);
    Click(10247, false);
    EXPECT_EQ(app.m_separationMode, 2);
    EXPECT_TRUE(bar->IsChecked(10247));
    EXPECT_FALSE(bar->IsChecked(10245));
    // The same separation again (its key, Ctrl+2) leaves the marks as they are.
    wxCommandEvent again(wxEVT_MENU, 10247);
    m_frame->ProcessWindowEvent(again);
    EXPECT_EQ(app.m_separationMode, 2);
    EXPECT_TRUE(bar->IsChecked(10247));
    EXPECT_FALSE(bar->IsChecked(10245));
    // Grid display takes the item's state.
    Click(10251, true);
    EXPECT_EQ(app.m_gridShown, 1);
    Click(10251, false);
    EXPECT_EQ(app.m_gridShown, 0);
    app.m_separationMode = 0;
}

TEST_F(FrameCommandsTest, OpeningPictureWindowsListsUpTo32AndOpensTheFirst)
{
    LXApp& app = wxGetApp();
    for (int i = 0; i < 40; ++i)
        AddPicture(wxString::Format("p_%03d.dng", i + 1), true);
    Record(false);
    PostMenu(10085);
    const auto& list = app.m_pictureWindowList;
    EXPECT_EQ(list.m_indices.size(), 32u);
    EXPECT_EQ(list.m_count, 1);
    EXPECT_EQ(list.m_mode, 0);
    // No developed file: the develop command goes first and later requests wait for it.
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10086).size(), 1u);
    EXPECT_EQ(app.m_openWindowsAfterDevelop, 1);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10388).size(), 1u);
    m_calls.clear();
    PostMenu(10085);
    PostMenu(10086, 10085);
    EXPECT_TRUE(HandlersFor(wxEVT_MENU, 10388).empty());
    if (m_frame->m_developSplash)
        m_frame->m_developSplash->Destroy();
}

TEST_F(FrameCommandsTest, APictureWhoseDevelopedFileExistsOpensWithoutAnotherDevelop)
{
    // The developed file is the one the picture's settings name. When the develop that a picture
    // window waited for ends, 10086 comes again and must now find that file, not develop again.
    LXApp& app = wxGetApp();
    LXpicture* p = AddPicture("d_001.dng", true);
    const wxString developed = m_root + "/d_001.tif";
    {
        wxFile out(developed, wxFile::write);
        ASSERT_TRUE(out.IsOpened());
        out.Write("not a picture", 13);
    }
    LXStoreNarrow(p->m_header.m_fileSettings.processedPath, developed);
    Record(false);
    PostMenu(10085);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10086).size(), 1u);
    EXPECT_TRUE(HandlersFor(wxEVT_MENU, 10388).empty()) << "the developed file was not found";
    EXPECT_EQ(app.m_openWindowsAfterDevelop, 0);

    // Without it the develop goes first, once.
    wxRemoveFile(developed);
    m_calls.clear();
    PostMenu(10085);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10388).size(), 1u);
    EXPECT_EQ(app.m_openWindowsAfterDevelop, 1);
    if (m_frame->m_developSplash)
        m_frame->m_developSplash->Destroy();
}

// A developed file the picture window cannot read (here a 16-bit RGB TIFF, which the developer
// writes on request but the window's reader does not take, and a file that is no picture at all)
// opens no window, and the user is told which file could not be shown instead of nothing
// happening at all.
TEST_F(FrameCommandsTest, ADevelopedFileThatCannotBeReadIsReportedAndOpensNoWindow)
{
    // 2 x 1 pixels, 16 bits a sample, RGB, one uncompressed strip, little-endian.
    auto put16 = [](std::vector<std::uint8_t>& b, std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::vector<std::uint8_t>& b, std::uint32_t v) {
        put16(b, static_cast<std::uint16_t>(v));
        put16(b, static_cast<std::uint16_t>(v >> 16));
    };
    std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0};
    put32(tiff, 8);
    const std::uint16_t entries = 9;
    const std::uint32_t bitsAt = 8 + 2 + entries * 12 + 4, pixelsAt = bitsAt + 6;
    put16(tiff, entries);
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        put16(tiff, tag);
        put16(tiff, type);
        put32(tiff, count);
        if (type == 3 && count == 1) {
            put16(tiff, static_cast<std::uint16_t>(value));
            put16(tiff, 0);
        } else {
            put32(tiff, value);
        }
    };
    entry(256, 3, 1, 2);         // width
    entry(257, 3, 1, 1);         // height
    entry(258, 3, 3, bitsAt);    // 16, 16, 16
    entry(259, 3, 1, 1);         // no compression
    entry(262, 3, 1, 2);         // RGB
    entry(273, 4, 1, pixelsAt);  // strip offset
    entry(277, 3, 1, 3);         // samples per pixel
    entry(278, 3, 1, 1);         // rows per strip
    entry(279, 4, 1, 12);        // strip bytes
    put32(tiff, 0);
    for (int i = 0; i < 3; ++i)
        put16(tiff, 16);
    for (int i = 0; i < 6; ++i)
        put16(tiff, static_cast<std::uint16_t>(i * 10000));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {{"16-bit RGB", tiff}, {"no picture", {'n', 'o', 't', ' ', 'a'}}};
    LXApp& app = wxGetApp();
    app.CreateWindowList();
    LXpicture* p = AddPicture("d_001.dng", true);
    const wxString developed = m_root + "/d_001.tif";
    LXStoreNarrow(p->m_header.m_fileSettings.processedPath, developed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            wxFile out(developed, wxFile::write);
            ASSERT_TRUE(out.IsOpened());
            out.Write(c.bytes.data(), c.bytes.size());
        }
        m_dialogs.Clear();
        PostMenu(10085);
        EXPECT_EQ(app.PictureWindowCount(), 0);
        wxString asked;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            asked += "\n  " + r.caption + ": " + r.text;
        ASSERT_EQ(m_dialogs.Requests().size(), 1u) << "the failed open is reported once; asked:" << asked;
        const LXDialogRequest& req = m_dialogs.Requests()[0];
        EXPECT_EQ(req.kind, LXDialogKind::Message);
        EXPECT_TRUE(req.text.Contains(developed)) << req.text;
        EXPECT_TRUE(req.style & wxICON_ERROR);
    }
}

// A picture developed to JPEG opens in its window like one developed to TIFF: the window draws
// colour pixels in the display order blue, green, red, and needs an image that says it holds
// colour. A red picture must reach the window as red, not as blue or as nothing at all.
TEST_F(FrameCommandsTest, ADevelopedJpegOpensInAWindowInTheDisplayOrder)
{
    constexpr int kWidth = 32, kHeight = 16;
    LXheader header;
    header.Init(kWidth, kHeight);
    header.m_kind = 2;
    header.m_samplesPerPixel = 3;
    header.m_bitsPerPixel = 24;
    header.m_bytesPerSample = 1;
    LXimage red(true);
    red.m_samplesPerPixel = 3;
    red.m_colourBytes = kWidth * kHeight * 3;
    red.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(red.m_colourBytes)];
    for (int i = 0; i < kWidth * kHeight; ++i) {
        red.m_colourPixels[3 * i] = 220;  // red, green, blue as the JPEG writer takes them here
        red.m_colourPixels[3 * i + 1] = 30;
        red.m_colourPixels[3 * i + 2] = 40;
    }
    const wxString developed = m_root + "/d_001.jpg";
    ASSERT_EQ(wxGetApp().FileServices().WriteJpeg(developed, &header, &red, 10, false), LXFE_OK);

    LXApp& app = wxGetApp();
    app.CreateWindowList();
    LXpicture* p = AddPicture("d_001.dng", true);
    LXStoreNarrow(p->m_header.m_fileSettings.processedPath, developed);
    PostMenu(10085);
    ASSERT_EQ(app.PictureWindowCount(), 1);
    EXPECT_TRUE(m_dialogs.Requests().empty());
    LXpictureWindowEntry* entry = app.GetPictureWindowEntry(0);
    ASSERT_NE(entry, nullptr);
    auto* window = static_cast<lxPictFrame*>(entry->m_window);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->m_imagePane->ImageUsable()) << "the window has nothing to draw";
    const LXimage& shown = entry->m_image;
    ASSERT_NE(shown.m_colourPixels, nullptr);
    EXPECT_NEAR(shown.m_colourPixels[0], 40, 6) << "blue first";
    EXPECT_NEAR(shown.m_colourPixels[1], 30, 6);
    EXPECT_NEAR(shown.m_colourPixels[2], 220, 6) << "red last";
    window->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    m_frame->Iconize(false);
}

TEST_F(FrameCommandsTest, ThePictureDisplayReadsOnlyWhatIsNotShownYet)
{
    LXApp& app = wxGetApp();
    EXPECT_EQ(m_frame->ShowCurrentPicture(false), 1) << "no picture";
    LXpicture* p = AddPicture("shown_001.dng");
    // The develop image already holds this picture: nothing is read (its file does not even
    // exist), unless asked for.
    LXStoreNarrow(app.m_developImage.m_name, LXLoadNarrow(p->m_path));
    EXPECT_EQ(m_frame->ShowCurrentPicture(false), 0);
    EXPECT_NE(m_frame->ShowCurrentPicture(true), 0) << "forced: the missing file is reported";
    EXPECT_EQ(app.m_pictureRereading, 0);
    // Thumbnails being painted: the read is put off rather than waited for.
    app.m_developImage.m_name[0] = 0;
    app.m_thumbPainting = 1;
    EXPECT_EQ(m_frame->ShowCurrentPicture(false), 0);
    app.m_thumbPainting = 0;
}

TEST_F(FrameCommandsTest, LensProgrammingReportsTheReaderAndEndsOnCancel)
{
    // Cancelled COM number: nothing is asked further.
    m_dialogs.QueueAnswer(LXDialogAnswer{});
    PostMenu(10373);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].kind, LXDialogKind::NumberEntry);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Shutter/Lens Programming");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "COM Port Number");

    // A port, then no program file: "Error on reading file".
    m_dialogs.Clear();
    LXDialogAnswer port;
    port.accepted = true;
    port.selection = 5;
    m_dialogs.QueueAnswer(port);
    m_dialogs.QueueAnswer(LXDialogAnswer{});
    PostMenu(10373);
    const auto& r = m_dialogs.Requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2].caption, "Shutter/lens programming");
    EXPECT_EQ(r[2].text, "Error on reading file");
}
