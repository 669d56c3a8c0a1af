// The N-shot editor in its own window with real keys and clicks: a value typed into a cell is
// taken when the cell is left (Tab, a click elsewhere) and at OK, limited to its column's range
// as Return takes it; Cancel and Escape drop it; a text that gives no number keeps the editor
// open at OK; the N-light area's test light goes out whichever way the editor closes.

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "NLightTestSupport.h"
#include "common/LXRealMenu.h"
#include "common/LXTypeKeys.h"

namespace {

class StudioLeaveCell : public NLightTest {
protected:
    NShotTable& Stored()
    {
        LXApp& app = wxGetApp();
        return app.m_nshotTables[app.GetActiveNShotIndex()];
    }

    // Clicks a control of the shown editor with the real pointer and waits until it has the focus
    // (a button takes it on the click).
    static bool ClickInto(wxWindow& control)
    {
        return LXRealClick(control) && LXPumpEventsUntil([&] { return wxWindow::FindFocus() == &control; }, 10000);
    }

    // Clicks a button that ends the editor and waits until it has ended.
    static bool ClickToClose(lxStudioDialog& d, wxWindow& button)
    {
        return LXRealClick(button) && LXPumpEventsUntil([&] { return !d.IsModal(); }, 20000);
    }

    bool PanelLit() const
    {
        for (int b = 0; b < m_sim->BridgeCount(); ++b)
            if (m_sim->Bridge(b)->Lit())
                return true;
        return false;
    }
};

// Row 1 left with Tab, row 2 with a click into another cell, row 3 not left at all before the
// click on OK: each is taken, within the speed column's 0.01 ... 60 s, in the editor's table at
// once and in the stored table and its file after OK.
TEST_F(StudioLeaveCell, TypedSpeedsAreTakenOnLeavingAndAtOk)
{
    Stored().speed[0] = Stored().speed[1] = Stored().speed[2] = 1.0;
    auto d = Open();
    const int code = RunModal(*d, [&] {
        NShotTable& edited = d->m_tables[d->m_tableIndex];
        ASSERT_EQ(LXTypeOver(d->m_speedTexts[0], "0.10"), "0.10");
        LXPressKey(WXK_TAB);
        ASSERT_TRUE(LXPumpEventsUntil([&] { return wxWindow::FindFocus() != d->m_speedTexts[0]; }, 10000));
        EXPECT_DOUBLE_EQ(LXField(edited.speed[0]), 0.1) << "Tab takes the typed speed";
        EXPECT_EQ(d->m_speedTexts[0]->GetForegroundColour(), wxGetApp().m_textColour) << "shown as taken";

        ASSERT_EQ(LXTypeOver(d->m_speedTexts[1], "99"), "99");
        ASSERT_TRUE(ClickInto(*d->m_delayTexts[5]));
        EXPECT_DOUBLE_EQ(LXField(edited.speed[1]), 60) << "a click elsewhere takes it, limited as Return limits it";
        EXPECT_EQ(d->m_speedTexts[1]->GetValue().Strip(wxString::both), "60.00");

        ASSERT_EQ(LXTypeOver(d->m_speedTexts[2], "0.001"), "0.001");
        ASSERT_TRUE(ClickToClose(*d, *d->m_okButton));
    });
    ASSERT_EQ(code, wxID_OK);
    EXPECT_DOUBLE_EQ(LXField(Stored().speed[0]), 0.1);
    EXPECT_DOUBLE_EQ(LXField(Stored().speed[1]), 60);
    EXPECT_DOUBLE_EQ(LXField(Stored().speed[2]), 0.01);
    EXPECT_TRUE(Boxes().empty());

    // The file holds them too: the next start reads them.
    Stored().speed[0] = Stored().speed[1] = Stored().speed[2] = 5;
    wxGetApp().LoadNShotTables();
    EXPECT_DOUBLE_EQ(LXField(Stored().speed[0]), 0.1);
    EXPECT_DOUBLE_EQ(LXField(Stored().speed[1]), 60);
    EXPECT_DOUBLE_EQ(LXField(Stored().speed[2]), 0.01);
}

// Cancel and Escape drop what was typed, whether the cell was left before or not.
TEST_F(StudioLeaveCell, CancelAndEscapeDropTypedValues)
{
    struct Case {
        const char* name;
        bool escape;
    };
    for (const Case& c : {Case{"Cancel clicked", false}, Case{"Escape pressed", true}}) {
        SCOPED_TRACE(c.name);
        Stored().speed[4] = 2.0;
        Stored().delay[4] = 0.5;
        auto d = Open();
        const int code = RunModal(*d, [&] {
            ASSERT_EQ(LXTypeOver(d->m_speedTexts[4], "0.25"), "0.25");
            LXPressKey(WXK_TAB);
            ASSERT_EQ(LXTypeOver(d->m_delayTexts[4], "3"), "3");
            if (c.escape) {
                LXPressKey(WXK_ESCAPE);
                ASSERT_TRUE(LXPumpEventsUntil([&] { return !d->IsModal(); }, 20000));
            } else {
                ASSERT_TRUE(ClickToClose(*d, *d->m_cancelButton));
            }
        });
        EXPECT_EQ(code, wxID_CANCEL);
        EXPECT_DOUBLE_EQ(LXField(Stored().speed[4]), 2.0);
        EXPECT_DOUBLE_EQ(LXField(Stored().delay[4]), 0.5);
        EXPECT_TRUE(Boxes().empty()) << "no word about a text that was dropped anyway";
    }
}

// A text that gives no number, left by the click on OK: one box says so, the cell shows its value
// again and the editor stays open; the next OK stores the table as it was.
TEST_F(StudioLeaveCell, ATextWithoutANumberKeepsTheEditorOpenAtOk)
{
    Stored().speed[5] = 1.5;
    auto d = Open();
    const int code = RunModal(*d, [&] {
        ASSERT_EQ(LXTypeOver(d->m_speedTexts[5], "fast"), "fast");
        ASSERT_TRUE(LXRealClick(*d->m_okButton));
        ASSERT_TRUE(LXPumpEventsUntil([&] { return !Boxes().empty(); }, 20000));
        LXPumpEventsUntil([] { return false; }, 300);
        EXPECT_TRUE(d->IsModal()) << "the editor stays open";
        EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error Message|\"fast\" is not a number: the cell keeps its value."}));
        EXPECT_EQ(d->m_speedTexts[5]->GetValue().Strip(wxString::both), "1.50");
        ASSERT_TRUE(ClickToClose(*d, *d->m_okButton));
    });
    EXPECT_EQ(code, wxID_OK);
    EXPECT_DOUBLE_EQ(LXField(Stored().speed[5]), 1.5);
    EXPECT_EQ(Boxes().size(), 1u);
}

// The N-light area's share and factor fields are taken on leaving them as the cells are; the
// combination light they test goes out when the editor closes, by OK, Cancel or Escape.
TEST_F(StudioLeaveCell, TheNLightTestLightGoesOutWhenTheEditorCloses)
{
    AttachPanels(1);
    enum class Close { Ok, Cancel, Escape };
    struct Case {
        const char* name;
        Close close;
        int code;
    };
    // OK last: the cases before it find the entry as stored at the start.
    for (const Case& c : {Case{"Cancel", Close::Cancel, wxID_CANCEL}, Case{"Escape", Close::Escape, wxID_CANCEL},
                          Case{"OK", Close::Ok, wxID_OK}}) {
        SCOPED_TRACE(c.name);
        auto d = Open();
        ASSERT_GE(d->m_nlightIndex, 0);
        const int entry = d->m_nlightIndex;
        const int code = RunModal(*d, [&] {
            ASSERT_TRUE(LXRealClick(*d->m_nlightButton));
            ASSERT_TRUE(LXPumpEventsUntil([&] { return d->GetSize() == d->WideSize(); }, 10000));
            ASSERT_TRUE(LXRealClick(*d->m_comboLightButton));
            ASSERT_TRUE(LXPumpEventsUntil([&] { return PanelLit(); }, 10000)) << "the test light is on";

            ASSERT_EQ(LXTypeOver(d->m_bandValueTexts[1], "12.5"), "12.5");
            ASSERT_TRUE(ClickInto(*d->m_factorText));
            EXPECT_EQ(LXField(d->m_nlights[entry].ratio[1]), NShotPercentToRatio(12.5)) << "the share is taken on leaving";
            ASSERT_EQ(LXTypeOver(d->m_factorText, "0.3"), "0.3");
            LXPressKey(WXK_TAB);
            ASSERT_TRUE(LXPumpEventsUntil([&] { return d->m_nlights[entry].factor == 0.3; }, 10000))
                << "the factor is taken on leaving";

            switch (c.close) {
            case Close::Ok:
                ASSERT_TRUE(ClickToClose(*d, *d->m_okButton));
                break;
            case Close::Cancel:
                ASSERT_TRUE(ClickToClose(*d, *d->m_cancelButton));
                break;
            case Close::Escape:
                ASSERT_TRUE(LXFocusOn(d->m_factorText));
                LXPressKey(WXK_ESCAPE);
                ASSERT_TRUE(LXPumpEventsUntil([&] { return !d->IsModal(); }, 20000));
                break;
            }
        });
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(PanelLit()) << "no panel stays lit after the editor";
        const NLightSet& kept = wxGetApp().m_nlightSets[entry];
        if (c.close == Close::Ok) {
            EXPECT_EQ(LXField(kept.ratio[1]), NShotPercentToRatio(12.5));
            EXPECT_DOUBLE_EQ(LXField(kept.factor), 0.3);
        } else {
            EXPECT_NE(LXField(kept.ratio[1]), NShotPercentToRatio(12.5));
            EXPECT_NE(LXField(kept.factor), 0.3);
        }
    }
}

}  // namespace
