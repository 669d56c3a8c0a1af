/*
 * Shows the current camera's record in a modal dialog and, on OK, writes the edited values to that
 * record and to the application's settings. CreateControls has to run before ShowModal, as it
 * builds the pages the handlers use. A typed number is pending while its field has the warning
 * colour, until CommitField limits and takes it. Trimming waits in members for StoreCameraValues,
 * but the SPI numbers and the diagnostic options reach the application at once. Choosing another
 * parameter file also changes the record at once, and makes OK end with a code of its own.
 */
#include "ui/dialogs/lxBackDialog.h"

#include <algorithm>
#include <climits>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureDarkContext.h"
#include "engine/devices/SerialPort.h"
#include "ui/dialogs/lxBackTabs.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXLeadingInteger.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/settings/LXDialogLook.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXDarkSelect.h"

// The nine number fields share OnFieldText and OnFieldEnter, and CommitField tells them apart by
// id. A new field needs both entries here, a place in EditFields and a case in CommitField.
wxBEGIN_EVENT_TABLE(lxBackDialog, wxDialog)
    EVT_BUTTON(wxID_OK, lxBackDialog::OnOK)
    EVT_BUTTON(kBackBrowseId, lxBackDialog::OnBrowseParamFile)
    EVT_CHOICE(kBackDarkMethodId, lxBackDialog::OnDarkMethod)
    EVT_CHOICE(kBackClampingId, lxBackDialog::OnCaptureOption)
    EVT_CHECKBOX(kBackDiagnosticRawId, lxBackDialog::OnCaptureOption)
    EVT_CHECKBOX(kBackLsbId, lxBackDialog::OnCaptureOption)
    EVT_CHECKBOX(kBackMsbId, lxBackDialog::OnCaptureOption)
    EVT_TEXT(kBackToleranceId, lxBackDialog::OnFieldText)
    EVT_TEXT(kBackTrimXBeginId, lxBackDialog::OnFieldText)
    EVT_TEXT(kBackTrimXEndId, lxBackDialog::OnFieldText)
    EVT_TEXT(kBackTrimYBeginId, lxBackDialog::OnFieldText)
    EVT_TEXT(kBackTrimYEndId, lxBackDialog::OnFieldText)
    EVT_TEXT(kBackCsdtId, lxBackDialog::OnFieldText)
    EVT_TEXT(kBackDtdtId, lxBackDialog::OnFieldText)
    EVT_TEXT(kBackDtcsId, lxBackDialog::OnFieldText)
    EVT_TEXT(kBackBaudId, lxBackDialog::OnFieldText)
    EVT_TEXT_ENTER(kBackToleranceId, lxBackDialog::OnFieldEnter)
    EVT_TEXT_ENTER(kBackTrimXBeginId, lxBackDialog::OnFieldEnter)
    EVT_TEXT_ENTER(kBackTrimXEndId, lxBackDialog::OnFieldEnter)
    EVT_TEXT_ENTER(kBackTrimYBeginId, lxBackDialog::OnFieldEnter)
    EVT_TEXT_ENTER(kBackTrimYEndId, lxBackDialog::OnFieldEnter)
    EVT_TEXT_ENTER(kBackCsdtId, lxBackDialog::OnFieldEnter)
    EVT_TEXT_ENTER(kBackDtdtId, lxBackDialog::OnFieldEnter)
    EVT_TEXT_ENTER(kBackDtcsId, lxBackDialog::OnFieldEnter)
    EVT_TEXT_ENTER(kBackBaudId, lxBackDialog::OnFieldEnter)
    EVT_BUTTON(kBackScanPortsId, lxBackDialog::OnRescan)
    EVT_CHECKBOX(kBackScanOnStartupId, lxBackDialog::OnSerialCommand)
    EVT_BUTTON(kBackPurgeId, lxBackDialog::OnSerialCommand)
    EVT_TEXT_ENTER(kBackTerminalId, lxBackDialog::OnTerminalEnter)
    EVT_TEXT(kBackTerminalId, lxBackDialog::OnTerminalText)
    EVT_LISTBOX_DCLICK(kBackDeviceListId, lxBackDialog::OnDeviceDoubleClick)
wxEND_EVENT_TABLE()

namespace {

constexpr std::size_t kDarkNameMax = 31;     // achFileCorDark without its terminating zero
constexpr std::size_t kParamPathMax = 256;   // paramFilePath without its terminating zero

wxFont HeaderFont()
{
    return wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

// The limits of the record's character arrays count bytes, not characters: a name with one "é" is
// a byte longer than its length in characters.
std::size_t Utf8Size(const wxString& text)
{
    return text.utf8_string().size();
}

// The selected entry's text read as a whole number; false when nothing is selected or it holds
// no number.
bool SelectedWhole(const wxChoice* choice, long long& value)
{
    const int sel = choice->GetSelection();
    return sel != wxNOT_FOUND && LXReadWholeNumber(choice->GetString(static_cast<unsigned>(sel)), value);
}

// ToCDouble reads a decimal point whatever the user's locale, so "1.5" means the same everywhere.
// It fails on trailing text, and the callers then keep their old value.
bool SelectedDecimal(const wxChoice* choice, double& value)
{
    const int sel = choice->GetSelection();
    if (sel == wxNOT_FOUND)
        return false;
    return choice->GetString(static_cast<unsigned>(sel)).Trim(false).ToCDouble(&value);
}

}  // namespace

// Returns false and leaves value untouched when no number is found. The lower limit is -LLONG_MAX
// rather than LLONG_MIN, so that the result can be negated without overflow.
bool LXReadWholeNumber(const wxString& text, long long& value)
{
    const std::string bytes = text.utf8_string();
    const LXLeadingIntegerRead read = LXReadLeadingInteger(bytes, {" \t"});
    if (!read.found)
        return false;
    value = read.Clamped(-LLONG_MAX, LLONG_MAX);
    return true;
}

lxBackDialog::lxBackDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxPoint(40, 20), wxSize(780, 475), wxDEFAULT_DIALOG_STYLE, "dialog")
{
    CentreOnScreen(wxBOTH);
    SetBackgroundColour(wxGetApp().m_dialogColour);
    // The weak reference becomes null when the dialog is destroyed. Code that holds the shared
    // pointer can outlive the dialog and still find out that it has gone.
    m_self = std::make_shared<wxWeakRef<lxBackDialog>>(this);
    LXFitWhenShown(*this);
    m_startDetection = [](std::function<void()> completion) {
        return wxGetApp().StartDeviceDetection(std::move(completion));
    };
}

// The order matters: the rescan thread ends first, as it must not outlive the members, then the
// terminal's port is closed, and only then is the serial shutter opened again. An exception must
// not leave a destructor, as that would end the program, so it is caught and logged.
lxBackDialog::~lxBackDialog()
{
    // Joining a thread that was never started would throw, so it is tested first.
    if (m_rescanThread.joinable()) {
        m_rescanThread.request_stop();
        m_rescanThread.join();
    }
    CloseTerminalPort();
    try {
        wxGetApp().OpenSerialShutter();
    } catch (const std::exception& e) {
        // A shutter that went away while the dialog was open is told in the hardware log.
        wxGetApp().WriteHardwareLog(wxString::Format("!!! %s\n", wxString::FromUTF8(e.what())));
    }
}

bool lxBackDialog::CreateControls()
{
    const LXApp& app = wxGetApp();
    const wxFont font = HeaderFont();
    const auto style = [&](wxWindow* w) {
        w->SetBackgroundColour(app.m_dialogColour);
        w->SetForegroundColour(app.m_textColour);
        w->SetFont(font);
    };
    m_okButton = new wxButton(this, wxID_OK, "OK", wxPoint(10, 16), wxSize(70, -1));
    m_deviceLabel = new wxStaticText(this, wxID_ANY, "Device", wxPoint(175, 3), wxDefaultSize, wxST_NO_AUTORESIZE);
    m_cameraLabel = new wxStaticText(this, wxID_ANY, "Camera", wxPoint(320, 3), wxSize(50, -1), wxST_NO_AUTORESIZE);
    m_typeLabel = new wxStaticText(this, wxID_ANY, "Type", wxPoint(465, 3), wxSize(50, -1), wxST_NO_AUTORESIZE);
    m_deviceText = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(175, 18), wxSize(140, 22),
                                  wxTE_READONLY | wxBORDER_SIMPLE);
    m_cameraText = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(320, 18), wxSize(140, 22),
                                  wxTE_READONLY | wxBORDER_SIMPLE);
    m_typeText = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(465, 18), wxSize(140, 22),
                                wxTE_READONLY | wxBORDER_SIMPLE);
    for (wxWindow* w : {static_cast<wxWindow*>(m_okButton), static_cast<wxWindow*>(m_deviceLabel),
                        static_cast<wxWindow*>(m_cameraLabel), static_cast<wxWindow*>(m_typeLabel),
                        static_cast<wxWindow*>(m_deviceText), static_cast<wxWindow*>(m_cameraText),
                        static_cast<wxWindow*>(m_typeText)})
        style(w);
    m_panel = new wxPanel(this, wxID_ANY, wxPoint(10, 60), wxSize(755, 375),
                          wxTAB_TRAVERSAL | wxBORDER_NONE | wxCLIP_CHILDREN);
    m_panel->SetBackgroundColour(app.m_dialogColour);
    m_tabs = new lxBackTabs(this, m_panel, wxID_ANY, wxPoint(0, 0), wxSize(755, 375));
    m_tabs->SetBackgroundColour(app.m_dialogColour);
    m_tabs->CreatePages();
    // Focus events do not travel up to the parent window as command events do, so the event table
    // would not see them. Each field is bound by itself, after CreatePages has made it.
    for (wxTextCtrl* field : EditFields())
        field->Bind(wxEVT_KILL_FOCUS, &lxBackDialog::OnFieldLeave, this);

    m_cameraIndex = 0;
    // The result is not used: without a camera the dialog still opens, with the device, camera and
    // type texts empty.
    LoadCameraRecord();
    // Filling the fields can send text events; the flag makes OnFieldText ignore them, or
    // untouched fields would be marked as typed.
    m_updating = true;
    m_tabs->RefreshAll();
    m_updating = false;
    // The pages' controls get the room their texts need in the toolkit's fonts.
    LXFitFixedDialog(*this);
    return true;
}

// Copies what the dialog needs from the current camera's record. It returns false when the records
// can't be had or list no camera; in the second case the index has been set and the dark file's
// name cleared already.
bool lxBackDialog::LoadCameraRecord()
{
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0)
        return false;
    m_cameraIndex = devices->current;
    m_tabs->m_darkFileName.clear();
    if (devices->count == 0)
        return false;
    // The trimming is edited in these copies, so leaving the dialog without OK leaves the record's
    // window as it was. The pixel counts are the upper limits in CommitField.
    m_xBegGood = params->siXBegGood;
    m_xEndGood = params->siXEndGood;
    m_yBegGood = params->siYBegGood;
    m_yEndGood = params->siYEndGood;
    m_cntPxlsX = params->siCntPxlsX;
    m_cntPxlsY = params->siCntPxlsY;
    m_tabs->m_darkFileName = LXLoadNarrow(params->achFileCorDark);
    // ChangeValue, unlike SetValue, sends no text event.
    m_deviceText->ChangeValue(LXLoadNarrow(record->deviceText));
    m_cameraText->ChangeValue(LXLoadNarrow(record->serial));
    m_typeText->ChangeValue(LXLoadNarrow(record->model));
    return true;
}

// ---- The edit-field convention ----------------------------------------------------------------

void lxBackDialog::OnFieldText(wxCommandEvent& event)
{
    if (m_updating)
        return;
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (field == nullptr)
        return;
    // Relies on the ids from kBackCsdtId to kBackBaudId being consecutive, with no other field's
    // id between them.
    const bool serialField = event.GetId() >= kBackCsdtId && event.GetId() <= kBackBaudId;
    if (!serialField && field->GetForegroundColour().Red() == 255)
        return;
    field->SetForegroundColour(wxGetApp().m_warningColour);
    field->Refresh();
}

void lxBackDialog::OnFieldEnter(wxCommandEvent& event)
{
    if (auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject()))
        CommitField(field);
}

std::vector<wxTextCtrl*> lxBackDialog::EditFields() const
{
    std::vector<wxTextCtrl*> fields;
    if (m_tabs == nullptr)
        return fields;
    // In this order: an end is checked against the begin taken before it.
    for (wxTextCtrl* f : {m_tabs->m_darkToleranceText, m_tabs->m_trimXBeginText, m_tabs->m_trimXEndText,
                          m_tabs->m_trimYBeginText, m_tabs->m_trimYEndText, m_tabs->m_csdtText, m_tabs->m_dtdtText,
                          m_tabs->m_dtcsText, m_tabs->m_baudText})
        if (f != nullptr)
            fields.push_back(f);
    return fields;
}

// The colour is the only record of a pending value. Code that recolours a field therefore also
// decides whether its text is taken on leaving it or on OK.
bool lxBackDialog::FieldPending(const wxTextCtrl* field)
{
    return field->GetForegroundColour() == wxGetApp().m_warningColour;
}

// A field left with a typed value (Tab, a click elsewhere) takes it as Return does. A dialog
// that is closing takes nothing: Escape and the window's close drop what was typed.
void lxBackDialog::OnFieldLeave(wxFocusEvent& event)
{
    // The toolkit's own focus handling has to run as well, so the event is passed on before any
    // early return.
    event.Skip();
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (field == nullptr || !IsShown() || !IsModal() || !FieldPending(field))
        return;
    CommitField(field);
}

// The list is walked in the order of EditFields, so a begin and an end typed together are taken
// begin first.
void lxBackDialog::CommitPendingFields()
{
    for (wxTextCtrl* field : EditFields())
        if (FieldPending(field))
            CommitField(field);
}

// Reads the field, limits the number, stores it where the field's id says, and shows the result in
// the normal text colour. The tolerance is the exception: it is only limited and shown here, and
// StoreCameraValues reads it from the field again.
void lxBackDialog::CommitField(wxTextCtrl* field)
{
    if (m_updating)
        return;
    LXApp& app = wxGetApp();
    // SetValue below sends a text event, which would mark the field as pending again without this
    // flag.
    m_updating = true;
    long long typed = 0;
    const bool number = LXReadWholeNumber(field->GetValue(), typed);
    // A field without a number keeps its value and shows it again.
    long long value = 0;
    // Raises the number to low, then cuts it to the last pixel. With 4000 pixels, 5000 becomes
    // 3999 and -5 becomes 0; with a begin of 100, an end typed as 50 becomes 101. The upper limit
    // is applied last and wins over low.
    const auto axis = [&](std::int16_t& target, long long low, int count) {
        if (number) {
            value = std::max<long long>(typed, low);
            if (value >= count)
                value = std::max(count - 1, 0);
            target = static_cast<std::int16_t>(value);
        }
        value = target;
    };
    // Limits a delay to 0 to 100, so 250 gives 100; without a number the current delay stays.
    const auto delay = [&](std::uint16_t current) {
        return number ? std::clamp<long long>(typed, 0, 100) : current;
    };
    switch (field->GetId()) {
    case kBackToleranceId: {
        const CameraRecord* shown = zpDeviceRecord(m_cameraIndex);
        const long long stored = shown != nullptr ? shown->params.adapTolerance : 0;
        value = number ? std::clamp<long long>(typed, 0, 100) : stored;
        break;
    }
    case kBackTrimXBeginId:
        axis(m_xBegGood, 0, m_cntPxlsX);
        break;
    case kBackTrimXEndId:
        // An end lies at least one past its begin, so that the window is never empty.
        axis(m_xEndGood, m_xBegGood + 1LL, m_cntPxlsX);
        break;
    case kBackTrimYBeginId:
        axis(m_yBegGood, 0, m_cntPxlsY);
        break;
    case kBackTrimYEndId:
        axis(m_yEndGood, m_yBegGood + 1LL, m_cntPxlsY);
        break;
    // The three delays and the bit rate go straight into the application's settings, so they stay
    // changed even if the dialog is then cancelled.
    case kBackCsdtId:
        value = delay(app.spiCsToDataDelay);
        app.spiCsToDataDelay = static_cast<std::uint16_t>(value);
        break;
    case kBackDtdtId:
        value = delay(app.spiDataDelay);
        app.spiDataDelay = static_cast<std::uint16_t>(value);
        break;
    case kBackDtcsId:
        value = delay(app.spiDataToCsDelay);
        app.spiDataToCsDelay = static_cast<std::uint16_t>(value);
        break;
    case kBackBaudId:
        // An entry of 100 is raised to 4000 and 20000000 is cut to 10000000. An entry of -1 turns
        // into 4294967295 and so also ends at 10000000, not at the lower limit.
        if (number) {
            // Taken as an unsigned 32-bit number, so a negative entry is very large.
            const std::uint32_t rate = static_cast<std::uint32_t>(static_cast<std::int64_t>(typed));
            app.spiBitRate = static_cast<std::int32_t>(std::clamp<std::uint32_t>(rate, 4000, 10000000));
        }
        value = app.spiBitRate;
        break;
    default:
        // The flag has to be cleared on this way out too, or every later edit in the dialog would
        // be ignored.
        m_updating = false;
        return;
    }
    // The text is rewritten only when the stored value differs from the typed one, so an accepted
    // entry keeps its text and cursor position.
    if (!number || value != typed)
        field->SetValue(wxString::Format("%lld", value));
    // Leaving the warning colour is what ends the pending state.
    field->SetForegroundColour(app.m_textColour);
    field->Refresh();
    m_updating = false;
}

// ---- OK -----------------------------------------------------------------------------------------

void lxBackDialog::StoreDualCameras()
{
    // Only a page that was filled from the camera records says anything about the entries.
    if (m_tabs->m_dualCamerasPage == nullptr || !m_tabs->m_dualFilled)
        return;
    LXApp& app = wxGetApp();
    for (int c = 0; c < 2; ++c) {
        lxDualCameraPrefs& entry = app.dualCamera[c];
        // A choice with nothing selected stores -1, the value of wxNOT_FOUND.
        entry.captureSet = static_cast<std::int16_t>(m_tabs->m_captureSetChoice[c]->GetSelection());
        entry.iptcSet = static_cast<std::int16_t>(m_tabs->m_iptcSetChoice[c]->GetSelection());
        entry.nshotTable = static_cast<std::int16_t>(m_tabs->m_nshotSetChoice[c]->GetSelection());
        entry.useNShot = m_tabs->m_nshotUseCheck[c]->GetValue() ? 1 : 0;
    }
}

// Writes the pages' values into the camera's record in memory and the matching application
// settings. OnOK must have set app.dynamicDark first, as it is copied into the record here. A
// field or choice without a usable number leaves its stored value alone.
void lxBackDialog::StoreCameraValues()
{
    LXApp& app = wxGetApp();
    CameraRecord* record = zpDeviceRecord(m_cameraIndex);
    if (record == nullptr)
        return;
    PMTRS_STX& p = record->params;
    long long n = 0;
    double d = 0;

    // 9. Frames of a standard dark.
    if (SelectedWhole(m_tabs->m_darkAccumChoice, n)) {
        record->darkFrameCount = static_cast<std::int16_t>(n);
        app.darkAccumulation = static_cast<std::int16_t>(n);
    }
    // 10, 11. Dynamic dark and its tolerance.
    p.darkDynamic = app.dynamicDark;
    if (LXReadWholeNumber(m_tabs->m_darkToleranceText->GetValue(), n)) {
        // Limited before the cast, since a number such as 300 does not fit the record's single
        // byte.
        n = std::clamp<long long>(n, 0, 100);
        p.adapTolerance = static_cast<std::uint8_t>(n);
        app.darkTolerance = static_cast<std::int16_t>(n);
    }
    // 12. Trimming: a window whose begin is not below its end would fail the parameter checks at
    // the next load, so such an axis keeps its stored window.
    wxArrayString refused;
    // The members can still hold such a window, because a begin is not checked against the end
    // when it is taken: with an end of 400, a begin typed as 500 is accepted by CommitField and
    // refused here. The other axis is stored all the same.
    if (m_xBegGood < m_xEndGood) {
        p.siXBegGood = m_xBegGood;
        p.siXEndGood = m_xEndGood;
    } else {
        refused.Add(wxString::Format("X begin %d is not below X end %d", int{m_xBegGood}, int{m_xEndGood}));
    }
    if (m_yBegGood < m_yEndGood) {
        p.siYBegGood = m_yBegGood;
        p.siYEndGood = m_yEndGood;
    } else {
        refused.Add(wxString::Format("Y begin %d is not below Y end %d", int{m_yBegGood}, int{m_yEndGood}));
    }
    if (!refused.empty())
        LXMessageBox(wxJoin(refused, '\n') + ": the stored trimming of that axis is kept.", "Capture Trimming",
                     wxOK | wxICON_INFORMATION);
    // 13. Live focus.
    if (SelectedWhole(m_tabs->m_focusBinningChoice, n))
        app.focusBinning = static_cast<std::int16_t>(n);
    // The entries start at two buffers: the first, index 0, gives 2 and index 3 gives 5.
    if (m_tabs->m_focusBuffersChoice->GetSelection() != wxNOT_FOUND)
        app.focusBuffers = static_cast<std::int16_t>(m_tabs->m_focusBuffersChoice->GetSelection() + 2);
    if (LXReadWholeNumber(m_tabs->m_focusIntegrationText->GetValue(), n))
        app.focusIntegration = static_cast<std::int32_t>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
    if (SelectedDecimal(m_tabs->m_focusDensityChoice, d))
        app.focusDensity = d;
    // The stored factor is one more than the entry shown: 0.5 is kept as 1.5.
    if (SelectedDecimal(m_tabs->m_focusPushChoice, d))
        app.focusPush = d + 1.0;
    app.focusAutostop = m_tabs->m_focusAutostopCheck->GetValue() ? 1 : 0;
    // 14. Colour-filter layout, cell [r][c] as the rest of the program has it.
    const int matrix = m_tabs->m_matrixChoice->GetSelection();
    std::int32_t cells[2][2] = {};
    // Entries 0 to 3 hold both offsets in one number, X as the half and Y as the remainder: entry
    // 2 gives X 1 and Y 0, entry 3 gives 1 and 1. Entry 4 stores zero offsets and a layout of
    // zeros. With nothing selected the stored layout stays.
    if (matrix >= 0 && matrix <= 3) {
        p.siXOfstMosaic = static_cast<std::int16_t>(matrix / 2);
        p.siYOfstMosaic = static_cast<std::int16_t>(matrix % 2);
        GetUnitMosaic(p.siXOfstMosaic, p.siYOfstMosaic, cells);
        std::memcpy(p.a2ptypeUnitMosaic, cells, sizeof cells);
    } else if (matrix == 4) {
        p.siXOfstMosaic = 0;
        p.siYOfstMosaic = 0;
        std::memcpy(p.a2ptypeUnitMosaic, cells, sizeof cells);
    }
    // Worked out from the record, so it has to follow the storing of the layout above.
    p.siCameraMono = DeriveCameraMono(p);
    // 15. The dark file: a name that does not fit is refused, never cut.
    if (Utf8Size(m_tabs->m_darkFileName) <= kDarkNameMax)
        LXStoreNarrow(p.achFileCorDark, m_tabs->m_darkFileName);
    else
        LXMessageBox(wxString::Format("The dark file name \"%s\" is longer than %d bytes.\nThe dark file stays \"%s\".",
                                      m_tabs->m_darkFileName, int{kDarkNameMax}, LXLoadNarrow(p.achFileCorDark)),
                     "Dark File", wxOK | wxICON_INFORMATION);
    // 16.
    if (app.dynamicDark != 0 && p.achFileCorDark[0] == 0)
        LXMessageBox("No dark file selected.", "Dynamic Dark", wxOK | wxICON_INFORMATION);
}

// Takes pending fields first, then the application's settings, then the camera's record, which
// copies some of those settings. It ends with kParamFileChanged only if a new parameter file was
// chosen.
void lxBackDialog::OnOK(wxCommandEvent&)
{
    LXApp& app = wxGetApp();
    // A value typed and not yet taken with Return or by leaving its field is taken now.
    CommitPendingFields();
    app.m_detectDevices = m_tabs->m_detectOnStartup ? 1 : 0;
    app.dynamicDark = m_tabs->m_dynamicDark ? 1 : 0;
    app.autoDark = m_tabs->m_autoDark ? 1 : 0;
    app.saveRawOnCapture = m_tabs->m_saveRawCheck->GetValue() ? 1 : 0;
    app.trimRaw = m_tabs->m_trimRawCheck->GetValue() ? 1 : 0;
    // Entry 1 means clamping and entry 0 none; without a selection the setting stays.
    if (m_tabs->m_clampingChoice->GetSelection() != wxNOT_FOUND)
        app.clampOnCapture = m_tabs->m_clampingChoice->GetSelection() == 1 ? 1 : 0;
    StoreDualCameras();

    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    // Without device records there is nothing more to store, but the settings taken above are
    // kept, so the dialog still ends as OK.
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0) {
        EndModal(kLXDeviceDialogOk);
        return;
    }
    StoreCameraValues();

    if (!m_paramFileChanged) {
        EndModal(kLXDeviceDialogOk);
        return;
    }
    // 17. The parameter file chosen on the page.
    const CameraRecord* shown = zpDeviceRecord(m_cameraIndex);
    // The record already names the new file, as OnBrowseParamFile put the folder and name there;
    // they are only joined again here.
    const wxString path = LXFolderWithSeparator(LXLoadNarrow(shown->paramFolder)) + LXLoadNarrow(shown->paramTextName);
    if (Utf8Size(path) <= kParamPathMax)
        LXStoreNarrow(app.paramFilePath, path);
    LXMessageBox("Parameter file changed", "Changes Made", wxOK | wxICON_INFORMATION);
    // The caller sees this code in place of OK and reloads the parameters instead of comparing the
    // dark settings.
    EndModal(kParamFileChanged);
}

// ---- Parameter Files handlers -------------------------------------------------------------------

void lxBackDialog::OnBrowseParamFile(wxCommandEvent&)
{
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0)
        return;
    LXApp& app = wxGetApp();
    const wxString path = LXChooseFile("Select Parameter File", app.m_dataFilesFolder, wxString(),
                                       "Text Files (*.txt)|*.txt;*.TXT", wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
    // An empty path means that the file dialog was cancelled.
    if (path.empty() || devices->count <= 0)
        return;
    // Only a file that the parameter loader reads can be chosen: "<serial>p.txt" or
    // "<serial>P.TXT" in the camera folder "<data files>/<serial>", the serial 1 to 15 bytes.
    const wxFileName file(path);
    const wxString name = file.GetFullName();
    wxString serial;
    // EndsWith puts what stands before the ending into serial: "AB12p.txt" gives "AB12". Only
    // these two spellings match, so "AB12P.txt" is refused although the file dialog may offer it.
    bool usable = name.EndsWith("p.txt", &serial) || name.EndsWith("P.TXT", &serial);
    usable = usable && !serial.empty() && Utf8Size(serial) < sizeof record->serial && serial.Find('/') == wxNOT_FOUND;
    wxString folder = file.GetPath();
    wxString expected = zpParamFolderFor(serial);
    // GetPath gives the folder without a closing separator, so the expected folder must lose its
    // own before the two are compared. The length test keeps a bare "/" whole.
    while (expected.EndsWith("/") && expected.length() > 1)
        expected.RemoveLast();
    usable = usable && folder == expected;
    if (!usable) {
        LXMessageBox(wxString::Format("\"%s\" is not a camera parameter file.\nA parameter file is named by the "
                                      "camera's serial number followed by \"p.txt\" or \"P.TXT\" and lies in the "
                                      "folder of that serial number in \"%s\".",
                                      path, app.m_dataFilesFolder),
                     "Parameter File", wxOK | wxICON_INFORMATION, this);
        return;
    }
    // The tests differ because kParamPathMax leaves out the terminating zero while sizeof includes
    // it: a path of exactly 256 bytes fits, but a folder as long as its array does not.
    if (Utf8Size(path) > kParamPathMax || Utf8Size(folder) >= sizeof record->paramFolder ||
        Utf8Size(name) >= sizeof record->paramTextName) {
        LXMessageBox(wxString::Format("The path of \"%s\" is too long to be stored (at most %d bytes).", path,
                                      int{kParamPathMax}),
                     "Parameter File", wxOK | wxICON_INFORMATION, this);
        return;
    }
    CameraRecord* shown = zpDeviceRecord(m_cameraIndex);
    // The record as it stands goes into its own binary file before the record names another
    // camera's files; the new binary file is written by the next load, not from this record.
    zpWriteParamBlock(m_cameraIndex);
    // From here on the record names the new camera's files, and cancelling the dialog does not
    // undo it.
    LXStoreNarrow(shown->paramFolder, folder);
    LXStoreNarrow(shown->paramTextName, name);
    // Emptied so that the record no longer names the former camera's binary file.
    std::memset(shown->paramBlockName, 0, sizeof shown->paramBlockName);
    LXStoreNarrow(shown->serial, serial);
    LXStoreNarrow(app.paramFilePath, path);
    m_tabs->m_paramFileText->ChangeValue(name);
    m_tabs->m_paramFolderText->ChangeValue(folder);
    // Tells OnOK to store the path and end with kParamFileChanged.
    m_paramFileChanged = true;
}

// Turns the chosen method (0 standard, 1 automatic, 2 dynamic) into the page's two flags and finds
// the matching dark file. Nothing reaches the record or the application's flags from these page
// values until OK.
void lxBackDialog::OnDarkMethod(wxCommandEvent&)
{
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0)
        return;
    LXApp& app = wxGetApp();
    lxBackTabs& t = *m_tabs;
    wxString name;
    const int s = t.m_darkMethodChoice->GetSelection();
    CaptureDarkContext dark(app, *record, *params);
    if (s == 0) {
        t.m_autoDark = false;
        t.m_dynamicDark = false;
    } else if (s == 1) {
        t.m_autoDark = true;
        t.m_dynamicDark = false;
    } else if (s == 2) {
        const bool selected = SelectDynamicDark(dark.ctx, false);
        // Without a signature the camera falls back to its standard dark: so does the page.
        const int bin = params->siCameraHbin == 0 ? 1 : params->siCameraHbin;
        // The signature's name depends on serial, binning and ISO, so one made at another ISO or
        // binning does not count.
        const wxString signature = LXFolderWithSeparator(dark.camera.paramFolder) +
                                   LXDarkSignatureName(dark.camera.serial, bin, params->siCameraIso);
        // Both the selection and the file itself are needed. If either fails, m_autoDark keeps its
        // earlier value and the search below supplies a dark file's name.
        t.m_dynamicDark = selected && wxFileName::FileExists(signature);
        if (t.m_dynamicDark) {
            name = dark.settings.dynamicDarkName;
            t.m_autoDark = false;
        }
    }
    // Also reached when dynamic dark was asked for but refused; name is still empty then.
    if (!t.m_dynamicDark)
        FindLatestDarkFile(dark.ctx, name, false);
    t.m_darkFileName = name;
    t.m_darkFileText->ChangeValue(name);
    // Called after the flags are settled, since a refused dynamic dark leaves the choice showing a
    // method that is not in use.
    t.SelectDarkMethod();
    t.UpdateDarkControls();
}

// The diagnostic options change the application's settings at once, without waiting for OK. The
// clamping choice changes only the dark file's name on the page; OnOK reads the choice itself.
void lxBackDialog::OnCaptureOption(wxCommandEvent& event)
{
    LXApp& app = wxGetApp();
    lxBackTabs& t = *m_tabs;
    switch (event.GetId()) {
    case kBackClampingId: {
        // Only the ending names the dark's mode; the search is case-sensitive.
        wxString name = t.m_darkFileText->GetValue();
        // With clamping chosen, "dark1d.tif" becomes "dark1c.tif", and without it the reverse. A
        // name with another ending stays as it is, and whether the renamed file exists is not
        // checked here.
        const bool clamp = t.m_clampingChoice->GetSelection() != 0;
        wxString stem;
        if (clamp && name.EndsWith("d.tif", &stem))
            name = stem + "c.tif";
        else if (!clamp && name.EndsWith("c.tif", &stem))
            name = stem + "d.tif";
        t.m_darkFileName = name;
        t.m_darkFileText->ChangeValue(name);
        return;
    }
    case kBackDiagnosticRawId:
        app.m_diagnosticRaw = t.m_diagnosticRawCheck->GetValue() ? 1 : 0;
        // Switching diagnostic raw on starts with the value of the LSB box, 2; switching it off
        // clears it to 0.
        app.m_diagnosticBits = app.m_diagnosticRaw ? 2 : 0;
        break;
    case kBackLsbId:
        // The two boxes act as one choice between 2 and 4. Clicking the one already in force
        // changes nothing, and UpdateRawBitOrder runs afterwards in either case.
        if (app.m_diagnosticRaw && app.m_diagnosticBits != 2)
            app.m_diagnosticBits = 2;
        break;
    case kBackMsbId:
        if (app.m_diagnosticRaw && app.m_diagnosticBits != 4)
            app.m_diagnosticBits = 4;
        break;
    default:
        return;
    }
    t.UpdateRawBitOrder();
}

// ---- Opener ---------------------------------------------------------------------------------------

int LXRunCameraInformation(LXFrame& frame)
{
    // The dialog lives on the stack, so its destructor has joined the rescan thread and tried to
    // open the shutter again before the caller acts on the result.
    lxBackDialog dialog(&frame, "Camera Information");
    if (!dialog.CreateControls())
        return wxID_CANCEL;
    return dialog.ShowModal();
}
