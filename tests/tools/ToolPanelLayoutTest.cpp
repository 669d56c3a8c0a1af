// The tool panels as a user sees them: sliders the toolkit can draw and use, fields wide enough
// for the largest number they hold, and no control cut or covered.

#include <wx/slider.h>

#include "settings/LayoutCheck.h"
#include "ui/tools/LXImageRange.h"
#include "ui/tools/LXRangeMap.h"
#include "tools/SharpenToolSupport.h"

namespace {

std::string Faults(const wxWindow& pane)
{
    return LXLayoutReport(LXLayoutFaults(pane));
}

// A one-line field shows text whole when it is as wide as the toolkit says that text needs. The
// toolkit is asked about a hidden twin of the field (same style and font): once a GTK field is on
// screen, its measure counts the field's inner padding twice, and a shot shows "255" whole, with
// room to spare, in a field that measure calls too narrow.
void ExpectShowsWhole(wxTextCtrl* field, const wxString& text)
{
    auto* twin = new wxTextCtrl;
    twin->Hide();
    ASSERT_TRUE(twin->Create(field->GetParent(), wxID_ANY, wxString(), wxPoint(-500, -500), field->GetSize(),
                             field->GetWindowStyle()));
    twin->SetFont(field->GetFont());
    const int needs = twin->GetSizeFromTextSize(twin->GetTextExtent(text).x).x;
    twin->Destroy();
    EXPECT_GE(field->GetSize().x, needs) << "field " << field->GetId() << " cuts \"" << text << "\"";
}

}  // namespace

// GTK draws nothing of a scale lower than its own least height (and warns of a negative content
// height), so each slider is at least that high, lies inside the pane and is covered by nothing.
TEST_F(SharpenToolTest, SlidersAreDrawnWholeInsideThePane)
{
    LXImageSharp* tool = OpenTool();
    ASSERT_NE(tool, nullptr);
    // A window wide enough for the whole panel (with GTK's wider buttons the panel is about 860
    // pixels wide).
    m_window->SetClientSize(900, 300);
    Photograph(m_window, "tools-sharpen-sliders");
    wxWindow* pane = m_window->m_toolPane;
    for (wxSlider* slider : tool->m_sliders) {
        SCOPED_TRACE(slider->GetToolTipText().ToStdString());
        ASSERT_TRUE(slider->IsShown());
        slider->InvalidateBestSize();
        EXPECT_GE(slider->GetSize().y, slider->GetBestSize().y);
        EXPECT_TRUE(wxRect(pane->GetClientSize()).Contains(slider->GetRect()))
            << "slider at " << slider->GetPosition().y << " height " << slider->GetSize().y << " in a pane of "
            << pane->GetClientSize().y;
    }
    for (wxTextCtrl* field : tool->m_fields)
        ExpectShowsWhole(field, field == tool->m_fields[2] ? "1000" : "50");
    const std::string faults = Faults(*pane);
    EXPECT_TRUE(faults.empty()) << faults;
}

class RangePanelLayoutTest : public LXToolsTest {};

// The level fields show levels in the user's unit (ink 0-100, actual 0-255, zone 0.0-10.0) and the
// colour fields 0-255: the widest of them shows whole in each.
TEST_F(RangePanelLayoutTest, LevelAndColourFieldsShowThreeDigitsWhole)
{
    MakeMainWindow();
    m_frame->ShowHorizPanel(10385);
    Drain();
    auto* panel = static_cast<LXImageRange*>(m_frame->m_horizWindow->m_rangePanel);
    ASSERT_NE(panel, nullptr);
    Photograph(m_frame->m_horizWindow, "tools-range-fields");
    // The widest texts of the three level units; the colour fields always show 0-255.
    for (wxTextCtrl* field : panel->m_levels)
        for (const char* text : {"100", "255", "10.0"})
            ExpectShowsWhole(field, text);
    for (wxTextCtrl* field : panel->m_colours)
        ExpectShowsWhole(field, "255");
    LXLayoutOptions options;
    options.skip.push_back(panel->m_rangeMap);
    const std::vector<std::string> faults = LXLayoutFaults(*m_frame->m_horizWindow, options);
    EXPECT_TRUE(faults.empty()) << LXLayoutReport(faults);
}
