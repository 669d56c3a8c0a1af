#pragma once
// The "Data Entry Fields" dialog: which IPTC fields the capture bar's two entry fields fill, and
// whether they are shown. The choices list the current custom set's fields in order; each item
// stands for the field it was filled with. OK writes the choices into the working Files and
// Folders block and its last-capture copy.
//
// GUI thread only.

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "engine/metadata/LXEntryFieldList.h"

class wxButton;
class wxCheckBox;
class wxChoice;

class lxFileData : public wxDialog {
public:
    enum : int { kOkId = 5100, kCancelId = 5101, kShow1Id = 6001, kShow2Id = 6002, kField1Id = 6003, kField2Id = 6004 };

    explicit lxFileData(wxWindow* parent);
    ~lxFileData() override;

    bool CreateControls();
    // Fills the choices and takes the stored settings (the opener's set-up).
    void Init();

    void OnOK(wxCommandEvent& event);
    void OnCommand(wxCommandEvent& event);

    std::uint8_t m_showField1 = 0, m_showField2 = 0;
    std::uint8_t m_field1 = 255, m_field2 = 255;
    std::vector<LXEntryFieldItem> m_items;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxCheckBox* m_show[2] = {nullptr, nullptr};
    wxChoice* m_choice[2] = {nullptr, nullptr};

private:
    wxDECLARE_EVENT_TABLE();
};

// Sets the dialog up and runs it; true after OK.
bool LXRunFileDataDialog(wxWindow* parent);
