// "N-Shot Table Setup" read whole: narrow and widened to its N-light area, in both editions,
// with and without light panels, with the panel check boxes shown.
#include "nshot/StudioTestSupport.h"
#include "settings/LayoutCheck.h"

#include <wx/bmpbuttn.h>

namespace {

class StudioReadable : public StudioTest {};

TEST_F(StudioReadable, EveryStateIsReadable)
{
    struct Case {
        int edition;
        int panels;
    } cases[] = {{1, 0}, {1, 3}, {2, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "edition " << c.edition << ", panels " << c.panels);
        wxGetApp().m_edition = c.edition;
        AttachPanels(c.panels);
        auto dialog = Open();
        lxStudioDialog& d = *dialog;
        RunModal(d, [&] {
            const auto expectReadable = [&](const char* state) {
                SCOPED_TRACE(state);
                ASSERT_TRUE(LXWaitForLayout(d)) << "the layout never settled";
                // Only what is inside the dialog's window counts: the N-light area of the narrow
                // dialog lies beyond its edge on purpose.
                LXLayoutOptions options;
                for (wxWindow* w : d.GetChildren())
                    if (w->GetRect().x >= d.GetClientSize().x)
                        options.skip.push_back(w);
                LXExpectReadable(d, options);
            };
            expectReadable("narrow");
            Press(d.m_showPanelsButton);
            expectReadable("panels shown");
            Press(d.m_nlightButton);
            expectReadable("widened");
            Press(d.m_cancelButton);
        });
        dialog.reset();
        TearDown();
        SetUp();
    }
}

}  // namespace
