// The N-shot table editor: construction, opening, storing back and the routing of its events.

#include "ui/nshot/lxStudioDialog.h"

#include <dlfcn.h>

#include <cstring>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ui/frame/LXHandlerTrace.h"
#include "engine/nshot/NShotListings.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/LXDialogLook.h"
#include "engine/settings/LXSetTable.h"

// GTK gives a choice and a text field more height than the 22-pixel rows of this dialog allow.
// A style sheet for the windows named "lxStudioDialog" trims their padding and minimum height.
// The toolkit is reached by name at run time, so the program needs no GTK headers to build; on
// another toolkit nothing happens.
void LXCompactStudioRows(wxWindow* dialog)
{
    using NewProvider = void* (*)();
    using LoadData = int (*)(void*, const char*, long, void**);
    using DefaultScreen = void* (*)();
    using AddForScreen = void (*)(void*, void*, unsigned);
    using SetName = void (*)(void*, const char*);
    auto newProvider = reinterpret_cast<NewProvider>(dlsym(RTLD_DEFAULT, "gtk_css_provider_new"));
    auto loadData = reinterpret_cast<LoadData>(dlsym(RTLD_DEFAULT, "gtk_css_provider_load_from_data"));
    auto defaultScreen = reinterpret_cast<DefaultScreen>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
    auto addForScreen =
        reinterpret_cast<AddForScreen>(dlsym(RTLD_DEFAULT, "gtk_style_context_add_provider_for_screen"));
    auto setName = reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "gtk_widget_set_name"));
    if (!newProvider || !loadData || !defaultScreen || !addForScreen || !setName || !dialog->GetHandle())
        return;
    setName(dialog->GetHandle(), "lxStudioDialog");
    static bool installed = false;
    if (installed)
        return;
    void* screen = defaultScreen();
    if (!screen)
        return;
    static const char kSheet[] =
        "#lxStudioDialog entry { min-height: 0; padding-top: 0; padding-bottom: 0; "
        "padding-left: 2px; padding-right: 2px; }\n"
        "#lxStudioDialog combobox button, #lxStudioDialog button.combo { min-height: 0; "
        "padding-top: 0; padding-bottom: 0; padding-left: 3px; padding-right: 2px; }\n"
        "#lxStudioDialog combobox arrow { min-height: 0; min-width: 10px; }\n"
        "#lxStudioDialog combobox cellview { min-height: 0; }\n"
        "#lxStudioDialog checkbutton { min-height: 0; padding-top: 0; padding-bottom: 0; }\n"
        "#lxStudioDialog button { min-height: 0; min-width: 0; padding: 0 2px; }\n"
        "#lxStudioDialog scale { min-height: 0; padding: 0; margin: 0; }\n"
        "#lxStudioDialog scale contents { margin: 0; }\n"
        "#lxStudioDialog scale trough { min-height: 3px; margin: 0 6px; }\n"
        "#lxStudioDialog scale slider { min-height: 10px; min-width: 10px; margin: -4px; }\n"
        "#lxStudioDialog scale marks { margin: 0; }\n"
        "#lxStudioDialog scale indicator { min-height: 3px; }\n";
    void* provider = newProvider();
    if (!provider || !loadData(provider, kSheet, -1, nullptr))
        return;
    addForScreen(screen, provider, 800 /* application priority */);
    installed = true;
}

lxStudioDialog::lxStudioDialog(wxWindow* parent)
{
    LXApp& app = wxGetApp();
    Create(parent, wxID_ANY, "N-Shot Table Setup", wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog");
    LXCompactStudioRows(this);
    LXShowAtOnce(*this);
    std::memset(static_cast<void*>(m_nlights), 0, sizeof m_nlights);
    std::memset(static_cast<void*>(m_tables), 0, sizeof m_tables);
    SetSize(kNarrowWidth, kHeight);
    SetBackgroundColour(app.m_dialogColour);
    Centre(wxBOTH);

    wxAcceleratorEntry keys[8];
    keys[0].Set(wxACCEL_CTRL, 'S', LXStudioId::kSaveChanges);
    keys[1].Set(wxACCEL_CTRL, 'A', LXStudioId::kAllShotsOn);
    keys[2].Set(wxACCEL_CTRL, 'Z', LXStudioId::kAllShotsOff);
    for (int n = 0; n < 5; ++n)
        keys[3 + n].Set(wxACCEL_CTRL, '1' + n, LXStudioId::kListNShot + n);
    SetAcceleratorTable(wxAcceleratorTable(8, keys));

    m_tableIndex = 0;
    m_nextTable = 0;
    m_panelIndex = static_cast<std::int16_t>(app.m_selectedPanel);
    BindEvents();
    // The controls' frames are measured for real once the dialog is on the screen. Under a
    // window manager the toolkit tells of the showing only once the manager has mapped the
    // window (and takes it for shown again then), which may be after the dialog has ended and
    // been handed for destruction: such a late word is passed over.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        if (e.IsShown() && !IsBeingDeleted() && !wxPendingDelete.Member(this) && m_okButton != nullptr)
            Rearrange();
    });
}

lxStudioDialog::~lxStudioDialog() = default;

bool lxStudioDialog::Init()
{
    LXApp& app = wxGetApp();
    const int panels = std::clamp<int>(app.m_panelCount, 0, kNShotPanels);

    std::memcpy(static_cast<void*>(m_tables), app.m_nshotTables, sizeof m_tables);
    m_tableIndex = static_cast<std::int16_t>(app.GetActiveNShotIndex());

    // A panel that is not attached cannot be shown; the first attached one is.
    if (m_panelIndex < 0 || m_panelIndex >= kNShotPanels || (panels > 0 && m_panelIndex >= panels))
        m_panelIndex = 0;

    m_nlightIndex = -1;
    for (int p = 0; p < panels; ++p)
        for (int k = 0; k < kNLightSetsPerPanel; ++k) {
            const int e = p * kNLightSetsPerPanel + k;
            std::memcpy(static_cast<void*>(&m_nlights[e]), &app.m_nlightSets[e], sizeof(NLightSet));
            if (m_nlightIndex < 0 && m_nlights[e].isCurrent == 1)
                m_nlightIndex = static_cast<std::int16_t>(e);
        }
    m_viewingLightsOn = app.m_viewingLightOn;
    for (int p = 0; p < kNShotPanels; ++p)
        m_panelTags[p] = LXLoadNarrow(app.m_panelCodes[p]);

    for (int p = 0; p < panels; ++p) {
        bool allNone = true;
        for (int k = 0; k < kNLightSetsPerPanel && allNone; ++k)
            allNone = LXLoadNarrow(m_nlights[p * kNLightSetsPerPanel + k].name) == "none";
        if (allNone)
            AddDefaultNLight(p);
    }

    if (!BuildLightNames() || !CreateControls())
        return false;
    // A field left with Tab or a click takes its typed value (the focus events do not travel up
    // to the dialog, so each field is told).
    for (wxWindow* child : GetChildren())
        if (auto* field = dynamic_cast<wxTextCtrl*>(child))
            field->Bind(wxEVT_KILL_FOCUS, &lxStudioDialog::OnCellLeave, this);

    if (m_tableIndex >= 0) {
        const NShotTable& t = m_tables[m_tableIndex];
        for (int p = 0; p < panels; ++p) {
            m_panelChecks[p]->SetValue(t.panelChecked[p] != 0);
            m_panelChecks[p]->SetToolTip(app.m_panelNames[p]);
        }
        if (m_panelIndex < static_cast<int>(m_panelChoice->GetCount()))
            m_panelChoice->SetSelection(m_panelIndex);
        m_tripleCheck->SetValue(t.tripleShot != 0);
        FillTableChoice();
        FillControls();
        FillNLightChoice();
        FillBandRows();
    }
    if (m_viewingLightsOn && app.m_bitmaps[69].IsOk()) {
        m_viewingLightsButton->SetBitmapLabel(app.m_bitmaps[69]);
        Refresh();
    }
    return true;
}

bool lxStudioDialog::StoreToSettings()
{
    LXApp& app = wxGetApp();
    bool ok = true;
    for (int i = 0; i < kNShotTableCount; ++i) {
        std::memcpy(static_cast<void*>(&app.m_nshotTables[i]), &m_tables[i], sizeof(NShotTable));
        app.m_nshotTables[i].isCurrent = i == m_tableIndex ? 1 : 0;
    }
    if (!app.SaveNShotTables()) {
        ok = false;
        LXMessageBox("The N-shot tables could not be saved to " +
                         LXSetFilePath(app.SetsFolder(), kLXFileNShot) + ".",
                     "Error Message", wxOK | wxICON_ERROR | wxCENTRE, this);
    }
    const int panels = std::clamp<int>(app.m_panelCount, 0, kNShotPanels);
    if (panels > 0) {
        for (int e = 0; e < panels * kNLightSetsPerPanel; ++e) {
            std::memcpy(static_cast<void*>(&app.m_nlightSets[e]), &m_nlights[e], sizeof(NLightSet));
            app.m_nlightSets[e].isCurrent = e == m_nlightIndex ? 1 : 0;
        }
        if (!app.SaveNLightSets()) {
            ok = false;
            LXMessageBox("The N-light entries could not be saved to " +
                             LXSetFilePath(app.SetsFolder(), kLXFileNLight) + ".",
                         "Error Message", wxOK | wxICON_ERROR | wxCENTRE, this);
        }
    }
    for (int p = 0; p < kNShotPanels; ++p) {
        std::memset(app.m_panelCodes[p], 0, sizeof app.m_panelCodes[p]);
        LXStoreNarrow(app.m_panelCodes[p], m_panelTags[p].Left(3));
    }
    app.m_selectedPanel = m_panelIndex;
    return ok;
}

bool lxStudioDialog::ViewingLightsShownOn() const
{
    return ButtonShows(m_viewingLightsButton, 69);
}

// ---------------------------------------------------------------------------------------------
// Events

void lxStudioDialog::BindEvents()
{
    using Self = lxStudioDialog;
    auto range = [this](const auto& type, int first, int last, void (Self::*handler)(wxCommandEvent&)) {
        Bind(type, handler, this, first, last);
    };
    range(wxEVT_BUTTON, wxID_OK, wxID_OK, &Self::OnOK);
    range(wxEVT_BUTTON, wxID_CANCEL, wxID_CANCEL, &Self::OnCancel);
    range(wxEVT_BUTTON, LXStudioId::kNShotMenu, LXStudioId::kNShotMenu, &Self::OnNShotMenuButton);
    range(wxEVT_BUTTON, LXStudioId::kSetsEditor, LXStudioId::kSetsEditor, &Self::OnSetsEditorButton);
    range(wxEVT_MENU, LXStudioId::kSaveChanges, LXStudioId::kListNLightSets, &Self::OnCommandButton);
    // The text a field holds when it takes the focus is what Ctrl+Z brings back.
    Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& e) {
        e.Skip();
        wxWindow* focus = wxWindow::FindFocus();
        auto* text = dynamic_cast<wxTextEntry*>(focus);
        if (text != nullptr && focus != m_undoField) {
            m_undoField = focus;
            m_undoText = text->GetValue();
        }
    });
    for (int id : {LXStudioId::kEditedTable, LXStudioId::kNextTable, LXStudioId::kPanelChoice, LXStudioId::kPanelTag})
        range(wxEVT_CHOICE, id, id, &Self::OnSelection);
    range(wxEVT_CHECKBOX, LXStudioId::kTriple, LXStudioId::kTriple, &Self::OnSelection);
    range(wxEVT_CHECKBOX, LXStudioId::kPanelCheckFirst, LXStudioId::kPanelCheckLast, &Self::OnSelection);
    range(wxEVT_CHECKBOX, LXStudioId::kViewShotFirst, LXStudioId::kViewShotLast, &Self::OnViewShotCheck);
    range(wxEVT_BUTTON, LXStudioId::kViewingLights, LXStudioId::kViewingLights, &Self::OnViewingLights);
    range(wxEVT_BUTTON, LXStudioId::kShowPanels, LXStudioId::kShowPanels, &Self::OnShowPanels);
    range(wxEVT_CHECKBOX, LXStudioId::kShotCheckFirst, LXStudioId::kShotCheckLast, &Self::OnShotCheck);
    range(wxEVT_BUTTON, LXStudioId::kTestTiming, LXStudioId::kTestTiming, &Self::OnTestTiming);
    range(wxEVT_MENU, LXStudioId::kTestTiming, LXStudioId::kTestTiming, &Self::OnTestTiming);
    range(wxEVT_BUTTON, LXStudioId::kShotTestFirst, LXStudioId::kShotTestLast, &Self::OnShotTest);
    range(wxEVT_BUTTON, LXStudioId::kEditDuration, LXStudioId::kEditAllLast, &Self::OnEditAll);
    const int cells[][2] = {{LXStudioId::kDurationFirst, LXStudioId::kDurationLast}, {LXStudioId::kSpeedFirst, LXStudioId::kDelayLast}, {LXStudioId::kPowerFirst, LXStudioId::kPowerLast}, {LXStudioId::kCell7053, LXStudioId::kCell7053}, {LXStudioId::kCell7264, LXStudioId::kCell7267}};
    for (const auto& c : cells) {
        range(wxEVT_TEXT, c[0], c[1], &Self::OnCellText);
        range(wxEVT_TEXT_ENTER, c[0], c[1], &Self::OnCellEnter);
    }
    range(wxEVT_CHOICE, LXStudioId::kColorChoiceFirst, LXStudioId::kColorChoiceLast, &Self::OnColorChoice);
    range(wxEVT_CHOICE, LXStudioId::kStopChoiceFirst, LXStudioId::kStopChoiceLast, &Self::OnStopChoice);
    range(wxEVT_CHOICE, LXStudioId::kWheelChoice, LXStudioId::kWheelChoice, &Self::OnWheelChoice);
    range(wxEVT_CHOICE, LXStudioId::kFilterChoiceFirst, LXStudioId::kFilterChoiceLast, &Self::OnFilterChoice);
    range(wxEVT_BUTTON, LXStudioId::kSetupNLight, LXStudioId::kSetupNLight, &Self::OnSetupNLight);
    range(wxEVT_BUTTON, LXStudioId::kCloseNLight, LXStudioId::kCloseNLight, &Self::OnCloseNLight);
    Bind(wxEVT_SCROLL_CHANGED, &Self::OnBandSlider, this);
    range(wxEVT_CHOICE, LXStudioId::kNLightChoice, LXStudioId::kNLightChoice, &Self::OnNLightChoice);
    range(wxEVT_BUTTON, LXStudioId::kNLightReset, LXStudioId::kNLightReset, &Self::OnNLightReset);
    range(wxEVT_BUTTON, LXStudioId::kNLightSets, LXStudioId::kNLightSets, &Self::OnNLightSetsButton);
    range(wxEVT_TEXT, LXStudioId::kBandValueFirst, LXStudioId::kBandValueLast, &Self::OnNLightText);
    range(wxEVT_TEXT, LXStudioId::kFactorText, LXStudioId::kFactorText, &Self::OnNLightText);
    range(wxEVT_TEXT_ENTER, LXStudioId::kBandValueFirst, LXStudioId::kBandValueLast, &Self::OnBandValueEnter);
    range(wxEVT_TEXT_ENTER, LXStudioId::kFactorText, LXStudioId::kFactorText, &Self::OnFactorEnter);
    range(wxEVT_BUTTON, LXStudioId::kComboLight, LXStudioId::kComboLight, &Self::OnComboLight);
}

void lxStudioDialog::OnOK(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnOK", event);
    // A value typed without Return is taken as the cell's Return takes it; a text that gives no
    // number keeps the dialog open, its box shown and the cell back at its value.
    if (!CommitPendingCells())
        return;
    m_closing = 1;
    if (m_comboLightOn)
        ComboLightOff();
    StoreToSettings();
    wxGetApp().m_viewingLightOn = m_viewingLightsOn;
    EndModal(wxID_OK);
}

// Cancel, Escape and the close box: what was typed is dropped with the rest of the edits, and the
// N-light area's test light goes out.
void lxStudioDialog::OnCancel(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnCancel", event);
    event.Skip();
    m_closing = 1;
    m_pendingCells.clear();
    if (m_comboLightOn)
        ComboLightOff();
}

bool lxStudioDialog::UndoInTextField()
{
    wxWindow* focus = wxWindow::FindFocus();
    auto* text = dynamic_cast<wxTextEntry*>(focus);
    if (text == nullptr)
        return false;
    if (text->CanUndo()) {
        text->Undo();
    } else if (focus == m_undoField && text->IsEditable()) {
        // The toolkit's field keeps no undo of its own: the text it held when it took the
        // focus comes back, as typed, and the undone text waits for the next Ctrl+Z.
        const wxString undone = text->GetValue();
        text->SetValue(m_undoText);
        text->SetInsertionPointEnd();
        m_undoText = undone;
    }
    return true;
}

void lxStudioDialog::OnCommandButton(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnCommandButton", event);
    // Saving or listing by key while a field is being typed in acts on the typed value (Ctrl+A
    // and Ctrl+Z in a field work on its text, which stays as typed).
    const int command = event.GetId();
    if (command != LXStudioId::kAllShotsOn && command != LXStudioId::kAllShotsOff)
        CommitPendingCells();
    switch (command) {
    case LXStudioId::kSaveChanges:
        StoreToSettings();
        break;
    case LXStudioId::kAllShotsOn:
        // Ctrl+A in a text field means its text, as everywhere else: the shots are switched
        // on only from outside a field (or by a command that is no key).
        if (event.GetEventType() == wxEVT_MENU) {
            if (auto* text = dynamic_cast<wxTextEntry*>(wxWindow::FindFocus())) {
                text->SelectAll();
                break;
            }
        }
        SetAllShots(true);
        break;
    case LXStudioId::kAllShotsOff:
        // Ctrl+Z in a text field undoes the typing there; the shots are switched off only
        // from outside a field (or by a command that is no key).
        if (event.GetEventType() == wxEVT_MENU && UndoInTextField())
            break;
        SetAllShots(false);
        break;
    case LXStudioId::kListNShot:
        ListNShotTables(wxGetApp(), m_tables, m_panelIndex);
        break;
    case LXStudioId::kListPanels:
        ListPanels(wxGetApp(), m_tables, m_panelIndex);
        break;
    case LXStudioId::kListExposure:
        ListExposure(wxGetApp(), m_tables);
        break;
    case LXStudioId::kListFilters:
        ListFilters(wxGetApp(), m_tables);
        break;
    case LXStudioId::kListNLightSets:
        ListNLightSets(wxGetApp(), m_nlights);
        break;
    default:
        break;
    }
}


// ---------------------------------------------------------------------------------------------

int LXRunStudioDialog(wxWindow* parent)
{
    auto* dialog = new lxStudioDialog(parent);
    int code = wxID_CANCEL;
    if (dialog->Init())
        code = dialog->ShowModal();
    dialog->Destroy();
    return code;
}
