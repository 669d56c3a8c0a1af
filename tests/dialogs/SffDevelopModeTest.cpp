// The "Develop Multispectral Color" form of the Files and Folders dialog as the user meets it:
// the multispectral group stands at the top of its page, where the hidden target group would
// be, with no empty band above it or under the page's last line, and Escape closes the dialog
// as soon as it is open, before any click gave a control the keyboard.

#include <algorithm>

#include <wx/statbox.h>
#include <wx/uiaction.h>

#include "SffTestSupport.h"

namespace {

class SffDevelopModeTest : public SffTest {};

// The lowest bottom edge of the page's shown controls.
int LowestShown(wxWindow* page)
{
    int bottom = 0;
    for (wxWindow* w : page->GetChildren())
        if (w->IsShown())
            bottom = std::max(bottom, w->GetRect().GetBottom() + 1);
    return bottom;
}

}  // namespace

TEST_F(SffDevelopModeTest, TheMultispectralGroupTakesThePageTopAndEscapeCloses)
{
    for (const int eventValue : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "event value " << eventValue);
        lxSFFDialog d(nullptr, DialogTitle(2), 2, eventValue);
        ASSERT_TRUE(d.Init());
        lxSFFTabs& t = *d.m_tabs;
        bool open = true;
        const int end = RunModal(d, [&] {
            for (int i = 0; i < 5; ++i)
                wxTheApp->Yield(true);
            // Where the set-up shows the target group, the develop form shows its own group.
            EXPECT_EQ(t.m_multispectralBox->GetPosition().y, t.m_targetBox->GetPosition().y);
            // The page ends a margin under its last line: no band is left at the foot either.
            const int under = t.m_calibratePage->GetClientSize().y - LowestShown(t.m_calibratePage);
            EXPECT_GE(under, 0);
            EXPECT_LE(under, 40);
            // Escape, typed at once.
            d.Raise();
            LXPumpEventsUntil([&] { return d.IsActive(); }, 2000);
            wxUIActionSimulator sim;
            sim.Char(WXK_ESCAPE);
            open = !LXPumpEventsUntil([&] { return !d.IsModal(); }, 3000);
            if (open)
                d.EndModal(kStillOpen);
        });
        EXPECT_FALSE(open);
        EXPECT_EQ(end, wxID_CANCEL);
    }
}
