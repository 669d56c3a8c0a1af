/*
 * Shows the properties of the current picture in a modal dialog with one notebook page per kind of
 * data. lxPropDialog::Init picks the picture and its custom set, has lxPropTabs build the pages
 * and then fills them, holding m_filling up so that text events are ignored meanwhile. Some pages
 * are made only for certain file names, so the methods that fill them test their controls for
 * null. The META flags live in lxPropTabs; the dialog's handlers change them and call FillMeta.
 * RunTool starts an external program on the picture or its developed TIFF and lists the report
 * file.
 */
#include "ui/metadata/lxPropDialog.h"

#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "ui/metadata/LXMetadataSeams.h"
#include "engine/metadata/LXPropListings.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/settings/LXIptcMetaList.h"

namespace {

void Colour(wxWindow* window, const wxFont* font = nullptr)
{
    const LXApp& app = wxGetApp();
    window->SetBackgroundColour(app.m_dialogColour);
    window->SetForegroundColour(app.m_textColour);
    if (font != nullptr)
        window->SetFont(*font);
}

// The open pictures in list order, for the summary.
std::vector<const LXpicture*> OpenPictures()
{
    LXApp& app = wxGetApp();
    std::vector<const LXpicture*> pictures;
    for (int i = 0; i < app.PictureCount(); ++i)
        pictures.push_back(app.GetPicture(i));
    return pictures;
}

// The processed file named in the settings counts as a developed TIFF when its extension (the
// text after its last ".", or the whole text without one) is "tif" in any case and it exists.
bool HasDevelopedTiff(const LXpicture& picture)
{
    const wxString path = LXLoadNarrow(picture.m_header.m_fileSettings.processedPath);
    const wxString extension = path.AfterLast('.');
    // The extension is tested first, so the disk is asked only for names that can count.
    return extension.IsSameAs("tif", false) && wxFileName::FileExists(path);
}

}  // namespace

// ---- notebook ----

lxPropTabs::lxPropTabs(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxNotebook(parent, wxID_ANY, pos, size, 0),
      m_labelFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL),
      m_listFont(8, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL)
{
    // The three data choices start from the saved preferences. OnMetaCheck changes only these
    // copies, not the preferences.
    const lxStatePrefs& prefs = wxGetApp().StatePrefs();
    m_cameraData = prefs.m_metaCameraData;
    m_filesData = prefs.m_metaFilesData;
    m_processData = prefs.m_metaProcessData;
}

lxPropTabs::~lxPropTabs() = default;

wxPanel* lxPropTabs::NewPage()
{
    // wxWidgets windows belong to their parent: a page goes with the notebook and a list with its
    // page, so the pointers kept here must not be deleted separately.
    return new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxTAB_TRAVERSAL);
}

wxListBox* lxPropTabs::NewList(wxPanel* page, const wxPoint& pos, const wxSize& size)
{
    auto* list = new wxListBox(page, wxID_ANY, pos, size, 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL);
    Colour(list, &m_listFont);
    return list;
}

// Hides the base method of the same name, so the base is called by its qualified name. Passing
// false does not ask for the page to be selected; CreatePages selects page 0 at the end.
void lxPropTabs::AddPage(wxPanel* page, const wxString& text)
{
    Colour(page);
    wxNotebook::AddPage(page, text, false);
}

void lxPropTabs::CreateExifPage()
{
    m_exifPage = NewPage();
    m_exifList = NewList(m_exifPage, wxPoint(20, 18), wxSize(880, 340));
}

void lxPropTabs::CreateRawPage()
{
    m_rawPage = NewPage();
    m_rawList = NewList(m_rawPage, wxPoint(20, 18), wxSize(880, 340));
}

void lxPropTabs::CreateFilesPage()
{
    m_filesPage = NewPage();
    m_filesList = NewList(m_filesPage, wxPoint(20, 18), wxSize(880, 340));
}

void lxPropTabs::CreateIptcPage()
{
    m_iptcPage = NewPage();
    const LXApp& app = wxGetApp();
    // Positions are pixels within the page. Plain rows are mostly 22 apart, and a taller box moves
    // the next row to its bottom plus 2: field 2 at y 62 with height 60 puts field 3 at 124.
    // labelY differs from y only for field 14, whose label starts at 299 against 306 for the box.
    struct Place {
        int labelX, labelWidth, fieldX, y, labelY, width, height;  // height 0: one line
    };
    // Fields 0-15 in two columns, each beside its label; the taller boxes push the next row down.
    const Place places[16] = {
        {5, 100, 110, 18, 18, 195, 0},     {5, 100, 110, 40, 40, 195, 0},   {5, 100, 110, 62, 62, 212, 60},
        {5, 100, 110, 124, 124, 195, 0},   {5, 100, 110, 146, 146, 195, 0}, {5, 100, 110, 168, 168, 212, 60},
        {5, 100, 110, 230, 230, 95, 0},    {5, 100, 110, 252, 252, 195, 0}, {5, 100, 110, 274, 274, 195, 0},
        {5, 100, 110, 296, 296, 212, 30},  {335, 80, 420, 18, 18, 195, 0},  {335, 80, 420, 40, 40, 195, 0},
        {335, 80, 420, 62, 62, 212, 120},  {335, 80, 420, 184, 184, 212, 120}, {335, 80, 420, 306, 299, 195, 0},
        {335, 80, 420, 329, 329, 95, 0},
    };
    const auto label = [&](const wxString& text, int x, int y, int width) {
        // The labels are made empty and get their text from FillIptc. Without auto-resizing they
        // keep the given width, so a long custom name cannot grow into the field beside it.
        auto* l = new wxStaticText(m_iptcPage, wxID_ANY, text, wxPoint(x, y + 2), wxSize(width, -1),
                                   wxST_NO_AUTORESIZE);
        l->SetFont(m_labelFont);
        l->SetBackgroundColour(app.m_dialogColour);
        l->SetForegroundColour(app.m_textColour);
        return l;
    };
    const auto styleField = [&](wxWindow* field) {
        field->SetFont(m_labelFont);
        field->SetBackgroundColour(app.m_pageColour);  // RGB 228, 228, 228
        field->SetForegroundColour(app.m_textColour);
    };
    for (int n = 0; n < 16; ++n) {
        const Place& p = places[n];
        m_iptcLabels[n] = label(wxString(), p.labelX, p.labelY, p.labelWidth);
        // The control id carries the field number: OnIptcText subtracts kLXPropIptcFirst to get it
        // back. The keyword boxes continue at 16, so k = 11 is field 27.
        const int id = kLXPropIptcFirst + n;
        if (n == kLXIptcUrgencyField) {
            // An item's position is the stored urgency value, 0 to 8, because FillIptcValues
            // selects by number. The order of the items and the count of 9 must stay in step with
            // that.
            const wxString items[] = {"", "High", "2", "3", "4", "Normal", "6", "7", "None"};
            m_urgencyChoice = new wxChoice(m_iptcPage, id, wxPoint(p.fieldX, p.y), wxSize(p.width, -1), 9, items);
            styleField(m_urgencyChoice);
            continue;
        }
        long style = wxBORDER_SIMPLE;
        if (p.height > 0)
            style |= wxTE_MULTILINE;
        // Field 6 shows the day in spaced groups, which is not the form the record stores, so it
        // is not open to typing.
        if (n == 6)
            style |= wxTE_READONLY;
        auto* field = new wxTextCtrl(m_iptcPage, id, wxString(), wxPoint(p.fieldX, p.y),
                                     wxSize(p.width, p.height > 0 ? p.height : 20), style);
        styleField(field);
        m_iptcFields[n] = field;
    }
    for (int k = 0; k < 12; ++k) {
        const int y = 18 + 22 * k;
        // "Keyword 10" needs a little more room than the theme's font leaves at x 645.
        m_keywordLabels[k] = label(wxString::Format("Key %02d", k + 1), 636, y, 72);
        m_keywordFields[k] = new wxTextCtrl(m_iptcPage, kLXPropIptcFirst + 16 + k, wxString(), wxPoint(710, y),
                                            wxSize(195, 20), wxBORDER_SIMPLE);
        styleField(m_keywordFields[k]);
    }
}

// Maps a field number to its text box. Numbers 0 to 14, and 16 up to the field count, have one; 15
// and numbers out of range give null, which callers must test. For example, 16 gives the first
// keyword box and 27 the last.
wxTextCtrl* lxPropTabs::IptcField(int n) const
{
    if (n >= 0 && n < 15)
        return m_iptcFields[n];
    if (n >= 16 && n < kLXIptcFieldCount)
        return m_keywordFields[n - 16];
    return nullptr;
}

// Unlike IptcField this covers 15 as well, since the urgency choice has a label too.
wxStaticText* lxPropTabs::IptcLabel(int n) const
{
    if (n >= 0 && n < 16)
        return m_iptcLabels[n];
    if (n >= 16 && n < kLXIptcFieldCount)
        return m_keywordLabels[n - 16];
    return nullptr;
}

// Can be called again after CreatePages to switch between the custom set's labels and those of the
// fixed table; the entries are not touched.
void lxPropTabs::FillIptc(const LXcustomMeta& set, bool customNames)
{
    for (int n = 0; n < kLXIptcFieldCount; ++n) {
        wxStaticText* label = IptcLabel(n);
        if (label != nullptr)
            label->SetLabel(customNames ? LXLoadNarrow(set.fields[n].Label) : wxString(kLXIptcFields[n].label));
    }
}

namespace {

// A piece of a fixed text, as far as the text reaches, right-aligned in width characters.
wxString DatePart(const char* text, std::size_t length, std::size_t from, std::size_t count, std::size_t width)
{
    // The test from < length keeps the unsigned length - from from wrapping below zero. With 6
    // digits, for example, year and month are complete, while the day starts at position 6, gets
    // an empty part and is padded to two spaces.
    const wxString part = from < length ? LXLoadNarrow(text + from, std::min(count, length - from)) : wxString();
    return part.length() < width ? wxString(' ', width - part.length()) + part : part;
}

}  // namespace

void lxPropTabs::FillIptcValues(const LXiptcMeta& record)
{
    if (m_iptcFields[0] == nullptr)
        return;
    for (int n = 0; n < kLXIptcFieldCount; ++n) {
        // The boxes are filled with ChangeValue, which unlike SetValue sends no text event, so
        // OnIptcText does not run for them.
        wxTextCtrl* field = IptcField(n);
        if (field != nullptr && n != 6)
            field->ChangeValue(LXGetIptcField(record, n));
    }
    // Day Entered holds eight digits, with no terminator when full: year, month and day.
    const char* day = record.m_dayEntered;
    const std::size_t length = ::strnlen(day, sizeof record.m_dayEntered);
    m_iptcFields[6]->ChangeValue(DatePart(day, length, 0, 4, 4) + " " + DatePart(day, length, 4, 2, 2) + " " +
                                 DatePart(day, length, 6, 2, 2));
    const int urgency = record.m_urgency;
    // The value is the item's position, such as 5 for "Normal". A value outside 0 to 8 leaves the
    // choice with nothing selected instead of showing a wrong item.
    m_urgencyChoice->SetSelection(urgency >= 0 && urgency <= 8 ? urgency : wxNOT_FOUND);
}

void lxPropTabs::CreateMetaPage()
{
    m_metaPage = NewPage();
    auto add = [this](wxWindow* control) { Colour(control, &m_labelFont); };
    // wxRB_GROUP starts a group and the next two radio buttons join it, so they must be created
    // after this one, with no other group begun between, for the three to exclude each other.
    m_currentFileRadio = new wxRadioButton(m_metaPage, kLXPropCurrentFile, "Current file", wxPoint(20, 18),
                                           wxSize(105, -1), wxRB_GROUP);
    m_selectedFilesRadio = new wxRadioButton(m_metaPage, kLXPropSelectedFiles, "Selected files", wxPoint(130, 18),
                                             wxSize(115, -1));
    m_allFilesRadio = new wxRadioButton(m_metaPage, kLXPropAllFiles, "All files", wxPoint(250, 18), wxSize(85, -1));
    m_metaRequiredLabel = new wxStaticText(m_metaPage, wxID_ANY, "Metadata required:", wxPoint(345, 18), wxSize(125, -1));
    m_cameraDataCheck = new wxCheckBox(m_metaPage, kLXPropCameraData, "Camera data", wxPoint(475, 18), wxSize(105, -1));
    m_filesDataCheck = new wxCheckBox(m_metaPage, kLXPropFilesData, "Files data", wxPoint(585, 18), wxSize(105, -1));
    m_processDataCheck = new wxCheckBox(m_metaPage, kLXPropProcessData, "Process data", wxPoint(695, 18),
                                        wxSize(105, -1));
    m_metaSaveButton = new wxButton(m_metaPage, kLXPropMetaSave, "Save to .txt file", wxPoint(805, 11), wxSize(95, -1));
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             m_currentFileRadio, m_selectedFilesRadio, m_allFilesRadio, m_metaRequiredLabel, m_cameraDataCheck,
             m_filesDataCheck, m_processDataCheck, m_metaSaveButton})
        add(control);
    m_metaList = NewList(m_metaPage, wxPoint(20, 38), wxSize(880, 320));
}

void lxPropTabs::CreateToolPage()
{
    m_toolPage = NewPage();
    m_exifToolButton = new wxButton(m_toolPage, kLXPropExifTool, "ExifTool", wxPoint(20, 11), wxSize(100, -1));
    m_identifyButton = new wxButton(m_toolPage, kLXPropIdentify, "ImageMagick-6.9.1-Q16", wxPoint(130, 11),
                                    wxSize(170, -1));
    // Init hides this box when the picture has no developed TIFF, and RunTool looks at both its
    // visibility and its tick.
    m_developedTiffCheck = new wxCheckBox(m_toolPage, wxID_ANY, "Developed Tiff", wxPoint(320, 16), wxSize(120, -1));
    // The report already sits beside the picture: there is nothing further to save.
    m_toolSaveButton = new wxButton(m_toolPage, kLXPropToolSave, "Save to .txt file", wxPoint(805, 11),
                                    wxSize(95, -1));
    m_toolSaveButton->Disable();
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_exifToolButton, m_identifyButton,
                                                              m_developedTiffCheck, m_toolSaveButton})
        Colour(control, &m_labelFont);
    m_toolList = NewList(m_toolPage, wxPoint(20, 48), wxSize(880, 310));
}

void lxPropTabs::CreatePages(bool pictureName)
{
    CreateExifPage();
    AddPage(m_exifPage, "EXIF");
    CreateIptcPage();
    AddPage(m_iptcPage, "IPTC");
    // The first two pages are always made. The other four are made only when the caller passes
    // true, and FillRaw, FillFolders, FillMeta and the tool and save handlers test their list
    // pointers for that reason.
    if (pictureName) {
        CreateRawPage();
        AddPage(m_rawPage, "RAW");
        CreateFilesPage();
        AddPage(m_filesPage, "FILES");
        CreateMetaPage();
        AddPage(m_metaPage, "META");
        CreateToolPage();
        AddPage(m_toolPage, "TOOL");
    }
    Colour(this);
    SetSelection(0);
}

void lxPropTabs::FillExif(const LXpicture* picture)
{
    if (picture == nullptr || m_exifList == nullptr)
        return;
    m_exifList->Set(LXExifListing(picture));
    m_exifList->SetFocus();
}

void lxPropTabs::FillRaw(const LXpicture* picture)
{
    if (m_rawList != nullptr)
        m_rawList->Set(LXParamsListing(picture, wxGetApp().m_renderingIntents));
}

void lxPropTabs::FillFolders(const LXpicture* picture)
{
    if (m_filesList == nullptr)
        return;
    m_filesList->Set(LXFolderListing(picture, [](const LXiptcMeta& record, int n) {
        wxString text;
        wxGetApp().GetNameComponent(record, n, text);
        return text;
    }));
}

void lxPropTabs::FillMeta()
{
    if (m_metaList == nullptr)
        return;
    // Builds the list anew from the byte flags and all open pictures on each call. The index of
    // the current picture goes along, so the summary can tell which one "Current file" means.
    LXMetaChoice choice;
    choice.currentFile = m_currentFile != 0;
    choice.selectedFiles = m_selectedFiles != 0;
    choice.allFiles = m_allFiles != 0;
    choice.cameraData = m_cameraData != 0;
    choice.filesData = m_filesData != 0;
    choice.processData = m_processData != 0;
    m_metaList->Set(LXMetaSummary(OpenPictures(), wxGetApp().m_currentPicture, choice));
}

void lxPropTabs::ApplyMetaChoices()
{
    if (m_metaList == nullptr)
        return;
    // Setting a check box or radio button from code sends no event, so OnMetaCheck and OnMetaRadio
    // do not run here and the list is filled once, at the end.
    m_cameraDataCheck->SetValue(m_cameraData != 0);
    m_filesDataCheck->SetValue(m_filesData != 0);
    m_processDataCheck->SetValue(m_processData != 0);
    m_currentFileRadio->SetValue(m_currentFile != 0);
    m_selectedFilesRadio->SetValue(m_selectedFiles != 0);
    m_allFilesRadio->SetValue(m_allFiles != 0);
    FillMeta();
}

// ---- dialog ----

wxBEGIN_EVENT_TABLE(lxPropDialog, wxDialog)
    EVT_BUTTON(kLXPropSaveIptc, lxPropDialog::OnSaveIptc)
    EVT_BUTTON(kLXPropExit, lxPropDialog::OnExit)
    EVT_CHECKBOX(kLXPropCustomNames, lxPropDialog::OnCustomNames)
    EVT_COMMAND_RANGE(kLXPropIptcFirst, kLXPropIptcLast, wxEVT_TEXT, lxPropDialog::OnIptcText)
    EVT_BUTTON(kLXPropExifTool, lxPropDialog::OnExifTool)
    EVT_BUTTON(kLXPropIdentify, lxPropDialog::OnImageMagick)
    EVT_BUTTON(kLXPropToolSave, lxPropDialog::OnToolSave)
    EVT_BUTTON(kLXPropMetaSave, lxPropDialog::OnSaveMetadata)
    EVT_RADIOBUTTON(kLXPropCurrentFile, lxPropDialog::OnMetaRadio)
    EVT_RADIOBUTTON(kLXPropSelectedFiles, lxPropDialog::OnMetaRadio)
    EVT_RADIOBUTTON(kLXPropAllFiles, lxPropDialog::OnMetaRadio)
    EVT_CHECKBOX(kLXPropCameraData, lxPropDialog::OnMetaCheck)
    EVT_CHECKBOX(kLXPropFilesData, lxPropDialog::OnMetaCheck)
    EVT_CHECKBOX(kLXPropProcessData, lxPropDialog::OnMetaCheck)
wxEND_EVENT_TABLE()

lxPropDialog::lxPropDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "File Properties", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    std::memset(&m_customMeta, 0, sizeof m_customMeta);
    SetSize(40, 20, 940, 540);
    SetBackgroundColour(wxGetApp().m_dialogColour);
    Centre(wxBOTH);
}

lxPropDialog::~lxPropDialog() = default;

bool lxPropDialog::Init()
{
    LXApp& app = wxGetApp();
    const wxFont font(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    m_saveIptcButton = new wxButton(this, kLXPropSaveIptc, "Save IPTC", wxPoint(105, 10), wxSize(80, -1));
    m_saveIptcButton->Hide();
    m_exitButton = new wxButton(this, kLXPropExit, "Exit", wxPoint(10, 10), wxSize(80, -1));
    m_exitButton->SetDefault();
    SetEscapeId(kLXPropExit);
    m_customNamesCheck = new wxCheckBox(this, kLXPropCustomNames, "Custom Names", wxPoint(200, 15), wxSize(120, -1));
    m_customSetText = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(330, 12), wxSize(130, -1), wxBORDER_SIMPLE);
    m_pathText = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(5, 463), wxSize(925, -1), wxTE_MULTILINE);
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_saveIptcButton, m_exitButton, m_customNamesCheck,
                                                              m_customSetText, m_pathText})
        Colour(control, &font);
    m_tabsPanel = new wxPanel(this, wxID_ANY, wxPoint(5, 50), wxSize(925, 405),
                              wxCLIP_CHILDREN | wxNO_BORDER | wxTAB_TRAVERSAL);
    m_tabsPanel->SetBackgroundColour(app.m_dialogColour);
    m_tabs = new lxPropTabs(m_tabsPanel, wxPoint(0, 0), wxSize(925, 405));

    m_customSetFound = false;
    m_customNames = app.StatePrefs().m_propCustomNames == 1;
    const int current = app.m_currentPicture;
    // An index outside the list gives no picture. The dialog can still be built then, with empty
    // fields and only the EXIF and IPTC pages.
    m_picture = current >= 0 && current < app.PictureCount() ? app.GetPicture(current) : nullptr;
    const bool pictureName = m_picture != nullptr && IsPictureName(LXLoadNarrow(m_picture->m_extension));
    if (m_picture != nullptr) {
        // The set name comes from a file: hand the lookup a terminated copy.
        const std::string setName = LXLoadNarrow(m_picture->m_header.m_fileSettings.customSetName).utf8_string();
        m_customSetFound = app.FindCustomSet(setName.c_str(), &m_customMeta);
    }
    // Custom names need a set that was found; otherwise the saved preference is overruled for this
    // dialog and the standard labels are shown.
    if (!m_customSetFound)
        m_customNames = false;
    // The pages must exist before the filling below, and pictureName decides which ones do. The
    // later block that uses m_developedTiffCheck relies on the same flag, since that box is made
    // with the TOOL page.
    m_tabs->CreatePages(pictureName);

    // Held until the filling is done, so OnIptcText does not cut texts meanwhile: a stored text
    // longer than its limit is shown whole.
    m_filling = true;
    if (m_picture != nullptr) {
        m_pathText->ChangeValue(LXLoadNarrow(m_picture->m_path));
        m_customSetText->ChangeValue(LXLoadNarrow(m_picture->m_header.m_fileSettings.customSetName));
    }
    m_customNamesCheck->SetValue(m_customNames);
    if (m_picture != nullptr) {
        m_tabs->FillIptc(m_customMeta, m_customNames);
        m_tabs->FillIptcValues(m_picture->m_header.m_iptc);
    }
    m_tabs->FillExif(m_picture);
    if (pictureName) {
        m_tabs->FillRaw(m_picture);
        m_tabs->FillFolders(m_picture);
        m_tabs->ApplyMetaChoices();
        m_tabs->m_developedTiffCheck->SetValue(false);
        m_tabs->m_developedTiffCheck->Show(HasDevelopedTiff(*m_picture));
    }
    m_filling = false;
    return true;
}

// The dialog lives on the stack, so its pages and controls are gone when this returns, and the end
// code is not used. With no picture open it does nothing.
void lxPropDialog::Open(wxWindow* parent)
{
    if (wxGetApp().PictureCount() <= 0)
        return;
    lxPropDialog dialog(parent);
    dialog.Init();
    LXRunModal(dialog);
}

void lxPropDialog::OnSaveIptc(wxCommandEvent&)
{
    LXEndDialog(*this, kLXPropSaveIptc);
}

void lxPropDialog::OnExit(wxCommandEvent&)
{
    LXEndDialog(*this, kLXPropExit);
}

void lxPropDialog::OnCustomNames(wxCommandEvent&)
{
    // Without the picture's custom set the set stays all zero: its names are empty.
    m_customNames = m_customNamesCheck->GetValue();
    m_tabs->FillIptc(m_customMeta, m_customNames);
}

void lxPropDialog::OnIptcText(wxCommandEvent& event)
{
    if (m_filling)
        return;
    const int n = event.GetId() - kLXPropIptcFirst;
    // Day Entered cannot be typed into; Urgency is a choice.
    if (n == 6 || n == kLXIptcUrgencyField)
        return;
    // Null also covers numbers past the table, so kLXIptcFields below is indexed only with a valid
    // field number.
    wxTextCtrl* field = m_tabs->IptcField(n);
    if (field == nullptr)
        return;
    const std::size_t most = kLXIptcFields[n].maxChars;
    const wxString text = field->GetValue();
    if (text.length() <= most)
        return;
    // Cuts a typed or pasted text to its limit: with a limit of 32, a text of 40 characters keeps
    // its first 32. ChangeValue sends no event, so the handler does not call itself. The cursor is
    // then put at the end, because replacing the text does not keep its place.
    field->ChangeValue(text.Left(most));
    field->SetInsertionPointEnd();
}

void lxPropDialog::OnMetaCheck(wxCommandEvent& event)
{
    const std::uint8_t on = event.IsChecked() ? 1 : 0;
    switch (event.GetId()) {
    case kLXPropCameraData: m_tabs->m_cameraData = on; break;
    case kLXPropFilesData: m_tabs->m_filesData = on; break;
    case kLXPropProcessData: m_tabs->m_processData = on; break;
    default: return;
    }
    m_tabs->FillMeta();
}

void lxPropDialog::OnMetaRadio(wxCommandEvent& event)
{
    // Clearing all three first means that at most one choice is set afterwards, whatever the flags
    // held before.
    m_tabs->m_currentFile = m_tabs->m_selectedFiles = m_tabs->m_allFiles = 0;
    const std::uint8_t on = event.GetInt() != 0 ? 1 : 0;
    switch (event.GetId()) {
    case kLXPropCurrentFile: m_tabs->m_currentFile = on; break;
    case kLXPropSelectedFiles: m_tabs->m_selectedFiles = on; break;
    case kLXPropAllFiles: m_tabs->m_allFiles = on; break;
    default: break;
    }
    m_tabs->FillMeta();
}

void lxPropDialog::OnSaveMetadata(wxCommandEvent&)
{
    LXApp& app = wxGetApp();
    const int current = app.m_currentPicture;
    const LXpicture* picture = current >= 0 && current < app.PictureCount() ? app.GetPicture(current) : nullptr;
    if (picture == nullptr || m_tabs->m_metaList == nullptr)
        return;
    const wxString path = LXMetadataTextPath(*picture);
    // Saves the lines the list shows, so the file follows the META choices made on the page.
    const wxArrayString lines = m_tabs->m_metaList->GetStrings();
    // The range is kept at 1 or more even for an empty list, as a progress dialog needs a positive
    // maximum.
    LXProgress progress(path, "Saving to file", std::max<int>(1, static_cast<int>(lines.size())), this,
                        wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME |
                            wxPD_REMAINING_TIME);
    progress.Update(0);
    wxString error;
    // Cancelling stops the writing and keeps the earlier file.
    const bool saved = LXSaveMetadataText(path, lines, [&progress](std::size_t i) {
        // Update returns false once the user cancels, and this answer is what tells the writer to
        // stop.
        return progress.Update(static_cast<int>(i));
    }, error);
    progress.Close();
    if (saved)
        LXMessageBox(path, "Metadata has been saved to:", wxICON_INFORMATION | wxOK);
    else
        LXMessageBox(path + "\n" + error, "Metadata could not be saved", wxICON_ERROR | wxOK);
}

void lxPropDialog::OnExifTool(wxCommandEvent&)
{
    RunTool(true);
}

void lxPropDialog::OnImageMagick(wxCommandEvent&)
{
    RunTool(false);
}

void lxPropDialog::RunTool(bool exifTool)
{
    LXApp& app = wxGetApp();
    const int current = app.m_currentPicture;
    const LXpicture* picture = current >= 0 && current < app.PictureCount() ? app.GetPicture(current) : nullptr;
    // The list pointer speaks for the whole TOOL page: when it is set, m_developedTiffCheck below
    // exists too.
    if (picture == nullptr || m_tabs->m_toolList == nullptr)
        return;
    // A hidden box counts as not ticked, so the picture itself is then the target.
    const bool developed = m_tabs->m_developedTiffCheck->IsShown() && m_tabs->m_developedTiffCheck->GetValue();
    const wxString target = developed ? LXLoadNarrow(picture->m_header.m_fileSettings.processedPath)
                                      : LXLoadNarrow(picture->m_path);
    const wxString program = exifTool ? app.m_exifToolPath : app.m_identifyPath;
    const wxString caption = exifTool ? "ExifTool error" : "ImageMagick error";
    if (!wxFileName::FileExists(program)) {
        LXMessageBox(program, "Program does not exist.", wxOK | wxCENTRE);
        return;
    }
    // The program starts by its full path, in its own folder, with the target as one argument.
    std::vector<wxString> argv = exifTool ? std::vector<wxString>{program, "-v", "-w", ".txt", target}
                                          : std::vector<wxString>{program, "-verbose", target};
    // This text is only for the messages: a word with a space is put in quotes to be readable,
    // while "-verbose" stays bare. The program is started from argv, so the quoting has no effect
    // on the run.
    wxString command;
    for (const wxString& word : argv)
        command += (command.empty() ? "" : " ") + (word.Contains(" ") ? "\"" + word + "\"" : word);
    // An empty path means the report would land on the target itself. Stopping here keeps the
    // image file from being replaced by text.
    const wxString report = LXToolReportPath(target);
    if (report.empty()) {
        LXMessageBox(command + "\n\nThe report would replace " + target, caption, wxOK | wxCENTRE);
        return;
    }
    // A report from an earlier run has to go first: ExifTool's -w does not overwrite an existing
    // file, and the old text would be read below as if it were new.
    if (wxFileName::FileExists(report) && !wxRemoveFile(report)) {
        LXMessageBox(command + "\n\nThe old report cannot be removed: " + report, caption, wxOK | wxCENTRE);
        return;
    }
    wxBusyCursor busy;
    wxArrayString output, errors;
    // ExifTool writes its own report through -w .txt, so no list is passed for its output. The
    // output of identify is collected, because the block below has to write that report itself.
    const int rc = app.RunBatchCommand(wxFileName(program).GetPath(), argv, exifTool ? nullptr : &output, &errors);
    if (rc != 0) {
        LXMessageBox(command, caption, wxOK | wxCENTRE);
        return;
    }
    if (!exifTool) {
        // identify prints its report: its standard output goes into the report file beside the
        // target (its warnings do not).
        wxString text;
        for (const wxString& line : output)
            text += line + "\n";
        const wxScopedCharBuffer utf8 = text.utf8_str();
        int error = 0;
        if (!LXReplaceFileBytes(report, utf8.data(), utf8.length(), &error)) {
            LXMessageBox(command + "\n\n" + report + ": " + wxString::FromUTF8(std::strerror(error)), caption,
                         wxOK | wxCENTRE);
            return;
        }
    }
    wxArrayString lines;
    // Both programs meet here: whichever way the report was written, it is read back from disk. An
    // exit code of 0 without a readable report still counts as a failure.
    if (!wxFileName::FileExists(report) || !LXReadReportLines(report, lines)) {
        LXMessageBox(command, caption, wxOK | wxCENTRE);
        return;
    }
    m_tabs->m_toolList->Set(lines);
}

void lxPropDialog::OnToolSave(wxCommandEvent&) {}
