// The info bar's close box says what a click on it does: during a live preview it ends the
// preview (its tooltip said only that it hid the message).
#include <wx/bmpbuttn.h>

#include "ViewFixtures.h"
#include "common/LXRealMenu.h"
#include "ui/viewer/lxInfoWindow.h"

class InfoBarCloseTip : public LXViewTest {};

TEST_F(InfoBarCloseTip, TheCloseBoxSaysItStopsTheLivePreview)
{
    MakeView();
    lxInfoWindow* info = m_frame->m_infoWindow;
    ASSERT_NE(info, nullptr);
    m_frame->Show();
    ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
    struct Case {
        int state;
        const char* tip;
    };
    const Case cases[] = {{5, "Stop the live preview"}, {6, "Stop the live preview"}, {4, "Hide this message"},
                          {6, "Stop the live preview"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        m_frame->SetCaptureState(c.state);
        wxBitmapButton* close = nullptr;
        for (wxWindow* child : info->Bar()->GetChildren())
            if (auto* b = dynamic_cast<wxBitmapButton*>(child))
                close = b;
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->IsShownOnScreen());
        EXPECT_EQ(close->GetToolTipText(), c.tip);
    }
    m_frame->SetCaptureState(0);
}
