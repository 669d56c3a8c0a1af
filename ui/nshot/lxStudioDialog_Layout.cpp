// The controls of the N-shot table editor, created in one pass at their drawn places and then
// arranged where the toolkit's fonts need more room (lxStudioDialog_Arrange.cpp). The order of
// creation is also the keyboard order. Nothing here reads a table: the fills put the values in
// afterwards.

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ui/nshot/lxStudioDialog.h"

namespace {

// Distance between shot rows in pixels. Ticks, cells and choices all use it, so the columns stay
// level.
constexpr int kRowPitch = 22;
// wxTE_PROCESS_ENTER makes Enter arrive as an event of the text field. Without it the key could
// press the dialog's default button, which is OK.
constexpr long kEntry = wxBORDER_SIMPLE | wxTE_PROCESS_ENTER;
constexpr long kRight = wxALIGN_RIGHT | wxST_NO_AUTORESIZE;

// Carries no data; it only takes a failed creation from Make to the handler at the end of
// CreateControls.
struct CreateFailed {};

// Creates a control in two steps, so that a failed creation is seen.
template <class T, class... Args>
T* Make(Args&&... args)
{
    // The arguments are forwarded through a template, which cannot deduce a type from a braced
    // list. Direct calls therefore spell out wxPoint and wxSize, while the typed helpers in
    // CreateControls accept {x, y}.
    T* w = new T();
    if (!w->Create(std::forward<Args>(args)...)) {
        // The failed control is deleted here because its pointer reaches no one else. Controls
        // that were created belong to their parent window.
        delete w;
        throw CreateFailed{};
    }
    return w;
}

bool Marked(int row)
{
    return row % 5 == 4;  // shots 5, 10, 15 and 20
}

// A right-aligned caption in front of a choice: where the toolkit's font is wider than the
// layout allows, it moves left so that its text still ends before the choice.
void EndBefore(wxWindow* caption, int right)
{
    // The cached best size may date from before the font was set, so it is measured anew. For the
    // same reason callers set the font first.
    caption->InvalidateBestSize();
    const wxSize best = caption->GetBestSize();
    const wxRect r = caption->GetRect();
    // For a caption at x = 230 that must end at 292 there are 62 pixels. A text 80 wide moves to x
    // = 212 with width 80; one that fits stays where it is.
    if (r.x + best.x > right)
        caption->SetSize(right - best.x, r.y, best.x, r.height);
}

// The caption over the aperture column: the first and last full stop that its choices offer,
// which are the attached lens's (the drawn caption "(5.6 to 45)" is one lens's range).
wxString StopRangeCaption()
{
    const LXApp& app = wxGetApp();
    // The same rounding as in FillStopColumn, so the caption and the choices start at the same
    // full stop.
    const int first = (app.m_lensMinFIndex / 10) * 10;
    const int lastStop = app.m_lensMaxFIndex / 10 - app.m_lensMinFIndex / 10;
    const int names = static_cast<int>(app.m_fNumbers.GetCount());
    // Without a usable range or list of f-numbers, the drawn caption is shown.
    if (first < 0 || lastStop < 0 || first >= names)
        return "(5.6 to 45)";
    // The last stop is limited to what the list holds. With first 50, lastStop 3 and 75 names, the
    // lens reaches 80 but the list only 70, so 70 is used, as in the loop that fills the choices.
    const int last = std::min(first + 10 * lastStop, first + 10 * ((names - 1 - first) / 10));
    return wxString::Format("(%s to %s)", app.m_fNumbers[first], app.m_fNumbers[last]);
}

}  // namespace

// Creates the controls as children of the dialog and returns false when one cannot be created. It
// must run before the fills, which use the control pointers without testing most of them.
bool lxStudioDialog::CreateControls()
{
    LXApp& app = wxGetApp();
    const wxFont font8(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    const wxFont font11(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    const wxColour& back = app.m_dialogColour;
    const wxColour& text = app.m_textColour;
    // Limited to the size of the panel arrays, since it bounds the loops that index them.
    const int panels = std::clamp<int>(app.m_panelCount, 0, kNShotPanels);

    // A null font leaves the control with the toolkit's own font.
    auto look = [&](wxWindow* w, const wxColour& bg, const wxColour& fg, const wxFont* font) {
        w->SetBackgroundColour(bg);
        w->SetForegroundColour(fg);
        if (font)
            w->SetFont(*font);
    };
    auto standard = [&](wxWindow* w) { look(w, back, text, &font8); };
    // Index 0 means that the button has no picture for that state. A picture that did not load is
    // passed over too, and the button then keeps the toolkit's default for the state.
    auto bitmaps = [&](wxBitmapButton* b, int hover, int pressed, int disabled) {
        if (hover > 0 && app.m_bitmaps[hover].IsOk())
            b->SetBitmapCurrent(app.m_bitmaps[hover]);
        if (pressed > 0 && app.m_bitmaps[pressed].IsOk())
            b->SetBitmapPressed(app.m_bitmaps[pressed]);
        if (disabled > 0 && app.m_bitmaps[disabled].IsOk())
            b->SetBitmapDisabled(app.m_bitmaps[disabled]);
    };
    auto bitmapButton = [&](int id, int normal, int hover, int pressed, int disabled, wxPoint at, wxSize size) {
        auto* b = Make<wxBitmapButton>(this, id, app.m_bitmaps[normal], at, size, 0L);
        bitmaps(b, hover, pressed, disabled);
        return b;
    };
    auto label = [&](const wxString& caption, wxPoint at, wxSize size, long style) {
        return Make<wxStaticText>(this, wxID_ANY, caption, at, size, style);
    };
    auto entry = [&](int id, wxPoint at, wxSize size, long style) {
        return Make<wxTextCtrl>(this, id, wxString(), at, size, style);
    };
    auto choice = [&](int id, wxPoint at, wxSize size) {
        return Make<wxChoice>(this, id, at, size, wxArrayString());
    };
    auto button = [&](int id, const wxString& caption, wxPoint at, wxSize size) {
        return Make<wxButton>(this, id, caption, at, size, 0L);
    };
    // Top of a zero-based shot row: row 0 is at 205 and row 19 at 205 + 418 = 623, just above the
    // Edit all buttons at 648.
    auto rowY = [](int row) { return 205 + kRowPitch * row; };

    // Raised by hand for the whole creation, so both ways out below have to lower it again.
    m_building = 1;
    try {
        // ---- Top row --------------------------------------------------------------------------
        m_okButton = button(wxID_OK, "OK", {7, 10}, {60, -1});
        standard(m_okButton);
        // Enter presses OK wherever the focused control does not take the key itself.
        m_okButton->SetDefault();
        m_cancelButton = button(wxID_CANCEL, "Cancel", {72, 10}, {60, -1});
        standard(m_cancelButton);
        m_menuButton = bitmapButton(7336, 18, 19, 20, 1, {137, 12}, {20, 20});
        m_menuButton->SetToolTip("N-Shot Table Menu");
        m_setsLabel = label("N-Shot Sets", {230, 13}, wxDefaultSize, kRight);
        standard(m_setsLabel);
        // This comes after standard, because the room needed depends on the font set there.
        EndBefore(m_setsLabel, 292);
        m_tableChoice = choice(7338, {295, 10}, {190, -1});
        standard(m_tableChoice);
        m_setEditButton = bitmapButton(7337, 17, 15, 16, 1, {490, 10}, {20, 20});
        m_setEditButton->SetToolTip("Edit Preferences");
        m_nextLabel = label("next >", {238, 37}, wxDefaultSize, kRight);
        standard(m_nextLabel);
        EndBefore(m_nextLabel, 292);
        m_nextChoice = choice(7339, {295, 34}, {190, -1});
        standard(m_nextChoice);
        m_nlightButton = button(7268, "Setup N-Light", {601, 10}, {100, 25});
        standard(m_nlightButton);
        m_nlightCloseButton = button(7269, "X", {971, 10}, {22, 22});
        standard(m_nlightCloseButton);
        m_nlightsLabel = label(" N-LIGHTS", {826, 152}, {90, -1}, 0);
        look(m_nlightsLabel, back, app.m_highlightColour, &font8);

        // ---- Shot column ----------------------------------------------------------------------
        m_shotLabel = label("Shot", {21, 167}, {50, -1}, 0);
        standard(m_shotLabel);
        m_tripleCheck = Make<wxCheckBox>(this, 7341, "Triple", wxPoint(6, 184), wxDefaultSize, 0L);
        standard(m_tripleCheck);
        for (int n = 0; n < kNShotShots; ++n) {
            // Single digits get two leading blanks so that the numbers end at about the same
            // place.
            const int k = n + 1;
            const wxString caption = k < 10 ? wxString::Format("  %d ", k) : wxString::Format("%d ", k);
            // The ids of a column are consecutive and the blocks are closely packed: 7054 + n has
            // to end before 7074, the timing button, which leaves room for 20 shots. More shots
            // would need new id blocks. wxALIGN_RIGHT puts the caption to the left of the box.
            m_shotChecks[n] = Make<wxCheckBox>(this, 7054 + n, caption, wxPoint(11, 209 + kRowPitch * n),
                                               wxDefaultSize, long(wxALIGN_RIGHT));
            look(m_shotChecks[n], Marked(n) ? app.m_nshotBackColour : back, text, &font8);
        }
        m_testTimingButton = button(7074, "N", {51, 164}, {21, 23});
        standard(m_testTimingButton);
        m_testTimingButton->SetToolTip("Test timing of light sequence");
        for (int n = 0; n < kNShotShots; ++n) {
            // These buttons have no caption; EnableShotTestButtons enables them only when a panel
            // is attached.
            m_shotTestButtons[n] = button(7075 + n, wxString(), {51, 207 + kRowPitch * n}, {20, 17});
            look(m_shotTestButtons[n], Marked(n) ? app.m_nshotGroupColour : back, text, &font8);
        }

        // ---- Selected panel ---------------------------------------------------------------------
        m_viewingLightsButton = bitmapButton(7052, 68, 70, 69, 71, {95, 165}, {20, 20});
        m_viewingLightsButton->SetToolTip("Turn selected light(s) on/off");
        for (int n = 0; n < kNShotShots; ++n) {
            m_viewingLightChecks[n] = Make<wxCheckBox>(this, 7032 + n, wxString::Format("%d", n + 1),
                                                       wxPoint(98, 209 + kRowPitch * n), wxDefaultSize, 0L);
            look(m_viewingLightChecks[n], Marked(n) ? app.m_nshotBackColour : back, text, &font8);
        }
        m_viewingPowerText = entry(7053, {96, 652}, {38, 18}, kEntry);
        standard(m_viewingPowerText);
        m_showPanelsButton = bitmapButton(7010, 283, 281, 282, 0, {119, 101}, {17, 11});
        m_showPanelsButton->SetToolTip("Show Panels");
        // Boxes are made for attached panels only, and the other array entries are not set here,
        // which is why FillControls tests each pointer. The ids from 7011 have room for 20 panels
        // before 7031, the panel choice.
        for (int n = 0; n < panels; ++n) {
            m_panelChecks[n] = Make<wxCheckBox>(this, 7011 + n, wxString::Format("%d", n + 1),
                                                wxPoint(142 + 28 * n, 99), wxDefaultSize, long(wxALIGN_RIGHT));
            standard(m_panelChecks[n]);
            m_panelChecks[n]->SetToolTip(app.m_panelNames[n]);
            // The boxes start hidden, but they exist, so FillControls can set their ticks all the
            // same.
            m_panelChecks[n]->Hide();
        }
        // The box is only a frame: the controls drawn inside it are children of the dialog, not of
        // the box.
        m_panelBox = Make<wxStaticBox>(this, wxID_ANY, wxString(), wxPoint(88, 122), wxSize(294, 565),
                                       long(wxBORDER_SUNKEN | wxALIGN_CENTRE_HORIZONTAL));
        m_panelBox->SetForegroundColour(text);
        m_panelBox->SetFont(font8);
        // In edition 2 the caption starts 45 pixels further left, which makes room for the tag
        // choice at x = 307.
        m_panelSettingsLabel =
            label("SELECTED PANEL SETTINGS", {app.m_edition == 2 ? 127 : 172, 123}, {235, -1}, 0);
        look(m_panelSettingsLabel, back, app.m_highlightColour, &font8);
        m_panelTagChoice = choice(7340, {307, 117}, {40, 20});
        // The choice gets its items in all editions, even where it stays hidden, because
        // FillControls looks up the panel's tag in it and writes the result back.
        m_panelTagChoice->Append(app.m_panelPositions);
        standard(m_panelTagChoice);
        m_panelTagChoice->Show(app.m_edition == 2);
        m_panelChoice = choice(7031, {127, 145}, {245, -1});
        standard(m_panelChoice);
        // The names are appended in panel order, so item n is panel n.
        for (int n = 0; n < panels; ++n)
            m_panelChoice->Append(app.m_panelNames[n]);
        m_colorSelLabel = label("Color Selection", {145, 175}, {50, -1}, 0);
        standard(m_colorSelLabel);
        m_colorModeLabel = label("(Single/Combo)", {145, 190}, {50, -1}, 0);
        standard(m_colorModeLabel);
        // A first list from whatever names the dialog holds now; FillColorChoices replaces it once
        // a table is edited.
        wxArrayString names;
        for (const wxString& name : m_colorChoiceNames)
            names.Add(name);
        for (int n = 0; n < kNShotShots; ++n) {
            m_colorChoices[n] = choice(7096 + n, {137, 205 + kRowPitch * n}, {120, -1});
            m_colorChoices[n]->Append(names);
            standard(m_colorChoices[n]);
        }

        // ---- Light columns of the selected panel ------------------------------------------------
        m_colorEditAllButton = button(7141, "Edit all", {137, 648}, {120, 25});
        standard(m_colorEditAllButton);
        m_durationLabel = label("Duration", {270, 175}, {60, -1}, 0);
        standard(m_durationLabel);
        m_durationRangeLabel = label("(0 to 60sec)", {259, 190}, wxDefaultSize, 0);
        standard(m_durationRangeLabel);
        // Creates one column of cells from top to bottom. As creation order is keyboard order, Tab
        // runs down a column before it moves to the next. Rows of marked shots get the other
        // background colour so the eye can follow them across.
        auto column = [&](wxTextCtrl** cells, int firstId, int x, int width) {
            for (int i = 0; i < kNShotShots; ++i) {
                cells[i] = entry(firstId + i, {x, rowY(i)}, {width, -1}, kEntry);
                look(cells[i], Marked(i) ? app.m_nshotBackColour : back, text, &font8);
            }
        };
        // One font for the whole row of Edit all buttons: the toolkit's own font is larger than
        // the dialog's here, and a row in two sizes reads as a fault.
        auto editAll = [&](int id, int x, int width) {
            wxButton* b = button(id, "Edit all", {x, 648}, {width, 25});
            standard(b);
            return b;
        };
        column(m_durationTexts, 7116, 265, 50);
        // Created after its column, so Tab reaches the button after the last cell.
        m_durationEditAllButton = editAll(7136, 263, 53);
        m_powerLabel = label("Power", {329, 175}, {150, -1}, 0);
        standard(m_powerLabel);
        m_powerUnitLabel = label("(duty %)", {325, 190}, {150, -1}, 0);
        standard(m_powerUnitLabel);
        column(m_powerTexts, 7223, 322, 50);
        m_powerEditAllButton = editAll(7137, 320, 53);

        // ---- Exposure -------------------------------------------------------------------------
        m_exposureLabel = label("EXPOSURE", {460, 153}, {100, -1}, 0);
        look(m_exposureLabel, back, app.m_highlightColour, &font8);
        m_speedLabel = label("Speed sec", {391, 175}, wxDefaultSize, 0);
        standard(m_speedLabel);
        m_speedRangeLabel = label("(.016 to 60)", {389, 190}, wxDefaultSize, 0);
        standard(m_speedRangeLabel);
        // The ids of speed begin at 7143 and those of delay at 7163, so each column has exactly 20
        // before the next block starts.
        column(m_speedTexts, 7143, 397, 45);
        m_speedEditAllButton = editAll(7138, 395, 48);
        m_delayLabel = label("Delay sec", {449, 175}, wxDefaultSize, 0);
        standard(m_delayLabel);
        m_delayRangeLabel = label("(-60 to 60)", {449, 190}, wxDefaultSize, 0);
        standard(m_delayRangeLabel);
        column(m_delayTexts, 7163, 450, 50);
        m_delayEditAllButton = editAll(7139, 448, 53);
        m_fstopLabel = label("F Stop", {524, 175}, wxDefaultSize, 0);
        standard(m_fstopLabel);
        // Made from the attached lens at creation and not refreshed by the fills in
        // lxStudioDialog_Fill.cpp.
        m_fstopRangeLabel = label(StopRangeCaption(), {517, 190}, wxDefaultSize, 0);
        standard(m_fstopRangeLabel);
        for (int i = 0; i < kNShotShots; ++i) {
            m_fstopChoices[i] = choice(7183 + i, {507, rowY(i)}, {40, -1});
            look(m_fstopChoices[i], Marked(i) ? app.m_nshotBackColour : back, text, &font8);
        }
        m_fstopEditAllButton = editAll(7140, 507, 80);
        // The tenths are created after the button, so Tab passes all full stops and Edit all
        // before it comes to them. Each stands 2 pixels to the right of its full stop: 507 + 40 +
        // 2 = 549.
        for (int i = 0; i < kNShotShots; ++i)
            m_fstopStepChoices[i] = choice(7203 + i, {549, rowY(i)}, {37, -1});

        // ---- Filters --------------------------------------------------------------------------
        for (int i = 0; i < kNShotShots; ++i) {
            // The shot numbers are repeated here because the filter choices stand far from the
            // shot column. They sit 4 pixels below the top of the row to line up with the text in
            // the choices.
            m_filterShotLabels[i] = label(wxString::Format("%2d", i + 1), {606, 209 + kRowPitch * i}, {15, -1}, 0);
            standard(m_filterShotLabels[i]);
        }
        m_filtersLabel = label(" FILTERS", {634, 152}, {80, -1}, 0);
        look(m_filtersLabel, back, app.m_highlightColour, &font8);
        m_wheelChoice = choice(7243, {606, 179}, {95, -1});
        standard(m_wheelChoice);
        for (int i = 0; i < kNShotShots; ++i) {
            m_filterChoices[i] = choice(7244 + i, {636, rowY(i)}, {63, -1});
            standard(m_filterChoices[i]);
        }
        // Two rows of two: slots 0 and 1 above, 2 and 3 below. A further slot without a place here
        // would get a default point.
        const wxPoint namePlaces[kNShotWheelSlots] = {{624, 656}, {662, 656}, {624, 678}, {662, 678}};
        for (int k = 0; k < kNShotWheelSlots; ++k) {
            m_filterNameTexts[k] = entry(7264 + k, namePlaces[k], {37, -1}, kEntry);
            standard(m_filterNameTexts[k]);
            // Limits what the user can type to seven characters.
            m_filterNameTexts[k]->SetMaxLength(7);
        }

        // ---- N-light area (right of x = 720) --------------------------------------------------
        m_nlightChoice = choice(7274, {730, 177}, {140, -1});
        standard(m_nlightChoice);
        m_nlightEditButton = bitmapButton(7272, 17, 15, 16, 1, {873, 178}, {20, 20});
        m_comboLightButton = bitmapButton(7271, 68, 70, 69, 71, {923, 178}, {20, 20});
        m_comboLightButton->SetToolTip("Turn combo light on/off");
        m_nlightResetButton = button(7270, "Reset", {948, 177}, {45, -1});
        standard(m_nlightResetButton);
        // Each lit row shares its height with the shot row of the same number. The id blocks from
        // 7276, 7292 and 7308 are 16 apart, which is the largest number of rows they can take.
        for (int j = 0; j < kNLightLitRows; ++j) {
            const int y = rowY(j);
            m_bandNumberLabels[j] = label(wxString::Format("%2d", j + 1), {830, y + 4}, {15, -1}, 0);
            standard(m_bandNumberLabels[j]);
            // The band name is for display only, so it does not take the entry style that the
            // value field has.
            m_bandNameTexts[j] = entry(7276 + j, {730, y}, {90, -1}, wxTE_READONLY);
            standard(m_bandNameTexts[j]);
            // The range 0 to 200 stands for 0 to 100 percent in half percents, matching the
            // doubling in FillBandRows. The starting 25 lasts only until that fill.
            m_bandSliders[j] = Make<wxSlider>(this, 7308 + j, 25, 0, 200, wxPoint(848, y), wxSize(100, 18),
                                              long(wxSL_HORIZONTAL | wxSL_AUTOTICKS));
            // A page is 2 steps, or one percent, and the ticks are 20 steps, or ten percent,
            // apart.
            m_bandSliders[j]->SetPageSize(2);
            m_bandSliders[j]->SetTickFreq(20);
            m_bandValueTexts[j] = entry(7292 + j, {953, y - 2}, {40, 18}, kEntry);
            standard(m_bandValueTexts[j]);
        }
        m_nlightEditAllButton = button(7142, "Edit all", {730, 564}, {90, 25});
        standard(m_nlightEditAllButton);
        m_factorLabel = label("f", {925, 567}, {25, -1}, kRight);
        look(m_factorLabel, back, text, &font11);
        m_factorText = entry(7275, {955, 564}, {40, -1}, kEntry);
        standard(m_factorText);
        // Moved to where the toolkit's fonts and frames fit, and the dialog sized for them.
        ArrangeControls();
        SetSize(m_narrowSize);
        // Centring comes last because the position is worked out from the final size.
        Centre(wxBOTH);
    } catch (const CreateFailed&) {
        // Controls created before the failure stay with the dialog and go when it is destroyed.
        // Pointers after that point were not set by this call, so the fills must not run after a
        // false result.
        m_building = 0;
        return false;
    }
    m_building = 0;
    return true;
}
