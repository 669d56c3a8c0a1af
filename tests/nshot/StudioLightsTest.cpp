// The N-shot editor's light commands and N-light area on three simulated panels: what the
// bridges are sent and what they light, the band shares, the factor, Reset, the viewing lights,
// the light tests and the panel check boxes.

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "NLightTestSupport.h"
#include "engine/capture/LXCaptureSession.h"

namespace {

class StudioLights : public NLightTest {
protected:
    void SetUp() override
    {
        NLightTest::SetUp();
        AttachPanels(3);
        m_d = Open();
        // Short lights, so that a shot's test ends soon on the real clock.
        NShotTable& t = Table();
        for (auto& shot : t.shotLight)
            for (double& d : shot.duration)
                d = 0.05;
    }
    void TearDown() override
    {
        m_d.reset();
        NLightTest::TearDown();
    }

    NShotTable& Table() { return m_d->m_tables[m_d->m_tableIndex]; }
    lxStudioDialog& D() { return *m_d; }

    void Tick(int id)
    {
        wxWindow* w = m_d->FindWindow(id);
        ASSERT_NE(w, nullptr) << id;
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    }
    void ReleaseSlider(int row, int position)
    {
        wxSlider* s = m_d->m_bandSliders[row];
        s->SetValue(position);
        wxScrollEvent e(wxEVT_SCROLL_CHANGED, s->GetId(), position);
        e.SetEventObject(s);
        s->GetEventHandler()->ProcessEvent(e);
    }
    void Enter(wxTextCtrl* text, const wxString& value)
    {
        text->SetValue(value);  // typing: the text event marks the field as edited
        wxCommandEvent e(wxEVT_TEXT_ENTER, text->GetId());
        e.SetEventObject(text);
        e.SetString(value);
        text->GetEventHandler()->ProcessEvent(e);
    }
    std::vector<int> Lit(int bridge) const { return m_sim->Bridge(bridge)->LitChannels(); }
    bool AnyLit() const
    {
        for (int b = 0; b < m_sim->BridgeCount(); ++b)
            if (m_sim->Bridge(b)->Lit())
                return true;
        return false;
    }

    std::unique_ptr<lxStudioDialog, void (*)(lxStudioDialog*)> m_d{nullptr, nullptr};
};

TEST_F(StudioLights, TheComboLightLightsTheEntrysBands)
{
    ASSERT_EQ(LXLoadNarrow(D().m_nlights[0].name), "+D50");
    Tick(7268);  // Setup N-Light
    EXPECT_EQ(D().GetSize(), D().WideSize());
    Tick(7271);
    EXPECT_EQ(D().m_comboLightOn, 1);
    EXPECT_TRUE(lxStudioDialog::ButtonShows(D().m_comboLightButton, 69));
    EXPECT_EQ(Lit(0), (std::vector<int>{0, 1, 2, 3, 4, 6})) << "ZL627RD (row 5) has no share";
    EXPECT_EQ(m_sim->Bridge(0)->levels[0], 33) << "73 % x 0.45";
    EXPECT_EQ(m_sim->Bridge(0)->levels[4], 45) << "100 % x 0.45";
    EXPECT_TRUE(Lit(1).empty());

    // A released slider relights the entry with its new share.
    ReleaseSlider(3, 37);
    EXPECT_EQ(D().m_bandValueTexts[3]->GetValue(), "18.5");
    EXPECT_EQ(D().m_nlights[0].ratio[3], 185000);
    EXPECT_EQ(m_sim->Bridge(0)->levels[3], 8) << "18.5 % x 0.45";
    EXPECT_EQ(Lit(0), (std::vector<int>{0, 1, 2, 3, 4, 6}));

    // "X" puts the light out and the button to "off"; the next click lights it again.
    Tick(7269);
    EXPECT_EQ(D().GetSize(), D().NarrowSize());
    EXPECT_FALSE(AnyLit());
    EXPECT_EQ(D().m_comboLightOn, 0);
    EXPECT_TRUE(lxStudioDialog::ButtonShows(D().m_comboLightButton, 68));
    Tick(7271);
    EXPECT_EQ(D().m_comboLightOn, 1);
    EXPECT_FALSE(Lit(0).empty());
    Tick(7271);
    EXPECT_FALSE(AnyLit());
}

TEST_F(StudioLights, SharesAndTheFactorAreLimitedAndStored)
{
    const struct {
        const char* typed;
        const char* shown;
        int slider;
        std::int32_t ratio;
    } shares[] = {
        {"150", "100.0", 200, 1000000},
        {"12.5x", "12.5", 25, 125000},
        {"8.20", "8.2", 16, 82000},
        {"-3", "0.0", 0, 0},
    };
    for (const auto& c : shares) {
        Enter(D().m_bandValueTexts[2], c.typed);
        EXPECT_EQ(D().m_bandValueTexts[2]->GetValue(), c.shown) << c.typed;
        EXPECT_EQ(D().m_bandSliders[2]->GetValue(), c.slider) << c.typed;
        EXPECT_EQ(D().m_nlights[0].ratio[2], c.ratio) << c.typed;
        EXPECT_EQ(D().m_bandValueTexts[2]->GetForegroundColour(), wxGetApp().m_textColour) << c.typed;
    }
    // A text without a number is refused (after its last letter was dropped); the field shows
    // the stored share again.
    Enter(D().m_bandValueTexts[2], "abc");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error Message|\"ab\" is not a number: the field keeps its value."});
    EXPECT_EQ(D().m_nlights[0].ratio[2], 0);
    EXPECT_EQ(D().m_bandValueTexts[2]->GetValue(), "0.0");

    const struct {
        const char* typed;
        const char* shown;
        double factor;
    } factors[] = {{"0.05", "0.10", 0.1}, {"0.95", "0.90", 0.9}, {"0.5", "0.50", 0.5}};
    for (const auto& c : factors) {
        Enter(D().m_factorText, c.typed);
        EXPECT_EQ(D().m_factorText->GetValue(), c.shown) << c.typed;
        EXPECT_EQ(D().m_nlights[0].factor, c.factor) << c.typed;
    }
    m_dialogs.Clear();
    Enter(D().m_factorText, "");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error Message|\"\" is not a number: the field keeps its value."});
    EXPECT_EQ(D().m_nlights[0].factor, 0.5);
    EXPECT_EQ(Sent(), "") << "shares and the factor light nothing while the combo light is off";
}

// Reset gives back the entry as the set file last stored it.
TEST_F(StudioLights, ResetGivesBackTheStoredEntry)
{
    wxCommandEvent save(wxEVT_MENU, 7002);
    D().GetEventHandler()->ProcessEvent(save);  // Ctrl+S stores the default entry
    NLightSet stored;
    ASSERT_TRUE(wxGetApp().GetNLightSet(1, &stored));
    ReleaseSlider(0, 10);
    Enter(D().m_factorText, "0.2");
    Tick(7270);
    EXPECT_EQ(std::memcmp(&D().m_nlights[0], &stored, sizeof stored), 0);
    EXPECT_EQ(D().m_bandValueTexts[0]->GetValue(), "73.0");
    EXPECT_EQ(D().m_factorText->GetValue(), "0.45");
}

// Without a current entry (a panel that lists none) the entry's handlers do nothing.
TEST_F(StudioLights, WithoutACurrentEntryTheEntryHandlersDoNothing)
{
    D().m_nlightIndex = -1;
    const std::vector<NLightSet> before(D().m_nlights, D().m_nlights + kNLightSetCount);
    ReleaseSlider(1, 100);
    Enter(D().m_bandValueTexts[1], "50");
    Enter(D().m_factorText, "0.3");
    Tick(7270);
    Tick(7271);
    EXPECT_EQ(std::memcmp(D().m_nlights, before.data(), sizeof D().m_nlights), 0);
    EXPECT_EQ(D().m_comboLightOn, 0);
    EXPECT_EQ(Sent(), "");
}

// The viewing lights light the edited, unsaved table; the N-light area puts them out and
// closing it lights them again as edited.
TEST_F(StudioLights, ViewingLightsFollowTheEditedTable)
{
    Table().viewingLight[0][0] = 1;  // shot 1 (ZL477RB) on panel 1, not stored
    Table().viewingPower = 50;
    Tick(7052);
    EXPECT_EQ(D().m_viewingLightsOn, 1);
    EXPECT_TRUE(D().ViewingLightsShownOn());
    EXPECT_EQ(Lit(0), std::vector<int>{0});
    EXPECT_EQ(m_sim->Bridge(0)->levels[0], 32) << "50 % of 63";
    EXPECT_TRUE(Lit(1).empty());

    Tick(7268);
    EXPECT_FALSE(AnyLit());
    EXPECT_FALSE(D().ViewingLightsShownOn());
    EXPECT_EQ(D().m_viewingLightsOn, 1) << "still wanted";
    Table().viewingLight[0][1] = 1;  // changed while the area is open
    Tick(7269);
    EXPECT_TRUE(D().ViewingLightsShownOn());
    EXPECT_EQ(Lit(0), std::vector<int>{0});
    EXPECT_EQ(Lit(1), std::vector<int>{0}) << "the edited table, not the stored one";

    Tick(7052);
    EXPECT_EQ(D().m_viewingLightsOn, 0);
    EXPECT_FALSE(AnyLit());
}

// N-Shot Test over shots 2, 5 and 7: "*" moves with the shot, No stops the questions, the test
// ends with "Completed", every panel off, and the run's shot index as it was.
TEST_F(StudioLights, TheNShotTestStepsThroughTheEnabledShots)
{
    std::fill(std::begin(Table().shotEnabled), std::end(Table().shotEnabled), 0);
    for (int s : {1, 4, 6})
        Table().shotEnabled[s] = 1;
    LXSession().runState.shotIndex = 7;
    struct Asked {
        std::string box;
        wxString marks;  // the labels of test buttons 2, 5 and 7 when asked
        bool lit;
    };
    std::vector<Asked> asked;
    int prompts = 0;
    LXDialogSink previous = LXSetDialogSink([&](const LXDialogRequest& r) {
        wxString marks;
        for (int s : {1, 4, 6})
            marks += "[" + D().m_shotTestButtons[s]->GetLabel() + "]";
        asked.push_back({(r.caption + "|" + r.text).utf8_string(), marks, AnyLit()});
        LXDialogAnswer a;
        a.button = r.text == "Continue prompting?" ? (++prompts == 1 ? wxYES : wxNO) : wxOK;
        return a;
    });
    Tick(7074);
    LXSetDialogSink(previous);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].box, "N-Shot Test|Continue prompting?");
    EXPECT_EQ(asked[0].marks, "[*][][]");
    EXPECT_EQ(asked[1].box, "N-Shot Test|Continue prompting?");
    EXPECT_EQ(asked[1].marks, "[][*][]");
    EXPECT_EQ(asked[2].box, "N-Shot Test|Completed") << "no question after No";
    EXPECT_EQ(asked[2].marks, "[][][]");
    for (const Asked& a : asked)
        EXPECT_FALSE(a.lit) << "each shot's lights are off before the next question";
    EXPECT_FALSE(AnyLit());
    EXPECT_EQ(LXSession().runState.shotIndex, 7) << "a paused run resumes where it was";
    // Each of the three shots switched the three panels on, timed.
    const std::string sent = Sent();
    std::size_t timed = 0;
    for (std::size_t at = sent.find("AC 00"); at != std::string::npos; at = sent.find("AC 00", at + 1))
        ++timed;
    EXPECT_EQ(timed, 9u);
}

// A shot's test button lights that shot, enabled or not, and keeps the run's shot index.
TEST_F(StudioLights, AShotTestLightsItsShotOnce)
{
    Table().shotEnabled[3] = 0;
    LXSession().runState.shotIndex = 11;
    Tick(7075 + 3);
    EXPECT_NE(Sent().find("AC 00"), std::string::npos);
    EXPECT_NE(Sent().find("F3 3F"), std::string::npos) << "level 63 (100 %) of channel 3 (ZL530GN) loaded";
    EXPECT_FALSE(AnyLit());
    EXPECT_EQ(LXSession().runState.shotIndex, 11);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(StudioLights, ShowPanelsTogglesTheCheckBoxes)
{
    Tick(7010);
    EXPECT_TRUE(D().m_panelChecks[2]->IsShown());
    EXPECT_EQ(D().m_showPanelsButton->GetToolTipText(), "Hide Panels");
    EXPECT_TRUE(lxStudioDialog::ButtonShows(D().m_showPanelsButton, 280));
    Tick(7010);
    EXPECT_FALSE(D().m_panelChecks[0]->IsShown());
    EXPECT_EQ(D().m_showPanelsButton->GetToolTipText(), "Show Panels");
    EXPECT_TRUE(lxStudioDialog::ButtonShows(D().m_showPanelsButton, 283));
}

class StudioNoPanels : public NLightTest {};

// Without a panel every light command only says so.
TEST_F(StudioNoPanels, EachLightCommandSaysThereIsNoPanel)
{
    auto d = Open();
    const int width = d->GetSize().x;
    for (int id : {7268, 7271, 7052, 7074, 7075}) {
        m_dialogs.Clear();
        wxCommandEvent e(wxEVT_BUTTON, id);
        d->GetEventHandler()->ProcessEvent(e);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Light Panels|There are no light panels attached."}) << id;
    }
    EXPECT_EQ(d->GetSize().x, width) << "the N-light area stays closed";
    EXPECT_EQ(d->m_viewingLightsOn, 0);
    // "Show Panels" still toggles; there are no check boxes to show.
    m_dialogs.Clear();
    wxCommandEvent show(wxEVT_BUTTON, 7010);
    d->GetEventHandler()->ProcessEvent(show);
    EXPECT_EQ(d->m_showPanelsButton->GetToolTipText(), "Hide Panels");
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
