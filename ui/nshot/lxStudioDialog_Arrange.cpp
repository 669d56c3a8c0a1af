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

#include "engine/app/LXApp.h"
#include "ui/nshot/lxStudioDialog.h"
#include "ui/settings/LXDialogLook.h"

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

}  // namespace

// Named outside the anonymous namespace: ArrangeGrid, a member of the dialog, holds them.
namespace lxstudioarrange {

// One column of the grid: its drawn x, and the widest thing that starts in it and ends in the
// column `last` (a caption or an "Edit all" button may span two columns).
struct Column {
    int drawnX;
    int x = 0;
};

struct Span {
    int first, last, width;
};

}  // namespace lxstudioarrange

namespace {

using lxstudioarrange::Column;
using lxstudioarrange::Span;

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

void SetRectOf(wxWindow* w, int x, int y, int width, int height)
{
    w->SetSize(x, y, width, height);
}

int BestHeight(wxWindow* w)
{
    return BestSize(w).y;
}

}  // namespace

// What the phases of ArrangeControls measure and place and hand on to the phases after them.
struct lxStudioDialog::ArrangeGrid {
    enum Col { Shot, Test, View, Colour, Duration, Power, Speed, Delay, Stop, Tenths, FilterNo, Filter, Count };
    enum NCol { BandName, BandNo, Slider, BandValue, NCount };
    int panels = 0;
    // Heights.
    int choiceHeight = 0, fieldHeight = 0, checkHeight = 0, buttonHeight = 0, pitch = 0, labelHeight = 0;
    int panelChoiceTop = 0, rowsTop = 0, captionY1 = 0, captionY2 = 0;
    // Columns and their widths.
    std::vector<Column> cols, ncols;
    std::vector<Span> spans, nspans;
    int colourWidth = 0, testColumn = 0, durationWidth = 0, powerWidth = 0, speedWidth = 0, delayWidth = 0;
    int powerColumn = 0, stopWidth = 0, tenthsWidth = 0, filterWidth = 0, wheelWidth = 0, nameFieldWidth = 0;
    int editAllWidth = 0, narrowRight = 0, narrowWidth = 0, bandNameWidth = 0, bandValueWidth = 0, wideRight = 0;
    // Places the later phases build on.
    int topChoiceHeight = 0, nextY = 0, boxTop = 0, boxLeft = 0, boxRight = 0;
    int editAllHeight = 0, namesY = 0, boxBottom = 0, nlightFootY = 0;

    int rowY(int row) const { return rowsTop + pitch * row; }
    int centred(int row, int height) const { return rowY(row) + (pitch - height) / 2; }
    int colX(int c) const { return cols[static_cast<std::size_t>(c)].x; }
    int ncolX(int c) const { return ncols[static_cast<std::size_t>(c)].x; }
    int colWidth(int c) const
    {
        int w = 0;
        for (const Span& s : spans)
            if (s.first == c && s.last == c)
                w = std::max(w, s.width);
        return w;
    }
};

void lxStudioDialog::ArrangeControls()
{
    LXApp& app = wxGetApp();
    ArrangeGrid g;
    g.panels = std::clamp<int>(app.m_panelCount, 0, kNShotPanels);

    // The sizes the controls were created with are no floor here: the grid gives each its size.
    for (wxWindow* w : GetChildren())
        w->SetMinSize(wxDefaultSize);

    MeasureRowHeights(g);
    MeasureColumns(g);
    PlaceTopRows(g);
    PlacePanelGroup(g);
    PlaceCaptions(g);
    PlaceShotRows(g);
    PlaceRowsFoot(g);
    PlaceNLightArea(g);

    // ---- The dialog's two sizes -------------------------------------------------------------------
    const wxSize frame = GetSize() - GetClientSize();
    const int bottom = std::max({g.boxBottom, g.namesY + 2 * g.fieldHeight + 3, g.nlightFootY + g.editAllHeight});
    // As high as the controls reach: the drawn 760 pixels would leave a band under them now that
    // the rows start higher.
    const int height = bottom + kMargin + frame.y;
    m_narrowSize = wxSize(g.narrowWidth, height);
    m_wideSize = wxSize(std::max(kWideWidth, g.wideRight + kMargin + frame.x), height);
}

// The rows' and lines' heights and where the shot rows start.
void lxStudioDialog::MeasureRowHeights(ArrangeGrid& g)
{
    const int textHeight = TextHeight(m_durationTexts[0]);
    g.choiceHeight = 0;
    g.fieldHeight = textHeight + 4;
    g.checkHeight = 0;
    g.buttonHeight = 0;
    for (int n = 0; n < kNShotShots; ++n) {
        for (wxChoice* c : {m_colorChoices[n], m_fstopChoices[n], m_fstopStepChoices[n], m_filterChoices[n]}) {
            c->InvalidateBestSize();
            g.choiceHeight = std::max(g.choiceHeight, c->GetBestSize().y);
        }
        for (wxCheckBox* c : {m_shotChecks[n], m_viewingLightChecks[n]}) {
            c->InvalidateBestSize();
            g.checkHeight = std::max(g.checkHeight, c->GetBestSize().y);
        }
    }
    g.buttonHeight = std::max(17, BestSize(m_shotTestButtons[0]).y);
    const int rowHeight = std::max({g.choiceHeight, g.fieldHeight, g.checkHeight, g.buttonHeight});
    g.pitch = std::max(22, rowHeight + 2);
    g.labelHeight = std::max(TextHeight(m_durationLabel) + 1, 15);
    // Above the rows: the top rows, the panel check boxes, the selected panel's heading and its
    // panel choice, then two caption lines.
    const int topRowsHeight = BestSize(m_tableChoice).y;
    int panelBoxesHeight = 0;
    for (int n = 0; n < g.panels; ++n)
        panelBoxesHeight = std::max(panelBoxesHeight, BestSize(m_panelChecks[n]).y);
    // Each line stands right under the one above it: the drawn places leave a band under the
    // top rows that the toolkit's taller controls would only widen.
    const int panelRowTop = 10 + 2 * topRowsHeight + 2 + 4;
    const int frameTop = panelRowTop + std::max(panelBoxesHeight, 11) + 4;
    const int frameHeadingLine = std::max(g.labelHeight, BestSize(m_panelTagChoice).y);
    g.panelChoiceTop = frameTop + 2 + frameHeadingLine + 3;
    const int panelChoiceBottom = g.panelChoiceTop + BestSize(m_panelChoice).y;
    g.rowsTop = panelChoiceBottom + 3 + 2 * g.labelHeight + 1;
    g.captionY2 = g.rowsTop - g.labelHeight - 1;
    g.captionY1 = g.captionY2 - g.labelHeight;
}

// The columns of the shot grid and of the N-light area, each as wide as its controls and captions need.
void lxStudioDialog::MeasureColumns(ArrangeGrid& g)
{
    const LXApp& app = wxGetApp();
    using enum ArrangeGrid::Col;
    using enum ArrangeGrid::NCol;
    g.cols = {{11}, {51}, {98}, {137}, {265}, {322}, {397}, {450}, {507}, {549}, {606}, {636}};
    const auto need = [&](int first, int last, int width) { g.spans.push_back({first, last, width}); };

    int shotWidth = 0;
    int viewWidth = 0;
    g.colourWidth = 120;
    for (int n = 0; n < kNShotShots; ++n) {
        shotWidth = std::max(shotWidth, BestWidth(m_shotChecks[n]));
        viewWidth = std::max(viewWidth, BestWidth(m_viewingLightChecks[n]));
        g.colourWidth = std::max(g.colourWidth, ChoiceWidth(m_colorChoices[n], wxString(), 120));
    }
    const int testWidth = std::max(20, BestWidth(m_shotTestButtons[0]));
    need(Shot, Shot, shotWidth);
    // The test buttons end left of the selected panel's frame, which runs 10 pixels left of the
    // viewing-light column.
    g.testColumn = std::max({testWidth, BestWidth(m_testTimingButton), 21});
    need(Test, Test, g.testColumn + 14);
    need(View, View, std::max(viewWidth, 20));
    need(Colour, Colour, std::max({g.colourWidth, TextWidth(m_colorSelLabel), TextWidth(m_colorModeLabel)}));
    g.durationWidth = FieldWidth(m_durationTexts[0], "00.000", 50);
    g.powerWidth = FieldWidth(m_powerTexts[0], "100.000", 50);
    g.speedWidth = FieldWidth(m_speedTexts[0], "00.000", 45);
    g.delayWidth = FieldWidth(m_delayTexts[0], "-00.00", 50);
    need(Duration, Duration, std::max({g.durationWidth, TextWidth(m_durationLabel), TextWidth(m_durationRangeLabel)}));
    // The frame of the selected panel runs 8 pixels right of the power column.
    g.powerColumn = std::max({g.powerWidth, TextWidth(m_powerLabel), TextWidth(m_powerUnitLabel)});
    need(Power, Power, g.powerColumn + 11);
    need(Speed, Speed, std::max({g.speedWidth, TextWidth(m_speedLabel), TextWidth(m_speedRangeLabel)}));
    need(Delay, Delay, std::max({g.delayWidth, TextWidth(m_delayLabel), TextWidth(m_delayRangeLabel)}));
    for (wxButton* b : {m_colorEditAllButton, m_durationEditAllButton, m_powerEditAllButton, m_speedEditAllButton,
                        m_delayEditAllButton})
        b->InvalidateBestSize();
    wxString widestStop = "45";
    for (const wxString& f : app.m_fNumbers)
        if (m_fstopChoices[0]->GetTextExtent(f).x > m_fstopChoices[0]->GetTextExtent(widestStop).x)
            widestStop = f;
    g.stopWidth = 40;
    g.tenthsWidth = 37;
    g.filterWidth = 63;
    for (int n = 0; n < kNShotShots; ++n) {
        g.stopWidth = std::max(g.stopWidth, ChoiceWidth(m_fstopChoices[n], widestStop, 40));
        g.tenthsWidth = std::max(g.tenthsWidth, ChoiceWidth(m_fstopStepChoices[n], "9", 37));
        // A wheel position's name holds up to 7 characters.
        g.filterWidth = std::max(g.filterWidth, ChoiceWidth(m_filterChoices[n], "ZL477RB", 63));
    }
    need(Stop, Stop, g.stopWidth);
    need(Tenths, Tenths, g.tenthsWidth);
    need(Stop, Tenths, std::max({TextWidth(m_fstopLabel), TextWidth(m_fstopRangeLabel)}));
    need(FilterNo, FilterNo, std::max(15, TextWidth(m_filterShotLabels[kNShotShots - 1])));
    need(Filter, Filter, g.filterWidth);
    wxString widestWheel;
    for (const wxString& product : app.m_wheelProducts) {
        wxString name = product.Mid(14);
        name.Trim(true);
        if (m_wheelChoice->GetTextExtent(name).x > m_wheelChoice->GetTextExtent(widestWheel).x)
            widestWheel = name;
    }
    g.wheelWidth = ChoiceWidth(m_wheelChoice, widestWheel, 95);
    need(FilterNo, Filter, g.wheelWidth);
    g.nameFieldWidth = FieldWidth(m_filterNameTexts[0], "ZL477RB", 37);
    need(FilterNo, Filter, 2 * g.nameFieldWidth + 1);
    need(Filter, Filter, TextWidth(m_filtersLabel));
    // Edit all buttons under their columns.
    g.editAllWidth = BestWidth(m_speedEditAllButton);
    for (int c : {Duration, Speed, Delay})
        need(c, c, g.editAllWidth);
    need(Power, Power, g.editAllWidth + 11);
    need(Stop, Tenths, std::max(80, g.editAllWidth));
    PlaceColumns(g.cols, g.spans, 0);
    g.narrowRight = RightOf(g.cols, g.spans);

    // The N-light area starts right of the narrow dialog's edge.
    g.narrowWidth = std::max(kNarrowWidth, g.narrowRight + kMargin + (GetSize().x - GetClientSize().x));
    const int nlightLeft = std::max(730, g.narrowWidth + 10);
    g.ncols = {{nlightLeft}, {nlightLeft + 100}, {nlightLeft + 118}, {nlightLeft + 223}};
    g.bandNameWidth = 90;
    for (int j = 0; j < kNLightLitRows; ++j)
        g.bandNameWidth = std::max(g.bandNameWidth, FieldWidth(m_bandNameTexts[j], "ZL477RB", 90));
    g.nspans.push_back({BandName, BandName, g.bandNameWidth});
    g.nspans.push_back({BandNo, BandNo, std::max(15, TextWidth(m_bandNumberLabels[kNLightLitRows - 1]))});
    g.nspans.push_back({Slider, Slider, 100});
    g.bandValueWidth = FieldWidth(m_bandValueTexts[0], "100.0", 40);
    g.nspans.push_back({BandValue, BandValue, std::max(g.bandValueWidth, BestWidth(m_nlightResetButton))});
    g.nspans.push_back({BandName, BandNo, ChoiceWidth(m_nlightChoice, wxString('n', 12), 140)});
    PlaceColumns(g.ncols, g.nspans, nlightLeft);
    g.wideRight = RightOf(g.ncols, g.nspans);
}

// The top rows: OK, Cancel, the menu button, the edited and next tables, the N-light buttons.
void lxStudioDialog::PlaceTopRows(ArrangeGrid& g)
{
    g.topChoiceHeight = BestHeight(m_tableChoice);
    const int buttonRowHeight = std::max(BestHeight(m_okButton), g.topChoiceHeight);
    SetRectOf(m_okButton, 7, 10, std::max(60, BestWidth(m_okButton)), buttonRowHeight);
    SetRectOf(m_cancelButton, m_okButton->GetRect().GetRight() + 6, 10, std::max(60, BestWidth(m_cancelButton)),
              buttonRowHeight);
    m_menuButton->Move(m_cancelButton->GetRect().GetRight() + 6, 10 + (buttonRowHeight - 20) / 2);
    const int setsX = std::max(295, m_menuButton->GetRect().GetRight() + 12 + TextWidth(m_setsLabel));
    SetRectOf(m_tableChoice, setsX, 10, ChoiceWidth(m_tableChoice, wxString('n', 16), 190), g.topChoiceHeight);
    SetRectOf(m_setsLabel, setsX - 3 - TextWidth(m_setsLabel), 10 + (g.topChoiceHeight - g.labelHeight) / 2,
              TextWidth(m_setsLabel), g.labelHeight);
    m_setEditButton->Move(m_tableChoice->GetRect().GetRight() + 5, 10 + (g.topChoiceHeight - 20) / 2);
    g.nextY = 10 + g.topChoiceHeight + 2;
    SetRectOf(m_nextChoice, setsX, g.nextY, m_tableChoice->GetSize().x, g.topChoiceHeight);
    SetRectOf(m_nextLabel, setsX - 3 - TextWidth(m_nextLabel), g.nextY + (g.topChoiceHeight - g.labelHeight) / 2,
              TextWidth(m_nextLabel), g.labelHeight);
    const int nlightButtonWidth = std::max(100, BestWidth(m_nlightButton));
    SetRectOf(m_nlightButton, std::max(601, g.narrowRight - nlightButtonWidth), 10, nlightButtonWidth,
              std::max(25, BestHeight(m_nlightButton)));
    const int closeSize = std::max({22, BestWidth(m_nlightCloseButton), BestHeight(m_nlightCloseButton)});
    SetRectOf(m_nlightCloseButton, std::max(971, g.wideRight - closeSize), 10, closeSize, closeSize);
}

// The panel check boxes and the frame of the selected panel with its heading and panel choice.
void lxStudioDialog::PlacePanelGroup(ArrangeGrid& g)
{
    const LXApp& app = wxGetApp();
    using enum ArrangeGrid::Col;
    const int topBottom = g.nextY + g.topChoiceHeight;
    // Panel check boxes in a row, each as wide as it needs.
    int panelX = 142;
    int panelRowY = topBottom + 4;
    int panelCheckHeight = 0;
    for (int n = 0; n < g.panels; ++n) {
        const int width = BestWidth(m_panelChecks[n]);
        panelCheckHeight = std::max(panelCheckHeight, BestHeight(m_panelChecks[n]));
        SetRectOf(m_panelChecks[n], panelX, panelRowY, width, BestHeight(m_panelChecks[n]));
        panelX += std::max(28, width + 4);
    }
    m_showPanelsButton->Move(119, panelRowY + std::max(0, (panelCheckHeight - 11) / 2));
    g.boxTop = panelRowY + std::max(panelCheckHeight, 11) + 4;
    g.boxLeft = std::max(g.colX(Test) + g.testColumn + 4, std::min(88, g.colX(View) - 10));
    g.boxRight = g.colX(Power) + std::max(g.powerColumn, g.editAllWidth) + 8;
    const int tagWidth = ChoiceWidth(m_panelTagChoice, wxString(), 40);
    const int tagHeight = BestHeight(m_panelTagChoice);
    const int captionX = app.m_edition == 2 ? 127 : 172;
    // The caption and the tag choice inside the frame's top edge, on one line.
    const int headingLine = std::max(g.labelHeight, tagHeight);
    SetRectOf(m_panelSettingsLabel, captionX, g.boxTop + 2 + (headingLine - g.labelHeight) / 2,
              TextWidth(m_panelSettingsLabel), g.labelHeight);
    SetRectOf(m_panelTagChoice, std::max(307, captionX + TextWidth(m_panelSettingsLabel) + 6),
              g.boxTop + 2 + (headingLine - tagHeight) / 2, tagWidth, tagHeight);
    const int headingBottom = g.boxTop + 2 + headingLine;
    const int panelChoiceHeight = BestHeight(m_panelChoice);
    // Right of the viewing-light button.
    const int panelChoiceX = std::max(127, g.colX(View) - 3 + 20 + 4);
    SetRectOf(m_panelChoice, panelChoiceX, std::max(g.panelChoiceTop, headingBottom + 3),
              std::max(245, g.boxRight - 10 - panelChoiceX), panelChoiceHeight);
}

// The column captions and headings, and the shot column's heading ("Shot", the test button, "Triple").
void lxStudioDialog::PlaceCaptions(ArrangeGrid& g)
{
    using enum ArrangeGrid::Col;
    using enum ArrangeGrid::NCol;
    const int headingY = g.captionY1 - g.labelHeight - 2;
    const auto caption = [&](wxStaticText* l, int x, int y) { SetRectOf(l, x, y, TextWidth(l), g.labelHeight); };
    caption(m_colorSelLabel, g.colX(Colour) + 8, g.captionY1);
    caption(m_colorModeLabel, g.colX(Colour) + 8, g.captionY2);
    caption(m_durationLabel, g.colX(Duration), g.captionY1);
    caption(m_durationRangeLabel, g.colX(Duration), g.captionY2);
    caption(m_powerLabel, g.colX(Power), g.captionY1);
    caption(m_powerUnitLabel, g.colX(Power), g.captionY2);
    caption(m_speedLabel, g.colX(Speed), g.captionY1);
    caption(m_speedRangeLabel, g.colX(Speed), g.captionY2);
    caption(m_delayLabel, g.colX(Delay), g.captionY1);
    caption(m_delayRangeLabel, g.colX(Delay), g.captionY2);
    caption(m_fstopLabel, g.colX(Stop) + 8, g.captionY1);
    caption(m_fstopRangeLabel, g.colX(Stop), g.captionY2);
    caption(m_exposureLabel, g.colX(Speed) + (g.colX(Tenths) + g.colWidth(Tenths) - g.colX(Speed) -
                                            TextWidth(m_exposureLabel)) / 2, headingY);
    caption(m_filtersLabel, g.colX(Filter), headingY);
    caption(m_nlightsLabel, std::max(826, g.ncolX(BandNo)), headingY);
    // The shot column's heading: "Shot" over the test button "N", "Triple" below.
    const int testTimingHeight = std::max(23, BestHeight(m_testTimingButton));
    const int tripleHeight = BestHeight(m_tripleCheck);
    const int tripleY = g.rowsTop - tripleHeight - 2;
    const int testTimingY = tripleY - testTimingHeight - 1;
    SetRectOf(m_testTimingButton, g.colX(Test), testTimingY, g.testColumn, testTimingHeight);
    caption(m_shotLabel, std::max(0, g.colX(Test) - TextWidth(m_shotLabel) - 4),
            testTimingY + (testTimingHeight - g.labelHeight) / 2);
    SetRectOf(m_tripleCheck, 6, tripleY, BestWidth(m_tripleCheck), tripleHeight);
    m_viewingLightsButton->Move(g.colX(View) - 3, testTimingY + (testTimingHeight - 20) / 2);
}

// The 20 shot rows and the wheel choice above the filter column.
void lxStudioDialog::PlaceShotRows(ArrangeGrid& g)
{
    using enum ArrangeGrid::Col;
    for (int n = 0; n < kNShotShots; ++n) {
        SetRectOf(m_shotChecks[n], g.colX(Shot), g.centred(n, g.checkHeight), g.colWidth(Shot), g.checkHeight);
        SetRectOf(m_shotTestButtons[n], g.colX(Test), g.centred(n, g.buttonHeight), g.testColumn, g.buttonHeight);
        SetRectOf(m_viewingLightChecks[n], g.colX(View), g.centred(n, g.checkHeight), g.colWidth(View), g.checkHeight);
        SetRectOf(m_colorChoices[n], g.colX(Colour), g.centred(n, g.choiceHeight), g.colourWidth, g.choiceHeight);
        SetRectOf(m_durationTexts[n], g.colX(Duration), g.centred(n, g.fieldHeight), g.durationWidth, g.fieldHeight);
        SetRectOf(m_powerTexts[n], g.colX(Power), g.centred(n, g.fieldHeight), g.powerWidth, g.fieldHeight);
        SetRectOf(m_speedTexts[n], g.colX(Speed), g.centred(n, g.fieldHeight), g.speedWidth, g.fieldHeight);
        SetRectOf(m_delayTexts[n], g.colX(Delay), g.centred(n, g.fieldHeight), g.delayWidth, g.fieldHeight);
        SetRectOf(m_fstopChoices[n], g.colX(Stop), g.centred(n, g.choiceHeight), g.stopWidth, g.choiceHeight);
        SetRectOf(m_fstopStepChoices[n], g.colX(Tenths), g.centred(n, g.choiceHeight), g.tenthsWidth, g.choiceHeight);
        SetRectOf(m_filterShotLabels[n], g.colX(FilterNo), g.centred(n, g.labelHeight), g.colWidth(FilterNo), g.labelHeight);
        SetRectOf(m_filterChoices[n], g.colX(Filter), g.centred(n, g.choiceHeight), g.filterWidth, g.choiceHeight);
    }
    // Without wheels the choice is empty and measures no text: it gets the rows' choice height.
    const int wheelHeight = std::max(g.choiceHeight, BestHeight(m_wheelChoice));
    SetRectOf(m_wheelChoice, g.colX(FilterNo), g.rowsTop - wheelHeight - 3, g.wheelWidth, wheelHeight);
}

// The line under the rows: the "Edit all" buttons, the viewing power and the filter position names.
void lxStudioDialog::PlaceRowsFoot(ArrangeGrid& g)
{
    using enum ArrangeGrid::Col;
    const int footY = g.rowY(kNShotShots) + 3;
    g.editAllHeight = std::max(25, BestHeight(m_speedEditAllButton));
    SetRectOf(m_viewingPowerText, g.colX(View) - 2, footY + (g.editAllHeight - g.fieldHeight) / 2,
              std::max(38, FieldWidth(m_viewingPowerText, "100", 38)), g.fieldHeight);
    SetRectOf(m_colorEditAllButton, g.colX(Colour), footY, g.colourWidth, g.editAllHeight);
    SetRectOf(m_durationEditAllButton, g.colX(Duration), footY, g.colWidth(Duration), g.editAllHeight);
    SetRectOf(m_powerEditAllButton, g.colX(Power), footY, std::max(g.powerColumn, g.editAllWidth), g.editAllHeight);
    SetRectOf(m_speedEditAllButton, g.colX(Speed), footY, g.colWidth(Speed), g.editAllHeight);
    SetRectOf(m_delayEditAllButton, g.colX(Delay), footY, g.colWidth(Delay), g.editAllHeight);
    SetRectOf(m_fstopEditAllButton, g.colX(Stop), footY, g.colX(Tenths) + g.tenthsWidth - g.colX(Stop), g.editAllHeight);
    // The four position names, two by two under the filter column.
    g.namesY = footY + 8;
    for (int k = 0; k < kNShotWheelSlots; ++k)
        SetRectOf(m_filterNameTexts[k], g.colX(FilterNo) + (k % 2) * (g.nameFieldWidth + 1),
                g.namesY + (k / 2) * (g.fieldHeight + 3), g.nameFieldWidth, g.fieldHeight);
    g.boxBottom = footY + g.editAllHeight + 14;
    SetRectOf(m_panelBox, g.boxLeft, g.boxTop, g.boxRight - g.boxLeft, g.boxBottom - g.boxTop);
}

// The N-light area right of the narrow dialog.
void lxStudioDialog::PlaceNLightArea(ArrangeGrid& g)
{
    using enum ArrangeGrid::NCol;
    const int nlightChoiceHeight = BestHeight(m_nlightChoice);
    const int nlightHeadY = g.rowsTop - std::max(nlightChoiceHeight, BestHeight(m_nlightResetButton)) - 3;
    SetRectOf(m_nlightChoice, g.ncolX(BandName), nlightHeadY, g.ncolX(Slider) - kGap - g.ncolX(BandName), nlightChoiceHeight);
    m_nlightEditButton->Move(g.ncolX(Slider) + 5, nlightHeadY + (nlightChoiceHeight - 20) / 2);
    m_comboLightButton->Move(g.ncolX(Slider) + 75, nlightHeadY + (nlightChoiceHeight - 20) / 2);
    const int resetWidth = std::max(45, BestWidth(m_nlightResetButton));
    SetRectOf(m_nlightResetButton, g.ncolX(BandValue), nlightHeadY, resetWidth,
              std::max(nlightChoiceHeight, BestHeight(m_nlightResetButton)));
    const int sliderHeight = std::min(g.pitch, std::max(18, BestHeight(m_bandSliders[0])));
    for (int j = 0; j < kNLightLitRows; ++j) {
        SetRectOf(m_bandNameTexts[j], g.ncolX(BandName), g.centred(j, g.fieldHeight), g.bandNameWidth, g.fieldHeight);
        SetRectOf(m_bandNumberLabels[j], g.ncolX(BandNo), g.centred(j, g.labelHeight), 15, g.labelHeight);
        SetRectOf(m_bandSliders[j], g.ncolX(Slider), g.centred(j, sliderHeight), 100, sliderHeight);
        SetRectOf(m_bandValueTexts[j], g.ncolX(BandValue), g.centred(j, g.fieldHeight), g.bandValueWidth, g.fieldHeight);
    }
    g.nlightFootY = g.rowY(kNLightLitRows) + 7;
    SetRectOf(m_nlightEditAllButton, g.ncolX(BandName), g.nlightFootY, std::max(90, BestWidth(m_nlightEditAllButton)),
              g.editAllHeight);
    const int factorWidth = FieldWidth(m_factorText, "0.45", 40);
    const int factorX = g.ncolX(BandValue) + g.bandValueWidth - factorWidth;
    SetRectOf(m_factorText, factorX, g.nlightFootY + (g.editAllHeight - g.fieldHeight) / 2, factorWidth, g.fieldHeight);
    const wxSize factorLabel = m_factorLabel->GetTextExtent(m_factorLabel->GetLabel());
    SetRectOf(m_factorLabel, factorX - 5 - std::max(25, factorLabel.x),
              g.nlightFootY + (g.editAllHeight - factorLabel.y) / 2, std::max(25, factorLabel.x), factorLabel.y);
}

void lxStudioDialog::Rearrange()
{
    const bool wide = GetSize().x > m_narrowSize.x;
    ArrangeControls();
    SetSize(wide ? m_wideSize : m_narrowSize);
    Centre(wxBOTH);
}
