/*
 * Builds the three preset pages of the capture dialog, shows a preset record on each and writes
 * back what the user changed. CreatePages must run first, then FillPreset for a page, and
 * StorePreset for that page last. FillPreset ends by recording what its controls show, and
 * StorePreset compares against that record, so a value the lists or the number formats cannot show
 * exactly survives an untouched page. Profile names take another way: the page keeps them apart
 * from the lists, which show the names for one colour mode at a time. Page 1's control ids,
 * shifted by a fixed step, give the ids of the other two pages.
 */
#include "ui/dialogs/lxCaptTabs.h"

#include <algorithm>
#include <cstring>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/capture/CameraRecord.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/settings/LXDialogLook.h"
#include "ui/settings/LXSetChoices.h"

namespace {

// The ids of "Presets 1" from which the other pages' ids are counted.
constexpr int kFirstIds[][2] = {{6008, 6018}, {6021, 6030}, {6033, 6033}, {6034, 6062}};

// The width and height are used for the plain tile alone; a bitmap found in the table comes back
// in its own size.
wxBitmap SlotTile(int slot, int width, int height)
{
    const wxBitmap& b = wxGetApp().m_bitmaps[slot];
    if (b.IsOk())
        return b;
    // Without the bitmap table (a test that loads no resources) a plain tile of the same size.
    wxImage blank(width, height);
    blank.SetRGB(wxRect(0, 0, width, height), 225, 225, 225);
    return wxBitmap(blank);
}

// Selects the entry whose text equals text without regard to case; no selection when none does.
void SelectText(wxChoice* choice, const wxString& text)
{
    choice->SetSelection(choice->FindString(text, false));
}

// Selects an entry by number; a number outside the list leaves the choice without a selection.
void SelectIndex(wxChoice* choice, int n)
{
    choice->SetSelection(n >= 0 && n < static_cast<int>(choice->GetCount()) ? n : wxNOT_FOUND);
}

wxString SignedStep(double value)
{
    return value < 0 ? wxString::Format("%3.1f", value) : wxString::Format("+%3.1f", value);
}

// Reads the whole trimmed text with a decimal point, whatever the user's locale. Empty text or
// trailing characters give false, so callers use value only after a true result.
bool ParseDouble(const wxString& text, double& value)
{
    wxString t = text;
    t.Trim(true).Trim(false);
    return !t.empty() && t.ToCDouble(&value);
}

// Like ParseDouble but for whole decimal numbers: " 200 " gives 200, while "12.5" and an empty
// text give false.
bool ParseWhole(const wxString& text, long& value)
{
    wxString t = text;
    t.Trim(true).Trim(false);
    return !t.empty() && t.ToLong(&value, 10);
}

// Writes a text into a record field only when it differs from what the field holds, so the
// bytes after the terminating zero of an unchanged field stay as they were.
template <std::size_t N>
void StoreTextIfNew(char (&field)[N], const wxString& text)
{
    if (LXLoadNarrow(field) != text)
        LXStoreNarrow(field, text);
}

// A text fits a field of maxBytes bytes (its terminating zero not counted).
bool FitsField(const wxString& text, std::size_t maxBytes)
{
    // The length is counted in UTF-8 bytes and not in characters: 18 letters of two bytes each
    // need 36 bytes and do not fit a limit of 35.
    return std::strlen(text.utf8_str()) <= maxBytes;
}

}  // namespace

// Gives the id that a control of page 1 has on page tab, where tab counts from 0. The step to the
// second page depends on the id range, and the third page lies another 60 further: 6008 becomes
// 6069 and 6129, 6033 becomes 6092 and 6152, 6034 becomes 6094 and 6154. A new control id has to
// lie in kFirstIds as well, or LXCaptTabOf cannot find its page.
int LXCaptTabId(int tab, int firstPageId)
{
    if (tab <= 0)
        return firstPageId;
    const int toSecond = firstPageId <= 6018 ? 61 : firstPageId == 6033 ? 59 : 60;
    return firstPageId + toSecond + (tab >= 2 ? 60 : 0);
}

// The reverse of LXCaptTabId, found by trying each known id on each page. For 6129 it gives tab 2
// and first id 6008. The ranges of the three pages do not overlap, so the first match is the only
// one.
bool LXCaptTabOf(int id, int& tab, int& firstPageId)
{
    for (int t = 0; t < 3; ++t)
        for (const auto& range : kFirstIds)
            for (int first = range[0]; first <= range[1]; ++first)
                if (LXCaptTabId(t, first) == id) {
                    tab = t;
                    firstPageId = first;
                    return true;
                }
    // An id outside the ranges, such as one handed out for wxID_ANY, leaves tab and firstPageId as
    // the caller set them.
    return false;
}

// Makes an empty notebook; the pages and their controls come with CreatePages.
lxCaptTabs::lxCaptTabs(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxNotebook(parent, id, pos, size)
{
    SetBackgroundColour(wxGetApp().m_dialogColour);
}

// Both the session's run state and the program's setting must be on. FillProfileList then treats
// each preset as RGB, whatever mode the preset holds.
bool lxCaptTabs::ThreeShotMode()
{
    const LXApp& app = wxGetApp();
    return LXSession().runState.tripleShot != 0 && app.m_useNShotTable != 0;
}

// Reads the device record and the two tables once for all pages, then builds the pages in tab
// order. It reports success even without a camera, since the pages can be built without one.
bool lxCaptTabs::CreatePages()
{
    LXApp& app = wxGetApp();
    CameraDevices* devices = nullptr;
    CameraRecord* camera = nullptr;
    PMTRS_STX* params = nullptr;
    // A failed query is no error here: without a camera record the binning lists offer "1" alone.
    if (zpGetDeviceRecords(&devices, &camera, &params, false) != 0)
        camera = nullptr;
    // Both tables are read before the pages are built, because CreatePresetPage fills the light
    // meter and sharpen lists from them. StorePreset later indexes m_sharpenSets by list position,
    // so the table must not be reordered or reloaded while the lists stand.
    m_rangeSets = app.GetRangeSets();
    m_sharpenSets = app.GetSharpenSets();
    for (int tab = 0; tab < 3; ++tab) {
        CreatePresetPage(tab, camera);
        Page& p = m_pages[static_cast<std::size_t>(tab)];
        AddPage(p.panel, wxString::Format("Presets %d", tab + 1), false);
        p.panel->SetBackgroundColour(app.m_dialogColour);
        p.panel->SetForegroundColour(app.m_textColour);
    }
    SetBackgroundColour(app.m_dialogColour);
    SetForegroundColour(app.m_textColour);
    SetSelection(0);
    return true;
}

// Creates the controls of one page, fills the lists that do not depend on a preset, then lets
// LayOutPage place them. The controls must be direct children of the page's panel: LayOutPage and
// Snapshot walk that level only. A text field or check box placed deeper would be missing from the
// snapshot, and Touched would take it as changed each time.
bool lxCaptTabs::CreatePresetPage(int tab, const CameraRecord* camera)
{
    LXApp& app = wxGetApp();
    Page& p = m_pages[static_cast<std::size_t>(tab)];
    p.panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    wxPanel* w = p.panel;
    const wxFont font = LXDialogFont();
    // Takes an id as it is on page 1 and shifts it to this page, so the build below is written
    // once for all three.
    const auto id = [tab](int first) { return LXCaptTabId(tab, first); };
    // Every control gets the two dialog colours; withFont false keeps the system font.
    const auto look = [&](auto* control, bool withFont = true) {
        control->SetBackgroundColour(app.m_dialogColour);
        control->SetForegroundColour(app.m_textColour);
        if (withFont)
            control->SetFont(font);
        // Returning the control with its own type lets the creation, the colours and the
        // assignment stand in one expression.
        return control;
    };
    // The sizes given here are the least a control gets: once its font and list are known it
    // grows to what its text needs (see the end of the build).
    const auto label = [&](const wxString& text, int width = -1, long style = 0) {
        return look(new wxStaticText(w, wxID_ANY, text, wxDefaultPosition, wxSize(width, -1), style));
    };
    const auto labelId = [&](int first, const wxString& text, int width) {
        return look(new wxStaticText(w, id(first), text, wxDefaultPosition, wxSize(width, -1)));
    };
    // A first id of 0 stands for a control without a fixed id, as for the ISO and binning lists.
    // LXCaptTabOf cannot trace such a control back to its page.
    const auto choice = [&](int first, int width, int height, bool withFont) {
        return look(new wxChoice(w, first != 0 ? id(first) : wxID_ANY, wxDefaultPosition, wxSize(width, height)),
                    withFont);
    };
    const auto check = [&](int first, const wxString& text, int width = -1) {
        return look(new wxCheckBox(w, first != 0 ? id(first) : wxID_ANY, text, wxDefaultPosition, wxSize(width, -1)));
    };
    const auto field = [&](int first, int width, int height = -1) {
        return look(new wxTextCtrl(w, first != 0 ? id(first) : wxID_ANY, wxString(), wxDefaultPosition,
                                   wxSize(width, height), wxBORDER_SIMPLE));
    };

    wxWindow* nameLabel = label("Name", 40);
    wxWindow* modeLabel = label("Mode", 60);
    wxWindow* isoLabel = label("ISO", 60);
    wxWindow* binningLabel = label("Binning", 80);
    p.name = field(0, tab == 0 ? 45 : 55);
    p.mode = choice(LXCaptId::kMode, 60, -1, true);
    p.iso = choice(0, 60, -1, true);
    p.binning = choice(0, 60, -1, true);
    // The box is created before the controls it frames, so that as their sibling it lies behind
    // them.
    auto* processingBox = look(new wxStaticBox(w, wxID_ANY, "Processing Parameters", wxDefaultPosition,
                                               wxSize(270, -1)));
    wxWindow* cropLabel = label("Crop/Size");
    p.crop = check(0, "Using crop/size data assigned to image", 250);
    wxWindow* resolutionLabel = label("Change Resolution", 100);
    p.resolutionBox = check(LXCaptId::kResolutionBox, wxString());
    p.resolution = field(LXCaptId::kResolution, 45);
    p.units = choice(LXCaptId::kUnits, 120, -1, true);
    p.units->Append(app.m_resolutionUnits);
    p.toneLabel = label("Tone (enter 'None' for none)", 190);
    p.tone = field(LXCaptId::kTone, 190);
    p.toneButton = new wxBitmapButton(w, id(LXCaptId::kToneButton), SlotTile(252, 20, 20), wxDefaultPosition,
                                      wxSize(20, 20), wxBORDER_NONE);
    p.toneButton->SetBitmapCurrent(SlotTile(250, 20, 20));
    p.toneButton->SetBitmapPressed(SlotTile(251, 20, 20));
    p.toneButton->SetBitmapDisabled(SlotTile(1, 20, 20));
    p.toneButton->SetToolTip("Select File");
    wxWindow* sharpenLabel = label(" Sharpen", 190);
    p.sharpen = choice(LXCaptId::kSharpen, 195, -1, true);
    p.filter = check(0, "Filter", 50);
    wxWindow* workingLabel = label(" Working Space (8-bit, max filename 35 chrs)", 190);
    p.working = choice(LXCaptId::kWorking, 195, 22, false);
    // wxRB_GROUP starts a new group and the next radio button joins it. The GRY button must
    // therefore follow directly, and the picture profile pair below starts a group of its own;
    // otherwise setting one pair would clear the other.
    p.workingRgb = look(new wxRadioButton(w, id(LXCaptId::kWorkingRgb), "RGB", wxDefaultPosition, wxSize(50, -1),
                                          wxRB_GROUP));
    p.workingGry = look(new wxRadioButton(w, id(LXCaptId::kWorkingGry), "GRY", wxDefaultPosition, wxSize(50, -1)));
    p.renderLabel = label("Rendering", 100);
    p.rendering = choice(LXCaptId::kRendering, 195, -1, true);
    p.rendering->Append(app.m_renderingIntents);
    p.developerLabel = label("Developer", tab == 0 ? 60 : 50, wxST_NO_AUTORESIZE);
    p.typeLabel = label("Type", 60);
    p.developer = choice(LXCaptId::kDeveloper, 200, 22, false);
    p.type = choice(LXCaptId::kType, 60, -1, false);
    p.details = new wxBitmapButton(w, id(LXCaptId::kDetails), SlotTile(283, 17, 11), wxDefaultPosition,
                                   wxSize(17, 11), wxBORDER_NONE);
    p.details->SetBitmapCurrent(SlotTile(281, 17, 11));
    p.details->SetBitmapPressed(SlotTile(282, 17, 11));
    p.details->SetToolTip("Show Details");
    p.autoBox = check(LXCaptId::kAuto, wxString());
    wxWindow* autoLabel = label("Auto");
    p.autoOptions = check(LXCaptId::kAutoOptions, wxString());
    p.autoOptionsLabel = label("Auto Options");
    p.colourLabel = label("Color", 100);
    p.contrastLabel = label("Contrast", 100);
    // The single contrast and push lists are filled like the others but stay hidden, and
    // LayOutPage puts them in no sizer. Showing them without adding them there would leave them at
    // their default position on the panel.
    p.contrastLabel->Hide();
    p.luminanceLabel = label("Luminance", 100);
    p.pushLabel = label("Push", 100);
    p.pushLabel->Hide();
    p.gammaLabel = label("Gamma", 100);
    p.colour = choice(LXCaptId::kColour, 52, -1, false);
    p.contrast = choice(LXCaptId::kContrast, 55, -1, false);
    p.contrast->Hide();
    p.luminance = choice(LXCaptId::kLuminance, 103, -1, false);
    p.push = choice(LXCaptId::kPush, 60, -1, false);
    p.push->Hide();
    p.gamma = choice(LXCaptId::kGamma, 55, -1, false);
    const char* contrastNames[3] = {"Contrast+", "Normal", "Contrast-"};
    for (int i = 0; i < 3; ++i)
        p.contrastLabels[i] = labelId(6043 + i, contrastNames[i], 70);
    // The three ids are consecutive, and the index i is also the group: entry i belongs to
    // densityGroup[i + 1] of the record, so "Contrast+" is group 1 and "Contrast-" group 3. The
    // push lists below follow the same rule with pushGroup.
    for (int i = 0; i < 3; ++i)
        p.contrasts[i] = choice(LXCaptId::kContrastHigh + i, 55, -1, true);
    const char* pushNames[3] = {"Pull", "Normal", "Push"};
    for (int i = 0; i < 3; ++i)
        p.pushLabels[i] = labelId(6037 + i, pushNames[i], 70);
    for (int i = 0; i < 3; ++i)
        p.pushes[i] = choice(LXCaptId::kPull + i, 55, -1, true);
    p.darknessBox = check(LXCaptId::kDarknessBox, "Set darkness level");
    p.darkness = field(LXCaptId::kDarkness, 40, 20);
    p.saturationBox = check(LXCaptId::kSaturationBox, "Set saturation level");
    p.saturation = field(LXCaptId::kSaturation, 40, 20);
    p.brightenBox = check(LXCaptId::kBrightenBox, "Auto brighten image");
    p.brightnessBox = check(LXCaptId::kBrightnessBox, "Adjust brightness");
    p.brightness = field(LXCaptId::kBrightness, 40, 20);
    p.thresholdBox = check(LXCaptId::kThresholdBox, "Set wavelet threshold");
    p.threshold = field(LXCaptId::kThreshold, 40, 20);
    p.interpolationBox = check(LXCaptId::kInterpolationBox, "Set interpolation quality");
    p.interpolation = choice(LXCaptId::kInterpolation, 40, 20, false);
    // The entries are 0 to 3 in order, so the position in the list is the value stored in the
    // preset.
    for (int q = 0; q < 4; ++q)
        p.interpolation->Append(wxString::Format("%d", q));
    p.medianBox = check(LXCaptId::kMedianBox, "Perform 3 x 3 median filter");
    wxWindow* meterLabel = label("Color-coded Light Meter", 180);
    p.meter = choice(LXCaptId::kMeter, 195, 22, false);
    p.pictureLabel = label("Picture Profile (max filename 35 chrs)", 190);
    p.picture = choice(LXCaptId::kPicture, 195, 22, false);
    p.pictureRgb = look(new wxRadioButton(w, id(LXCaptId::kPictureRgb), "RGB", wxDefaultPosition, wxSize(50, -1),
                                          wxRB_GROUP));
    p.pictureGry = look(new wxRadioButton(w, id(LXCaptId::kPictureGry), "GRY", wxDefaultPosition, wxSize(50, -1)));

    // The lists are filled before LayOutPage runs, because the least width of a control is taken
    // from its longest entry.
    p.mode->Append("RGB");
    p.mode->Append("GRY");
    for (const char* iso : {"100", "200", "300", "400"})
        p.iso->Append(iso);
    p.binning->Append("1");
    if (camera != nullptr) {
        // binCount includes the factor 1 that is already in the list, hence the k + 2. A camera
        // with a count of 3 offers 1, 2 and 4; one with 4 or more also offers 8.
        const char* factors[] = {"2", "4", "8"};
        for (int k = 0; k < 3; ++k)
            if (camera->binCount >= k + 2)
                p.binning->Append(factors[k]);
    }
    p.colour->Append(app.m_colorModes);
    p.contrast->Append(app.m_contrastSteps);
    p.push->Append(app.m_pushSteps);
    p.luminance->Append(app.m_luminanceCurves);
    p.gamma->Append(app.m_gammaSteps);
    p.type->Append("Factory");
    for (wxChoice* c : p.contrasts)
        c->Append(app.m_contrastSteps);
    for (wxChoice* c : p.pushes)
        c->Append(app.m_pushSteps);
    for (const LXrangeSet& r : m_rangeSets)
        p.meter->Append(LXLoadNarrow(r.name));
    // "None" takes position 0, so the sharpen set at index n of the table stands at position n +
    // 1. StorePreset takes the 1 off again.
    p.sharpen->Append("None");
    for (const LXsharpenSet& s : m_sharpenSets)
        p.sharpen->Append(LXLoadNarrow(s.name));
    LXFillDeveloperSetChoice(app, p.developer, false, wxString());

    LayOutPage(p, {nameLabel, modeLabel, isoLabel, binningLabel}, processingBox,
               {cropLabel, resolutionLabel, sharpenLabel, workingLabel}, autoLabel, meterLabel);

    // The name and the tone file refuse what their record fields could not hold whole.
    p.name->Bind(wxEVT_TEXT, &lxCaptTabs::OnLimitedText, this);
    p.tone->Bind(wxEVT_TEXT, &lxCaptTabs::OnLimitedText, this);
    for (int i = 0; i < 5; ++i)
        p.profiles[i].clear();
    return true;
}

// Sets the least sizes first and then builds the sizers, from the inner rows out to the page. It
// expects all detail and option controls to be still shown, as they are straight after creation,
// because the shared area is measured here.
void lxCaptTabs::LayOutPage(Page& p, std::array<wxWindow*, 4> topLabels, wxStaticBox* processingBox,
                            std::array<wxWindow*, 4> processingLabels, wxWindow* autoLabel, wxWindow* meterLabel)
{
    // Every control is at least the size the page was drawn with, and as large as its font, its
    // longest list entry or, for a field, the longest text it takes needs.
    for (wxWindow* child : p.panel->GetChildren()) {
        // These three kinds are left out of the measuring by text: the two picture buttons get
        // fixed sizes below, the fields are sized from sample texts in FitFields, and the box is
        // sized by its sizer.
        if (dynamic_cast<wxBitmapButton*>(child) != nullptr || dynamic_cast<wxTextCtrl*>(child) != nullptr ||
            dynamic_cast<wxStaticBox*>(child) != nullptr)
            continue;
        LXMinFromText(child, child->GetSize());
    }
    p.details->SetMinSize(wxSize(17, 11));
    p.toneButton->SetMinSize(wxSize(20, 20));
    FitFields(p);
    // The profile lists are filled later, for each colour mode: wide enough for a file name of the
    // 35 characters the captions allow.
    for (wxChoice* c : {p.working, p.picture}) {
        const wxSize fits = c->GetSizeFromTextSize(c->GetTextExtent(wxString('x', 35)).x);
        c->SetMinSize(wxSize(std::max(fits.x, c->GetMinSize().x), c->GetMinSize().y));
    }

    const int gap = FromDIP(6);
    // A control that comes and goes with a setting keeps its place, so the page does not jump.
    const auto keep = [](wxSizerFlags flags) { return flags.ReserveSpaceEvenIfHidden(); };
    const wxSizerFlags centred = wxSizerFlags().CentreVertical();

    // Top row: name, colour mode, ISO and binning, each under its caption.
    auto* top = new wxFlexGridSizer(2, 4, FromDIP(2), gap * 2);
    for (wxWindow* l : topLabels)
        top->Add(l, wxSizerFlags().Bottom());
    top->Add(p.name, wxSizerFlags().Expand());
    top->Add(p.mode, wxSizerFlags().Expand());
    top->Add(p.iso, wxSizerFlags().Expand());
    top->Add(p.binning, wxSizerFlags().Expand());

    // Developer row: the details button, the developer set and, with the details, its type.
    auto* switches = new wxBoxSizer(wxHORIZONTAL);
    switches->Add(p.developerLabel, centred);
    switches->AddSpacer(gap);
    switches->Add(p.autoBox, centred);
    switches->Add(autoLabel, centred);
    switches->AddSpacer(gap);
    switches->Add(p.autoOptions, keep(centred));
    switches->Add(p.autoOptionsLabel, keep(centred));
    auto* developerRow = new wxFlexGridSizer(2, 3, FromDIP(2), gap);
    // The grid fills row by row, so this empty cell above the details button is needed to put the
    // switches above the developer list and the type caption above the type list.
    developerRow->AddSpacer(0);
    developerRow->Add(switches, wxSizerFlags().Bottom());
    developerRow->Add(p.typeLabel, keep(wxSizerFlags().Bottom()));
    developerRow->Add(p.details, keep(centred));
    developerRow->Add(p.developer, keep(wxSizerFlags().Expand()));
    developerRow->Add(p.type, keep(wxSizerFlags()));

    // The manual develop details. Nothing in them keeps its place when hidden, so that they give
    // up the whole area to the automatic options.
    auto* tone = new wxFlexGridSizer(2, 3, FromDIP(2), gap);
    tone->Add(p.colourLabel);
    tone->Add(p.luminanceLabel);
    tone->Add(p.gammaLabel);
    tone->Add(p.colour);
    tone->Add(p.luminance);
    tone->Add(p.gamma);
    // Four rows of three: contrast captions, contrast lists, push captions, push lists. The loops
    // must add them in this order, since a cell's place follows from the order alone.
    auto* selectors = new wxFlexGridSizer(4, 3, FromDIP(2), gap * 2);
    for (wxWindow* l : p.contrastLabels)
        selectors->Add(l);
    for (wxWindow* c : p.contrasts)
        selectors->Add(c);
    for (wxWindow* l : p.pushLabels)
        selectors->Add(l, wxSizerFlags().Border(wxTOP, gap));
    for (wxWindow* c : p.pushes)
        selectors->Add(c);
    auto* pictureRadios = new wxBoxSizer(wxVERTICAL);
    pictureRadios->Add(p.pictureRgb);
    pictureRadios->Add(p.pictureGry);
    auto* picture = new wxBoxSizer(wxHORIZONTAL);
    picture->Add(p.picture, centred);
    picture->AddSpacer(gap);
    picture->Add(pictureRadios, centred);
    auto* details = new wxBoxSizer(wxVERTICAL);
    details->Add(tone, wxSizerFlags().Border(wxTOP, gap));
    details->Add(selectors, wxSizerFlags().Border(wxTOP, gap * 2));
    details->Add(p.pictureLabel, wxSizerFlags().Border(wxTOP, gap * 2));
    details->Add(picture);

    // The automatic develop options, in the same place.
    auto* options = new wxFlexGridSizer(0, 2, FromDIP(4), gap * 2);
    const std::pair<wxWindow*, wxWindow*> optionRows[] = {
        {p.darknessBox, p.darkness},   {p.saturationBox, p.saturation},       {p.brightenBox, nullptr},
        {p.brightnessBox, p.brightness}, {p.thresholdBox, p.threshold}, {p.interpolationBox, p.interpolation},
        {p.medianBox, nullptr}};
    for (const auto& [box, value] : optionRows) {
        options->Add(box, centred);
        if (value != nullptr)
            options->Add(value, centred);
        else
            options->AddSpacer(0);
    }
    // The details and the options share one area, as high as the higher of the two, so the light
    // meter below stays put whichever shows.
    auto* shared = new wxBoxSizer(wxVERTICAL);
    shared->Add(details);
    shared->Add(options, wxSizerFlags().Border(wxTOP, gap));
    // Hidden controls count for nothing in CalcMin, so this must run before ShowDetails hides one
    // of the halves. The options get the gap added because their top border is set on the outer
    // sizer, while the details already contain theirs. With a gap of 6, details 250 high and
    // options 248 high give max(250, 254) = 254.
    shared->SetMinSize(wxSize(std::max(details->CalcMin().x, options->CalcMin().x),
                              std::max(details->CalcMin().y, options->CalcMin().y + gap)));

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(developerRow);
    left->Add(shared, wxSizerFlags().Expand());
    left->Add(meterLabel, wxSizerFlags().Border(wxTOP, gap * 2));
    left->Add(p.meter);

    // "Processing Parameters".
    auto* processing = new wxStaticBoxSizer(processingBox, wxVERTICAL);
    const wxSizerFlags inBox = wxSizerFlags().Border(wxLEFT | wxRIGHT, gap);
    const wxSizerFlags caption = wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, gap);
    auto* resolution = new wxBoxSizer(wxHORIZONTAL);
    resolution->Add(p.resolutionBox, centred);
    resolution->Add(p.resolution, centred);
    resolution->AddSpacer(gap);
    resolution->Add(p.units, centred);
    auto* toneFile = new wxBoxSizer(wxHORIZONTAL);
    toneFile->Add(p.tone, centred);
    toneFile->AddSpacer(gap);
    toneFile->Add(p.toneButton, centred);
    auto* sharpen = new wxBoxSizer(wxHORIZONTAL);
    sharpen->Add(p.sharpen, centred);
    sharpen->AddSpacer(gap);
    sharpen->Add(p.filter, keep(centred));
    auto* workingRadios = new wxBoxSizer(wxVERTICAL);
    workingRadios->Add(p.workingRgb);
    workingRadios->Add(p.workingGry);
    auto* working = new wxBoxSizer(wxHORIZONTAL);
    working->Add(p.working, centred);
    working->AddSpacer(gap);
    working->Add(workingRadios, centred);
    processing->Add(processingLabels[0], caption);
    processing->Add(p.crop, inBox);
    processing->Add(processingLabels[1], caption);
    processing->Add(resolution, inBox);
    processing->Add(p.toneLabel, caption);
    processing->Add(toneFile, inBox);
    processing->Add(processingLabels[2], caption);
    processing->Add(sharpen, inBox);
    processing->Add(processingLabels[3], caption);
    processing->Add(working, inBox);
    processing->Add(p.renderLabel, caption);
    processing->Add(p.rendering, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap));

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(left, wxSizerFlags().Border(wxRIGHT, gap * 3));
    body->Add(processing, wxSizerFlags().Top());
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(top, wxSizerFlags().Border(wxLEFT | wxTOP | wxRIGHT, gap * 2));
    page->Add(body, wxSizerFlags().Border(wxALL, gap * 2));
    // The panel now owns the page sizer and, through it, the nested ones; none of them may be
    // deleted by hand.
    p.panel->SetSizer(page);
}

// The sample texts serve for measuring the width and are not the rule for what may be entered.
// Name and tone file are limited by OnLimitedText, and the levels are brought into range when
// StoredLevel reads them.
void lxCaptTabs::FitFields(Page& p)
{
    LXFieldFor(p.name, wxString('W', 7), p.name->GetSize().x);
    LXFieldFor(p.resolution, "1000.00", p.resolution->GetSize().x);
    LXFieldFor(p.tone, wxString('n', 31), 190);
    for (wxTextCtrl* f : {p.darkness, p.saturation, p.threshold})
        LXFieldFor(f, "-0000", 40);
    LXFieldFor(p.brightness, "00.00", 40);
}

// Measures the fields of all pages again and lays the pages out anew. Pages that are not built yet
// are passed over, so it may be called before CreatePages.
void lxCaptTabs::FitFields()
{
    for (Page& p : m_pages) {
        if (p.panel == nullptr)
            continue;
        FitFields(p);
        p.panel->Layout();
    }
}

// Keeps the name and tone fields within their record fields by going back to the last text that
// fitted. The event is skipped first so that other handlers still receive it.
void lxCaptTabs::OnLimitedText(wxCommandEvent& event)
{
    event.Skip();
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    // FillPreset sets texts too, and those events arrive while accepted still belongs to the
    // preset shown before. Without this check a stored text over the limit would be replaced by
    // that older text.
    if (field == nullptr || m_filling)
        return;
    for (Page& p : m_pages) {
        if (field != p.name && field != p.tone)
            continue;
        const std::size_t limit = field == p.name ? kLXPresetNameBytes : kLXToneFileBytes;
        const wxString now = field->GetValue();
        if (FitsField(now, limit)) {
            p.accepted[field] = now;
        } else {
            // Typing past the limit is refused: the field keeps what it held.
            const long at = field->GetInsertionPoint();
            // ChangeValue sends no text event, so the handler does not call itself. The cursor
            // goes back by the one refused character, for example from 8 to 7, and is held between
            // 0 and the end of the restored text, which matters after a long paste.
            field->ChangeValue(p.accepted[field]);
            field->SetInsertionPoint(std::min<long>(std::max<long>(at - 1, 0), field->GetLastPosition()));
        }
        return;
    }
}

// Shows a preset on page tab and records the result as the base for StorePreset. A null preset or
// a tab outside 0 to 2 gives false and changes nothing. The steps have an order: the profile names
// before the two profile lists, which select by them, and Snapshot after the last control is set.
bool lxCaptTabs::FillPreset(int tab, LXcapturePreset* preset)
{
    if (preset == nullptr || tab < 0 || tab > 2)
        return false;
    Page& p = m_pages[static_cast<std::size_t>(tab)];
    const LXdeveloperSet& d = preset->developer;
    m_filling = true;
    p.name->SetValue(LXLoadNarrow(preset->name));
    SelectIndex(p.mode, preset->mode);
    // List values are matched as text. An ISO of 150 is not among the entries and leaves the list
    // without a selection; StorePreset then keeps the 150 unless the user picks an entry.
    SelectText(p.iso, wxString::Format("%d", preset->iso));
    SelectText(p.binning, wxString::Format("%d", preset->binningX));
    SelectText(p.colour, LXLoadNarrow(d.colorCode));
    SelectText(p.contrast, wxString::Format("%3.1f", d.density));
    // The record holds the push as a factor around 1.0 and the list shows the difference: 1.5
    // looks for "+0.5" and 1.0 for "+0.0". StorePreset adds the 1.0 again.
    SelectText(p.push, SignedStep(d.push - 1.0));
    SelectText(p.luminance, LXLoadNarrow(d.toneCurveName));
    SelectText(p.gamma, wxString::Format("%3.1f", d.gamma));
    SelectIndex(p.type, d.toneSource);
    for (int i = 0; i < 3; ++i) {
        SelectText(p.contrasts[i], wxString::Format("%3.1f", d.densityGroup[i + 1]));
        SelectText(p.pushes[i], SignedStep(d.pushGroup[i + 1] - 1.0));
    }
    // The comparison is exact in case and ends at the field's size, so a code that fills the field
    // without a terminating zero is not read past its end. Any other code counts as off.
    const bool autoOn = std::strncmp(preset->autoCode, "AU", sizeof preset->autoCode) == 0;
    p.autoBox->SetValue(autoOn);
    p.autoOptions->Show(autoOn);
    p.autoOptionsLabel->Show(autoOn);
    // Whether the options are ticked is kept with the page and not in the preset, so it carries
    // over when another preset is shown here.
    p.autoOptions->SetValue(p.autoOptionsOn);
    // "Auto brighten image" is the automatic developer's brightening, which the flag switches off.
    p.brightenBox->SetValue(preset->noAutoBrighten == 0);
    p.brightnessBox->SetValue(preset->adjustBrightness == 1);
    p.interpolationBox->SetValue(preset->setInterpolation == 1);
    p.darknessBox->SetValue(preset->setDarkness == 1);
    p.saturationBox->SetValue(preset->setSaturation == 1);
    p.thresholdBox->SetValue(preset->setWavelet == 1);
    p.medianBox->SetValue(preset->median3x3 == 1);
    p.darkness->SetValue(wxString::Format("%d", preset->darkness));
    p.saturation->SetValue(wxString::Format("%d", preset->saturation));
    p.threshold->SetValue(wxString::Format("%d", preset->wavelet));
    p.brightness->SetValue(wxString::Format("%.2f", preset->brightness));
    SelectIndex(p.interpolation, preset->interpolation);
    SelectText(p.meter, LXLoadNarrow(preset->range));
    SelectText(p.sharpen, LXLoadNarrow(preset->sharpenName));
    p.filter->SetValue(preset->filter == 1);
    // The filter box shows for mode 1 alone, the "GRY" entry. Its sizer slot is reserved, so
    // nothing moves when it goes.
    p.filter->Show(preset->mode == 1);
    SelectText(p.developer, LXLoadNarrow(d.name));
    p.crop->SetValue(preset->useAssignedCrop == 1);
    p.resolutionBox->SetValue(preset->change == 1);
    p.resolution->SetValue(wxString::Format("%3.1f", preset->resolution));
    p.unitsShown = preset->units;
    SelectIndex(p.units, preset->units);
    p.tone->SetValue(LXLoadNarrow(preset->toneFile));
    // The names for both colour modes are held here, because each list can show just the one for
    // the current mode. The CMY name is in neither list, and StorePreset does not write it.
    p.profiles[kPictureRgbName] = LXLoadNarrow(d.inputRgb);
    p.profiles[kPictureGryName] = LXLoadNarrow(d.inputGrey);
    p.profiles[kWorkingRgbName] = LXLoadNarrow(preset->outputRgb);
    p.profiles[kWorkingGryName] = LXLoadNarrow(preset->outputGry);
    p.profiles[kOutputCmyName] = LXLoadNarrow(preset->outputCmy);
    FillPictureProfile(tab, preset);
    FillWorkingSpace(tab, preset);
    SelectIndex(p.rendering, preset->render);
    // The texts just loaded become the ones OnLimitedText falls back to.
    p.accepted[p.name] = p.name->GetValue();
    p.accepted[p.tone] = p.tone->GetValue();
    Snapshot(p);
    m_filling = false;
    return true;
}

// Records the selection, text or tick of each list, field and check box of the page. The old
// entries are dropped first, so the comparison is with the latest filling alone. Radio buttons are
// not recorded: they are disabled and only show the mode.
void lxCaptTabs::Snapshot(Page& page)
{
    page.filledSelection.clear();
    page.filledText.clear();
    page.filledTick.clear();
    for (const wxWindow* child : page.panel->GetChildren()) {
        if (const auto* c = dynamic_cast<const wxChoice*>(child))
            page.filledSelection[c] = c->GetSelection();
        else if (const auto* t = dynamic_cast<const wxTextCtrl*>(child))
            page.filledText[t] = t->GetValue();
        else if (const auto* b = dynamic_cast<const wxCheckBox*>(child))
            page.filledTick[b] = b->GetValue();
    }
}

namespace {

// A choice the user set to another entry than filling gave it; a choice left without a selection
// (its stored value was not in the list) never counts.
bool Touched(const lxCaptTabs::Page& p, const wxChoice* c)
{
    // With a stored value that is not in the list, filling leaves wxNOT_FOUND here. Left alone it
    // does not count as a change; picking any entry afterwards does.
    const int now = c->GetSelection();
    const auto it = p.filledSelection.find(c);
    return now != wxNOT_FOUND && (it == p.filledSelection.end() || it->second != now);
}

bool Touched(const lxCaptTabs::Page& p, const wxTextCtrl* t)
{
    const auto it = p.filledText.find(t);
    return it == p.filledText.end() || it->second != t->GetValue();
}

bool Touched(const lxCaptTabs::Page& p, const wxCheckBox* b)
{
    const auto it = p.filledTick.find(b);
    return it == p.filledTick.end() || it->second != b->GetValue();
}

// An untouched box leaves the byte as it is, even when it holds something other than 0 or 1, which
// FillPreset shows as not ticked.
void StoreFlag(const lxCaptTabs::Page& p, const wxCheckBox* box, std::uint8_t& flag)
{
    if (Touched(p, box))
        flag = box->GetValue() ? 1 : 0;
}

// Numbers and levels come back as values, to be stored by the caller: the sets are packed
// records, whose fields are not bound to references.
double StoredNumber(const lxCaptTabs::Page& p, const wxChoice* c, double value, double offset = 0.0)
{
    // An unchanged list or an entry that is no number gives the old value back, without the
    // offset. For a push list, "+0.5" gives 0.5 + 1.0 = 1.5.
    double v = 0;
    return Touched(p, c) && ParseDouble(c->GetStringSelection(), v) ? v + offset : value;
}

// A whole number limited to 0-65535: a larger number is stored as the largest, never wrapped.
std::uint16_t StoredLevel(const lxCaptTabs::Page& p, const wxTextCtrl* t, std::uint16_t value)
{
    // An entry of 70000 is stored as 65535 and -5 as 0. An empty field or a text such as "12.5" is
    // no whole number and keeps the old level.
    long v = 0;
    return Touched(p, t) && ParseWhole(t->GetValue(), v) ? static_cast<std::uint16_t>(std::clamp<long>(v, 0, 65535))
                                                         : value;
}

// The sharpen tables hold 16-bit numbers and the preset bytes. Limiting first stores 300 as 255; a
// plain cast would turn it into 44.
std::uint8_t SharpenByte(std::int16_t v)
{
    return static_cast<std::uint8_t>(std::clamp<int>(v, 0, 255));
}

}  // namespace

// Writes a page back into the preset, field by field, for what changed since FillPreset; the rest
// keeps its stored value. FillPreset must have run for the same preset and page, or the comparison
// is with another preset's values. A null preset or a tab outside 0 to 2 is ignored.
void lxCaptTabs::StorePreset(int tab, LXcapturePreset* preset)
{
    if (preset == nullptr || tab < 0 || tab > 2)
        return;
    const Page& p = m_pages[static_cast<std::size_t>(tab)];
    LXdeveloperSet& d = preset->developer;
    long whole = 0;
    double number = 0;
    if (Touched(p, p.name))
        StoreTextIfNew(preset->name, p.name->GetValue());
    // Touched is false for a list without a selection, so the casts of GetSelection in this method
    // never receive wxNOT_FOUND, which an unsigned byte would turn into 255.
    if (Touched(p, p.mode))
        preset->mode = static_cast<std::int16_t>(p.mode->GetSelection());
    if (Touched(p, p.iso) && ParseWhole(p.iso->GetStringSelection(), whole))
        preset->iso = static_cast<std::int16_t>(whole);
    // The one list sets both directions. If a record holds different values for the two, they stay
    // different until the user picks another entry.
    if (Touched(p, p.binning) && ParseWhole(p.binning->GetStringSelection(), whole))
        preset->binningX = preset->binningY = static_cast<std::int16_t>(whole);
    if (Touched(p, p.colour))
        StoreTextIfNew(d.colorCode, p.colour->GetStringSelection());
    d.density = StoredNumber(p, p.contrast, d.density);
    d.push = StoredNumber(p, p.push, d.push, 1.0);
    if (Touched(p, p.luminance))
        StoreTextIfNew(d.toneCurveName, p.luminance->GetStringSelection());
    d.gamma = StoredNumber(p, p.gamma, d.gamma);
    for (int i = 0; i < 3; ++i) {
        d.densityGroup[i + 1] = StoredNumber(p, p.contrasts[i], d.densityGroup[i + 1]);
        d.pushGroup[i + 1] = StoredNumber(p, p.pushes[i], d.pushGroup[i + 1], 1.0);
    }
    // The names come from the page's own copies, which SetPictureProfileName and
    // SetWorkingSpaceName change, and not from the lists. No check for a change is needed, since
    // an equal text is not written.
    StoreTextIfNew(d.inputRgb, p.profiles[kPictureRgbName]);
    StoreTextIfNew(d.inputGrey, p.profiles[kPictureGryName]);
    if (Touched(p, p.type))
        preset->developerType = static_cast<std::int16_t>(p.type->GetSelection());
    if (Touched(p, p.autoBox)) {
        // The field is cleared first so that nothing of the longer "AU" remains behind the single
        // blank that stands for off.
        std::memset(preset->autoCode, 0, sizeof preset->autoCode);
        std::memcpy(preset->autoCode, p.autoBox->GetValue() ? "AU" : " ", p.autoBox->GetValue() ? 2 : 1);
    }
    // The box says what is done and the record what is left out, so the value is turned round here
    // as it was when filling.
    if (Touched(p, p.brightenBox))
        preset->noAutoBrighten = p.brightenBox->GetValue() ? 0 : 1;
    StoreFlag(p, p.brightnessBox, preset->adjustBrightness);
    StoreFlag(p, p.interpolationBox, preset->setInterpolation);
    StoreFlag(p, p.darknessBox, preset->setDarkness);
    StoreFlag(p, p.saturationBox, preset->setSaturation);
    StoreFlag(p, p.thresholdBox, preset->setWavelet);
    StoreFlag(p, p.medianBox, preset->median3x3);
    // The developer filters only with a number of passes: ticking the filter gives it one pass
    // when none is set.
    if (Touched(p, p.medianBox) && preset->median3x3 == 1 && preset->medianPasses == 0)
        preset->medianPasses = 1;
    preset->darkness = StoredLevel(p, p.darkness, preset->darkness);
    preset->saturation = StoredLevel(p, p.saturation, preset->saturation);
    preset->wavelet = StoredLevel(p, p.threshold, preset->wavelet);
    if (Touched(p, p.brightness) && ParseDouble(p.brightness->GetValue(), number))
        preset->brightness = number;
    if (Touched(p, p.interpolation))
        preset->interpolation = static_cast<std::uint8_t>(p.interpolation->GetSelection());
    if (Touched(p, p.meter))
        StoreTextIfNew(preset->range, p.meter->GetStringSelection());
    StoreFlag(p, p.crop, preset->useAssignedCrop);
    if (Touched(p, p.resolutionBox))
        preset->change = p.resolutionBox->GetValue() ? 1 : 0;
    if (Touched(p, p.resolution) && ParseDouble(p.resolution->GetValue(), number))
        preset->resolution = number;
    if (Touched(p, p.units))
        preset->units = static_cast<std::uint8_t>(p.units->GetSelection());
    if (Touched(p, p.tone))
        StoreTextIfNew(preset->toneFile, p.tone->GetValue());
    // The preset takes the name of the set and also a copy of its four numbers, so a later change
    // to the sharpen set does not reach presets stored before.
    if (Touched(p, p.sharpen)) {
        // The search ignores case and gives the first match, so of several sets with the same name
        // the first one is used, and a set called "none" ends as no sharpening.
        const int k = p.sharpen->FindString(p.sharpen->GetStringSelection(), false);
        if (k <= 0 || k > static_cast<int>(m_sharpenSets.size())) {
            StoreTextIfNew(preset->sharpenName, "None");
            preset->sharpenBlur = preset->sharpenAmount = preset->sharpenGain = preset->sharpenKernel = 0;
        } else {
            // Position 0 is "None", so position 2 in the list is m_sharpenSets[1].
            const LXsharpenSet& s = m_sharpenSets[static_cast<std::size_t>(k - 1)];
            StoreTextIfNew(preset->sharpenName, LXLoadNarrow(s.name));
            preset->sharpenBlur = SharpenByte(s.blur);
            preset->sharpenAmount = SharpenByte(s.sharp);
            preset->sharpenGain = SharpenByte(s.gain);
            preset->sharpenKernel = SharpenByte(s.kernel);
        }
    }
    StoreFlag(p, p.filter, preset->filter);
    StoreTextIfNew(preset->outputRgb, p.profiles[kWorkingRgbName]);
    StoreTextIfNew(preset->outputGry, p.profiles[kWorkingGryName]);
    if (Touched(p, p.rendering))
        preset->render = static_cast<std::int16_t>(p.rendering->GetSelection());
}

void lxCaptTabs::FillPictureProfile(int tab, LXcapturePreset* preset)
{
    FillProfileList(tab, preset, false);
}

void lxCaptTabs::FillWorkingSpace(int tab, LXcapturePreset* preset)
{
    FillProfileList(tab, preset, true);
}

// Sets up one of the two profile areas for the preset's colour mode: the radio buttons, the
// controls that apply to RGB alone, the list of profiles and its selection. It reads the mode from
// the preset and not from the mode list, so after a change of mode the preset must be updated
// before this is called.
void lxCaptTabs::FillProfileList(int tab, LXcapturePreset* preset, bool working)
{
    if (preset == nullptr || tab < 0 || tab > 2)
        return;
    LXApp& app = wxGetApp();
    Page& p = m_pages[static_cast<std::size_t>(tab)];
    const bool threeShot = ThreeShotMode();
    const bool rgb = preset->mode == 0 || threeShot;
    const bool gry = preset->mode == 1 && !threeShot;
    wxRadioButton* rgbRadio = working ? p.workingRgb : p.pictureRgb;
    wxRadioButton* gryRadio = working ? p.workingGry : p.pictureGry;
    if (rgb)
        rgbRadio->SetValue(true);
    else if (gry)
        gryRadio->SetValue(true);
    // The buttons show which mode the list is for and cannot be clicked. The two functions that
    // set a profile name read them to decide which name is meant.
    rgbRadio->Disable();
    gryRadio->Disable();
    if (working) {
        // Rendering and tone file can be used in RGB alone. They are greyed out and not cleared,
        // so the values are still there when the mode changes back.
        p.renderLabel->Enable(rgb);
        p.rendering->Enable(rgb);
        p.toneLabel->Enable(rgb);
        p.tone->Enable(rgb);
    } else {
        p.colourLabel->Enable(rgb);
        p.colour->Enable(rgb);
    }
    wxArrayString list;
    wxString folder = app.m_colorFolder;
    // Only profiles for the current colour mode are listed. The signatures are the four-character
    // codes of the ICC format, which is why "RGB" is filled up with a blank.
    ListIccProfiles(EnsureTrailingBackslash(folder) + "*", list, "None",
                    rgb ? LXIccSig('R', 'G', 'B', ' ') : LXIccSig('G', 'R', 'A', 'Y'));
    wxChoice* choice = working ? p.working : p.picture;
    choice->Set(list);
    // A reference into the page's names, so that the default assigned below is also what
    // StorePreset writes later.
    wxString& name = p.profiles[working ? (rgb ? kWorkingRgbName : kWorkingGryName)
                                        : (rgb ? kPictureRgbName : kPictureGryName)];
    if (working && name.empty()) {
        // An empty working space takes the current output profile, when its name fits the field.
        const wxString output = app.m_developNames[rgb ? kLXOutputRgb : kLXOutputGrey];
        // The default goes into the preset at once and does not wait for StorePreset. An output
        // name of more than 35 bytes is not shortened: the name stays empty and the list shows no
        // selection.
        if (!output.empty() && FitsField(output, 35)) {
            name = output;
            if (rgb)
                LXStoreNarrow(preset->outputRgb, output);
            else
                LXStoreNarrow(preset->outputGry, output);
        }
    }
    // Profile names are file names: they match exactly. One not in the folder stays selected
    // nowhere, and the preset keeps it.
    choice->SetSelection(name.empty() ? wxNOT_FOUND : list.Index(name, true));
}

// The detail sizers reserve no room for hidden controls, so the page has to be laid out again
// after the change. The tab is not checked and must be 0 to 2.
void lxCaptTabs::ShowLuminance(int tab, bool show)
{
    Page& p = m_pages[static_cast<std::size_t>(tab)];
    p.luminanceLabel->Show(show);
    p.luminance->Show(show);
    p.panel->Layout();
}

// Chooses what the shared area shows. The automatic options win: with them on, the details, the
// developer list and the details button are hidden, whatever the details flag says. With them off,
// the flag decides between the details and an empty area. The tab must be 0 to 2.
void lxCaptTabs::ShowDetails(int tab, bool luminance, bool details, bool autoOptions)
{
    Page& p = m_pages[static_cast<std::size_t>(tab)];
    const bool shown = details && !autoOptions;
    p.details->SetBitmapLabel(shown ? SlotTile(280, 17, 11) : SlotTile(283, 17, 11));
    p.details->SetBitmapCurrent(shown ? SlotTile(278, 17, 11) : SlotTile(281, 17, 11));
    p.details->SetToolTip(shown ? "Hide Details" : "Show Details");
    p.details->Refresh();
    p.developer->Show(!autoOptions);
    p.details->Show(!autoOptions);
    wxWindow* detailControls[] = {p.typeLabel, p.type, p.colourLabel, p.colour, p.gammaLabel, p.gamma,
                                  p.pictureLabel, p.picture, p.pictureRgb, p.pictureGry};
    for (wxWindow* w : detailControls)
        w->Show(shown);
    for (int i = 0; i < 3; ++i) {
        p.contrastLabels[i]->Show(shown);
        p.contrasts[i]->Show(shown);
        p.pushLabels[i]->Show(shown);
        p.pushes[i]->Show(shown);
    }
    // Luminance needs its own condition on top of the details, so it is kept out of the list of
    // controls above.
    p.luminanceLabel->Show(shown && luminance);
    p.luminance->Show(shown && luminance);
    wxWindow* optionControls[] = {p.darknessBox, p.darkness, p.saturationBox, p.saturation, p.brightenBox,
                                  p.brightnessBox, p.brightness, p.thresholdBox, p.threshold,
                                  p.interpolationBox, p.interpolation, p.medianBox};
    for (wxWindow* w : optionControls)
        w->Show(autoOptions);
    // One layout at the end is enough, after both groups have their final state; the half now
    // visible moves to the top of the shared area.
    p.panel->Layout();
}

// Takes the id of a picture profile list on any page and files the name under the mode its radio
// buttons show. Other ids are ignored. Neither the list nor the preset changes here; StorePreset
// writes the name.
void lxCaptTabs::SetPictureProfileName(int id, const wxString& name)
{
    int tab = 0, first = 0;
    if (!LXCaptTabOf(id, tab, first) || first != LXCaptId::kPicture)
        return;
    Page& p = m_pages[static_cast<std::size_t>(tab)];
    p.profiles[p.pictureRgb->GetValue() ? kPictureRgbName : kPictureGryName] = name;
}

// The counterpart for the working space lists. The radio buttons date from the last
// FillWorkingSpace, so after a change of mode that has to run first, or the name lands under the
// old mode.
void lxCaptTabs::SetWorkingSpaceName(int id, const wxString& name)
{
    int tab = 0, first = 0;
    if (!LXCaptTabOf(id, tab, first) || first != LXCaptId::kWorking)
        return;
    Page& p = m_pages[static_cast<std::size_t>(tab)];
    p.profiles[p.workingRgb->GetValue() ? kWorkingRgbName : kWorkingGryName] = name;
}
