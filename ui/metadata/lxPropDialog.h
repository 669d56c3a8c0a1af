#pragma once
// "File Properties": a viewer of the current picture's EXIF items, IPTC fields, parameter
// record, folder settings, a metadata summary of the open pictures and the reports of two
// outside metadata tools. It writes nothing to the picture, its file or the settings; what is
// typed into it is dropped when it closes.

#include <cstdint>

#include <wx/dialog.h>
#include <wx/notebook.h>

#include "ground/records/LXIptcMeta.h"
#include "engine/settings/LXCustomMeta.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxPanel;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
struct LXpicture;

// Command ids of the dialog's controls.
enum : int {
    kLXPropSaveIptc = 5100,
    kLXPropExit = 5101,
    kLXPropCustomNames = 7001,
    kLXPropIptcFirst = 7002,  // IPTC field n has id 7002 + n (Day Entered 7008, Urgency 7017)
    kLXPropIptcLast = 7029,
    kLXPropMetaSave = 7030,
    kLXPropCurrentFile = 7031,
    kLXPropSelectedFiles = 7032,
    kLXPropAllFiles = 7033,
    kLXPropCameraData = 7034,
    kLXPropFilesData = 7035,
    kLXPropProcessData = 7036,
    kLXPropExifTool = 7037,
    kLXPropIdentify = 7038,
    kLXPropToolSave = 7039,
};

class lxPropTabs : public wxNotebook {
public:
    lxPropTabs(wxWindow* parent, const wxPoint& pos, const wxSize& size);
    ~lxPropTabs() override;

    // Builds the EXIF and IPTC pages, and the RAW, FILES, META and TOOL pages when
    // pictureName; selects EXIF.
    void CreatePages(bool pictureName);

    // IPTC page: labels the 28 fields with the IPTC names or, with customNames, with the labels
    // of the custom set's entries 0-27; the values stay.
    void FillIptc(const LXcustomMeta& set, bool customNames);
    // IPTC page: shows a record's values (each text read within its slot).
    void FillIptcValues(const LXiptcMeta& record);
    // The text field of IPTC field n; null for Urgency (15) and numbers out of range.
    wxTextCtrl* IptcField(int n) const;
    // The label of IPTC field n (0-27).
    wxStaticText* IptcLabel(int n) const;

    // Each list box is filled in one call.
    void FillExif(const LXpicture* picture);
    void FillRaw(const LXpicture* picture);
    void FillFolders(const LXpicture* picture);
    // Rebuilds the META list from the page state and the open pictures.
    void FillMeta();
    // Sets the META page's buttons from the page state and rebuilds its list.
    void ApplyMetaChoices();

    wxPanel* m_exifPage = nullptr;
    wxPanel* m_iptcPage = nullptr;
    wxPanel* m_rawPage = nullptr;
    wxPanel* m_filesPage = nullptr;
    wxPanel* m_metaPage = nullptr;
    wxPanel* m_toolPage = nullptr;
    wxStaticText* m_iptcLabels[16] = {};
    wxTextCtrl* m_iptcFields[15] = {};
    wxChoice* m_urgencyChoice = nullptr;
    wxStaticText* m_keywordLabels[12] = {};
    wxTextCtrl* m_keywordFields[12] = {};
    wxListBox* m_exifList = nullptr;
    wxListBox* m_rawList = nullptr;
    wxListBox* m_filesList = nullptr;
    wxButton* m_metaSaveButton = nullptr;
    wxRadioButton* m_currentFileRadio = nullptr;
    wxRadioButton* m_selectedFilesRadio = nullptr;
    wxRadioButton* m_allFilesRadio = nullptr;
    wxStaticText* m_metaRequiredLabel = nullptr;
    wxCheckBox* m_cameraDataCheck = nullptr;
    wxCheckBox* m_filesDataCheck = nullptr;
    wxCheckBox* m_processDataCheck = nullptr;
    wxListBox* m_metaList = nullptr;
    wxButton* m_exifToolButton = nullptr;
    wxButton* m_identifyButton = nullptr;
    wxCheckBox* m_developedTiffCheck = nullptr;
    wxListBox* m_toolList = nullptr;
    wxButton* m_toolSaveButton = nullptr;

    std::uint8_t m_currentFile = 1;
    std::uint8_t m_selectedFiles = 0;
    std::uint8_t m_allFiles = 0;
    std::uint8_t m_cameraData = 0;
    std::uint8_t m_filesData = 0;
    std::uint8_t m_processData = 0;

private:
    wxPanel* NewPage();
    wxListBox* NewList(wxPanel* page, const wxPoint& pos, const wxSize& size);
    void AddPage(wxPanel* page, const wxString& text);
    void CreateExifPage();
    void CreateIptcPage();
    void CreateRawPage();
    void CreateFilesPage();
    void CreateMetaPage();
    void CreateToolPage();

    wxFont m_labelFont;
    wxFont m_listFont;
};

class lxPropDialog : public wxDialog {
public:
    explicit lxPropDialog(wxWindow* parent);
    ~lxPropDialog() override;

    // Builds every control for the current picture and fills them. Always true.
    bool Init();

    // Opens the dialog modally for the current picture; nothing when no picture is open.
    static void Open(wxWindow* parent);

    wxButton* m_saveIptcButton = nullptr;
    wxButton* m_exitButton = nullptr;
    wxCheckBox* m_customNamesCheck = nullptr;
    wxTextCtrl* m_customSetText = nullptr;
    wxTextCtrl* m_pathText = nullptr;
    wxPanel* m_tabsPanel = nullptr;
    lxPropTabs* m_tabs = nullptr;
    LXpicture* m_picture = nullptr;
    LXcustomMeta m_customMeta;
    bool m_customNames = false;
    bool m_customSetFound = false;
    bool m_filling = false;

private:
    void OnSaveIptc(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnCustomNames(wxCommandEvent& event);
    // Holds a typed IPTC field to its number of characters.
    void OnIptcText(wxCommandEvent& event);
    void OnMetaCheck(wxCommandEvent& event);
    void OnMetaRadio(wxCommandEvent& event);
    void OnSaveMetadata(wxCommandEvent& event);
    void OnExifTool(wxCommandEvent& event);
    void OnImageMagick(wxCommandEvent& event);
    // Runs exiftool or identify on the current picture (or its developed TIFF) and lists the
    // report written beside it.
    void RunTool(bool exifTool);
    void OnToolSave(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
