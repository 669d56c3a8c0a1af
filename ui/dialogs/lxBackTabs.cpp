/*
 * Builds the pages of a tabbed camera dialog from controls at fixed pixel positions, then fills
 * them from the current camera record and the application's settings. CreatePages has to run
 * before RefreshAll, because the update methods use the controls without testing them; the
 * optional dual-camera page is the exception and is tested for null. Data mostly flows one way,
 * from the record and the settings into the controls. The dark-correction code also writes back to
 * the settings at once when a mode is not available or rules out another. The m_dynamicDark flag
 * links the method list, the tolerance controls and the diagnostic raw boxes.
 */
#include "ui/dialogs/lxBackTabs.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/devices/SerialPort.h"
#include "ui/dialogs/lxBackDialog.h"
#include "ui/dialogs/lxBackReports.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/settings/LXSetChoices.h"

namespace {

wxFont SwissFont(int points = 8, wxFontWeight weight = wxFONTWEIGHT_NORMAL)
{
    return wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, weight);
}

wxFont FixedFont(int points)
{
    return wxFont(points, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

// Selects the entry with that text, else the first entry (when there is one).
void SelectOrFirst(wxChoice* choice, const wxString& text)
{
    // The true argument makes the match case-sensitive, and the whole text must agree: "2" does
    // not find "2.0". Callers therefore have to format the value just as the entries are written.
    const int found = choice->FindString(text, true);
    if (found != wxNOT_FOUND)
        choice->SetSelection(found);
    else if (choice->GetCount() > 0)
        choice->SetSelection(0);
}

void FillList(wxListBox* list, const wxArrayString& lines)
{
    // Clearing first makes a repeated refresh replace the old lines instead of adding to them. An
    // empty report leaves the list blank.
    list->Clear();
    if (!lines.empty())
        list->Append(lines);
}

// A typing limit that leaves text the program sets alone (the toolkit's maximum length would
// also cut that).
void LimitTyping(wxTextCtrl* field, unsigned long maxChars)
{
    // The handler is bound to the field itself, so the captured pointer cannot outlive the
    // control. The limit is copied into the lambda.
    field->Bind(wxEVT_CHAR, [field, maxChars](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        // Backspace, Tab and Enter lie below 32, and arrows and function keys lie above WXK_START,
        // so they are not counted as text. Keys pressed with Ctrl or Alt pass as well, which keeps
        // shortcuts working.
        const bool printable = key >= 32 && key != WXK_DELETE && key < WXK_START && !event.HasModifiers();
        long from = 0, to = 0;
        field->GetSelection(&from, &to);
        // Selected text is about to be replaced, so it does not count. With a limit of 3 and "100"
        // in the field, a digit is refused when nothing is selected (kept is 3) but accepted when
        // all of it is selected (kept is 0).
        const unsigned long kept = field->GetValue().length() - static_cast<unsigned long>(to - from);
        if (printable && kept >= maxChars)
            return;
        // Skip hands the key on to the control, which then inserts it. Returning without Skip, as
        // above, swallows the key.
        event.Skip();
    });
}

}  // namespace

// Copies three settings into page flags and builds no pages; CreatePages does that. The two dark
// flags count as on only for the value 1, while device detection is on for any nonzero value.
lxBackTabs::lxBackTabs(lxBackDialog* dialog, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxNotebook(parent, id, pos, size, style, "notebook"), m_dialog(dialog)
{
    const LXApp& app = wxGetApp();
    m_dynamicDark = app.dynamicDark == 1;
    m_autoDark = app.autoDark == 1;
    m_detectOnStartup = app.m_detectDevices != 0;
}

// Defined here and not in the header, where wxSerialPort is only forward-declared: deleting the
// unique_ptr's port needs the complete type.
lxBackTabs::~lxBackTabs() = default;

void lxBackTabs::Style(wxWindow* control, const wxFont& font) const
{
    const LXApp& app = wxGetApp();
    control->SetBackgroundColour(app.m_dialogColour);
    control->SetForegroundColour(app.m_textColour);
    control->SetFont(font);
}

// Creates the pages and adds them in tab order, but leaves the values that depend on the camera
// empty. RefreshAll fills them afterwards.
bool lxBackTabs::CreatePages()
{
    LXApp& app = wxGetApp();
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    zpGetDeviceRecords(&devices, &record, &params, false);
    // A negative m_shutterCom means no serial lens, the counterpart of the >= 0 test in
    // UpdateSerialDevices. The choice is made once, here; UpdateDualCameras later looks only at
    // whether the page exists. The null test on devices comes first, because the call's result is
    // not checked.
    const bool dual = devices != nullptr && devices->count == 2 && app.m_shutterCom < 0 && app.m_wheelCount == 0 &&
                      app.m_panelCount == 0;

    CreateParamFilesPage();
    AddPage(m_paramPage, "Parameter Files", false);
    CreateCameraStatusPage();
    AddPage(m_cameraStatusPage, "Camera Status", false);
    CreateInterfaceStatusPage();
    AddPage(m_interfaceStatusPage, "Interface Status", false);
    CreateSerialStatusPage();
    AddPage(m_serialStatusPage, "Serial Status", false);
    CreateShutterLensPage();
    AddPage(m_shutterLensPage, "Shutter/Lens", false);
    if (dual) {
        CreateDualCamerasPage();
        AddPage(m_dualCamerasPage, "Dual Cameras", false);
    }
    // The panels do not go through Style, so they get their colours here. The dual-camera pointer
    // is still null when that page was not created, hence the test in the loop.
    for (wxPanel* page : {m_paramPage, m_cameraStatusPage, m_interfaceStatusPage, m_serialStatusPage,
                          m_shutterLensPage, m_dualCamerasPage}) {
        if (page == nullptr)
            continue;
        page->SetBackgroundColour(app.m_dialogColour);
        page->SetForegroundColour(app.m_textColour);
    }
    SetBackgroundColour(app.m_dialogColour);
    SetForegroundColour(app.m_textColour);
    SetSelection(0);
    return true;
}

// Refreshes page by page and ignores the individual results, so a page that finds no camera does
// not stop the ones after it. The return value is true in either case.
bool lxBackTabs::RefreshAll()
{
    LXApp& app = wxGetApp();
    UpdateParamFiles();
    UpdateCameraStatus();
    UpdateInterfaceStatus();
    // The serial shutter's port is released while the dialog is open: the terminal and a rescan
    // open the ports themselves.
    app.CloseSerialShutter();
    UpdateSerialDevices();
    UpdateShutterLens();
    UpdateDualCameras();
    // Has to follow UpdateParamFiles: with dynamic dark on, its UpdateDarkControls sets the
    // diagnostic settings to zero, and an earlier read would show the old state. Without a camera
    // that step is skipped, and these two lines alone set the boxes.
    m_diagnosticRawCheck->SetValue(app.m_diagnosticRaw != 0);
    UpdateRawBitOrder();
    return true;
}

// ---- Parameter Files --------------------------------------------------------------------------

bool lxBackTabs::CreateParamFilesPage()
{
    m_paramPage = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    const wxFont font = SwissFont();
    wxPanel* p = m_paramPage;
    const auto label = [&](const wxString& text, int x, int y, const wxSize& size = wxDefaultSize) {
        auto* l = new wxStaticText(p, wxID_ANY, text, wxPoint(x, y), size);
        Style(l, font);
        return l;
    };
    // A width is given but the height is -1, so the toolkit picks a height that suits the font and
    // platform.
    const auto field = [&](int id, int x, int y, int width, long style) {
        auto* t = new wxTextCtrl(p, id, wxString(), wxPoint(x, y), wxSize(width, -1), style | wxBORDER_SIMPLE);
        Style(t, font);
        return t;
    };
    const auto choice = [&](int id, int x, int y, int width) {
        auto* c = new wxChoice(p, id, wxPoint(x, y), wxSize(width, -1));
        Style(c, font);
        return c;
    };
    const auto check = [&](int id, const wxString& text, int x, int y, const wxSize& size = wxDefaultSize) {
        auto* c = new wxCheckBox(p, id, text, wxPoint(x, y), size);
        Style(c, font);
        return c;
    };
    const auto button = [&](int id, const wxString& text, int x, int y) {
        auto* b = new wxButton(p, id, text, wxPoint(x, y), wxSize(150, 25));
        Style(b, font);
        return b;
    };

    // Keyboard tab order follows the order of creation, so moving these lines changes how Tab
    // walks through the page even though the positions stay the same.
    m_serialNumberLabel = label("Enter serial number of camera", 90, 20);
    m_trimmingLabel = label("Capture Trimming", 500, 20);
    m_serialNumberText = field(kBackSerialNumberId, 90, 35, 150, 0);
    m_autoFindButton = button(kBackAutoFindId, "Auto-find Parameter File", 250, 33);
    // wxTE_PROCESS_ENTER makes Enter arrive as a text-enter event from this field. Without it,
    // Enter would go to the dialog's default button.
    m_trimXBeginText = field(kBackTrimXBeginId, 500, 35, 40, wxTE_PROCESS_ENTER);
    m_trimXEndText = field(kBackTrimXEndId, 545, 35, 40, wxTE_PROCESS_ENTER);
    m_trimXLabel = label("X beg, X end", 590, 38);
    m_paramFileLabel = label("Parameter file", 90, 60);
    m_paramFileText = field(wxID_ANY, 90, 75, 150, wxTE_READONLY);
    m_browseButton = button(kBackBrowseId, "Browse for Parameter File", 250, 73);
    m_trimRawCheck = check(kBackTrimRawId, "Trim RAW", 413, 79, wxSize(-1, 20));
    m_trimYBeginText = field(kBackTrimYBeginId, 500, 75, 40, wxTE_PROCESS_ENTER);
    m_trimYEndText = field(kBackTrimYEndId, 545, 75, 40, wxTE_PROCESS_ENTER);
    m_trimYLabel = label("Y beg, Y end", 590, 78);
    m_paramFolderLabel = label("Folder holding parameter file", 90, 100);
    m_paramFolderText = field(wxID_ANY, 90, 115, 570, wxTE_READONLY);
    m_statusMessageLabel = label("Camera Status Message", 90, 307, wxSize(200, -1));
    m_statusMessageText = field(wxID_ANY, 90, 322, 570, wxTE_READONLY);
    m_matrixLabel = label("Matrix", 412, 20);
    m_matrixChoice = choice(wxID_ANY, 412, 35, 50);
    m_darkMethodLabel = label("Dark correction method", 90, 150);
    m_darkMethodChoice = choice(kBackDarkMethodId, 90, 165, 200);
    m_darkAccumLabel = label("Standard Dark Accumulation", 90, 193);
    m_darkAccumChoice = choice(wxID_ANY, 250, 190, 40);
    m_darkToleranceLabel = label("Dynamic Dark Tolerance (0-100)", 90, 215);
    m_darkToleranceText = field(kBackToleranceId, 255, 214, 34, wxTE_PROCESS_ENTER);
    m_darkFileLabel = label("Currently selected dark file", 90, 240, wxSize(250, -1));
    m_darkFileText = field(wxID_ANY, 90, 256, 200, wxTE_PROCESS_ENTER);
    m_clampingChoice = choice(kBackClampingId, 90, 280, 200);
    m_focusBinningLabel = label("Focus Binning", 518, 145);
    m_focusBinningChoice = choice(wxID_ANY, 618, 142, 40);
    m_focusBuffersLabel = label("Focus Buffers", 518, 170);
    m_focusBuffersChoice = choice(wxID_ANY, 618, 167, 40);
    // The order matters: UpdateParamFiles gets the index by subtracting 2 from the buffer count,
    // so "2" has to be entry 0 and "3" entry 1.
    m_focusBuffersChoice->Append("2");
    m_focusBuffersChoice->Append("3");
    m_focusIntegrationLabel = label("Focus Integration", 518, 195);
    m_focusIntegrationText = field(wxID_ANY, 618, 192, 40, 0);
    m_focusDensityLabel = label("Focus Density", 518, 220);
    m_focusDensityChoice = choice(wxID_ANY, 608, 217, 50);
    m_focusPushLabel = label("Focus Push", 518, 245);
    m_focusPushChoice = choice(wxID_ANY, 608, 242, 50);
    m_focusAutostopCheck = check(wxID_ANY, "Focus Autostop", 518, 270);
    m_saveRawCheck = check(wxID_ANY, " Save raw file on capture ", 330, 165);
    m_diagnosticRawCheck = check(kBackDiagnosticRawId, " Diagnostic raw ", 330, 185);
    m_msbCheck = check(kBackMsbId, "MSB", 330, 205, wxSize(50, -1));
    m_lsbCheck = check(kBackLsbId, "LSB", 390, 205, wxSize(50, -1));

    // Three characters are enough for the largest tolerance, 100. The limit acts on typing only
    // and does not check the range, so 999 can still be entered.
    LimitTyping(m_darkToleranceText, 3);
    const LXApp& app = wxGetApp();
    // The density and push lists are filled once, here, and UpdateParamFiles only selects in them.
    // Filling them there without clearing would double the entries on each refresh.
    for (const wxString& s : app.m_contrastSteps)
        m_focusDensityChoice->Append(s);
    for (const wxString& s : app.m_pushSteps)
        m_focusPushChoice->Append(s);
    return true;
}

void lxBackTabs::SelectDarkMethod()
{
    // The numbers are positions in the list that UpdateParamFiles builds: Manual, Auto, Dynamic.
    // When both flags are set, dynamic wins.
    const int entry = m_dynamicDark ? 2 : m_autoDark ? 1 : 0;
    // Entry 2 in a list of two fails this test, and so does any entry in a list not yet filled.
    // The selection then stays as it was.
    if (entry < static_cast<int>(m_darkMethodChoice->GetCount()))
        m_darkMethodChoice->SetSelection(entry);
}

// Returns whether a camera record was found. Without one, the camera fields keep their earlier
// contents, and only the clamping, save-raw and trim-raw controls are set, as these come from the
// application's settings.
bool lxBackTabs::UpdateParamFiles()
{
    LXApp& app = wxGetApp();
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    const bool camera = zpGetDeviceRecords(&devices, &record, &params, false) == 0;
    if (camera) {
        // ChangeValue sets the text without sending a text event, so filling these fields does not
        // look like typing.
        m_serialNumberText->ChangeValue(LXLoadNarrow(record->serial));
        m_paramFileText->ChangeValue(LXLoadNarrow(record->paramTextName));
        m_paramFolderText->ChangeValue(LXLoadNarrow(record->paramFolder));

        m_matrixChoice->Clear();
        for (const char* entry : {"0,0", "0,1", "1,0", "1,1", "Mono"})
            m_matrixChoice->Append(entry);
        // The mosaic cells are copied as raw bytes into plain 32-bit integers, 16 bytes in all, so
        // they can be compared with 0 whatever their declared type. The source has to be at least
        // that large.
        std::int32_t cells[2][2];
        std::memcpy(cells, params->a2ptypeUnitMosaic, sizeof cells);
        const std::int16_t xOffset = params->siXOfstMosaic, yOffset = params->siYOfstMosaic;
        // A first row of zeros selects "Mono", entry 4. Otherwise the two offsets form a two-digit
        // binary index matching the order of the entries: a nonzero X offset with a Y offset of 0
        // gives 2 * 1 + 0 = 2, which is "1,0".
        if (cells[0][0] == 0 && cells[0][1] == 0)
            m_matrixChoice->SetSelection(4);
        else
            m_matrixChoice->SetSelection(2 * (xOffset != 0 ? 1 : 0) + (yOffset != 0 ? 1 : 0));

        // Unlike ChangeValue, SetValue sends a text event, so a handler for these fields would run
        // during a refresh. The int{} braces hand %d a real int and refuse to compile if the
        // field's type could not fit in one.
        m_trimXBeginText->SetValue(wxString::Format("%d", int{params->siXBegGood}));
        m_trimXEndText->SetValue(wxString::Format("%d", int{params->siXEndGood}));
        m_trimYBeginText->SetValue(wxString::Format("%d", int{params->siYBegGood}));
        m_trimYEndText->SetValue(wxString::Format("%d", int{params->siYEndGood}));

        m_focusBinningChoice->Clear();
        // Limits the count from the record so that the loop never reads binH beyond index 15. A
        // negative count gives an empty list.
        const int modes = std::clamp<int>(record->binCount, 0, 16);
        // Only binnings inside the live range are offered. With a range of 2 to 4 and modes 1, 2,
        // 4 and 8, the list holds "2" and "4".
        for (int i = 0; i < modes; ++i)
            if (record->binH[i] >= record->liveBinMin && record->binH[i] <= record->liveBinMax)
                m_focusBinningChoice->Append(wxString::Format("%d", int{record->binH[i]}));
        SelectOrFirst(m_focusBinningChoice, wxString::Format("%d", int{app.focusBinning}));

        m_focusIntegrationText->ChangeValue(wxString::Format("%d", int{app.focusIntegration}));
        m_focusAutostopCheck->SetValue(app.focusAutostop == 1);
        // The value is written with one decimal to match the text of the steps. A density that is
        // not among them shows the first entry.
        SelectOrFirst(m_focusDensityChoice, wxString::Format("%3.1f", double{app.focusDensity}));
        // The setting is stored one higher than it is shown, and zero or more gets a plus sign:
        // 1.5 is looked up as "+0.5", 1.0 as "+0.0" and 0.5 as "-0.5".
        const double push = app.focusPush - 1.0;
        SelectOrFirst(m_focusPushChoice, wxString::Format(push < 0 ? "%3.1f" : "+%3.1f", push));
        // Counts 2 and 3 become entries 0 and 1. Any other count falls back to entry 0: 5 gives 3,
        // which is out of range, so "2" is shown.
        const int buffers = app.focusBuffers - 2;
        m_focusBuffersChoice->SetSelection(buffers == 0 || buffers == 1 ? buffers : 0);

        m_darkAccumChoice->Clear();
        for (const char* entry : {"1", "2", "3", "4", "6", "8", "10", "12", "14", "16"})
            m_darkAccumChoice->Append(entry);
        // The order of these entries is what SelectDarkMethod counts on, so a new method has to be
        // added in both places.
        m_darkMethodChoice->Clear();
        m_darkMethodChoice->Append("Manual");
        m_darkMethodChoice->Append("Auto on ISO/Exposure change");
        // Adaptive dark signatures exist for the large sensors only.
        if (record->largeSensor == 1) {
            m_darkMethodChoice->Append("Dynamic");
        } else if (app.dynamicDark == 1) {
            // This camera gets no third entry, so the mode is switched off in both the page flag
            // and the application's setting, without waiting for OK. Otherwise SelectDarkMethod
            // would ask for a missing entry and UpdateDarkControls would show the tolerance field.
            m_dynamicDark = false;
            app.dynamicDark = 0;
        }
        // Runs only after the list is complete and the flag corrected, since it relies on both.
        SelectDarkMethod();
        // A frame count that is not offered, such as 5, shows the first entry, "1".
        SelectOrFirst(m_darkAccumChoice, wxString::Format("%d", int{record->darkFrameCount}));
        m_darkToleranceText->SetValue(wxString::Format("%d", int{params->adapTolerance}));
        m_darkFileLabel->SetLabel("Currently selected dark file");
        m_darkFileText->ChangeValue(m_darkFileName);
    }

    m_clampingChoice->Clear();
    m_clampingChoice->Append("No clamping");
    m_clampingChoice->Append("Clamping on capture");
    m_clampingChoice->SetSelection(app.clampOnCapture != 0 ? 1 : 0);

    if (camera) {
        // Needs the final m_dynamicDark, which the block above may just have cleared.
        UpdateDarkControls();
        // The default text stays when no device is listed or the box type is negative. Otherwise
        // the first nonzero status decides, in the order device, open, parameters: with device
        // status 0 and a nonzero open status, the open error is shown and the parameter status is
        // not looked at.
        wxString message = "No attached camera";
        bool failure = false;
        // Box type 0 is a real interface box; a record without a listed device holds -1.
        if (devices->count > 0 && record->boxType >= 0) {
            if (record->deviceStatus != 0) {
                message = "FAILURE:  " + zpParamStatusText(record->deviceStatus);
                failure = true;
            } else if (record->openStatus != 0) {
                message = "FAILURE:  " + zpParamStatusText(record->openStatus);
                failure = true;
            } else if (record->paramStatus == 0) {
                message = "SUCCESS: Camera may be used.";
            } else {
                message = "ERROR:  " + zpParamStatusText(record->paramStatus);
                failure = true;
            }
        }
        if (failure)
            m_statusMessageText->SetForegroundColour(app.m_warningColour);
        m_statusMessageText->ChangeValue(message);
    }
    m_saveRawCheck->SetValue(app.saveRawOnCapture != 0);
    m_trimRawCheck->SetValue(app.trimRaw != 0);
    return camera;
}

// Shows either the accumulation controls or the tolerance controls, depending on m_dynamicDark,
// and hides the diagnostic boxes in dynamic mode. Call it after each change to that flag.
void lxBackTabs::UpdateDarkControls()
{
    LXApp& app = wxGetApp();
    const bool d = m_dynamicDark;
    m_darkAccumLabel->Show(!d);
    m_darkAccumChoice->Show(!d);
    m_darkToleranceLabel->Show(d);
    m_darkToleranceText->Show(d);
    m_clampingChoice->Show(true);
    // Dynamic dark and diagnostic raw exclude each other. The settings are zeroed in the
    // application itself, not just unticked on the page, and leaving dynamic mode does not bring
    // the old values back.
    if (d) {
        app.m_diagnosticRaw = 0;
        app.m_diagnosticBits = 0;
        m_diagnosticRawCheck->SetValue(false);
        m_msbCheck->SetValue(false);
        m_lsbCheck->SetValue(false);
    }
    m_diagnosticRawCheck->Show(!d);
    // The bit-order boxes mean something only while diagnostic raw is on, so they need both
    // conditions.
    m_msbCheck->Show(!d && app.m_diagnosticRaw != 0);
    m_lsbCheck->Show(!d && app.m_diagnosticRaw != 0);
    for (wxWindow* w : {static_cast<wxWindow*>(m_diagnosticRawCheck), static_cast<wxWindow*>(m_msbCheck),
                        static_cast<wxWindow*>(m_lsbCheck)})
        w->Refresh();
}

// Ticks MSB for the value 4 and LSB for 2; with any other value neither is ticked. It does not
// test m_dynamicDark itself but depends on UpdateDarkControls having zeroed m_diagnosticRaw, which
// hides both boxes here.
void lxBackTabs::UpdateRawBitOrder()
{
    const LXApp& app = wxGetApp();
    m_msbCheck->SetValue(app.m_diagnosticBits == 4);
    m_lsbCheck->SetValue(app.m_diagnosticBits == 2);
    m_msbCheck->Show(app.m_diagnosticRaw != 0);
    m_lsbCheck->Show(app.m_diagnosticRaw != 0);
    m_msbCheck->Refresh();
    m_lsbCheck->Refresh();
}

// ---- Report pages -----------------------------------------------------------------------------

wxListBox* lxBackTabs::CreateReportPage(wxPanel*& page)
{
    const LXApp& app = wxGetApp();
    // The panel goes straight into the caller's member through the reference, while the list is
    // the return value, so one call sets both members of a report page.
    page = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    auto* list = new wxListBox(page, wxID_ANY, wxPoint(20, 20), wxSize(705, 310), 0, nullptr, 0,
                               wxDefaultValidator, "listBox");
    // A fixed-pitch font keeps columns that are padded with spaces lined up.
    list->SetFont(FixedFont(8));
    list->SetForegroundColour(app.m_textColour);
    list->SetBackgroundColour(app.m_dialogColour);
    list->Clear();
    return list;
}

bool lxBackTabs::CreateCameraStatusPage()
{
    m_cameraStatusList = CreateReportPage(m_cameraStatusPage);
    return true;
}

bool lxBackTabs::CreateInterfaceStatusPage()
{
    m_interfaceStatusList = CreateReportPage(m_interfaceStatusPage);
    return true;
}

bool lxBackTabs::CreateShutterLensPage()
{
    m_shutterLensList = CreateReportPage(m_shutterLensPage);
    return true;
}

// Returns false when no records are available and leaves the lines of the previous refresh in the
// list. The record is dereferenced only after the call has returned 0.
bool lxBackTabs::UpdateCameraStatus()
{
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0)
        return false;
    FillList(m_cameraStatusList, LXCameraStatusLines(*record));
    return true;
}

bool lxBackTabs::UpdateInterfaceStatus()
{
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0)
        return false;
    FillList(m_interfaceStatusList, LXInterfaceStatusLines(*record));
    return true;
}

// Needs no camera record, since its lines come from the application's own state, so it has no
// failure case.
bool lxBackTabs::UpdateShutterLens()
{
    FillList(m_shutterLensList, LXShutterLensLines(wxGetApp().StatePrefs()));
    return true;
}

// ---- Serial Status ----------------------------------------------------------------------------

bool lxBackTabs::CreateSerialStatusPage()
{
    m_serialStatusPage =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    wxPanel* p = m_serialStatusPage;
    const wxFont font = SwissFont();
    const auto label = [&](const wxString& text, int x, int y) {
        auto* l = new wxStaticText(p, wxID_ANY, text, wxPoint(x, y));
        Style(l, font);
        return l;
    };
    const auto field = [&](int id, int x, int y, int width, long style) {
        auto* t = new wxTextCtrl(p, id, wxString(), wxPoint(x, y), wxSize(width, -1), style);
        Style(t, font);
        return t;
    };
    m_scanPortsButton = new wxButton(p, kBackScanPortsId, "Scan Ports", wxPoint(45, 16));
    Style(m_scanPortsButton, font);
    m_scanOnStartupCheck = new wxCheckBox(p, kBackScanOnStartupId, "Scan on start-up", wxPoint(125, 22));
    Style(m_scanOnStartupCheck, font);
    m_portLabel = label("Port", 302, 20);
    // Shares its id with the command line below but lacks wxTE_PROCESS_ENTER, so a text-enter
    // event under that id comes from the command line.
    m_portText = field(kBackTerminalId, 327, 17, 30, wxTE_READONLY | wxBORDER_SIMPLE);
    // The box shows a port's name ("COM12") whole; drawn 30 pixels wide it showed "CC" of "COM1".
    // The page's fitting moves what stands right of it.
    m_portText->SetSize(std::max(30, m_portText->GetSizeFromTextSize(m_portText->GetTextExtent("COM88")).x), -1);
    m_purgeButton = new wxButton(p, kBackPurgeId, "Purge Selected Port", wxPoint(362, 16), wxSize(115, -1));
    Style(m_purgeButton, font);
    // UpdateSerialDevices fills the next four fields from the SPI settings: chip select to data
    // delay, data delay, data to chip select delay, and bit rate.
    m_csdtLabel = label("CSdt", 551, 4);
    m_csdtText = field(kBackCsdtId, 554, 17, 25, wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
    m_dtdtLabel = label("dtdt", 584, 4);
    m_dtdtText = field(kBackDtdtId, 584, 17, 25, wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
    m_dtcsLabel = label("dtCS", 611, 4);
    m_dtcsText = field(kBackDtcsId, 614, 17, 25, wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
    m_baudLabel = label("Baud", 644, 4);
    m_baudText = field(kBackBaudId, 644, 17, 50, wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
    m_deviceList = new wxListBox(p, kBackDeviceListId, wxPoint(45, 55), wxSize(650, 210), 0, nullptr, wxLB_SINGLE);
    // The device lines are padded to fixed widths, so they need a fixed-pitch font to form
    // columns.
    Style(m_deviceList, FixedFont(9));
    m_deviceList->Clear();
    m_deviceListHint = label("Double-click device in list to enable sending commands -- port number will appear "
                             "in the port box above.",
                             120, 280);
    m_commandLabel = label("Enter string", 45, 295);
    m_commandText = field(kBackTerminalId, 120, 295, 575, wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
    m_replyLabel = label("Reply", 45, 320);
    m_replyText = field(kBackReplyId, 120, 320, 575, 0);
    // The hint stays readable; the terminal's line and reply wait for a device to be chosen.
    for (wxWindow* w : {static_cast<wxWindow*>(m_commandLabel), static_cast<wxWindow*>(m_commandText),
                        static_cast<wxWindow*>(m_replyLabel), static_cast<wxWindow*>(m_replyText)})
        w->Disable();
    return true;
}

bool lxBackTabs::UpdateSerialDevices()
{
    const LXApp& app = wxGetApp();
    m_scanOnStartupCheck->SetValue(m_detectOnStartup);
    m_deviceList->Clear();
    // Cleared together with the visible list. If only one of them were emptied, a selected row
    // would lead to the wrong device.
    m_serialLines.clear();
    m_replyText->ChangeValue(wxString());
    m_replyText->Refresh();
    m_commandText->ChangeValue(wxString());
    m_commandText->Refresh();

    wxArrayString lines;
    // Adds the text and its record in one step, so row n of the list always matches
    // m_serialLines[n]. A new kind of device should go through here too, and the list must stay
    // unsorted.
    const auto add = [&](const wxString& line, LXSerialLine::Kind kind, int index, int com) {
        lines.Add(line);
        m_serialLines.push_back({kind, index, com});
    };
    // A negative COM number means no lens. %2d pads single digits, so port 3 reads "COM 3" and
    // takes the same five characters as "COM12".
    if (app.m_shutterCom >= 0)
        add(wxString::Format("Lens:    COM%2d  %s", int{app.m_shutterCom}, LXLoadNarrow(app.m_lensName)),
            LXSerialLine::Lens, 0, app.m_shutterCom);
    // The clamp keeps the index within 0 to 3 whatever count was stored, and a negative count adds
    // no lines.
    for (int i = 0; i < std::clamp<int>(app.m_wheelCount, 0, 4); ++i)
        add(wxString::Format("Filter:  COM%2d  %s  %s", int{app.m_wheelComs[i]}, app.m_wheelSerials[i],
                             app.m_wheelProducts[i]),
            LXSerialLine::Wheel, i, app.m_wheelComs[i]);
    // Panels have no COM number, so -1 is recorded and an empty %5s fills the width that "COM12"
    // takes in the lines above. %-32s pads the name so that the makers line up.
    for (int i = 0; i < std::clamp<int>(app.m_panelCount, 0, LXAppDevices::kPanelSlots); ++i)
        add(wxString::Format("Panel:   %5s  %-32s  %s", "", app.m_panelNames[i], app.m_panelMakers[i]),
            LXSerialLine::Panel, i, -1);
    // However many triggers are counted, one line is added, with index 0.
    if (app.m_triggerCount > 0)
        add(wxString::Format("Trigger: %5s  %-32s  %s", "", app.m_triggerName, app.m_triggerMaker),
            LXSerialLine::Trigger, 0, -1);
    for (int j = 0; j < std::clamp<int>(app.m_laserCount, 0, 2); ++j)
        add(wxString::Format("Laser:   %5s  %-32s  %s", "", app.m_laserNames[j], app.m_laserMakers[j]),
            LXSerialLine::Laser, j, -1);
    if (!lines.empty())
        m_deviceList->Append(lines);

    // Copied into plain variables so that the types match the %u and %d formats below.
    const unsigned csdt = app.spiCsToDataDelay, dtdt = app.spiDataDelay, dtcs = app.spiDataToCsDelay;
    const int baud = app.spiBitRate;
    m_csdtText->SetValue(wxString::Format("%u", csdt));
    m_dtdtText->SetValue(wxString::Format("%u", dtdt));
    m_dtcsText->SetValue(wxString::Format("%u", dtcs));
    m_baudText->SetValue(wxString::Format("%d", baud));
    return true;
}

// ---- Dual Cameras -----------------------------------------------------------------------------

bool lxBackTabs::CreateDualCamerasPage()
{
    m_dualCamerasPage =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    wxPanel* p = m_dualCamerasPage;
    const wxFont bold = SwissFont(8, wxFONTWEIGHT_BOLD);
    const wxFont normal = SwissFont();
    // Both columns have the same layout, the second moved 380 pixels to the right: 20 becomes 400,
    // 90 becomes 470 and 315 becomes 695.
    for (int c = 0; c < 2; ++c) {
        const int x = c == 0 ? 20 : 400;
        const int choiceX = c == 0 ? 90 : 470;
        // wxST_NO_AUTORESIZE keeps the label 200 pixels wide when UpdateDualCameras replaces its
        // text with the model name.
        m_camModelLabel[c] = new wxStaticText(p, wxID_ANY, c == 0 ? "CAMERA 1 - model " : "CAMERA 2 - model ",
                                              wxPoint(x, 20), wxSize(200, -1), wxST_NO_AUTORESIZE);
        Style(m_camModelLabel[c], bold);
        m_captureSetLabel[c] = new wxStaticText(p, wxID_ANY, "Capture Set ", wxPoint(x, 54));
        Style(m_captureSetLabel[c], normal);
        m_captureSetChoice[c] = new wxChoice(p, wxID_ANY, wxPoint(choiceX, 50), wxSize(220, -1));
        Style(m_captureSetChoice[c], normal);
        m_iptcSetLabel[c] = new wxStaticText(p, wxID_ANY, "IPTC Set ", wxPoint(x, 79));
        Style(m_iptcSetLabel[c], normal);
        m_iptcSetChoice[c] = new wxChoice(p, wxID_ANY, wxPoint(choiceX, 75), wxSize(220, -1));
        Style(m_iptcSetChoice[c], normal);
        m_nshotSetLabel[c] = new wxStaticText(p, wxID_ANY, "Nshot Set ", wxPoint(x, 104));
        Style(m_nshotSetLabel[c], normal);
        m_nshotSetChoice[c] = new wxChoice(p, wxID_ANY, wxPoint(choiceX, 100), wxSize(220, -1));
        Style(m_nshotSetChoice[c], normal);
        m_nshotUseCheck[c] = new wxCheckBox(p, wxID_ANY, "Use", wxPoint(c == 0 ? 315 : 695, 105));
        Style(m_nshotUseCheck[c], normal);
    }
    return true;
}

// Returns false when the page was not created or no camera records are available, leaving
// m_dualFilled as it was.
bool lxBackTabs::UpdateDualCameras()
{
    if (m_dualCamerasPage == nullptr)
        return false;
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0)
        return false;
    LXApp& app = wxGetApp();
    // An index outside the list clears the selection instead of falling back to the first entry as
    // SelectOrFirst does: a stored 5 in a list of three selects nothing, so no other set is passed
    // off as the stored one.
    const auto select = [](wxChoice* choice, int index) {
        choice->SetSelection(index >= 0 && index < static_cast<int>(choice->GetCount()) ? index : wxNOT_FOUND);
    };
    for (int c = 0; c < 2; ++c) {
        // The record of either camera may be null, in which case the label shows no model name but
        // the stored sets are still filled in.
        const CameraRecord* camera = zpDeviceRecord(c);
        m_camModelLabel[c]->SetLabel("CAMERA MODEL:   " + (camera ? LXLoadNarrow(camera->model) : wxString()));
        const lxDualCameraPrefs& entry = app.dualCamera[c];
        // Each list has to be filled before select runs, because select checks the stored index
        // against the number of entries.
        LXFillCaptureSetChoice(app, m_captureSetChoice[c]);
        select(m_captureSetChoice[c], entry.captureSet);
        LXFillIptcSetChoice(app, m_iptcSetChoice[c]);
        select(m_iptcSetChoice[c], entry.iptcSet);
        LXFillNShotChoice(app, m_nshotSetChoice[c]);
        select(m_nshotSetChoice[c], entry.nshotTable);
        m_nshotUseCheck[c]->SetValue(entry.useNShot == 1);
    }
    // Set last, once both columns hold their stored choices, so that controls never filled are not
    // taken for the user's settings.
    m_dualFilled = true;
    return true;
}
