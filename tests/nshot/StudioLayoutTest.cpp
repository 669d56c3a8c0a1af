// The N-shot table editor's controls: for each, its id, kind, label or items, whether it is
// shown, its colours, font and tooltip, in both editions and with 0, 3 and 12 light panels.
// Where the controls stand is judged on the screenshots (StudioScreensTest), not here.

#include <typeinfo>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "StudioTestSupport.h"

namespace {

// How a control looks: the standard look (dialog background, text colour, 8 points), a
// heading, the standard colours with another font, or the toolkit's own colours.
enum class Look { Standard, Heading, Marked, Group, Large, Toolkit };

// Shared by the Standard, Heading and Large looks. Marked is a little lighter than this (235
// against 225) and Group darker (208), so a test that mixes up two looks fails on the background
// alone.
const wxColour kBack(225, 225, 225);
const wxColour kText(92, 92, 92);
const wxColour kMarked(235, 235, 235);
const wxColour kGroup(208, 208, 208);
const wxColour kHeading(40, 80, 160);

// Checks one window against a look. Its checks are of the EXPECT kind, so a wrong colour does not
// keep the font from being checked too. The text in what names the control in every failure, which
// the callers in loops need because many controls pass through here.
void ExpectLook(wxWindow* w, Look look, const std::string& what)
{
    SCOPED_TRACE(what);
    // Read from the system at run time, because the default font size depends on the desktop
    // settings of the machine that runs the test.
    const int defaultPoints = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    switch (look) {
    // A toolkit look means that no colour was set on the window and the font kept its default
    // size. It returns before the checks below, which would demand the dialog's own colours.
    case Look::Toolkit:
        EXPECT_FALSE(w->UseBackgroundColour());
        EXPECT_FALSE(w->UseForegroundColour());
        EXPECT_EQ(w->GetFont().GetPointSize(), defaultPoints);
        return;
    default:
        break;
    }
    // Only Marked and Group have a background of their own; Heading and Large fall through to
    // kBack and differ by text colour and by font size.
    const wxColour bg = look == Look::Marked ? kMarked : look == Look::Group ? kGroup : kBack;
    // The getter below returns a default colour for a window that was given none, so an equal
    // value alone would not prove that a background had been set.
    EXPECT_TRUE(w->UseBackgroundColour());
    EXPECT_EQ(w->GetBackgroundColour(), bg);
    EXPECT_EQ(w->GetForegroundColour(), look == Look::Heading ? kHeading : kText);
    // Large is the only look with 11 points; Marked, Group and Heading keep the 8 points of the
    // standard look.
    const int points = look == Look::Large ? 11 : 8;
    EXPECT_EQ(w->GetFont().GetPointSize(), points);
    EXPECT_EQ(w->GetFont().GetFamily(), wxFONTFAMILY_SWISS);
}

// Compares pixels, because a button may hold its own copy of a bitmap. Two invalid bitmaps count
// as different, so a button without a bitmap cannot match an empty slot.
bool SameBitmap(const wxBitmap& a, const wxBitmap& b)
{
    // Equal sizes must be established first: the comparison below takes its byte count from the
    // first image and would otherwise read past the end of a smaller second one.
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return false;
    const wxImage x = a.ConvertToImage();
    const wxImage y = b.ConvertToImage();
    // The image data is three bytes per pixel, red, green and blue, so 20 by 20 pixels compare
    // 1200 bytes. An alpha channel is stored apart from it and takes no part.
    return std::memcmp(x.GetData(), y.GetData(), std::size_t(x.GetWidth()) * x.GetHeight() * 3) == 0;
}

// One row of the table of controls that exist once. The window pointer is borrowed from the
// dialog, so the rows are good only while that dialog lives.
struct Single {
    const char* name;
    wxWindow* w;
    // The exact id, or wxID_ANY where just an automatically assigned, negative id is expected.
    int id;
    // Can be held by reference because type_info objects live until the program ends.
    const std::type_info& kind;
    const char* label;  // nullptr: not checked (bitmap buttons, choices)
    Look look;
    // The control's own shown flag; it does not depend on whether the dialog itself is on the
    // screen.
    bool shown;
    const char* tip;    // nullptr: none expected
};

// The expected pictures of one bitmap button, as indices into the application's m_bitmaps. Zero
// has its special meaning for disabled only; the other three are looked up as they stand.
struct Bitmaps {
    const char* name;
    wxBitmapButton* b;
    int normal, hover, pressed, disabled;  // slots; 0: none set
};

class StudioLayout : public StudioTest {
protected:
    // Opens the dialog for one edition and number of panels and checks its controls group by
    // group. It changes the application's state and does not restore it, so the caller has to
    // renew the fixture between two calls. A failed ASSERT leaves only this function, and the
    // caller's loop goes on with the next combination.
    void CheckLayout(int edition, int panels)
    {
        SCOPED_TRACE(testing::Message() << "edition " << edition << ", " << panels << " panels");
        LXApp& app = wxGetApp();
        // Edition and panels are set before Open(), so that the dialog is opened with them; the
        // tag choice and the panel checks are expected to differ by these values.
        app.m_edition = edition;
        AttachPanels(panels);
        auto dialog = Open();
        lxStudioDialog& d = *dialog;
        // Filled after Open(), since the rows copy the control pointers as they are at this
        // moment. The tag choice is the one row whose expectation depends on the edition: it is
        // shown in edition 2 and hidden in edition 1.
        const Single singles[] = {
            {"OK", d.m_okButton, 5100, typeid(wxButton), "OK", Look::Standard, true, nullptr},
            {"Cancel", d.m_cancelButton, 5101, typeid(wxButton), "Cancel", Look::Standard, true, nullptr},
            {"menu", d.m_menuButton, 7336, typeid(wxBitmapButton), nullptr, Look::Toolkit, true, "N-Shot Table Menu"},
            {"sets label", d.m_setsLabel, wxID_ANY, typeid(wxStaticText), "N-Shot Sets", Look::Standard, true, nullptr},
            {"table choice", d.m_tableChoice, 7338, typeid(wxChoice), nullptr, Look::Standard, true, nullptr},
            {"set edit", d.m_setEditButton, 7337, typeid(wxBitmapButton), nullptr, Look::Toolkit, true,
             "Edit Preferences"},
            {"next label", d.m_nextLabel, wxID_ANY, typeid(wxStaticText), "next >", Look::Standard, true, nullptr},
            {"next choice", d.m_nextChoice, 7339, typeid(wxChoice), nullptr, Look::Standard, true, nullptr},
            {"Setup N-Light", d.m_nlightButton, 7268, typeid(wxButton), "Setup N-Light", Look::Standard, true, nullptr},
            {"X", d.m_nlightCloseButton, 7269, typeid(wxButton), "X", Look::Standard, true, nullptr},
            {"N-LIGHTS", d.m_nlightsLabel, wxID_ANY, typeid(wxStaticText), " N-LIGHTS", Look::Heading, true, nullptr},
            {"Shot", d.m_shotLabel, wxID_ANY, typeid(wxStaticText), "Shot", Look::Standard, true, nullptr},
            {"Triple", d.m_tripleCheck, 7341, typeid(wxCheckBox), "Triple", Look::Standard, true, nullptr},
            {"N", d.m_testTimingButton, 7074, typeid(wxButton), "N", Look::Standard, true,
             "Test timing of light sequence"},
            {"viewing lights", d.m_viewingLightsButton, 7052, typeid(wxBitmapButton), nullptr, Look::Toolkit, true,
             "Turn selected light(s) on/off"},
            {"viewing power", d.m_viewingPowerText, 7053, typeid(wxTextCtrl), nullptr, Look::Standard, true, nullptr},
            {"show panels", d.m_showPanelsButton, 7010, typeid(wxBitmapButton), nullptr, Look::Toolkit, true,
             "Show Panels"},
            {"panel box", d.m_panelBox, wxID_ANY, typeid(wxStaticBox), "", Look::Toolkit, true, nullptr},
            {"SELECTED PANEL SETTINGS", d.m_panelSettingsLabel, wxID_ANY, typeid(wxStaticText),
             "SELECTED PANEL SETTINGS", Look::Heading, true, nullptr},
            {"tag choice", d.m_panelTagChoice, 7340, typeid(wxChoice), nullptr, Look::Standard, edition == 2, nullptr},
            {"panel choice", d.m_panelChoice, 7031, typeid(wxChoice), nullptr, Look::Standard, true, nullptr},
            {"Color Selection", d.m_colorSelLabel, wxID_ANY, typeid(wxStaticText), "Color Selection", Look::Standard,
             true, nullptr},
            {"(Single/Combo)", d.m_colorModeLabel, wxID_ANY, typeid(wxStaticText), "(Single/Combo)", Look::Standard,
             true, nullptr},
            {"colour Edit all", d.m_colorEditAllButton, 7141, typeid(wxButton), "Edit all", Look::Standard, true,
             nullptr},
            {"Duration", d.m_durationLabel, wxID_ANY, typeid(wxStaticText), "Duration", Look::Standard, true, nullptr},
            {"(0 to 60sec)", d.m_durationRangeLabel, wxID_ANY, typeid(wxStaticText), "(0 to 60sec)", Look::Standard,
             true, nullptr},
            {"duration Edit all", d.m_durationEditAllButton, 7136, typeid(wxButton), "Edit all", Look::Standard, true,
             nullptr},
            {"Power", d.m_powerLabel, wxID_ANY, typeid(wxStaticText), "Power", Look::Standard, true, nullptr},
            {"(duty %)", d.m_powerUnitLabel, wxID_ANY, typeid(wxStaticText), "(duty %)", Look::Standard, true, nullptr},
            {"power Edit all", d.m_powerEditAllButton, 7137, typeid(wxButton), "Edit all", Look::Standard, true,
             nullptr},
            {"EXPOSURE", d.m_exposureLabel, wxID_ANY, typeid(wxStaticText), "EXPOSURE", Look::Heading, true, nullptr},
            {"Speed sec", d.m_speedLabel, wxID_ANY, typeid(wxStaticText), "Speed sec", Look::Standard, true, nullptr},
            {"(.016 to 60)", d.m_speedRangeLabel, wxID_ANY, typeid(wxStaticText), "(.016 to 60)", Look::Standard, true,
             nullptr},
            {"speed Edit all", d.m_speedEditAllButton, 7138, typeid(wxButton), "Edit all", Look::Standard, true,
             nullptr},
            {"Delay sec", d.m_delayLabel, wxID_ANY, typeid(wxStaticText), "Delay sec", Look::Standard, true, nullptr},
            {"(-60 to 60)", d.m_delayRangeLabel, wxID_ANY, typeid(wxStaticText), "(-60 to 60)", Look::Standard, true,
             nullptr},
            {"delay Edit all", d.m_delayEditAllButton, 7139, typeid(wxButton), "Edit all", Look::Standard, true,
             nullptr},
            {"F Stop", d.m_fstopLabel, wxID_ANY, typeid(wxStaticText), "F Stop", Look::Standard, true, nullptr},
            {"(5.6 to 45)", d.m_fstopRangeLabel, wxID_ANY, typeid(wxStaticText), "(5.6 to 45)", Look::Standard, true,
             nullptr},
            {"f-stop Edit all", d.m_fstopEditAllButton, 7140, typeid(wxButton), "Edit all", Look::Standard, true,
             nullptr},
            {" FILTERS", d.m_filtersLabel, wxID_ANY, typeid(wxStaticText), " FILTERS", Look::Heading, true, nullptr},
            {"wheel choice", d.m_wheelChoice, 7243, typeid(wxChoice), nullptr, Look::Standard, true, nullptr},
            {"N-light choice", d.m_nlightChoice, 7274, typeid(wxChoice), nullptr, Look::Standard, true, nullptr},
            {"N-light edit", d.m_nlightEditButton, 7272, typeid(wxBitmapButton), nullptr, Look::Toolkit, true, nullptr},
            {"combo light", d.m_comboLightButton, 7271, typeid(wxBitmapButton), nullptr, Look::Toolkit, true,
             "Turn combo light on/off"},
            {"Reset", d.m_nlightResetButton, 7270, typeid(wxButton), "Reset", Look::Standard, true, nullptr},
            {"N-light Edit all", d.m_nlightEditAllButton, 7142, typeid(wxButton), "Edit all", Look::Standard, true,
             nullptr},
            {"f", d.m_factorLabel, wxID_ANY, typeid(wxStaticText), "f", Look::Large, true, nullptr},
            {"factor", d.m_factorText, 7275, typeid(wxTextCtrl), nullptr, Look::Standard, true, nullptr},
        };
        for (const Single& s : singles) {
            SCOPED_TRACE(s.name);
            // An ASSERT, because the checks below dereference the pointer; a missing control ends
            // the whole layout check here.
            ASSERT_NE(s.w, nullptr);
            // The listed controls are direct children of the dialog. The panel box is one of them
            // and must not be the parent of another.
            EXPECT_EQ(s.w->GetParent(), &d);
            // Ids that wxWidgets assigns itself are negative, which keeps them apart from the
            // fixed ids in this table, all positive.
            if (s.id != wxID_ANY)
                EXPECT_EQ(s.w->GetId(), s.id);
            else
                EXPECT_LT(s.w->GetId(), 0) << "captions take any id";
            // Compares the dynamic type exactly. A wxBitmapButton derives from wxButton but does
            // not pass for one here, and neither would a subclass made for the dialog.
            EXPECT_EQ(typeid(*s.w), s.kind);
            // A null label skips the check, while an empty one is compared: the panel box must
            // have no caption.
            if (s.label) {
                EXPECT_EQ(s.w->GetLabel(), s.label);
            }
            EXPECT_EQ(s.w->IsShown(), s.shown);
            // The static box is left out of the look check, whatever look its row names.
            if (s.kind != typeid(wxStaticBox))
                ExpectLook(s.w, s.look, s.name);
            // Unlike a null label, a null tip is still checked: it demands that the control has no
            // tooltip.
            EXPECT_EQ(s.w->GetToolTipText(), s.tip ? s.tip : "");
        }
        // The default item is the button that Enter presses when the focused control does not take
        // the key itself.
        EXPECT_EQ(d.GetDefaultItem(), d.m_okButton);

        const Bitmaps bitmaps[] = {
            {"menu", d.m_menuButton, 18, 19, 20, 1},
            {"set edit", d.m_setEditButton, 17, 15, 16, 1},
            {"viewing lights", d.m_viewingLightsButton, 68, 70, 69, 71},
            {"show panels", d.m_showPanelsButton, 283, 281, 282, 0},
            {"N-light edit", d.m_nlightEditButton, 17, 15, 16, 1},
            {"combo light", d.m_comboLightButton, 68, 70, 69, 71},
        };
        // The set edit and N-light edit buttons share one group of slots, the viewing lights and
        // combo light buttons another, so changing a picture in such a slot changes both buttons.
        for (const Bitmaps& b : bitmaps) {
            SCOPED_TRACE(b.name);
            EXPECT_TRUE(SameBitmap(b.b->GetBitmapLabel(), app.m_bitmaps[b.normal]));
            EXPECT_TRUE(SameBitmap(b.b->GetBitmapCurrent(), app.m_bitmaps[b.hover]));
            EXPECT_TRUE(SameBitmap(b.b->GetBitmapPressed(), app.m_bitmaps[b.pressed]));
            // Slot 0 stands for no disabled picture, as with the show panels button. Its absence
            // has to be asked for with IsOk(), because SameBitmap() also returns false for a
            // bitmap that is there but differs.
            if (b.disabled)
                EXPECT_TRUE(SameBitmap(b.b->GetBitmapDisabled(), app.m_bitmaps[b.disabled]));
            else
                EXPECT_FALSE(b.b->GetBitmapDisabled().IsOk());
        }

        // The shot rows: shots 5, 10, 15 and 20 marked in the columns that mark them.
        for (int n = 0; n < kNShotShots; ++n) {
            SCOPED_TRACE(n);
            // The index counts from 0 and the shots from 1: n = 4 gives 4 % 5 == 4 and is shot 5,
            // n = 9 is shot 10.
            const bool marked = n % 5 == 4;
            const wxString number = wxString::Format("%d", n + 1);
            EXPECT_EQ(d.m_shotChecks[n]->GetId(), 7054 + n);
            // One-digit numbers are padded with two leading spaces: n = 8 gives "  9 " and n = 9
            // gives "10 ".
            EXPECT_EQ(d.m_shotChecks[n]->GetLabel(), n < 9 ? "  " + number + " " : number + " ");
            EXPECT_TRUE(d.m_shotChecks[n]->HasFlag(wxALIGN_RIGHT)) << "label left of the box";
            ExpectLook(d.m_shotChecks[n], marked ? Look::Marked : Look::Standard, "shot check");
            // Ids run on with the shot index, here and in the other columns, so shot 5 has test
            // button 7079. The ranges lie close together: the colour choices start at 7096 and the
            // durations at 7116, which leaves room for exactly 20 shots.
            EXPECT_EQ(d.m_shotTestButtons[n]->GetId(), 7075 + n);
            EXPECT_EQ(d.m_shotTestButtons[n]->GetLabel(), "");
            // Test buttons mark every fifth shot with the darker group colour, not with the
            // lighter one of the check boxes and cells.
            ExpectLook(d.m_shotTestButtons[n], marked ? Look::Group : Look::Standard, "test button");
            EXPECT_EQ(d.m_viewingLightChecks[n]->GetId(), 7032 + n);
            EXPECT_EQ(d.m_viewingLightChecks[n]->GetLabel(), number);
            ExpectLook(d.m_viewingLightChecks[n], marked ? Look::Marked : Look::Standard, "viewing check");
            EXPECT_EQ(d.m_colorChoices[n]->GetId(), 7096 + n);
            // An ASSERT, so that the loop below does not ask a shorter list for entries it lacks.
            ASSERT_EQ(d.m_colorChoices[n]->GetCount(), 32u);
            // Compares with the dialog's own list of names, which shows that the choices agree
            // with it; what belongs in that list is tested in StudioFill.
            for (int k = 0; k < kNShotChannels; ++k)
                EXPECT_EQ(d.m_colorChoices[n]->GetString(k), d.m_colorChoiceNames[k]);
            // Colour choices keep the standard look in every row, marked shots included.
            ExpectLook(d.m_colorChoices[n], Look::Standard, "colour choice");
            // The columns that differ only in their first id and in whether they mark every fifth
            // shot. The filter choices do not mark, so they must look standard in shot 5 as well.
            const struct {
                wxWindow* w;
                int first;
                bool marks;
            } columns[] = {{d.m_durationTexts[n], 7116, true}, {d.m_powerTexts[n], 7223, true},
                           {d.m_speedTexts[n], 7143, true},    {d.m_delayTexts[n], 7163, true},
                           {d.m_fstopChoices[n], 7183, true},  {d.m_filterChoices[n], 7244, false}};
            for (const auto& c : columns) {
                EXPECT_EQ(c.w->GetId(), c.first + n);
                ExpectLook(c.w, marked && c.marks ? Look::Marked : Look::Standard, "column");
            }
            // With wxTE_PROCESS_ENTER a cell receives Enter as an event of its own; without the
            // flag the key could press the default OK button while a value is being typed.
            for (wxTextCtrl* cell : {d.m_durationTexts[n], d.m_powerTexts[n], d.m_speedTexts[n], d.m_delayTexts[n]})
                EXPECT_TRUE(cell->HasFlag(wxTE_PROCESS_ENTER) && cell->HasFlag(wxBORDER_SIMPLE));
            EXPECT_EQ(d.m_fstopStepChoices[n]->GetId(), 7203 + n);
            // The tenths keep the toolkit's look even in a marked row, where the full-stop choice
            // beside them is marked.
            ExpectLook(d.m_fstopStepChoices[n], Look::Toolkit, "tenths");
            EXPECT_EQ(d.m_filterShotLabels[n]->GetLabel(), wxString::Format("%2d", n + 1));
            ExpectLook(d.m_filterShotLabels[n], Look::Standard, "filter shot number");
        }
        for (int k = 0; k < kNShotWheelSlots; ++k) {
            EXPECT_EQ(d.m_filterNameTexts[k]->GetId(), 7264 + k);
            ExpectLook(d.m_filterNameTexts[k], Look::Standard, "position name");
        }

        // The band rows: 16 of the 32 slots hold controls.
        for (int j = 0; j < kNShotChannels; ++j) {
            SCOPED_TRACE(j);
            // Slots from kNLightLitRows on must stay null, and the loop leaves them before it
            // dereferences anything. Code that walks these arrays has to stop at the same bound.
            if (j >= kNLightLitRows) {
                EXPECT_EQ(d.m_bandSliders[j], nullptr);
                EXPECT_EQ(d.m_bandNameTexts[j], nullptr);
                continue;
            }
            EXPECT_EQ(d.m_bandNumberLabels[j]->GetLabel(), wxString::Format("%2d", j + 1));
            // The names, values and sliders of the bands start at 7276, 7292 and 7308, each 16 ids
            // apart, so a seventeenth row would run into the next range.
            EXPECT_EQ(d.m_bandNameTexts[j]->GetId(), 7276 + j);
            EXPECT_FALSE(d.m_bandNameTexts[j]->IsEditable());
            EXPECT_EQ(d.m_bandValueTexts[j]->GetId(), 7292 + j);
            EXPECT_EQ(d.m_bandSliders[j]->GetId(), 7308 + j);
            EXPECT_EQ(d.m_bandSliders[j]->GetMin(), 0);
            // The slider counts half percents, so 200 is 100 percent and a share of 73.0 stands at
            // 146. A page step of 2 is then one percent.
            EXPECT_EQ(d.m_bandSliders[j]->GetMax(), 200);
            EXPECT_EQ(d.m_bandSliders[j]->GetPageSize(), 2);
            ExpectLook(d.m_bandSliders[j], Look::Toolkit, "slider");
        }

        // The panel row and the panel choice list the attached panels.
        ASSERT_EQ(d.m_panelChoice->GetCount(), unsigned(panels));
        for (int n = 0; n < kNShotPanels; ++n) {
            SCOPED_TRACE(n);
            // Check boxes exist for attached panels only; the remaining slots of the array stay
            // null.
            if (n >= panels) {
                EXPECT_EQ(d.m_panelChecks[n], nullptr);
                continue;
            }
            EXPECT_EQ(d.m_panelChoice->GetString(n), app.m_panelNames[n]);
            EXPECT_EQ(d.m_panelChecks[n]->GetId(), 7011 + n);
            EXPECT_EQ(d.m_panelChecks[n]->GetLabel(), wxString::Format("%d", n + 1));
            // The label carries only the number, so the tooltip is where the panel's name can be
            // read.
            EXPECT_EQ(d.m_panelChecks[n]->GetToolTipText(), app.m_panelNames[n]);
            // The panel checks exist after opening but are hidden, in contrast to the button for
            // showing panels, which is visible from the start.
            EXPECT_FALSE(d.m_panelChecks[n]->IsShown());
        }
        // Checked in both editions: the tag choice is filled even where it is hidden.
        EXPECT_EQ(d.m_panelTagChoice->GetStrings(), app.m_panelPositions);
        EXPECT_EQ(d.m_panelTagChoice->GetCount(), 4u);
    }
};

// Six runs, each edition with no panel, some panels and twelve, so that the null slots and the
// empty panel choice are covered as well as a long row.
TEST_F(StudioLayout, EveryControlInBothEditionsAndWithAnyPanels)
{
    for (int edition : {1, 2})
        for (int panels : {0, 3, 12}) {
            CheckLayout(edition, panels);
            // Renews the fixture by hand, since the framework does so only between tests. The
            // SetUp() after the last run is matched by the framework's own TearDown().
            TearDown();
            SetUp();
        }
}

// Straight after the builder nothing shows a value: the fills put the table in.
TEST_F(StudioLayout, TheBuilderPutsNoValueIn)
{
    AttachPanels(3);
    // Built directly and not through Open(), after which the controls are already filled. Only
    // CreateControls() runs here, so whatever shows is the builder's doing.
    auto* d = new lxStudioDialog(nullptr);
    ASSERT_TRUE(d->CreateControls());
    EXPECT_EQ(d->m_building, 0);
    for (int n = 0; n < kNShotShots; ++n) {
        EXPECT_FALSE(d->m_shotChecks[n]->GetValue());
        EXPECT_EQ(d->m_speedTexts[n]->GetValue(), "");
        // The full stops depend on the lens's range and the filter names on the selected wheel, so
        // both lists stay empty until their fills run.
        EXPECT_EQ(d->m_fstopChoices[n]->GetCount(), 0u);
        EXPECT_EQ(d->m_filterChoices[n]->GetCount(), 0u);
        // Only the missing selection is checked here, not the number of entries as for the two
        // choices above.
        EXPECT_EQ(d->m_colorChoices[n]->GetSelection(), wxNOT_FOUND);
    }
    // The sliders are the exception to the empty start: each stands at 25 of 200, which is no
    // value of an N-light entry, until the band rows are filled.
    for (int j = 0; j < kNLightLitRows; ++j)
        EXPECT_EQ(d->m_bandSliders[j]->GetValue(), 25);
    EXPECT_EQ(d->m_tableChoice->GetCount(), 0u);
    EXPECT_EQ(d->m_nlightChoice->GetCount(), 0u);
    EXPECT_EQ(d->m_viewingPowerText->GetValue(), "");
    // A position name takes at most seven characters from the keyboard.
    d->m_filterNameTexts[0]->SetFocus();
    d->m_filterNameTexts[0]->ChangeValue("");
    for (const char* key : {"A", "B", "C", "D", "E", "F", "G", "H", "I"})
        d->m_filterNameTexts[0]->WriteText(key);
    EXPECT_EQ(d->m_filterNameTexts[0]->GetValue(), "ABCDEFG");
    // A wxWidgets dialog is released with Destroy(), which may put off the deletion until pending
    // events are handled; the pointer must not be used afterwards.
    d->Destroy();
}

}  // namespace
