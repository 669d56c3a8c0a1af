// Controls of fixed-place dialogs as the toolkit draws them: the Balance Options level slider shows
// its thumb (the dialog's grey painted it over) and is as high as thumb and tick marks need, and
// the Serial Status port box shows a port's whole name ("COM1" showed as "CC").

#include <algorithm>

#include <wx/slider.h>
#include <wx/textctrl.h>

#include "BackDialogSupport.h"
#include "ui/frame/lxBalanceDialogs.h"
#include "settings/DialogTestSupport.h"

namespace {

class FittedControlsTest : public LXFrameTest {};
class SerialPortBoxTest : public BackDialogTest {};

}  // namespace

TEST_F(FittedControlsTest, TheBalanceLevelSliderShowsItsThumb)
{
    lxBalanceDialog d(nullptr, 0);
    ASSERT_TRUE(d.Init());
    wxSize size, best;
    int lightPixels = -1;
    RunModal(d, [&] {
        for (int i = 0; i < 5; ++i)
            wxTheApp->Yield(true);
        wxSlider* slider = d.LevelSlider();
        size = slider->GetSize();
        slider->InvalidateBestSize();
        best = slider->GetBestSize();
        for (const std::string& fault : LXLayoutFaults(d))
            ADD_FAILURE() << fault;
        // The thumb is drawn lighter than the dialog's grey (225); the track alone is darker.
        const wxImage shot = ShootDialog(d, m_root, "balance-options-slider");
        if (shot.IsOk()) {
            const wxPoint at = slider->GetScreenPosition() - d.GetScreenPosition();
            lightPixels = 0;
            for (int y = std::max(0, at.y); y < std::min(shot.GetHeight(), at.y + size.y); ++y)
                for (int x = std::max(0, at.x); x < std::min(shot.GetWidth(), at.x + size.x); ++x)
                    if (shot.GetRed(x, y) >= 240 && shot.GetGreen(x, y) >= 240 && shot.GetBlue(x, y) >= 240)
                        ++lightPixels;
        }
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_GE(size.y, best.y);
    EXPECT_EQ(size.x, 100) << "the slider keeps its drawn length";
    ASSERT_GE(lightPixels, 0) << "the screen could not be read";
    EXPECT_GE(lightPixels, 20) << "no thumb on the slider";
}

TEST_F(SerialPortBoxTest, ThePortBoxShowsAPortNameWhole)
{
    auto dialog = MakeDialog();
    lxBackTabs& t = *dialog->m_tabs;
    wxTextCtrl* port = t.m_portText;
    for (const char* name : {"COM1", "COM12"}) {
        SCOPED_TRACE(name);
        EXPECT_GE(port->GetSize().x, port->GetSizeFromTextSize(port->GetTextExtent(name).x).x);
    }
    // What stands right of it on the line is not covered.
    EXPECT_LT(port->GetRect().GetRight(), t.m_purgeButton->GetPosition().x);
}
