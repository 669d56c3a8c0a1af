// The balance sample on the main window: the pick mode, the check of the sampled box and what
// each failed check tells the user, where the box lies (size, edges, a stored sample point), what
// a good sample changes, and the monochrome road through the balance options.
#include <cstring>
#include <functional>
#include <string>

#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/timer.h>

#include "FrameTestSupport.h"
#include "engine/capture/LXCameraGlue.h"
#include "formats/files/LXFile.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxBalanceDialogs.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXZpdevSim.h"
#include "processing/DevelopFixtures.h"
#include "ui/settings/lxErrorDialog.h"

namespace {

constexpr int kReducedWidth = 200;
constexpr int kReducedHeight = 150;

}  // namespace

class BalanceSampleTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        m_savedData = app.m_dataFolder;
        app.m_dataFolder = m_root + "/ZP Data Files/";
        LXZpSimReset();
        MakeFrame();
        app.m_frame = m_frame;
        app.CreatePictureList();
        app.m_currentPicture = 0;
        app.m_balancePick = 1;
        app.m_balancePanelMode = 0;
        app.m_sampleSize = 5;
        app.m_deviceCount = 0;
        app.m_developParams = MakeCameraRecord();
        app.m_statusObserver = [this](int field, const wxString& text) {
            if (field == 8)
                m_status8.push_back(text);
        };
    }

    // The test pictures have no files, so the balance carried on to them ends in a report of
    // the pictures it could not change: it is read and closed whenever it comes up.
    class ReportCloser : public wxTimer {
    public:
        explicit ReportCloser(wxArrayString& lines) : m_lines(lines) { Start(10); }
        void Notify() override
        {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<lxErrorDialog*>(w); d != nullptr && d->IsModal()) {
                    for (unsigned i = 0; i < d->m_listBox->GetCount(); ++i)
                        m_lines.Add(d->m_listBox->GetString(i));
                    d->EndModal(wxID_OK);
                }
        }

    private:
        wxArrayString& m_lines;
    };
    wxArrayString m_reported;
    ReportCloser m_reportCloser{m_reported};

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_statusObserver = {};
        app.m_previewImage.Clear();
        app.m_developImage.Clear();
        app.DestroyPictureList();
        app.m_balancePick = 0;
        app.m_balancePanelMode = 0;
        app.m_deviceCount = 0;
        app.m_frame = nullptr;
        zpCloseFirewire();
        LXZpSimReset();
        app.m_dataFolder = m_savedData;
        LXFrameTest::TearDown();
    }

    // The current picture: 400 x 300 pixels shown at half size, its record a colour camera's
    // (black level 256), and its colour preview filled by `level` (column, row, channel).
    template <typename Level>
    LXpicture* OpenPicture(Level level, int darkLevel = 256)
    {
        LXApp& app = wxGetApp();
        LXpicture* p = app.NewPicture();
        const wxString path = m_root + "/a_001.dng";
        EXPECT_TRUE(LXNamePicture(*p, path));
        p->m_header.m_width = 400;
        p->m_header.m_height = 300;
        p->m_previewWidth = p->m_reducedWidth = kReducedWidth;
        p->m_previewHeight = p->m_reducedHeight = kReducedHeight;
        PMTRS_STX record = MakeCameraRecord();
        record.siLit4095LvlDark = static_cast<std::int16_t>(darkLevel);
        p->m_header.m_params = LXNewParams(&record);
        p->m_header.m_hasParams = 1;  // a raw picture, whose file carries its develop settings
        // The picture is already read for the view: showing it again reads nothing.
        LXStoreNarrow(app.m_developImage.m_name, path);
        LXimage& preview = app.m_previewImage;
        preview.Clear();
        const std::size_t samples = std::size_t(kReducedWidth) * kReducedHeight * 3;
        preview.m_colourPixels = new std::uint8_t[samples * 2];
        preview.m_colourBytes = static_cast<std::int32_t>(samples * 2);
        auto* s = reinterpret_cast<std::uint16_t*>(preview.m_colourPixels);
        for (int y = 0; y < kReducedHeight; ++y)
            for (int x = 0; x < kReducedWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    s[(std::size_t(y) * kReducedWidth + x) * 3 + c] = static_cast<std::uint16_t>(level(x, y, c));
        return p;
    }

    // A click at (px, py) of the preview, (2 px, 2 py) of the picture.
    void Click(int px, int py)
    {
        LXApp& app = wxGetApp();
        app.m_balancePoint[0] = px;
        app.m_balancePoint[1] = py;
        app.m_balancePoint[2] = 2 * px;
        app.m_balancePoint[3] = 2 * py;
        wxCommandEvent sample(wxEVT_MENU, 10200);
        m_frame->OnBalanceSample(sample);
    }

    int BalanceButtonPicture() const
    {
        return m_frame->m_horizWindow->CaptureBar()->m_balanceButton->GetPicture(lxZephButton::kNormal);
    }

    std::vector<wxString> m_status8;

private:
    wxString m_savedData;
};

// Every failed check is told by what it found; the user may sample again (OK) or give up
// (Cancel), and nothing is balanced.
TEST_F(BalanceSampleTest, BadSamplesAreToldByWhatWasFound)
{
    LXApp& app = wxGetApp();
    struct Case {
        int red, green, blue;
        int darkLevel;         // the picture's black level; the pixel limit is 4060 minus it
        bool previewTooShort;  // the preview's buffer ends before the box
        const char* text;
    };
    const Case cases[] = {
        {20, 1000, 1000, 256, false, "Red pixel values too low."},
        {1000, 20, 1000, 256, false, "Green pixel values too low."},
        {1000, 1000, 20, 256, false, "Blue pixel values too low."},
        {3900, 1000, 1000, 256, false, "Red pixel values too high."},
        {1000, 3900, 1000, 256, false, "Green pixel values too high."},
        {1000, 1000, 3900, 256, false, "Blue pixel values too high."},
        {1000, 1000, 1000, 256, true, "No red color in sample."},
        {4095, 1000, 1000, -40, false, "Average red value too high."},
        {1000, 4095, 1000, -40, false, "Average green value too high."},
        {1000, 1000, 4095, -40, false, "Average blue value too high."},
    };
    const PMTRS_STX before = app.m_developParams;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        app.DestroyPictureList();
        app.CreatePictureList();
        LXpicture* p = OpenPicture([&](int, int, int ch) { return ch == 0 ? c.red : ch == 1 ? c.green : c.blue; },
                                   c.darkLevel);
        if (c.previewTooShort)
            app.m_previewImage.m_colourBytes = kReducedWidth * 3 * 2 * 10;  // ten rows
        const double pictureWhite = p->m_header.m_params->afdWhtPtResetRGB[0];
        m_dialogs.Clear();
        app.m_balancePick = 1;
        Click(100, 100);
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        const LXDialogRequest& box = m_dialogs.Requests()[0];
        EXPECT_EQ(box.caption, "White Balance Error");
        EXPECT_EQ(box.text, wxString(c.text) + " \n\nSelect OK to continue sampling.");
        EXPECT_TRUE((box.style & wxCANCEL) != 0);
        EXPECT_EQ(app.m_balancePick, 1) << "OK samples again";
        EXPECT_EQ(std::memcmp(&app.m_developParams, &before, sizeof before), 0);
        EXPECT_EQ(+p->m_header.m_params->afdWhtPtResetRGB[0], pictureWhite);
    }

    m_dialogs.Clear();
    m_dialogs.QueueButton(wxCANCEL);
    Click(100, 100);
    EXPECT_EQ(app.m_balancePick, 0) << "Cancel ends the pick";
    EXPECT_EQ(BalanceButtonPicture(), 91);
}

// A good sample: the averages of the box become the white balance of the application's record
// and of the picture's, the click its balance point, the pick ends and the balance goes on to
// the selected pictures. The box lies about the click, inside the preview's edges, or about the
// stored sample point in panel mode.
TEST_F(BalanceSampleTest, AGoodSampleBalancesFromItsBox)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* what;
        int size;
        int px, py;
        int panelMode;
        int storedX, storedY;  // full-resolution pixels
        double column, row;    // mean column and row of the box
    };
    const Case cases[] = {
        {"about the click", 5, 50, 40, 0, 0, 0, 49, 39},
        {"size 0 samples one pixel", 0, 50, 40, 0, 0, 0, 50, 40},
        {"at the right edge", 5, 199, 40, 0, 0, 0, 194, 39},
        {"at the bottom edge", 5, 50, 149, 0, 0, 0, 49, 144},
        {"stored point in panel mode", 1, 10, 10, 1, 100, 60, 50, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.DestroyPictureList();
        app.CreatePictureList();
        app.m_developParams = MakeCameraRecord();
        // Red follows the column, blue the row.
        LXpicture* p =
            OpenPicture([](int x, int y, int ch) { return ch == 0 ? 1500 + 2 * x : ch == 1 ? 2000 : 1600 + 2 * y; });
        app.m_sampleSize = static_cast<std::int16_t>(c.size);
        app.m_balancePanelMode = c.panelMode;
        app.m_balanceSamplePoint[0] = c.storedX;
        app.m_balanceSamplePoint[1] = c.storedY;
        app.m_balancePick = 1;
        m_dialogs.Clear();
        m_reported.clear();
        Click(c.px, c.py);
        EXPECT_TRUE(m_dialogs.Requests().empty());
        const double red = 1500 + 2 * c.column, green = 2000, blue = 1600 + 2 * c.row;
        const PMTRS_STX& own = app.m_developParams;
        EXPECT_DOUBLE_EQ(+own.afdWhtPtResetRGB[0], red);
        EXPECT_DOUBLE_EQ(+own.afdWhtPtResetRGB[1], green);
        EXPECT_DOUBLE_EQ(+own.afdWhtPtResetRGB[2], blue);
        EXPECT_DOUBLE_EQ(+own.afdWhtPtChangedRGBf[0], red);
        EXPECT_DOUBLE_EQ(+own.afdWhtPtChangedRGBf[2], blue);
        EXPECT_EQ(+own.wBalanceX, 2 * c.px);
        EXPECT_EQ(+own.wBalanceY, 2 * c.py);
        EXPECT_DOUBLE_EQ(+p->m_header.m_params->afdWhtPtResetRGB[0], red);
        EXPECT_DOUBLE_EQ(+p->m_header.m_params->afdWhtPtResetRGB[2], blue);
        EXPECT_EQ(app.m_balancePick, 0);
        EXPECT_EQ(BalanceButtonPicture(), 91);
        // The balance goes on to the picture's file; this one has none, so it is named.
        ASSERT_TRUE(LXPumpEventsUntil([&] { return !m_reported.empty(); }, 30000));
        EXPECT_TRUE(m_reported[0].StartsWith("a_001.dng: ")) << m_reported[0];
    }
}

// With a camera back attached, its working record takes the balance point and the white point.
TEST_F(BalanceSampleTest, TheCameraWorkingRecordTakesTheBalance)
{
    LXApp& app = wxGetApp();
    wxFileName::Mkdir(app.m_dataFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    ASSERT_GE(LXZpSimAttach("R746", "BAL01"), 0);
    ASSERT_EQ(zpOpenCamera(), 0);
    zpParamCamera();
    PMTRS_STX* working = zpCurrentParams();
    ASSERT_NE(working, nullptr);
    app.m_deviceCount = 1;
    OpenPicture([](int, int, int ch) { return ch == 0 ? 1500 : ch == 1 ? 2500 : 1200; });
    m_dialogs.Clear();
    // The picture has no file to take the balance: it is reported.
    m_reported.clear();
    Click(60, 70);
    EXPECT_TRUE(LXPumpEventsUntil([&] { return !m_reported.empty(); }, 30000));
    for (const LXDialogRequest& r : m_dialogs.Requests())
        ADD_FAILURE() << r.caption << ": " << r.text;
    EXPECT_EQ(+working->wBalanceX, 120);
    EXPECT_EQ(+working->wBalanceY, 140);
    EXPECT_DOUBLE_EQ(+working->afdWhtPtResetRGB[0], 1500);
    EXPECT_DOUBLE_EQ(+working->afdWhtPtResetRGB[1], 2500);
    EXPECT_DOUBLE_EQ(+working->afdWhtPtChangedRGBf[2], 1200);
    EXPECT_EQ(app.m_balancePick, 0);

    // Tables the working record cannot be built with: "Neutral Balance" says so, the working
    // record keeps its white point, the picture and the application keep the new one, and the
    // balance goes no further.
    for (int j = 0; j < 3; ++j)
        working->a2fdMatRGBmFromRGBf_Basic[0][j] = j == 0 ? -1.0 : 0.0;
    app.DestroyPictureList();
    app.CreatePictureList();
    LXpicture* p = OpenPicture([](int, int, int ch) { return ch == 0 ? 1700 : ch == 1 ? 2400 : 1300; });
    m_frame->SetStatusField(8, "");
    m_dialogs.Clear();
    app.m_balancePick = 1;
    Click(30, 20);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Neutral Balance");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Error in table calculation.");
    EXPECT_DOUBLE_EQ(+working->afdWhtPtResetRGB[0], 1500);
    EXPECT_DOUBLE_EQ(+p->m_header.m_params->afdWhtPtResetRGB[0], 1700);
    EXPECT_DOUBLE_EQ(+app.m_developParams.afdWhtPtResetRGB[0], 1700);
    EXPECT_EQ(+working->wBalanceX, 60);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(8), "");
}

// A monochrome picture goes to the balance options; cancelled, they end the pick without
// balancing anything. A monochrome Triple-Shot picture is sampled as colour.
TEST_F(BalanceSampleTest, MonochromePicturesOpenTheBalanceOptions)
{
    LXApp& app = wxGetApp();
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "camera mono" : "developed mono");
        app.DestroyPictureList();
        app.CreatePictureList();
        app.m_developParams = MakeCameraRecord();
        LXpicture* p = OpenPicture([](int, int, int) { return 1800; });
        (kind == 0 ? p->m_header.m_params->siCameraMono : p->m_header.m_params->siDevelopMono) = 1;
        app.balanceKind = static_cast<std::int16_t>(kind);
        app.m_balancePick = 1;
        m_status8.clear();
        bool shown = false;
        int looks = 0;
        std::function<void()> cancel = [&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<lxBalanceDialog*>(w); d != nullptr && d->IsModal()) {
                    shown = true;
                    d->EndModal(wxID_CANCEL);
                    return;
                }
            if (++looks < 20)
                wxTheApp->CallAfter([&] { cancel(); });
        };
        wxTheApp->CallAfter([&] { cancel(); });
        Click(50, 50);
        EXPECT_TRUE(shown);
        EXPECT_EQ(app.m_balancePick, 0);
        EXPECT_EQ(BalanceButtonPicture(), 91);
        EXPECT_EQ(app.balanceKind, kind) << "Cancel stores nothing";
        EXPECT_TRUE(m_status8.empty()) << "no balance runs";
        EXPECT_DOUBLE_EQ(+app.m_developParams.afdWhtPtResetRGB[0], 1900.0) << "nothing is balanced";
        EXPECT_EQ(+app.m_developParams.wBalanceX, 0);
    }

    app.DestroyPictureList();
    app.CreatePictureList();
    LXpicture* triple = OpenPicture([](int, int, int ch) { return 1000 + 500 * ch; });
    triple->m_header.m_params->siCameraMono = 1;
    triple->m_header.m_params->tripleShot = 1;
    app.m_balancePick = 1;
    Click(50, 50);
    EXPECT_DOUBLE_EQ(+app.m_developParams.afdWhtPtResetRGB[0], 1000);
    EXPECT_DOUBLE_EQ(+app.m_developParams.afdWhtPtResetRGB[2], 2000);
    EXPECT_EQ(app.m_balancePick, 0);
}

// The pick mode toggles with the bar's balance button, shown on the button; without a picture,
// or a picture without a record, a click does nothing.
TEST_F(BalanceSampleTest, PickModeTogglesAndNeedsAPictureWithARecord)
{
    LXApp& app = wxGetApp();
    app.m_balancePick = 0;
    PostMenu(10201);
    EXPECT_EQ(app.m_balancePick, 1);
    EXPECT_EQ(BalanceButtonPicture(), 90);
    PostMenu(10202);
    EXPECT_EQ(app.m_balancePick, 0);
    EXPECT_EQ(BalanceButtonPicture(), 91);

    app.m_balancePick = 1;
    Click(50, 50);
    LXpicture* p = OpenPicture([](int, int, int) { return 3999; });
    LXFreeParams(p->m_header.m_params);
    p->m_header.m_params = nullptr;
    Click(50, 50);
    EXPECT_EQ(app.m_balancePick, 1);
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_EQ(+app.m_developParams.wBalanceX, 0);
}
