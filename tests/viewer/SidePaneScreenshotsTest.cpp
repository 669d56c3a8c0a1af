// Pictures of the main window with its side pane for a person to look at: with
// LORVEX_KEEP_TEST_FILES set, each shot of the screen is kept as a PNG file. What they show is
// checked by the other tests; here only that the window was drawn.

#include <cstring>
#include <fstream>

#include <wx/filename.h>

#include "ViewFixtures.h"
#include "common/LXScreenShots.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxInfoWindow.h"
#include "ui/viewer/lxSideGraph.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"

namespace {

class SidePaneScreenshotsTest : public LXViewTest {
protected:
    // The main window as the screen shows it.
    void Keep(const wxString& name)
    {
        m_frame->Refresh();
        m_frame->Update();
        const wxImage screen = LXShootSettled([this] { return m_frame->GetScreenRect(); });
        ASSERT_TRUE(screen.IsOk()) << name;
        wxRect rect = m_frame->GetScreenRect();
        rect.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
        ASSERT_FALSE(rect.IsEmpty()) << name;
        const wxString path = TempPath(name + ".png");
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        ASSERT_TRUE(screen.GetSubImage(rect).SaveFile(path, wxBITMAP_TYPE_PNG));
        LXKeepTestFile(path, "sidepane-" + name + ".png");
    }
};

}  // namespace

TEST_F(SidePaneScreenshotsTest, ThirtyThumbnailsHistogramNavigatorAndInfoBar)
{
    LXApp& app = wxGetApp();
    const wxString folder = m_root + "/thirty/";
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    const bool haveConvert = LXHaveTool("convert");
    for (int i = 0; i < 30; ++i) {
        const wxString stem = i % 7 == 3 ? "a_rather_long_picture_name_for_the_strip" : "shot";
        if (haveConvert && i % 5 == 4) {
            const wxString tif = folder + wxString::Format("%s_%03d.tif", stem, i + 1);
            LXRunTool({"convert", "-size", "300x200", i % 2 ? "plasma:fractal" : "gradient:orange-navy", "-depth",
                       "8", "-type", "TrueColor", "-compress", "none", std::string(tif.utf8_str())});
        } else {
            ASSERT_TRUE(WriteSceneDng(folder + wxString::Format("%s_%03d.dng", stem, i + 1), 600, 400, i % 3 == 1 ? 1 : 0,
                                      i % 6 == 5));
        }
    }
    app.m_filenamesUnderThumbs = 1;
    app.m_overviewWidth = 0;
    MakeView(700, 600);
    m_frame->SetSize(1200, 900);
    m_frame->Show();
    app.m_workingFolder = folder;
    PostMenu(10083);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_contactRunning == 0; }, 60000));
    Drain();
    ASSERT_GE(app.PictureCount(), 20);
    // One developed picture (no blue frame), some marked, the current one in light red.
    LXpicture* developed = app.GetPicture(2);
    const wxString processed = m_root + "/developed.tif";
    std::ofstream(processed.fn_str().data()) << "x";
    LXStoreNarrow(developed->m_header.m_fileSettings.processedPath, processed);
    app.GetPicture(4)->m_marked = 1;
    app.GetPicture(5)->m_marked = 1;
    app.m_currentPicture = 1;
    m_frame->m_sideWindow->ShowHistogram(256);
    m_frame->m_sideWindow->RefreshThumbnails(false);
    Keep("strip");

    // The histogram of a light-meter box on the current picture's view.
    ASSERT_EQ(ShowPicture(*app.GetPicture(1)), 0);
    app.m_rangeOn = 1;
    app.m_meterHistogram = 1;
    app.m_displayMeterBox = LXcropRect{20, 20, 200, 150, 0, 0, 0};
    for (int k = 0; k < 7; ++k) {
        app.m_meterRange[k] = static_cast<std::uint16_t>(k * 36);
        app.m_meterRange[7 + k] = static_cast<std::uint16_t>(k * 36 + 36);
        app.m_meterRange[14 + k] = static_cast<std::uint16_t>(255 - k * 30);
        app.m_meterRange[21 + k] = static_cast<std::uint16_t>(k * 36);
        app.m_meterRange[28 + k] = static_cast<std::uint16_t>(128);
    }
    m_frame->m_sideWindow->RefreshHistogram();
    m_frame->m_infoWindow->ShowMessage("Capturing shot 3/10...", true);
    Keep("histogram-infobar");

    // The navigator while the view is zoomed.
    app.m_rangeOn = 0;
    app.m_meterHistogram = 0;
    app.m_zoomLevel = 1;
    m_frame->m_infoWindow->Dismiss();
    m_frame->m_sideWindow->RefreshHistogram();
    Keep("navigator");
    app.m_zoomLevel = 0;
    EXPECT_GT(m_frame->m_sideWindow->Thumbnails()->m_columns, 0);
}
