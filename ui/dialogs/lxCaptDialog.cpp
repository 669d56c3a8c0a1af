/*
 * Lets the user choose one of the stored capture sets and edit its three presets, one on each tab
 * page. LXRunCaptureControl creates the dialog, has LoadCaptureSets build the controls, read the
 * list and fill the pages, and then runs it modally. Events from the pages arrive through one id
 * range, and LXCaptTabOf turns an id into a tab and a control id common to the pages. The handlers
 * work on the list in m_sets: some choices change a preset at once, while OnOK stores the pages
 * into the shown set and writes the list. Cancel leaves without writing.
 */
#include "ui/dialogs/lxCaptDialog.h"

#include <algorithm>
#include <cstring>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "ui/dialogs/lxCaptTabs.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/settings/LXCaptureSet.h"
#include "ui/settings/LXDialogLook.h"

namespace {

constexpr int kSetChoiceId = 6004;
constexpr int kPrefsButtonId = 6005;
constexpr int kPanelId = 6006;
constexpr int kTabsId = 6007;
// The handlers bound in the constructor cover this range, both ends included. The ids above lie
// outside it, so the set choice is handled by the event table alone.
constexpr int kFirstPageId = 6008;
constexpr int kLastPageId = 6182;

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(lxCaptDialog, wxDialog)
    EVT_BUTTON(wxID_OK, lxCaptDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, lxCaptDialog::OnCancel)
    EVT_CHOICE(kSetChoiceId, lxCaptDialog::OnSetChoice)
wxEND_EVENT_TABLE()
// clang-format on

lxCaptDialog::lxCaptDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Capture Control", wxPoint(40, 20), wxSize(635, 475), wxDEFAULT_DIALOG_STYLE)
{
    SetBackgroundColour(wxGetApp().m_dialogColour);
    CentreOnScreen();
    LXShowAtOnce(*this);
    // The pages' controls, by the page they sit on.
    Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        // Whatever the tab, first receives an id that can be compared with LXCaptId, so one switch
        // serves the three pages. An id that LXCaptTabOf does not know is passed on.
        int tab = 0, first = 0;
        if (!LXCaptTabOf(e.GetId(), tab, first))
            return e.Skip();
        switch (first) {
        case LXCaptId::kMode:
        case LXCaptId::kPicture:
        case LXCaptId::kWorking:
            return OnPresetChoice(e);
        case LXCaptId::kType:
            return OnTypeChoice(e);
        case LXCaptId::kDeveloper:
            return OnDeveloperChoice(e);
        case LXCaptId::kUnits:
            return OnUnitsChoice(e);
        default:
            return e.Skip();
        }
    }, kFirstPageId, kLastPageId);
    // The fields' frames are measured for real once the dialog is on the screen.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        // The event also comes when the dialog is hidden, and FitContents needs the sizer that
        // LayOut sets, hence the tests.
        if (e.IsShown() && m_tabs != nullptr && GetSizer() != nullptr) {
            m_tabs->FitFields();
            FitContents();
        }
    });
    // Radio buttons need no dispatcher: OnPresetChoice decodes the id itself and does nothing for
    // an id it does not know.
    Bind(wxEVT_RADIOBUTTON, &lxCaptDialog::OnPresetChoice, this, kFirstPageId, kLastPageId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        int tab = 0, first = 0;
        if (!LXCaptTabOf(e.GetId(), tab, first))
            return e.Skip();
        if (first == LXCaptId::kToneButton)
            return OnToneFile(e);
        if (first == LXCaptId::kDetails)
            return OnDetailsButton(e);
        e.Skip();
    }, kFirstPageId, kLastPageId);
    // Two of the check boxes change what their page shows; a click on another one is passed on.
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        int tab = 0, first = 0;
        if (!LXCaptTabOf(e.GetId(), tab, first))
            return e.Skip();
        if (first == LXCaptId::kAuto)
            return OnAutoBox(e);
        if (first == LXCaptId::kAutoOptions)
            return OnAutoOptionsBox(e);
        e.Skip();
    }, kFirstPageId, kLastPageId);
}

// Defaulted in this file, where the list type behind m_sets is complete, as deleting the list
// requires.
lxCaptDialog::~lxCaptDialog() = default;

// Creates the top row, the panel and the tab pages but loads no sets; LoadCaptureSets does that
// afterwards. The layout is made even when CreatePages fails, and the result of CreatePages is
// what the caller gets.
bool lxCaptDialog::CreateControls()
{
    LXApp& app = wxGetApp();
    const wxFont font = LXDialogFont();
    m_okButton = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxSize(70, -1));
    LXStyleControl(m_okButton, font);
    m_okButton->SetDefault();
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxDefaultPosition, wxSize(70, -1));
    LXStyleControl(m_cancelButton, font);
    m_setsLabel = new wxStaticText(this, wxID_ANY, "Capture Sets", wxDefaultPosition, wxSize(180, -1),
                                   wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    LXStyleControl(m_setsLabel, font);
    m_setChoice = new wxChoice(this, kSetChoiceId, wxDefaultPosition, wxSize(190, -1));
    LXStyleControl(m_setChoice, font);
    // A slot without a usable bitmap is replaced by a 20 by 20 one, so the button gets a valid
    // bitmap for each state.
    const auto bitmap = [&app](int slot) {
        const wxBitmap& b = app.m_bitmaps[slot];
        return b.IsOk() ? b : wxBitmap(20, 20);
    };
    // The preferences button has no action here.
    m_prefsButton = new wxBitmapButton(this, kPrefsButtonId, bitmap(17), wxDefaultPosition, wxSize(20, 20),
                                       wxBORDER_NONE);
    m_prefsButton->SetBitmapCurrent(bitmap(15));
    m_prefsButton->SetBitmapPressed(bitmap(16));
    m_prefsButton->SetBitmapDisabled(bitmap(1));
    m_prefsButton->SetToolTip("Edit Preferences");
    m_panel = new wxPanel(this, kPanelId, wxDefaultPosition, wxSize(607, 383),
                          wxTAB_TRAVERSAL | wxNO_BORDER | wxCLIP_CHILDREN);
    m_panel->SetBackgroundColour(app.m_dialogColour);
    // The tabs are children of the panel and not of the dialog, which is why LayOut gives the
    // panel a sizer of its own.
    m_tabs = new lxCaptTabs(m_panel, kTabsId, wxPoint(0, 0), wxSize(607, 383));
    const bool built = m_tabs->CreatePages();
    LayOut();
    return built;
}

// Arranges the controls with nested sizers: a top row, and below it the panel, which takes the
// remaining height.
void lxCaptDialog::LayOut()
{
    // The minimum sizes are set first, because the sizers work from them.
    for (wxWindow* w : {static_cast<wxWindow*>(m_okButton), static_cast<wxWindow*>(m_cancelButton),
                        static_cast<wxWindow*>(m_setsLabel)})
        LXMinFromText(w, w->GetSize());
    m_prefsButton->SetMinSize(wxSize(20, 20));
    const int gap = FromDIP(5);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_okButton, wxSizerFlags().CentreVertical());
    top->AddSpacer(gap);
    top->Add(m_cancelButton, wxSizerFlags().CentreVertical());
    // The stretch takes up the free width and so keeps OK and Cancel at the left and the set
    // choice at the right.
    top->AddStretchSpacer();
    top->Add(m_setsLabel, wxSizerFlags().CentreVertical().Border(wxLEFT | wxRIGHT, gap));
    top->Add(m_setChoice, wxSizerFlags().CentreVertical());
    top->AddSpacer(gap);
    top->Add(m_prefsButton, wxSizerFlags().CentreVertical());
    auto* inPanel = new wxBoxSizer(wxVERTICAL);
    inPanel->Add(m_tabs, wxSizerFlags(1).Expand());
    m_panel->SetSizer(inPanel);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, wxSizerFlags().Expand().Border(wxLEFT | wxTOP | wxRIGHT, 2 * gap));
    all->Add(m_panel, wxSizerFlags(1).Expand().Border(wxALL, 2 * gap));
    // FitContents measures through GetSizer, so the sizer has to be set before the call.
    SetSizer(all);
    FitContents();
}

// Measures from the inside out: pages, notebook, panel, dialog. It runs after the layout, after
// filling and when the dialog is shown, since the room the pages need can differ each time.
void lxCaptDialog::FitContents()
{
    // The notebook needs what its largest page needs; the panel at least its drawn size.
    for (int tab = 0; tab < 3; ++tab)
        m_tabs->GetPage(tab).panel->InvalidateBestSize();
    // wxWidgets caches best sizes. Unless those of the pages and the notebook are dropped, the
    // panel's minimum below would come from an old measurement.
    m_tabs->InvalidateBestSize();
    m_panel->SetMinSize(LXAtLeastBest(m_tabs, wxSize(607, 383)));
    // The dialog keeps its drawn size where its contents fit in it.
    const wxSize fits = GetSizer()->ComputeFittingWindowSize(this);
    SetMinSize(fits);
    // The larger value counts in each direction: contents of 600 by 500 give a dialog of 635 by
    // 500.
    SetSize(wxSize(std::max(fits.x, 635), std::max(fits.y, 475)));
    Layout();
    CentreOnScreen();
}

bool lxCaptDialog::LoadCaptureSets()
{
    // The controls are built on the first call; a later call finds m_tabs set and reuses them.
    if (m_tabs == nullptr && !CreateControls()) {
        LXInfoMessage("Error on creating dialog controls", "Capture Data Error");
        return false;
    }
    LXApp& app = wxGetApp();
    // The new list stays local until it has loaded and holds at least one set, so a failure leaves
    // m_sets as it was.
    auto sets = std::make_unique<LXCaptureSetList>(app.SetsFolder(), app.CaptureProfiles());
    if (!sets->Load() || sets->Count() == 0) {
        LXInfoMessage("Error on accessing file", "Capture Data Lists Error");
        return false;
    }
    m_sets = std::move(sets);
    // Index 0 stands when no set is marked active. When several are, the first one counts: marks
    // 0, 1, 1 give index 1.
    m_currentSet = 0;
    // Captures use the first set marked active, so that is the one shown.
    bool found = false;
    m_setChoice->Clear();
    // The names are appended in list order, so a position in the choice is also the index of the
    // set. OnSetChoice relies on this.
    for (std::int16_t i = 0; i < m_sets->Count(); ++i) {
        const LXcaptureSet* set = m_sets->Item(i);
        if (!found && set->active == 1) {
            m_currentSet = i;
            found = true;
        }
        m_setChoice->Append(LXLoadNarrow(set->name));
    }
    // The set names are known only now: the choice grows to show the longest whole.
    LXMinFromText(m_setChoice, wxSize(190, -1));
    const bool filled = FillControls();
    // Sized for what the pages show once filled: the develop details or the automatic options.
    FitContents();
    return filled;
}

// Null until a list has been loaded. The set belongs to m_sets, so the pointer must not be used
// after that list is replaced.
LXcaptureSet* lxCaptDialog::Shown() const
{
    return m_sets ? m_sets->Item(m_currentSet) : nullptr;
}

// Gives a pointer into the shown set, not a copy, so a change made through it goes out with the
// next successful write. Null without a set or for a tab outside 0 to 2. As m_sets is assigned
// after the controls are built, a handler that gets a preset can use m_tabs without testing it.
LXcapturePreset* lxCaptDialog::PresetOf(int tab) const
{
    LXcaptureSet* set = Shown();
    return set != nullptr && tab >= 0 && tab < 3 ? &set->preset[tab] : nullptr;
}

// Decides which parts of a page are visible from the preset's toneSource and the page's own two
// flags. It reads the preset and not the type control, so a newly chosen type has to be stored
// before this is called.
void lxCaptDialog::ShowPageRules(int tab)
{
    const LXcapturePreset* preset = PresetOf(tab);
    if (preset == nullptr)
        return;
    const bool luminance = preset->developer.toneSource == 2;
    lxCaptTabs::Page& page = m_tabs->GetPage(tab);
    m_tabs->ShowLuminance(tab, luminance);
    m_tabs->ShowDetails(tab, luminance, page.showDetails, page.autoOptionsOn);
    page.panel->Refresh();
}

bool lxCaptDialog::FillControls()
{
    if (!m_sets || Shown() == nullptr || m_tabs == nullptr) {
        LXInfoMessage("Error on filling controls with data", "Capture Data Error");
        return false;
    }
    // SetSelection raises no event, so filling does not lead back into OnSetChoice.
    m_setChoice->SetSelection(m_currentSet);
    for (int tab = 0; tab < 3; ++tab)
        m_tabs->FillPreset(tab, PresetOf(tab));
    for (int tab = 0; tab < 3; ++tab)
        ShowPageRules(tab);
    return true;
}

// Stores the three pages into the shown set and then writes the list. Without a set there is
// nothing to store and the dialog just closes. After a failed write the stored values remain in
// memory, and a second OK stores and writes again.
void lxCaptDialog::OnOK(wxCommandEvent&)
{
    if (LXcaptureSet* set = Shown()) {
        m_setChoice->SetSelection(m_currentSet);
        for (int tab = 0; tab < 3; ++tab)
            m_tabs->StorePreset(tab, &set->preset[tab]);
        if (!m_sets->Write()) {
            // The old file stays whole; the user may try again or cancel.
            LXInfoMessage("Error on writing file", "Capture Data Error");
            return;
        }
    }
    EndModal(wxID_OK);
}

// Closes without Write; changes the handlers have already made in m_sets stay in memory and go
// away with the dialog.
void lxCaptDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

// Makes the chosen set the active one in memory, which reaches the file with OK, and fills the
// pages from it. The pages are not stored into the previous set first.
void lxCaptDialog::OnSetChoice(wxCommandEvent& event)
{
    const int chosen = event.GetSelection();
    // No selection arrives as -1 and is stopped here together with positions past the list's end.
    if (Shown() == nullptr || chosen < 0 || chosen >= m_sets->Count())
        return;
    // One set is active: choosing a set clears every other mark.
    for (std::int16_t i = 0; i < m_sets->Count(); ++i)
        m_sets->Item(i)->active = i == chosen ? 1 : 0;
    m_currentSet = static_cast<std::int16_t>(chosen);
    FillControls();
}

// Handles the mode, profile and working space controls of a page, including the radio buttons that
// switch between two lists of names.
void lxCaptDialog::OnPresetChoice(wxCommandEvent& event)
{
    int tab = 0, first = 0;
    LXcapturePreset* preset = LXCaptTabOf(event.GetId(), tab, first) ? PresetOf(tab) : nullptr;
    if (preset == nullptr)
        return;
    lxCaptTabs::Page& page = m_tabs->GetPage(tab);
    switch (first) {
    case LXCaptId::kMode:
        if (page.mode->GetSelection() == wxNOT_FOUND)
            return;
        // The mode is stored before the two fills, which are given the preset and would otherwise
        // work with the old mode. The filter control is shown for mode 1 alone.
        preset->mode = static_cast<std::int16_t>(page.mode->GetSelection());
        m_tabs->FillPictureProfile(tab, preset);
        m_tabs->FillWorkingSpace(tab, preset);
        page.filter->Show(preset->mode == 1);
        page.filter->Refresh();
        break;
    case LXCaptId::kPicture:
        m_tabs->SetPictureProfileName(event.GetId(), page.picture->GetStringSelection());
        break;
    case LXCaptId::kWorking:
        m_tabs->SetWorkingSpaceName(event.GetId(), page.working->GetStringSelection());
        break;
    case LXCaptId::kPictureRgb:
    case LXCaptId::kPictureGry:
        m_tabs->FillPictureProfile(tab, preset);
        break;
    case LXCaptId::kWorkingRgb:
    case LXCaptId::kWorkingGry:
        m_tabs->FillWorkingSpace(tab, preset);
        break;
    default:
        break;
    }
}

void lxCaptDialog::OnTypeChoice(wxCommandEvent& event)
{
    int tab = 0, first = 0;
    LXcapturePreset* preset = LXCaptTabOf(event.GetId(), tab, first) ? PresetOf(tab) : nullptr;
    const int chosen = m_tabs != nullptr ? m_tabs->GetPage(tab).type->GetSelection() : wxNOT_FOUND;
    if (preset == nullptr || chosen == wxNOT_FOUND)
        return;
    // The position in the choice is the stored toneSource. It is set at once and not first at OK,
    // because ShowPageRules decides from the preset; position 2 is the one that turns the
    // luminance display on.
    preset->developer.toneSource = static_cast<std::int16_t>(chosen);
    m_tabs->ShowLuminance(tab, chosen == 2);
}

void lxCaptDialog::OnDeveloperChoice(wxCommandEvent& event)
{
    int tab = 0, first = 0;
    LXcapturePreset* preset = LXCaptTabOf(event.GetId(), tab, first) ? PresetOf(tab) : nullptr;
    if (preset == nullptr)
        return;
    const int chosen = m_tabs->GetPage(tab).developer->GetSelection();
    // The developer set replaces the preset's copy at once; the page is filled again from the
    // preset, which drops this page's other edits since it was last filled.
    wxGetApp().GetDeveloperSet(chosen, &preset->developer);
    // The developer set may have brought another toneSource, so the visibility rules are applied
    // again after the page is filled.
    m_tabs->FillPreset(tab, preset);
    ShowPageRules(tab);
}

// Converts the resolution text to the newly chosen unit. unitsShown remembers which unit the
// present text is in, since the control itself already reports the new one.
void lxCaptDialog::OnUnitsChoice(wxCommandEvent& event)
{
    int tab = 0, first = 0;
    if (!LXCaptTabOf(event.GetId(), tab, first) || m_tabs == nullptr)
        return;
    lxCaptTabs::Page& page = m_tabs->GetPage(tab);
    const int unit = page.units->GetSelection();
    if (unit == wxNOT_FOUND)
        return;
    double value = 0;
    // ToCDouble expects a decimal point whatever the locale and fails unless the whole text is a
    // number, so blanks at both ends are removed first.
    wxString text = page.resolution->GetValue();
    text.Trim(true).Trim(false);
    // A text that is no number stays as it is.
    if (!text.empty() && text.ToCDouble(&value)) {
        wxString converted;
        // unitsShown must still hold the old unit here, because the conversion needs both units.
        wxGetApp().FormatResolution(value, page.unitsShown, unit, converted);
        page.resolution->SetValue(converted);
    }
    // Updated even when the text was no number, so that it keeps matching the choice.
    page.unitsShown = unit;
}

// Puts the name of a chosen file into the page's tone field. The preset itself is not changed
// here.
void lxCaptDialog::OnToneFile(wxCommandEvent& event)
{
    int tab = 0, first = 0;
    if (!LXCaptTabOf(event.GetId(), tab, first) || m_tabs == nullptr)
        return;
    // Tone files end in ".amp" in any case.
    const wxString path = LXChooseFile("Select Tone File", wxGetApp().m_toneFolder, wxString(),
                                       "Tone Files (*.amp)|*.[aA][mM][pP]", wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                                       this);
    if (path.empty())
        return;
    const wxString name = FileNamePart(path);
    // The limit counts UTF-8 bytes and not characters, so an "ä" takes two. A name of exactly
    // kLXToneFileBytes bytes still passes.
    if (std::strlen(name.utf8_str()) > kLXToneFileBytes) {
        LXInfoMessage(wxString::Format("The tone file name is longer than %d bytes:\n%s", int(kLXToneFileBytes), name),
                "Select Tone File");
        return;
    }
    lxCaptTabs::Page& page = m_tabs->GetPage(tab);
    page.tone->SetValue(name);
}

// Flips the page's showDetails flag and lets ShowPageRules apply it; each page has its own flag.
void lxCaptDialog::OnDetailsButton(wxCommandEvent& event)
{
    int tab = 0, first = 0;
    if (!LXCaptTabOf(event.GetId(), tab, first) || PresetOf(tab) == nullptr)
        return;
    lxCaptTabs::Page& page = m_tabs->GetPage(tab);
    page.showDetails = !page.showDetails;
    ShowPageRules(tab);
}

// Shows the options box and its label while the automatic box is ticked. Hiding them clears
// neither the tick in the options box nor autoOptionsOn.
void lxCaptDialog::OnAutoBox(wxCommandEvent& event)
{
    int tab = 0, first = 0;
    if (!LXCaptTabOf(event.GetId(), tab, first) || m_tabs == nullptr)
        return;
    lxCaptTabs::Page& page = m_tabs->GetPage(tab);
    const bool on = page.autoBox->GetValue();
    page.autoOptions->Show(on);
    page.autoOptionsLabel->Show(on);
}

void lxCaptDialog::OnAutoOptionsBox(wxCommandEvent& event)
{
    int tab = 0, first = 0;
    if (!LXCaptTabOf(event.GetId(), tab, first) || PresetOf(tab) == nullptr)
        return;
    lxCaptTabs::Page& page = m_tabs->GetPage(tab);
    // ShowPageRules reads this flag and not the check box, so it is copied before the call.
    page.autoOptionsOn = page.autoOptions->GetValue();
    ShowPageRules(tab);
}

// Runs the dialog from loading to closing and returns the id it was closed with. When loading
// fails, LoadCaptureSets has already told the user, and the caller gets wxID_CANCEL as if the
// dialog had been cancelled.
int LXRunCaptureControl(LXFrame& frame)
{
    lxCaptDialog dialog(&frame);
    if (!dialog.LoadCaptureSets())
        return wxID_CANCEL;
    return dialog.ShowModal();
}
