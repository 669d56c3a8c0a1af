// "Edit all" of the N-shot dialog, worked through the real editor: the bounds a multiplier is
// held to, the question asked, what each operation does to the column, the aperture pair, the
// copies between panels and the value filter. No and Cancel change nothing.

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <sstream>

#include "StudioEditSupport.h"

namespace {

const std::string kNote = "\n\nNote: the data is only saved when 'OK'\nis selected on exit from the N-Shot Dialog";
const std::string kCopyNote = "\n\nNote: the data is only saved when 'OK'\n is selected on exit from the N-Shot Dialog";

class StudioEditAll : public StudioTest {
protected:
    // The questions asked, as "caption|text".
    std::vector<std::string> Questions() const
    {
        std::vector<std::string> out;
        for (const std::string& b : Boxes())
            if (b.rfind("Are you sure?|", 0) == 0)
                out.push_back(b.substr(14));
        return out;
    }
};

// Values of one column of shot 0..19: durations and powers of the selected panel, speeds, delays.
using Column = std::vector<double>;

// The four value columns: operation, value typed, what the question says, the column after.
TEST_F(StudioEditAll, ValueColumnsAreReplacedAddedAndMultiplied)
{
    struct Case {
        const char* name;
        int kind;
        const char* before;  // cells 0, 1, 2; the other cells 1 (delays 0)
        int button;          // 8003 replace, 8004 add, 8005 multiply
        const char* typed;
        double lower, upper;  // the bounds the editor was given
        const char* question;
        std::vector<double> after;  // cells 0, 1, 2, 19
    } cases[] = {
        {"a factor above the bound", 0, "12 2 0", 8005, "10", 0, 5,
         "Are you sure you want the values in Light Duration to be multiplied by 5.00?", {60, 10, 5, 5}},
        {"a speed factor below the bound", 2, "0.02 2 1", 8005, "0.5", 0.8, 30,
         "Are you sure you want the values in Exposure Speed to be multiplied by 0.80?", {0.02, 1.6, 0.8, 0.8}},
        {"a negative delay keeps its sign", 3, "-2 0 3", 8005, "2", -60, 20,
         "Are you sure you want the values in Exposure Delay to be multiplied by 2.00?", {-4, 2, 6, 2}},
        {"replace on powers", 1, "12 2 0", 8003, "0.00", 0, 100,
         "Are you sure you want the values in Light Power be replaced by 0.00?", {0, 0, 0, 0}},
        {"replace below the least speed", 2, "0.5 2 1", 8003, "0.005", 0.032, 30,
         "Are you sure you want the values in Exposure Speed be replaced by 0.01?", {0.01, 0.01, 0.01, 0.01}},
        {"add beyond the limit", 0, "12 59 0", 8004, "2.5", 0, 60 / 59.0,
         "Are you sure you want the values in Light Duration to be incremented by 2.50?", {14.5, 60, 2.5, 3.5}},
        {"add to delays", 3, "-59 0 3", 8004, "-2", -60, 20,
         "Are you sure you want the values in Exposure Delay to be incremented by -2.00?", {-60, -2, 1, -2}},
    };
    AttachPanels(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Open();
        d->m_panelIndex = 1;
        NShotTable& t = d->m_tables[d->m_tableIndex];
        double first[3] = {};
        std::istringstream(c.before) >> first[0] >> first[1] >> first[2];
        for (int s = 0; s < kNShotShots; ++s) {
            const double v = s < 3 ? first[s] : (c.kind == 3 ? 0 : 1);
            switch (c.kind) {
            case 0:
                t.shotLight[s].duration[1] = v;
                break;
            case 1:
                t.shotLight[s].power[1] = v;
                break;
            case 2:
                t.speed[s] = v;
                break;
            default:
                t.delay[s] = v;
                break;
            }
            t.shotLight[s].duration[0] = t.shotLight[s].power[0] = 7;
        }
        ASSERT_TRUE(d->FillControls());
        wxButton* const editAll[] = {d->m_durationEditAllButton, d->m_powerEditAllButton, d->m_speedEditAllButton,
                                     d->m_delayEditAllButton};
        m_dialogs.Clear();
        wxString bounds;
        EditorDriver driver([&](lxStudioEdit& e) {
            bounds = e.m_boundsText->GetLabel();
            Type(e.m_valueText, c.typed);
            Press(e.FindWindow(c.button));
        });
        driver.Run(editAll[c.kind]);
        ASSERT_EQ(driver.opened, 1);
        EXPECT_FALSE(driver.leftOpen);
        EXPECT_EQ(driver.kind, c.kind);
        EXPECT_NEAR(driver.lower, c.lower, 1e-9);
        EXPECT_NEAR(driver.upper, c.upper, 1e-9);
        EXPECT_EQ(bounds, wxString::Format("min=%.2f max=%.2f", c.lower, c.upper));
        EXPECT_EQ(Questions(), std::vector<std::string>{c.question + kNote});
        const int shots[] = {0, 1, 2, 19};
        for (int i = 0; i < 4; ++i) {
            const int s = shots[i];
            double got = 0;
            switch (c.kind) {
            case 0:
                got = t.shotLight[s].duration[1];
                break;
            case 1:
                got = t.shotLight[s].power[1];
                break;
            case 2:
                got = t.speed[s];
                break;
            default:
                got = t.delay[s];
                break;
            }
            EXPECT_NEAR(got, c.after[i], 1e-9) << "shot " << s;
            EXPECT_EQ(LXField(t.shotLight[s].duration[0]), 7) << "the other panel stays";
            EXPECT_EQ(LXField(t.shotLight[s].power[0]), 7) << "the other panel stays";
        }
        EXPECT_EQ(d->m_durationTexts[0]->GetForegroundColour(), wxGetApp().m_textColour) << "no cell marked";
    }
}

// Edit all of speeds or delays carries the shutter change to the checked panels, when on.
TEST_F(StudioEditAll, SpeedColumnChangesReachTheCheckedPanels)
{
    AttachPanels(3);
    LXApp& app = wxGetApp();
    for (int option : {1, 0}) {
        SCOPED_TRACE(option);
        app.m_shutterToCheckedPanels = static_cast<std::uint8_t>(option);
        auto d = Open();
        NShotTable& t = d->m_tables[d->m_tableIndex];
        for (int s = 0; s < kNShotShots; ++s) {
            t.speed[s] = 1;
            t.delay[s] = s == 3 ? -1 : 0.5;
            for (int p = 0; p < kNShotPanels; ++p)
                t.shotLight[s].duration[p] = 9;
        }
        for (int p = 0; p < kNShotPanels; ++p)
            t.panelChecked[p] = p == 0 || p == 2;
        ASSERT_TRUE(d->FillControls());
        EditorDriver driver([&](lxStudioEdit& e) {
            Type(e.m_valueText, "3");
            Press(e.m_replaceButton);
        });
        driver.Run(d->m_speedEditAllButton);
        EXPECT_EQ(LXField(t.speed[7]), 3);
        EXPECT_EQ(LXField(t.shotLight[7].duration[0]), option ? 4.0 : 9.0);
        EXPECT_EQ(LXField(t.shotLight[3].duration[2]), option ? 1.0 : 9.0);
        EXPECT_EQ(LXField(t.shotLight[7].duration[1]), 9) << "an unchecked panel stays";
        EXPECT_EQ(d->m_durationTexts[7]->GetValue(), option ? "4.00" : "9.00");
    }
    app.m_shutterToCheckedPanels = 0;
}

// No, a question box closed without an answer (it answers No), Cancel, the close box and a copy
// in a column that belongs to no panel: the table stays as it was and the editor is closed.
TEST_F(StudioEditAll, NoCancelAndCopiesOfTableColumnsChangeNothing)
{
    struct Case {
        const char* name;
        int kind;
        int button;
        int answer;  // of the question; 0: no question expected, -1: the question closed unanswered
        int questions;
    } cases[] = {
        {"No", 0, 8003, wxNO, 1},
        {"the question closed", 0, 8004, -1, 1},
        {"Cancel", 1, wxID_CANCEL, 0, 0},
        {"copy in the speed editor", 2, 8006, wxYES, 1},
        {"copy in the delay editor", 3, 8006, wxYES, 1},
        {"copy in the aperture editor", 4, 8006, wxYES, 1},
    };
    AttachPanels(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Open();
        const std::vector<NShotTable> before(d->m_tables, d->m_tables + kNShotTableCount);
        m_dialogs.Clear();
        if (c.answer == -1)
            m_dialogs.QueueClose();
        else if (c.answer != 0)
            m_dialogs.QueueButton(c.answer);
        wxButton* const editAll[] = {d->m_durationEditAllButton, d->m_powerEditAllButton, d->m_speedEditAllButton,
                                     d->m_delayEditAllButton, d->m_fstopEditAllButton};
        bool stillOpenAfterQuestion = false;
        EditorDriver driver([&](lxStudioEdit& e) {
            Type(e.m_valueText, "7");
            Choose(e.m_toChoice, 1);
            Press(e.FindWindow(c.button));
            stillOpenAfterQuestion = e.IsModal();
            if (e.IsModal())
                Press(e.m_cancelButton);
        });
        driver.Run(editAll[c.kind]);
        EXPECT_EQ(driver.opened, 1);
        EXPECT_FALSE(driver.leftOpen);
        EXPECT_FALSE(stillOpenAfterQuestion) << "the editor stayed open after its question";
        EXPECT_EQ(Questions().size(), static_cast<std::size_t>(c.questions));
        EXPECT_EQ(std::memcmp(d->m_tables, before.data(), sizeof d->m_tables), 0);
    }
}

// The value is read at each press, not as typed: a lone sign counts as 0, and a value typed over
// before the press is the one asked about and applied. A question closed without an answer ends
// the editor and changes nothing.
TEST_F(StudioEditAll, TheValueIsReadAtEachPress)
{
    auto d = Open();
    NShotTable& t = d->m_tables[d->m_tableIndex];
    for (int s = 0; s < kNShotShots; ++s)
        t.delay[s] = 1;
    ASSERT_TRUE(d->FillControls());
    struct Step {
        std::vector<const char*> typed;  // one after another, before the press
        int button;
        bool yes;  // Yes, else the question closed unanswered
    } steps[] = {
        {{"3"}, 8005, false},
        {{"-"}, 8004, false},  // a lone sign: no number, so 0
        {{"3", "4"}, 8004, true},
    };
    for (const Step& p : steps) {
        if (p.yes)
            m_dialogs.QueueButton(wxYES);
        else
            m_dialogs.QueueClose();
        EditorDriver driver([&](lxStudioEdit& e) {
            for (const char* text : p.typed)
                Type(e.m_valueText, text);
            Press(e.FindWindow(p.button));
        });
        driver.Run(d->m_delayEditAllButton);
        EXPECT_EQ(driver.opened, 1);
        EXPECT_FALSE(driver.leftOpen);
    }
    EXPECT_EQ(Questions(), (std::vector<std::string>{
                               "Are you sure you want the values in Exposure Delay to be multiplied by 3.00?" + kNote,
                               "Are you sure you want the values in Exposure Delay to be incremented by 0.00?" + kNote,
                               "Are you sure you want the values in Exposure Delay to be incremented by 4.00?" + kNote}));
    EXPECT_EQ(LXField(t.delay[0]), 5);
    EXPECT_EQ(LXField(t.delay[19]), 5);
}

// The aperture editor: tenths count as 0 at the last full stop of any lens, and the first full
// stop offers only the tenths of the lens's smallest f-number.
TEST_F(StudioEditAll, TheApertureEditorReplacesEveryShotsAperture)
{
    struct Case {
        const char* name;
        int minIndex, maxIndex;
        int stop, tenths;  // chosen in this order: tenths, then stop
        int code;
        std::vector<std::string> stops;
    } cases[] = {
        {"last stop of 50..110", 50, 110, 6, 7, 60, {"5.6", "8", "11", "16", "22", "32", "45"}},
        {"last stop of 40..90", 40, 90, 5, 7, 50, {"4", "5.6", "8", "11", "16", "22"}},
        {"a middle stop", 50, 110, 3, 4, 34, {"5.6", "8", "11", "16", "22", "32", "45"}},
        {"first stop of 53..110", 53, 110, 0, 1, 3, {"5.6", "8", "11", "16", "22", "32", "45"}},
    };
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.m_lensMinFIndex = static_cast<std::int16_t>(c.minIndex);
        app.m_lensMaxFIndex = static_cast<std::int16_t>(c.maxIndex);
        auto d = Open();
        m_dialogs.Clear();
        std::vector<std::string> listed;
        std::vector<std::string> tenthsOnOpen;
        int tenthsOnOpenSelection = -1;
        EditorDriver driver([&](lxStudioEdit& e) {
            for (const wxString& s : e.m_stopChoice->GetStrings())
                listed.push_back(s.utf8_string());
            for (const wxString& s : e.m_tenthsChoice->GetStrings())
                tenthsOnOpen.push_back(s.utf8_string());
            tenthsOnOpenSelection = e.m_tenthsChoice->GetSelection();
            Choose(e.m_stopChoice, 1);
            Choose(e.m_tenthsChoice, c.tenths);
            Choose(e.m_stopChoice, c.stop);
            Press(e.m_replaceButton);
        });
        driver.Run(d->m_fstopEditAllButton);
        EXPECT_FALSE(driver.leftOpen);
        EXPECT_TRUE(Questions().empty()) << "the aperture is replaced without a question";
        EXPECT_EQ(listed, c.stops);
        if (c.minIndex == 53) {
            EXPECT_EQ(tenthsOnOpen, (std::vector<std::string>{" ", "", "", "3", "4", "5", "6", "7", "8", "9"}));
            EXPECT_EQ(tenthsOnOpenSelection, 3);
        }
        const NShotTable& t = d->m_tables[d->m_tableIndex];
        for (int s : {0, 19})
            EXPECT_EQ(LXField(t.fStop[s]), c.code) << s;
        EXPECT_EQ(d->m_fstopChoices[5]->GetSelection(), c.code / 10);
        EXPECT_EQ(d->m_fstopStepChoices[5]->GetSelection(), c.code % 10);
        EXPECT_EQ(d->m_fstopStepChoices[5]->GetToolTipText(), app.m_fNumbers[c.minIndex / 10 * 10 + c.code]);
    }
}

// Copies between panels: durations and powers of every shot; colours with their channel rows,
// after which the target's colour list is the one the dialog shows for it; N-light entries to
// one panel or to all others. With no panel attached nothing is copied.
TEST_F(StudioEditAll, CopiesBetweenPanels)
{
    AttachPanels(3);
    const LXApp& app = wxGetApp();
    auto d = Open();
    NShotTable& t = d->m_tables[d->m_tableIndex];
    auto copy = [&](wxButton* editAll, int from, int to, std::string* question = nullptr) {
        m_dialogs.Clear();
        EditorDriver driver([&](lxStudioEdit& e) {
            Choose(e.m_fromChoice, from);
            Choose(e.m_toChoice, to);
            Press(e.m_copyButton);
        });
        driver.Run(editAll);
        EXPECT_FALSE(driver.leftOpen);
        if (question && !Questions().empty())
            *question = Questions()[0];
    };

    for (int s = 0; s < kNShotShots; ++s) {
        t.shotLight[s].duration[2] = 0.5 + s;
        t.shotLight[s].power[2] = 40 + s;
    }
    std::string question;
    copy(d->m_durationEditAllButton, 2, 0, &question);
    EXPECT_EQ(question, "Are you sure that values are to be copied from \n" + app.m_panelNames[2].utf8_string() +
                            " to \n" + app.m_panelNames[0].utf8_string() + "?" + kCopyNote);
    copy(d->m_powerEditAllButton, 2, 1);
    for (int s : {0, 19}) {
        EXPECT_EQ(LXField(t.shotLight[s].duration[0]), 0.5 + s);
        EXPECT_EQ(LXField(t.shotLight[s].power[1]), 40 + s);
    }
    EXPECT_EQ(d->m_durationTexts[19]->GetValue(), "19.50") << "the shown panel's column is refilled";

    // Colours: panel 0's rows named apart; the copy gives panel 1 rows 0..19 and the selections.
    for (int r = 0; r < kNShotChannels; ++r)
        LXStoreNarrow(t.channel[0][r].name, wxString::Format("Band%02d", r));
    t.shotLight[4].colorSelect[0] = 9;
    copy(d->m_colorEditAllButton, 0, 1);
    EXPECT_EQ(LXField(t.shotLight[4].colorSelect[1]), 9);
    EXPECT_STREQ(t.channel[1][19].name, "Band19");
    EXPECT_STRNE(t.channel[1][20].name, "Band20") << "rows past the shots stay";
    char listBefore[kNShotChannels][32];
    std::memcpy(listBefore, t.colorChoice[1], sizeof listBefore);
    EXPECT_STREQ(listBefore[19], "Band19") << "the target's list names its new rows";
    Choose(d->m_panelChoice, 1);
    EXPECT_EQ(std::memcmp(listBefore, t.colorChoice[1], sizeof listBefore), 0)
        << "the list kept is the one the dialog shows for the panel";
    EXPECT_EQ(d->m_colorChoices[4]->GetStringSelection(), LXLoadNarrow(t.colorChoice[1][9]));

    // N-light entries of panel 0 to all other panels, then of panel 2 to panel 1 only.
    for (int k = 0; k < kNLightSetsPerPanel; ++k)
        LXStoreNarrow(d->m_nlights[k].name, wxString::Format("+Mix%d", k));
    const std::vector<NLightSet> source(d->m_nlights, d->m_nlights + kNLightSetsPerPanel);
    std::vector<std::string> toItems;
    m_dialogs.Clear();
    EditorDriver all([&](lxStudioEdit& e) {
        for (const wxString& s : e.m_toChoice->GetStrings())
            toItems.push_back(s.utf8_string());
        Choose(e.m_fromChoice, 0);
        Choose(e.m_toChoice, 3);
        Press(e.m_copyButton);
    });
    all.Run(d->m_nlightEditAllButton);
    EXPECT_EQ(all.lower, 1) << "the N-light editor is given the shown panel";
    EXPECT_EQ(toItems, (std::vector<std::string>{app.m_panelNames[0].utf8_string(), app.m_panelNames[1].utf8_string(),
                                                 app.m_panelNames[2].utf8_string(), "All Panels"}));
    EXPECT_EQ(std::memcmp(d->m_nlights, source.data(), sizeof(NLightSet) * kNLightSetsPerPanel), 0)
        << "the source keeps its entries";
    for (int p : {1, 2})
        for (int k = 0; k < kNLightSetsPerPanel; ++k) {
            const NLightSet& e = d->m_nlights[p * kNLightSetsPerPanel + k];
            EXPECT_EQ(LXLoadNarrow(e.name), wxString::Format("+Mix%d", k));
            EXPECT_EQ(LXField(e.panel), p);
        }
    EXPECT_EQ(d->m_nlightChoice->GetString(0), "+Mix0") << "the shown panel lists its new entries";
    // Each target's colour list names its new entries, the shown one's and the others'.
    for (int p : {1, 2}) {
        bool named = false;
        for (const auto& n : t.colorChoice[p])
            named = named || std::strcmp(n, "+Mix3") == 0;
        EXPECT_TRUE(named) << "panel " << p;
    }
}

// With no panel attached the panel choices are empty: nothing is copied.
TEST_F(StudioEditAll, NoPanelNoCopy)
{
    auto d = Open();
    const std::vector<NShotTable> tables(d->m_tables, d->m_tables + kNShotTableCount);
    const std::vector<NLightSet> entries(d->m_nlights, d->m_nlights + kNLightSetCount);
    for (wxButton* b : {d->m_durationEditAllButton, d->m_powerEditAllButton, d->m_colorEditAllButton,
                        d->m_nlightEditAllButton}) {
        EditorDriver driver([&](lxStudioEdit& e) {
            EXPECT_EQ(e.m_fromChoice->GetCount(), 0u);
            Press(e.m_copyButton);
        });
        driver.Run(b);
        EXPECT_EQ(driver.opened, 1);
    }
    EXPECT_EQ(std::memcmp(d->m_tables, tables.data(), sizeof d->m_tables), 0);
    EXPECT_EQ(std::memcmp(d->m_nlights, entries.data(), sizeof d->m_nlights), 0);
}

// The value field takes only what may become a number; an emptied field is never accepted.
TEST_F(StudioEditAll, TheValueFieldTakesOnlyNumbers)
{
    auto d = Open();
    const LXApp& app = wxGetApp();
    struct Step {
        const char* action;  // "+x" types x, "<" deletes the last character
        const char* shows;
    } steps[] = {{"+5", "5"}, {"<", ""}, {"+x", "5"}, {"+.", "5."}, {"+x", "5."}, {"+2", "5.2"},
                 {"<", "5."}, {"<", "5"},  {"<", ""},   {"+-", "-"}, {"+a", "-a"}, {"<", "-"},   {"+.", "-."},
                 {"+3", "-.3"}};
    std::vector<std::string> shown;
    bool redWhileTyping = true;
    bool greyAfterEnter = false;
    EditorDriver driver([&](lxStudioEdit& e) {
        e.m_valueText->Clear();
        for (const Step& s : steps) {
            const std::string a = s.action;
            if (a == "<") {
                const long n = e.m_valueText->GetLastPosition();
                e.m_valueText->Remove(n - 1, n);
            } else {
                e.m_valueText->AppendText(wxString::FromUTF8(a.substr(1)));
            }
            shown.push_back(e.m_valueText->GetValue().utf8_string());
            redWhileTyping = redWhileTyping && e.m_valueText->GetForegroundColour() == app.m_warningColour;
        }
        Enter(e.m_valueText);
        greyAfterEnter = e.m_valueText->GetForegroundColour() == app.m_textColour;
        Press(e.m_cancelButton);
    });
    driver.Run(d->m_durationEditAllButton);
    std::vector<std::string> expected;
    for (const Step& s : steps)
        expected.push_back(s.shows);
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(redWhileTyping);
    EXPECT_TRUE(greyAfterEnter);
}

}  // namespace
