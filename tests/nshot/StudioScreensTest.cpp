// The N-shot table editor on the screen, narrow and widened, in both editions, with and without
// light panels. Each state is photographed with ImageMagick's import and kept in
// LORVEX_KEEP_TEST_FILES for a person to look at; the pictures are checked where the widening
// must show: the N-light area's heading is drawn at 1020 pixels and absent at 720.

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "StudioTestSupport.h"
#include "common/LXRealMenu.h"

namespace {

// Pixels of the heading colour (40, 80, 160) inside rect, in the dialog's client coordinates.
int HeadingPixels(const wxImage& shot, wxDialog& dialog, const wxRect& rect)
{
    const wxPoint origin = LXClientOnScreen(dialog).GetPosition() - LXOnScreen(dialog).GetPosition();
    int n = 0;
    for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y)
        for (int x = rect.GetLeft(); x <= rect.GetRight(); ++x) {
            const int px = x + origin.x;
            const int py = y + origin.y;
            if (px < 0 || py < 0 || px >= shot.GetWidth() || py >= shot.GetHeight())
                continue;
            const int r = shot.GetRed(px, py), g = shot.GetGreen(px, py), b = shot.GetBlue(px, py);
            if (b > r + 60 && b > g + 40)
                ++n;
        }
    return n;
}

class StudioScreens : public StudioTest {};

TEST_F(StudioScreens, TheNLightAreaShowsOnlyWhenWidened)
{
    LX_REQUIRE_TOOL("import");
    struct Case {
        int edition;
        int panels;
    } cases[] = {{1, 0}, {1, 3}, {2, 0}, {2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "edition " << c.edition << ", panels " << c.panels);
        wxGetApp().m_edition = c.edition;
        AttachPanels(c.panels);
        auto dialog = Open();
        lxStudioDialog& d = *dialog;
        RunModal(d, [&] {
            for (const wxSize size : {d.NarrowSize(), d.WideSize()}) {
                const bool wide = size == d.WideSize();
                d.SetSize(size);
                d.Centre(wxBOTH);
                for (int i = 0; i < 5; ++i)
                    wxTheApp->Yield(true);
                EXPECT_EQ(d.GetSize(), size);
                const wxString name =
                    wxString::Format("nshot-e%d-p%d-%s", c.edition, c.panels, wide ? "wide" : "narrow");
                const wxImage shot = ShootDialog(d, m_root, name);
                ASSERT_TRUE(shot.IsOk());
                const wxRect heading = d.m_nlightsLabel->GetRect();
                const int ink = HeadingPixels(shot, d, heading);
                if (wide)
                    EXPECT_GT(ink, 10) << "the N-LIGHTS heading is drawn";
                else
                    EXPECT_EQ(ink, 0) << "nothing of the N-light area shows";
                // The caption of the selected panel is drawn in every state.
                EXPECT_GT(HeadingPixels(shot, d, d.m_panelSettingsLabel->GetRect()), 10);
            }
            Press(d.m_cancelButton);
        });
        dialog.reset();
        TearDown();
        SetUp();
    }
}

}  // namespace
