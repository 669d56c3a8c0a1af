#pragma once
// The dialog of the flattening of selected pictures: the folder of the flats files, the folder
// that receives the flattened pictures and the "MSB" option. It starts from the settings of the
// first open picture and writes nothing back itself. GUI thread only.

#include <cstdint>

#include <wx/dialog.h>
#include <wx/string.h>

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class lxFlatsDialog : public wxDialog {
public:
    static constexpr int kFlatsTextId = 6001;
    static constexpr int kFlatsBrowseId = 6002;
    static constexpr int kFlattenedTextId = 6003;
    static constexpr int kFlattenedBrowseId = 6004;
    static constexpr int kMsbId = 6005;

    explicit lxFlatsDialog(wxWindow* parent);
    ~lxFlatsDialog() override;

    // False when no picture is open (nothing is built); otherwise takes the folders and the MSB
    // option of the first open picture, builds the controls and shows them. True.
    bool Init();
    void CreateControls();

    void OnBrowse(wxCommandEvent& event);
    void OnMsb(wxCommandEvent& event);
    // Ends the dialog with 5100 unless a folder is empty (refused with a message).
    void OnOK(wxCommandEvent& event);

    wxString m_flatsFolder;
    wxString m_flattenedFolder;
    std::uint8_t m_msb = 0;

    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxStaticText* m_flatsLabel = nullptr;
    wxTextCtrl* m_flatsText = nullptr;
    wxBitmapButton* m_flatsBrowse = nullptr;
    wxStaticText* m_flattenedLabel = nullptr;
    wxTextCtrl* m_flattenedText = nullptr;
    wxBitmapButton* m_flattenedBrowse = nullptr;
    wxCheckBox* m_msbCheck = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
