// The "Camera Information" dialog opened through the main window, with real keys and clicks: a
// number typed into a trimming or serial field is taken when the field is left (Tab, a click
// elsewhere) and at OK, limited to the field's range as Return takes it, without Return ever
// being pressed.
#include <wx/button.h>
#include <wx/textctrl.h>

#include "BackDialogSupport.h"
#include "common/LXRealMenu.h"
#include "common/LXScreenShots.h"
#include "common/LXTypeKeys.h"

namespace {

class BackLeaveFieldTest : public BackDialogTest {
protected:
    // Clicks a control of the shown dialog with the real pointer and waits until it has the focus.
    static bool ClickInto(wxWindow& control)
    {
        return LXRealClick(control) && LXPumpEventsUntil([&] { return wxWindow::FindFocus() == &control; }, 10000);
    }

    static bool ClickToClose(lxBackDialog& d, wxWindow& button)
    {
        return LXRealClick(button) && LXPumpEventsUntil([&] { return !d.IsModal(); }, 20000);
    }

    // Presses Tab in a field and waits until the focus has left it.
    static bool TabAway(wxTextCtrl* field)
    {
        LXPressKey(WXK_TAB);
        return LXPumpEventsUntil([&] { return wxWindow::FindFocus() != field; }, 10000);
    }

    void SetTrims()
    {
        CameraRecord& r = Record();
        r.params.siCntPxlsX = 4000;
        r.params.siCntPxlsY = 2700;
        r.params.siXBegGood = 10;
        r.params.siXEndGood = 3990;
        r.params.siYBegGood = 10;
        r.params.siYEndGood = 2600;
    }
};

// X begin left with Tab, X end (typed past the sensor) with a click into Y begin, Y end not left
// before the click on OK: all three reach the camera's record, each limited as Return limits it.
TEST_F(BackLeaveFieldTest, TypedTrimsAreTakenOnLeavingAndAtOk)
{
    AttachBacks({"R746"});
    SetTrims();
    const int code = OpenThroughMenu([&](lxBackDialog& d) {
        lxBackTabs& t = *d.m_tabs;
        t.SetSelection(0);
        const wxColour normal = wxGetApp().m_textColour;

        ASSERT_EQ(LXTypeOver(t.m_trimXBeginText, "20"), "20");
        ASSERT_TRUE(TabAway(t.m_trimXBeginText));
        EXPECT_EQ(d.m_xBegGood, 20) << "Tab takes the typed begin";
        EXPECT_EQ(t.m_trimXBeginText->GetForegroundColour(), normal) << "shown as taken";

        ASSERT_EQ(LXTypeOver(t.m_trimXEndText, "5000"), "5000");
        ASSERT_TRUE(ClickInto(*t.m_trimYBeginText));
        EXPECT_EQ(d.m_xEndGood, 3999) << "a click elsewhere takes it, limited to the sensor as Return limits it";
        EXPECT_EQ(t.m_trimXEndText->GetValue(), "3999");

        ASSERT_EQ(LXTypeOver(t.m_trimYEndText, "2500"), "2500");
        // For a person to look at: two fields taken, one still marked as typed.
        EXPECT_TRUE(LXPhotographWindow(d, m_root + "/back-trims-typed.png", "back-trims-typed.png"));
        ASSERT_TRUE(ClickToClose(d, *d.m_okButton));
    });
    EXPECT_EQ(code, kLXDeviceDialogOk);
    const CameraRecord& r = Record();
    EXPECT_EQ(r.params.siXBegGood, 20);
    EXPECT_EQ(r.params.siXEndGood, 3999);
    EXPECT_EQ(r.params.siYBegGood, 10);
    EXPECT_EQ(r.params.siYEndGood, 2500) << "OK takes the value typed into the field it was clicked from";
}

// The serial page's delays and bit rate: Tab takes each as Return does (0 to 100, 4000 to
// 10,000,000); a text that holds no number shows the stored value again at OK.
TEST_F(BackLeaveFieldTest, TypedSerialSettingsAreTakenOnLeavingAndAtOk)
{
    AttachBacks({"R746"});
    LXApp& app = wxGetApp();
    app.spiCsToDataDelay = 7;
    app.spiDataDelay = 8;
    app.spiDataToCsDelay = 9;
    app.spiBitRate = 3000000;
    const int code = OpenThroughMenu([&](lxBackDialog& d) {
        lxBackTabs& t = *d.m_tabs;
        t.SetSelection(3);
        ASSERT_TRUE(LXPumpEventsUntil([&] { return t.m_csdtText->IsShownOnScreen(); }, 10000));
        const struct {
            wxTextCtrl* field;
            const char* typed;
            const char* shown;
        } cases[] = {{t.m_csdtText, "250", "100"}, {t.m_dtdtText, "42", "42"}, {t.m_baudText, "3000", "4000"}};
        for (const auto& c : cases) {
            ASSERT_EQ(LXTypeOver(c.field, c.typed), c.typed);
            ASSERT_TRUE(TabAway(c.field)) << c.typed;
            EXPECT_EQ(c.field->GetValue(), c.shown) << c.typed;
        }
        EXPECT_EQ(app.spiCsToDataDelay, 100);
        EXPECT_EQ(app.spiDataDelay, 42);
        EXPECT_EQ(app.spiBitRate, 4000);

        ASSERT_EQ(LXTypeOver(t.m_dtcsText, "x"), "x");
        ASSERT_TRUE(ClickToClose(d, *d.m_okButton));
        EXPECT_EQ(t.m_dtcsText->GetValue(), "9") << "no number: the stored value is shown again, as Return does";
    });
    EXPECT_EQ(code, kLXDeviceDialogOk);
    EXPECT_EQ(app.spiCsToDataDelay, 100);
    EXPECT_EQ(app.spiDataDelay, 42);
    EXPECT_EQ(app.spiDataToCsDelay, 9);
    EXPECT_EQ(app.spiBitRate, 4000);
}

// At OK a dialog not shown through the window manager (built by its opener and ended at once)
// takes a typed trim too: OK itself takes what no leaving took.
TEST_F(BackLeaveFieldTest, OkTakesATypedTrimWithoutLeavingIt)
{
    AttachBacks({"R746"});
    SetTrims();
    auto dialog = MakeDialog();
    Type(dialog->m_tabs->m_trimYBeginText, "-4");
    EXPECT_EQ(RunOk(*dialog), kLXDeviceDialogOk);
    EXPECT_EQ(Record().params.siYBegGood, 0) << "limited to 0 as Return limits it";
    EXPECT_EQ(dialog->m_tabs->m_trimYBeginText->GetValue(), "0");
}

} // namespace
