// The thumbnail strip over a long list (2,000 pictures, each thumbnail its own colour): wherever
// it is scrolled, and after the list changes between two paints (a picture removed or moved
// before the first visible one, the list sorted, a picture added), every visible cell shows the
// picture at its place in the list. With LORVEX_KEEP_TEST_FILES set the strip's pictures are kept.

#include <cstring>
#include <fstream>
#include <functional>

#include <wx/frame.h>
#include <wx/image.h>

#include "ViewFixtures.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxSideThumb.h"

namespace {

constexpr int kStripBase = 32;  // stored thumbnail edge
constexpr int kCount = 2000;

// The colour of a picture's thumbnail, told apart from every other of the list by its number.
wxColour NumberColour(int number)
{
    return wxColour(static_cast<unsigned char>(40 + (number >> 8) * 20), static_cast<unsigned char>(number & 0xFF),
                    static_cast<unsigned char>(255 - (number & 0xFF)));
}

class StripLongListTest : public LXViewTest {
protected:
    void SetUp() override
    {
        LXViewTest::SetUp();
        LXApp& app = wxGetApp();
        app.CreatePictureList();
        app.m_thumbMaxSize = kStripBase;
        app.m_thumbDisplayPercent = 100;
        app.m_thumbSidePanelPercent = 100;
        app.m_filenamesUnderThumbs = 1;
        app.m_colorManagementOn = 0;  // the thumbnails' bytes as they are
        app.m_overviewWidth = 0;
        app.m_currentPicture = 0;
        m_parent = new wxFrame(nullptr, wxID_ANY, "strip", wxDefaultPosition, wxSize(400, 600));
        wxWindow* panel = new wxWindow(m_parent, wxID_ANY);
        m_strip = new lxSideThumb(panel, 5001, wxDefaultPosition, wxDefaultSize, 0, wxString());
        m_parent->Show();
        for (int i = 0; i < kCount; ++i)
            Add(i);
    }

    void TearDown() override
    {
        m_parent->Destroy();
        Drain();
        wxGetApp().DestroyPictureList();
        LXViewTest::TearDown();
    }

    // Picture number n, named by its number (its file is there, so its caption is its name), its
    // thumbnail of its colour.
    void Add(int number)
    {
        LXpicture* p = wxGetApp().NewPicture();
        const wxString path = TempPath(wxString::Format("strip_%04d.dng", number));
        std::ofstream(path.fn_str()) << number;
        LXNamePicture(*p, path);
        p->m_thumbBytes = kStripBase * kStripBase * 3;
        p->m_thumbnail = new std::uint8_t[p->m_thumbBytes];
        const wxColour c = NumberColour(number);
        for (int k = 0; k < kStripBase * kStripBase; ++k) {
            p->m_thumbnail[3 * k] = c.Blue();  // stored blue, green, red
            p->m_thumbnail[3 * k + 1] = c.Green();
            p->m_thumbnail[3 * k + 2] = c.Red();
        }
    }

    static int NumberOf(const LXpicture& p)
    {
        long n = -1;
        LXLoadNarrow(p.m_fileName).Mid(6, 4).ToLong(&n);
        return static_cast<int>(n);
    }

    void LayOut(int w, int h)
    {
        m_strip->SyncSettings();
        for (int pass = 0; pass < 3 && m_strip->GetClientSize() != wxSize(w, h); ++pass) {
            m_strip->SetClientSize(w, h);
            ASSERT_TRUE(m_strip->Layout());
        }
        ASSERT_TRUE(m_strip->Layout());
    }

    // Each visible cell shows the thumbnail colour of the picture at its place in the list, and
    // the last row shows the end of the list when it is reached. Returns the first visible index.
    int ExpectCellsShowTheList()
    {
        LXApp& app = wxGetApp();
        const wxImage strip = m_strip->StripBitmap().ConvertToImage();
        const int first = m_strip->FirstVisibleRow() * m_strip->m_columns;
        const int cells = std::min(m_strip->m_visibleRows * m_strip->m_columns, app.PictureCount() - first);
        int checked = 0;
        for (int k = 0; k < cells; ++k) {
            m_strip->GetCellRect(k);
            const int x = (m_strip->m_cellLeft + m_strip->m_cellRight) / 2;
            const int y = (m_strip->m_cellTop + m_strip->m_cellBottom) / 2;
            if (x >= strip.GetWidth() || y >= strip.GetHeight())
                continue;  // a row cut by the strip's lower edge
            ++checked;
            const wxColour want = NumberColour(NumberOf(*app.GetPicture(first + k)));
            const wxColour got(strip.GetRed(x, y), strip.GetGreen(x, y), strip.GetBlue(x, y));
            EXPECT_EQ(got, want) << "cell " << k << " of first " << first << ": picture "
                                 << NumberOf(*app.GetPicture(first + k));
        }
        EXPECT_GT(checked, 2 * m_strip->m_columns);
        return first;
    }

    void Keep(const wxString& name)
    {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        const wxString path = TempPath(name + ".png");
        ASSERT_TRUE(m_strip->StripBitmap().ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG));
        LXKeepTestFile(path, "strip-" + name + ".png");
    }

    wxFrame* m_parent = nullptr;
    lxSideThumb* m_strip = nullptr;
};

}  // namespace

TEST_F(StripLongListTest, EveryCellShowsThePictureAtItsPlaceWhereverTheStripIsAndAfterChanges)
{
    LXApp& app = wxGetApp();
    LayOut(300, 500);
    ASSERT_GE(m_strip->m_columns, 3);
    const int pitch = m_strip->m_rowPitch;
    ExpectCellsShowTheList();
    Keep("top");

    m_strip->ScrollToEnd();
    ASSERT_TRUE(m_strip->Layout());
    const int atEnd = ExpectCellsShowTheList();
    EXPECT_GE(atEnd + m_strip->m_visibleRows * m_strip->m_columns, kCount) << "the end of the list is shown";
    Keep("end");

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"to the middle", [&] { m_strip->ScrollBy(-(m_strip->m_scrollPos / 2 / pitch) * pitch); }},
        {"one row down", [&] { m_strip->ScrollBy(pitch); }},
        {"three rows up", [&] { m_strip->ScrollBy(-3 * pitch); }},
        {"a picture before the first visible one removed",
         [&] { app.RemovePictureAt(m_strip->FirstVisibleRow() * m_strip->m_columns - 5); }},
        {"a picture moved from the end to the start", [&] { app.MovePicture(0, app.PictureCount() - 1); }},
        // Length and ends stay: only the list's own count of changes tells.
        {"a picture from past the visible ones moved before them",
         [&] { app.MovePicture(10, app.PictureCount() - 10); }},
        {"a visible picture swapped with one before it",
         [&] { app.SwapPictures(20, m_strip->FirstVisibleRow() * m_strip->m_columns + 2); }},
        {"the list sorted by name", [&] { app.SortPictures(10025); }},
        {"a picture added at the end, one row down",
         [&] {
             Add(kCount);
             m_strip->ScrollBy(pitch);
         }},
        {"back to the end", [&] { m_strip->ScrollToEnd(); }},
        {"a picture at the start removed while at the end", [&] { app.RemovePictureAt(0); }},
        {"back to the top", [&] { m_strip->ScrollToTop(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ASSERT_TRUE(m_strip->Layout());  // what a paint draws
        ExpectCellsShowTheList();
    }
    m_strip->ScrollBy(200 * pitch);
    ASSERT_TRUE(m_strip->Layout());
    Keep("middle");
}
