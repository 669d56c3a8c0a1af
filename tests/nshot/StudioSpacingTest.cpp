// The N-shot table editor as laid out for the toolkit's fonts: no empty band between the top
// rows and the selected panel's frame nor under the last line, one font size along the row of
// Edit all buttons, and the aperture column's caption naming the apertures its choices offer.

#include <algorithm>
#include <set>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "StudioTestSupport.h"

namespace {

class StudioSpacing : public StudioTest {};

// The lowest bottom edge of the dialog's shown controls, in client coordinates.
int LowestControl(wxWindow& dialog)
{
    int bottom = 0;
    for (wxWindow* w : dialog.GetChildren())
        if (w->IsShown())
            bottom = std::max(bottom, w->GetRect().GetBottom() + 1);
    return bottom;
}

}  // namespace

TEST_F(StudioSpacing, NoEmptyBandAboveThePanelFrameOrUnderTheLastLine)
{
    for (int panels : {0, 3, 12}) {
        SCOPED_TRACE(testing::Message() << panels << " panels");
        AttachPanels(panels);
        auto dialog = Open();
        lxStudioDialog& d = *dialog;
        // Between the "next >" choice and the selected panel's frame stands only the row of the
        // panel check boxes (shown by "Show Panels"), with its button.
        int panelRow = 11;
        for (int n = 0; n < panels; ++n)
            panelRow = std::max(panelRow, d.m_panelChecks[n]->GetSize().y);
        const int band = d.m_panelBox->GetPosition().y - (d.m_nextChoice->GetRect().GetBottom() + 1);
        EXPECT_GE(band, panelRow);
        EXPECT_LE(band, panelRow + 12);
        EXPECT_GE(d.m_showPanelsButton->GetPosition().y, d.m_nextChoice->GetRect().GetBottom());
        EXPECT_LE(d.m_showPanelsButton->GetRect().GetBottom(), d.m_panelBox->GetPosition().y);
        // The narrow dialog ends a margin under its lowest control.
        d.SetSize(d.NarrowSize());
        const int under = d.GetClientSize().y - LowestControl(d);
        EXPECT_GE(under, 0);
        EXPECT_LE(under, 16);
    }
}

TEST_F(StudioSpacing, TheEditAllButtonsShareOneFont)
{
    auto dialog = Open();
    lxStudioDialog& d = *dialog;
    std::set<int> sizes;
    for (wxButton* b : {d.m_colorEditAllButton, d.m_durationEditAllButton, d.m_powerEditAllButton,
                        d.m_speedEditAllButton, d.m_delayEditAllButton, d.m_fstopEditAllButton,
                        d.m_nlightEditAllButton})
        sizes.insert(b->GetFont().GetPointSize());
    EXPECT_EQ(sizes.size(), 1u);
    EXPECT_EQ(*sizes.begin(), d.m_durationTexts[0]->GetFont().GetPointSize());
}

TEST_F(StudioSpacing, TheApertureCaptionNamesTheLensRange)
{
    LXApp& app = wxGetApp();
    const std::int16_t savedMin = app.m_lensMinFIndex, savedMax = app.m_lensMaxFIndex;
    struct Case {
        std::int16_t min, max;
    } cases[] = {{50, 110}, {30, 110}, {20, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lens " << c.min << " to " << c.max);
        app.m_lensMinFIndex = c.min;
        app.m_lensMaxFIndex = c.max;
        auto dialog = Open();
        lxStudioDialog& d = *dialog;
        const wxChoice* stops = d.m_fstopChoices[0];
        ASSERT_GT(stops->GetCount(), 1u);
        EXPECT_EQ(d.m_fstopRangeLabel->GetLabel(),
                  "(" + stops->GetString(0) + " to " + stops->GetString(stops->GetCount() - 1) + ")");
        // The caption is laid out at its width.
        EXPECT_GE(d.m_fstopRangeLabel->GetSize().x,
                  d.m_fstopRangeLabel->GetTextExtent(d.m_fstopRangeLabel->GetLabel()).x);
    }
    app.m_lensMinFIndex = savedMin;
    app.m_lensMaxFIndex = savedMax;
}
