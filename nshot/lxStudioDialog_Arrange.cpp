// Places the N-shot table editor's controls on a grid measured from the controls themselves.
//
// The editor is drawn as a grid of columns (shot, test, viewing light, colour, duration, power,
// speed, delay, f-stop, tenths, filter; then the N-light area) and of 20 shot rows 22 pixels
// apart. Each column keeps its drawn place where the toolkit's fonts and frames fit in it; a
// column whose controls or captions need more room is widened, and the columns after it move
// right. The rows likewise keep their 22 pixels unless the controls need more. So nothing is cut
// or covered, and where the theme allows the editor looks as drawn.

#include <algorithm>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/LXApp.h"
#include "nshot/lxStudioDialog.h"
#include "settings/LXDialogLook.h"

namespace {

constexpr int kGap = 3;       // least room between two columns
constexpr int kMargin = 10;   // room right of the last column and below the last line

// The width a caption's text takes.
int TextWidth(const wxWindow* w)
{
    return w->GetTextExtent(w->GetLabel()).x;
}

int TextHeight(const wxWindow* w)
{
    return w->GetTextExtent("Xg").y;
}

// A choice as wide as its drawn width, its entries and sample need.
int ChoiceWidth(wxChoice* c, const wxString& sample, int drawn)
{
    c->InvalidateBestSize();
    int width = std::max(drawn, c->GetBestSize().x);
    if (!sample.empty())
        width = std::max(width, c->GetSizeFromTextSize(c->GetTextExtent(sample).x).x);
    return width;
}

// A field wide enough for sample.
int FieldWidth(wxTextCtrl* t, const wxString& sample, int drawn)
{
    return std::max(drawn, t->GetSizeFromTextSize(t->GetTextExtent(sample).x).x);
}

// A control's best size, measured afresh; a push button's as large as its text, without the
// toolkit's standard button size.
wxSize BestSize(wxWindow* w)
{
    if (auto* b = dynamic_cast<wxButton*>(w); b != nullptr && dynamic_cast<wxBitmapButton*>(w) == nullptr)
        return LXExactButtonSize(b);
    w->InvalidateBestSize();
    return w->GetBestSize();
}

int BestWidth(wxWindow* w)
{
    return BestSize(w).x;
}

// One column of the grid: its drawn x, and the widest thing that starts in it and ends in the
// column `last` (a caption or an "Edit all" button may span two columns).
struct Column {
    int drawnX;
    int x = 0;
};

struct Span {
    int first, last, width;
};

// Lays the columns out left to right: each at its drawn x, or right of everything before it.
void PlaceColumns(std::vector<Column>& columns, const std::vector<Span>& spans, int start)
{
    int least = start;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        for (const Span& s : spans)
            if (s.last == static_cast<int>(k) - 1)
                least = std::max(least, columns[static_cast<std::size_t>(s.first)].x + s.width + kGap);
        columns[k].x = std::max(columns[k].drawnX, least);
    }
}

int RightOf(const std::vector<Column>& columns, const std::vector<Span>& spans)
{
    int right = 0;
    for (const Span& s : spans)
        right = std::max(right, columns[static_cast<std::size_t>(s.first)].x + s.width);
    return right;
}

}  // namespace

void lxStudioDialog::ArrangeControls()
{
    LXApp& app = wxGetApp();
    const int panels = std::clamp<int>(app.m_panelCount, 0, kNShotPanels);

    // The sizes the controls were created with are no floor here: the grid gives each its size.
    for (wxWindow* w : GetChildren())
        w->SetMinSize(wxDefaultSize);

    // ---- Heights ------------------------------------------------------------------------------
    const int textHeight = TextHeight(m_durationTexts[0]);
    int choiceHeight = 0, fieldHeight = textHeight + 4, checkHeight = 0, buttonHeight = 0;
    for (int n = 0; n < kNShotShots; ++n) {
        for (wxChoice* c : {m_colorChoices[n], m_fstopChoices[n], m_fstopStepChoices[n], m_filterChoices[n]}) {
            c->InvalidateBestSize();
            choiceHeight = std::max(choiceHeight, c->GetBestSize().y);
        }
        for (wxCheckBox* c : {m_shotChecks[n], m_viewingLightChecks[n]}) {
            c->InvalidateBestSize();
            checkHeight = std::max(checkHeight, c->GetBestSize().y);
        }
    }
    buttonHeight = std::max(17, BestSize(m_shotTestButtons[0]).y);
    const int rowHeight = std::max({choiceHeight, fieldHeight, checkHeight, buttonHeight});
    const int pitch = std::max(22, rowHeight + 2);
    const int labelHeight = std::max(TextHeight(m_durationLabel) + 1, 15);
    // Above the rows: the top rows, the panel check boxes, the selected panel's heading and its
    // panel choice, then two caption lines.
    const int topRowsHeight = BestSize(m_tableChoice).y;
    int panelBoxesHeight = 0;
    for (int n = 0; n < panels; ++n)
        panelBoxesHeight = std::max(panelBoxesHeight, BestSize(m_panelChecks[n]).y);
    // Each line stands right under the one above it: the drawn places leave a band under the
    // top rows that the toolkit's taller controls would only widen.
    const int panelRowTop = 10 + 2 * topRowsHeight + 2 + 4;
    const int frameTop = panelRowTop + std::max(panelBoxesHeight, 11) + 4;
    const int frameHeadingLine = std::max(labelHeight, BestSize(m_panelTagChoice).y);
    const int panelChoiceTop = frameTop + 2 + frameHeadingLine + 3;
    const int panelChoiceBottom = panelChoiceTop + BestSize(m_panelChoice).y;
    const int rowsTop = panelChoiceBottom + 3 + 2 * labelHeight + 1;
    const auto rowY = [&](int row) { return rowsTop + pitch * row; };
    const auto centred = [&](int row, int height) { return rowY(row) + (pitch - height) / 2; };
    const int captionY2 = rowsTop - labelHeight - 1;
    const int captionY1 = captionY2 - labelHeight;

    // ---- Columns ------------------------------------------------------------------------------
    enum { Shot, Test, View, Colour, Duration, Power, Speed, Delay, Stop, Tenths, FilterNo, Filter, Count };
    std::vector<Column> cols = {{11}, {51}, {98}, {137}, {265}, {322}, {397}, {450}, {507}, {549}, {606}, {636}};
    std::vector<Span> spans;
    const auto need = [&](int first, int last, int width) { spans.push_back({first, last, width}); };

    int shotWidth = 0, viewWidth = 0, colourWidth = 120;
    for (int n = 0; n < kNShotShots; ++n) {
        shotWidth = std::max(shotWidth, BestWidth(m_shotChecks[n]));
        viewWidth = std::max(viewWidth, BestWidth(m_viewingLightChecks[n]));
        colourWidth = std::max(colourWidth, ChoiceWidth(m_colorChoices[n], wxString(), 120));
    }
    const int testWidth = std::max(20, BestWidth(m_shotTestButtons[0]));
    need(Shot, Shot, shotWidth);
    // The test buttons end left of the selected panel's frame, which runs 10 pixels left of the
    // viewing-light column.
    const int testColumn = std::max({testWidth, BestWidth(m_testTimingButton), 21});
    need(Test, Test, testColumn + 14);
    need(View, View, std::max(viewWidth, 20));
    need(Colour, Colour, std::max({colourWidth, TextWidth(m_colorSelLabel), TextWidth(m_colorModeLabel)}));
    const int durationWidth = FieldWidth(m_durationTexts[0], "00.000", 50);
    const int powerWidth = FieldWidth(m_powerTexts[0], "100.000", 50);
    const int speedWidth = FieldWidth(m_speedTexts[0], "00.000", 45);
    const int delayWidth = FieldWidth(m_delayTexts[0], "-00.00", 50);
    need(Duration, Duration, std::max({durationWidth, TextWidth(m_durationLabel), TextWidth(m_durationRangeLabel)}));
    // The frame of the selected panel runs 8 pixels right of the power column.
    const int powerColumn = std::max({powerWidth, TextWidth(m_powerLabel), TextWidth(m_powerUnitLabel)});
    need(Power, Power, powerColumn + 11);
    need(Speed, Speed, std::max({speedWidth, TextWidth(m_speedLabel), TextWidth(m_speedRangeLabel)}));
    need(Delay, Delay, std::max({delayWidth, TextWidth(m_delayLabel), TextWidth(m_delayRangeLabel)}));
    for (wxButton* b : {m_colorEditAllButton, m_durationEditAllButton, m_powerEditAllButton, m_speedEditAllButton,
                        m_delayEditAllButton})
        b->InvalidateBestSize();
    wxString widestStop = "45";
    for (const wxString& f : app.m_fNumbers)
        if (m_fstopChoices[0]->GetTextExtent(f).x > m_fstopChoices[0]->GetTextExtent(widestStop).x)
            widestStop = f;
    int stopWidth = 40, tenthsWidth = 37, filterWidth = 63;
    for (int n = 0; n < kNShotShots; ++n) {
        stopWidth = std::max(stopWidth, ChoiceWidth(m_fstopChoices[n], widestStop, 40));
        tenthsWidth = std::max(tenthsWidth, ChoiceWidth(m_fstopStepChoices[n], "9", 37));
        // A wheel position's name holds up to 7 characters.
        filterWidth = std::max(filterWidth, ChoiceWidth(m_filterChoices[n], "ZL477RB", 63));
    }
    need(Stop, Stop, stopWidth);
    need(Tenths, Tenths, tenthsWidth);
    need(Stop, Tenths, std::max({TextWidth(m_fstopLabel), TextWidth(m_fstopRangeLabel)}));
    need(FilterNo, FilterNo, std::max(15, TextWidth(m_filterShotLabels[kNShotShots - 1])));
    need(Filter, Filter, filterWidth);
    wxString widestWheel;
    for (const wxString& product : app.m_wheelProducts) {
        wxString name = product.Mid(14);
        name.Trim(true);
        if (m_wheelChoice->GetTextExtent(name).x > m_wheelChoice->GetTextExtent(widestWheel).x)
            widestWheel = name;
    }
    const int wheelWidth = ChoiceWidth(m_wheelChoice, widestWheel, 95);
    need(FilterNo, Filter, wheelWidth);
    const int nameFieldWidth = FieldWidth(m_filterNameTexts[0], "ZL477RB", 37);
    need(FilterNo, Filter, 2 * nameFieldWidth + 1);
    need(Filter, Filter, TextWidth(m_filtersLabel));
    // Edit all buttons under their columns.
    const int editAllWidth = BestWidth(m_speedEditAllButton);
    for (int c : {Duration, Speed, Delay})
        need(c, c, editAllWidth);
    need(Power, Power, editAllWidth + 11);
    need(Stop, Tenths, std::max(80, editAllWidth));
    PlaceColumns(cols, spans, 0);
    const auto colX = [&](int c) { return cols[static_cast<std::size_t>(c)].x; };
    const auto colWidth = [&](int c) {
        int w = 0;
        for (const Span& s : spans)
            if (s.first == c && s.last == c)
                w = std::max(w, s.width);
        return w;
    };
    const int narrowRight = RightOf(cols, spans);

    // The N-light area starts right of the narrow dialog's edge.
    const int narrowWidth = std::max(kNarrowWidth, narrowRight + kMargin + (GetSize().x - GetClientSize().x));
    const int nlightLeft = std::max(730, narrowWidth + 10);
    enum { BandName, BandNo, Slider, BandValue, NCount };
    std::vector<Column> ncols = {{nlightLeft}, {nlightLeft + 100}, {nlightLeft + 118}, {nlightLeft + 223}};
    std::vector<Span> nspans;
    int bandNameWidth = 90;
    for (int j = 0; j < kNLightLitRows; ++j)
        bandNameWidth = std::max(bandNameWidth, FieldWidth(m_bandNameTexts[j], "ZL477RB", 90));
    nspans.push_back({BandName, BandName, bandNameWidth});
    nspans.push_back({BandNo, BandNo, std::max(15, TextWidth(m_bandNumberLabels[kNLightLitRows - 1]))});
    nspans.push_back({Slider, Slider, 100});
    const int bandValueWidth = FieldWidth(m_bandValueTexts[0], "100.0", 40);
    nspans.push_back({BandValue, BandValue, std::max(bandValueWidth, BestWidth(m_nlightResetButton))});
    nspans.push_back({BandName, BandNo, ChoiceWidth(m_nlightChoice, wxString('n', 12), 140)});
    PlaceColumns(ncols, nspans, nlightLeft);
    const auto ncolX = [&](int c) { return ncols[static_cast<std::size_t>(c)].x; };
    const int wideRight = RightOf(ncols, nspans);

    // ---- Top rows -----------------------------------------------------------------------------
    const auto setRect = [](wxWindow* w, int x, int y, int width, int height) { w->SetSize(x, y, width, height); };
    const auto bestHeight = [](wxWindow* w) { return BestSize(w).y; };
    const int topChoiceHeight = bestHeight(m_tableChoice);
    const int buttonRowHeight = std::max(bestHeight(m_okButton), topChoiceHeight);
    setRect(m_okButton, 7, 10, std::max(60, BestWidth(m_okButton)), buttonRowHeight);
    setRect(m_cancelButton, m_okButton->GetRect().GetRight() + 6, 10, std::max(60, BestWidth(m_cancelButton)),
            buttonRowHeight);
    m_menuButton->Move(m_cancelButton->GetRect().GetRight() + 6, 10 + (buttonRowHeight - 20) / 2);
    const int setsX = std::max(295, m_menuButton->GetRect().GetRight() + 12 + TextWidth(m_setsLabel));
    setRect(m_tableChoice, setsX, 10, ChoiceWidth(m_tableChoice, wxString('n', 16), 190), topChoiceHeight);
    setRect(m_setsLabel, setsX - 3 - TextWidth(m_setsLabel), 10 + (topChoiceHeight - labelHeight) / 2,
            TextWidth(m_setsLabel), labelHeight);
    m_setEditButton->Move(m_tableChoice->GetRect().GetRight() + 5, 10 + (topChoiceHeight - 20) / 2);
    const int nextY = 10 + topChoiceHeight + 2;
    setRect(m_nextChoice, setsX, nextY, m_tableChoice->GetSize().x, topChoiceHeight);
    setRect(m_nextLabel, setsX - 3 - TextWidth(m_nextLabel), nextY + (topChoiceHeight - labelHeight) / 2,
            TextWidth(m_nextLabel), labelHeight);
    const int nlightButtonWidth = std::max(100, BestWidth(m_nlightButton));
    setRect(m_nlightButton, std::max(601, narrowRight - nlightButtonWidth), 10, nlightButtonWidth,
            std::max(25, bestHeight(m_nlightButton)));
    const int closeSize = std::max({22, BestWidth(m_nlightCloseButton), bestHeight(m_nlightCloseButton)});
    setRect(m_nlightCloseButton, std::max(971, wideRight - closeSize), 10, closeSize, closeSize);

    // ---- The selected panel's group and its heading ----------------------------------------------
    const int topBottom = nextY + topChoiceHeight;
    // Panel check boxes in a row, each as wide as it needs.
    int panelX = 142;
    int panelRowY = topBottom + 4;
    int panelCheckHeight = 0;
    for (int n = 0; n < panels; ++n) {
        const int width = BestWidth(m_panelChecks[n]);
        panelCheckHeight = std::max(panelCheckHeight, bestHeight(m_panelChecks[n]));
        setRect(m_panelChecks[n], panelX, panelRowY, width, bestHeight(m_panelChecks[n]));
        panelX += std::max(28, width + 4);
    }
    m_showPanelsButton->Move(119, panelRowY + std::max(0, (panelCheckHeight - 11) / 2));
    const int boxTop = panelRowY + std::max(panelCheckHeight, 11) + 4;
    const int boxLeft = std::max(colX(Test) + testColumn + 4, std::min(88, colX(View) - 10));
    const int boxRight = colX(Power) + std::max(powerColumn, editAllWidth) + 8;
    const int tagWidth = ChoiceWidth(m_panelTagChoice, wxString(), 40);
    const int tagHeight = bestHeight(m_panelTagChoice);
    const int captionX = app.m_edition == 2 ? 127 : 172;
    // The caption and the tag choice inside the frame's top edge, on one line.
    const int headingLine = std::max(labelHeight, tagHeight);
    setRect(m_panelSettingsLabel, captionX, boxTop + 2 + (headingLine - labelHeight) / 2,
            TextWidth(m_panelSettingsLabel), labelHeight);
    setRect(m_panelTagChoice, std::max(307, captionX + TextWidth(m_panelSettingsLabel) + 6),
            boxTop + 2 + (headingLine - tagHeight) / 2, tagWidth, tagHeight);
    const int headingBottom = boxTop + 2 + headingLine;
    const int panelChoiceHeight = bestHeight(m_panelChoice);
    // Right of the viewing-light button.
    const int panelChoiceX = std::max(127, colX(View) - 3 + 20 + 4);
    setRect(m_panelChoice, panelChoiceX, std::max(panelChoiceTop, headingBottom + 3),
            std::max(245, boxRight - 10 - panelChoiceX), panelChoiceHeight);

    // ---- Column captions and headings -----------------------------------------------------------
    const int headingY = captionY1 - labelHeight - 2;
    const auto caption = [&](wxStaticText* l, int x, int y) { setRect(l, x, y, TextWidth(l), labelHeight); };
    caption(m_colorSelLabel, colX(Colour) + 8, captionY1);
    caption(m_colorModeLabel, colX(Colour) + 8, captionY2);
    caption(m_durationLabel, colX(Duration), captionY1);
    caption(m_durationRangeLabel, colX(Duration), captionY2);
    caption(m_powerLabel, colX(Power), captionY1);
    caption(m_powerUnitLabel, colX(Power), captionY2);
    caption(m_speedLabel, colX(Speed), captionY1);
    caption(m_speedRangeLabel, colX(Speed), captionY2);
    caption(m_delayLabel, colX(Delay), captionY1);
    caption(m_delayRangeLabel, colX(Delay), captionY2);
    caption(m_fstopLabel, colX(Stop) + 8, captionY1);
    caption(m_fstopRangeLabel, colX(Stop), captionY2);
    caption(m_exposureLabel, colX(Speed) + (colX(Tenths) + colWidth(Tenths) - colX(Speed) -
                                            TextWidth(m_exposureLabel)) / 2, headingY);
    caption(m_filtersLabel, colX(Filter), headingY);
    caption(m_nlightsLabel, std::max(826, ncolX(BandNo)), headingY);
    // The shot column's heading: "Shot" over the test button "N", "Triple" below.
    const int testTimingHeight = std::max(23, bestHeight(m_testTimingButton));
    const int tripleHeight = bestHeight(m_tripleCheck);
    const int tripleY = rowsTop - tripleHeight - 2;
    const int testTimingY = tripleY - testTimingHeight - 1;
    setRect(m_testTimingButton, colX(Test), testTimingY, testColumn, testTimingHeight);
    caption(m_shotLabel, std::max(0, colX(Test) - TextWidth(m_shotLabel) - 4),
            testTimingY + (testTimingHeight - labelHeight) / 2);
    setRect(m_tripleCheck, 6, tripleY, BestWidth(m_tripleCheck), tripleHeight);
    m_viewingLightsButton->Move(colX(View) - 3, testTimingY + (testTimingHeight - 20) / 2);

    // ---- Shot rows ------------------------------------------------------------------------------
    for (int n = 0; n < kNShotShots; ++n) {
        setRect(m_shotChecks[n], colX(Shot), centred(n, checkHeight), colWidth(Shot), checkHeight);
        setRect(m_shotTestButtons[n], colX(Test), centred(n, buttonHeight), testColumn, buttonHeight);
        setRect(m_viewingLightChecks[n], colX(View), centred(n, checkHeight), colWidth(View), checkHeight);
        setRect(m_colorChoices[n], colX(Colour), centred(n, choiceHeight), colourWidth, choiceHeight);
        setRect(m_durationTexts[n], colX(Duration), centred(n, fieldHeight), durationWidth, fieldHeight);
        setRect(m_powerTexts[n], colX(Power), centred(n, fieldHeight), powerWidth, fieldHeight);
        setRect(m_speedTexts[n], colX(Speed), centred(n, fieldHeight), speedWidth, fieldHeight);
        setRect(m_delayTexts[n], colX(Delay), centred(n, fieldHeight), delayWidth, fieldHeight);
        setRect(m_fstopChoices[n], colX(Stop), centred(n, choiceHeight), stopWidth, choiceHeight);
        setRect(m_fstopStepChoices[n], colX(Tenths), centred(n, choiceHeight), tenthsWidth, choiceHeight);
        setRect(m_filterShotLabels[n], colX(FilterNo), centred(n, labelHeight), colWidth(FilterNo), labelHeight);
        setRect(m_filterChoices[n], colX(Filter), centred(n, choiceHeight), filterWidth, choiceHeight);
    }
    // Without wheels the choice is empty and measures no text: it gets the rows' choice height.
    const int wheelHeight = std::max(choiceHeight, bestHeight(m_wheelChoice));
    setRect(m_wheelChoice, colX(FilterNo), rowsTop - wheelHeight - 3, wheelWidth, wheelHeight);

    // ---- The line under the rows ----------------------------------------------------------------
    const int footY = rowY(kNShotShots) + 3;
    const int editAllHeight = std::max(25, bestHeight(m_speedEditAllButton));
    setRect(m_viewingPowerText, colX(View) - 2, footY + (editAllHeight - fieldHeight) / 2,
            std::max(38, FieldWidth(m_viewingPowerText, "100", 38)), fieldHeight);
    setRect(m_colorEditAllButton, colX(Colour), footY, colourWidth, editAllHeight);
    setRect(m_durationEditAllButton, colX(Duration), footY, colWidth(Duration), editAllHeight);
    setRect(m_powerEditAllButton, colX(Power), footY, std::max(powerColumn, editAllWidth), editAllHeight);
    setRect(m_speedEditAllButton, colX(Speed), footY, colWidth(Speed), editAllHeight);
    setRect(m_delayEditAllButton, colX(Delay), footY, colWidth(Delay), editAllHeight);
    setRect(m_fstopEditAllButton, colX(Stop), footY, colX(Tenths) + tenthsWidth - colX(Stop), editAllHeight);
    // The four position names, two by two under the filter column.
    const int namesY = footY + 8;
    for (int k = 0; k < kNShotWheelSlots; ++k)
        setRect(m_filterNameTexts[k], colX(FilterNo) + (k % 2) * (nameFieldWidth + 1),
                namesY + (k / 2) * (fieldHeight + 3), nameFieldWidth, fieldHeight);
    const int boxBottom = footY + editAllHeight + 14;
    setRect(m_panelBox, boxLeft, boxTop, boxRight - boxLeft, boxBottom - boxTop);

    // ---- The N-light area -----------------------------------------------------------------------
    const int nlightChoiceHeight = bestHeight(m_nlightChoice);
    const int nlightHeadY = rowsTop - std::max(nlightChoiceHeight, bestHeight(m_nlightResetButton)) - 3;
    setRect(m_nlightChoice, ncolX(BandName), nlightHeadY, ncolX(Slider) - kGap - ncolX(BandName), nlightChoiceHeight);
    m_nlightEditButton->Move(ncolX(Slider) + 5, nlightHeadY + (nlightChoiceHeight - 20) / 2);
    m_comboLightButton->Move(ncolX(Slider) + 75, nlightHeadY + (nlightChoiceHeight - 20) / 2);
    const int resetWidth = std::max(45, BestWidth(m_nlightResetButton));
    setRect(m_nlightResetButton, ncolX(BandValue), nlightHeadY, resetWidth,
            std::max(nlightChoiceHeight, bestHeight(m_nlightResetButton)));
    const int sliderHeight = std::min(pitch, std::max(18, bestHeight(m_bandSliders[0])));
    for (int j = 0; j < kNLightLitRows; ++j) {
        setRect(m_bandNameTexts[j], ncolX(BandName), centred(j, fieldHeight), bandNameWidth, fieldHeight);
        setRect(m_bandNumberLabels[j], ncolX(BandNo), centred(j, labelHeight), 15, labelHeight);
        setRect(m_bandSliders[j], ncolX(Slider), centred(j, sliderHeight), 100, sliderHeight);
        setRect(m_bandValueTexts[j], ncolX(BandValue), centred(j, fieldHeight), bandValueWidth, fieldHeight);
    }
    const int nlightFootY = rowY(kNLightLitRows) + 7;
    setRect(m_nlightEditAllButton, ncolX(BandName), nlightFootY, std::max(90, BestWidth(m_nlightEditAllButton)),
            editAllHeight);
    const int factorWidth = FieldWidth(m_factorText, "0.45", 40);
    const int factorX = ncolX(BandValue) + bandValueWidth - factorWidth;
    setRect(m_factorText, factorX, nlightFootY + (editAllHeight - fieldHeight) / 2, factorWidth, fieldHeight);
    const wxSize factorLabel = m_factorLabel->GetTextExtent(m_factorLabel->GetLabel());
    setRect(m_factorLabel, factorX - 5 - std::max(25, factorLabel.x),
            nlightFootY + (editAllHeight - factorLabel.y) / 2, std::max(25, factorLabel.x), factorLabel.y);

    // ---- The dialog's two sizes -------------------------------------------------------------------
    const wxSize frame = GetSize() - GetClientSize();
    const int bottom = std::max({boxBottom, namesY + 2 * fieldHeight + 3, nlightFootY + editAllHeight});
    // As high as the controls reach: the drawn 760 pixels would leave a band under them now that
    // the rows start higher.
    const int height = bottom + kMargin + frame.y;
    m_narrowSize = wxSize(narrowWidth, height);
    m_wideSize = wxSize(std::max(kWideWidth, wideRight + kMargin + frame.x), height);
}

void lxStudioDialog::Rearrange()
{
    const bool wide = GetSize().x > m_narrowSize.x;
    ArrangeControls();
    SetSize(wide ? m_wideSize : m_narrowSize);
    Centre(wxBOTH);
}
