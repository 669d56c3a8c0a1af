#pragma once
// The two pieces through which every sets editor manages its named sets:
//
// - lxSetEdit, the set-edit popup menu: it offers rename (20), save as (21), delete (22) and
//   copy (23) as its four switches allow, then a separator and "Close" (26), and records the id
//   of the chosen item, passing the choice on to the window that popped it up. The editor pops
//   it up, reads the command (0 when the menu was dismissed) and carries it out itself.
// - lxSetName, the set name dialog: asks for a set's new name (mode 20), for the name and place
//   of a new set (mode 21, Save As) or for the name of the set to delete (mode 22). It only
//   collects the answer; the editor changes and stores its sets.
//
// Set names live in 32-byte fields of UTF-8 text: the name field keeps at most m_maxLength
// characters and as many bytes, cut at a character boundary, so the name shown is the name
// stored.
//
// GUI thread only.

#include <cstdint>

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/menu.h>

class wxButton;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class lxSetEdit : public wxMenu {
public:
    // Ids of the menu's items.
    enum : int { kRename = 20, kSaveAs = 21, kDelete = 22, kCopy = 23, kClose = 26 };

    explicit lxSetEdit(const wxString& title = wxString());
    ~lxSetEdit() override;

    // Appends the items the four switches allow, in id order, then a separator and "Close".
    void AppendItems();
    // Records the chosen item's id and passes the event on to the window that popped the menu
    // up.
    void OnMenu(wxCommandEvent& event);

    std::int32_t m_command = 0;   // id of the chosen item; 0 until one is chosen
    std::uint8_t m_canRename = 0;
    std::uint8_t m_canSaveAs = 0;
    std::uint8_t m_canDelete = 0;
    std::uint8_t m_canCopy = 0;

private:
    wxDECLARE_EVENT_TABLE();
};

class lxSetName : public wxDialog {
public:
    // Control ids of the dialog's own events.
    enum : int { kPositionChoiceId = 3021, kNameTextId = 3022 };
    // Modes: the set command that opens the dialog.
    enum : int { kModeRename = 20, kModeSaveAs = 21, kModeDelete = 22 };

    lxSetName(wxWindow* parent, const wxString& title, std::int32_t mode, bool hidePosition);
    ~lxSetName() override;

    // Builds and fills the controls: name is the current set's name, maxLength the longest name
    // the editor's table holds (31 for the 32-byte name fields), index the current set's index
    // (not used here), fixed non-zero for a built-in set that may neither be renamed nor
    // deleted, names the names of all sets in table order. False when the controls could not
    // be made (the caller then destroys the dialog unshown).
    bool Setup(const wxString& name, std::int16_t maxLength, std::int16_t index, std::int16_t fixed,
               const wxArrayString& names);
    bool CreateControls();

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnPositionChoice(wxCommandEvent& event);
    void OnNameText(wxCommandEvent& event);

    std::int32_t m_mode = 0;
    std::int32_t m_position = 0;       // index of the entry chosen in the position list
    std::int32_t m_existingIndex = 0;  // after OK in mode 21: the set of the typed name, or -1
    std::int32_t m_deleteIndex = 0;    // after OK in mode 22: the set of the typed name
    bool m_after = true;               // mode 21: the new set goes after the chosen entry
    wxString m_name;                   // the name handed to Setup
    wxString m_newName;                // the name field's text when OK was pressed
    std::int32_t m_maxLength = 0;
    bool m_hidePosition = false;

    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxStaticText* m_fixedLabel = nullptr;
    wxStaticText* m_nameLabel = nullptr;
    wxTextCtrl* m_nameText = nullptr;
    wxRadioButton* m_beforeRadio = nullptr;
    wxRadioButton* m_afterRadio = nullptr;
    wxChoice* m_positionChoice = nullptr;

private:
    // The first entry from index 1 on whose text equals name exactly, or -1.
    int FindEntry(const wxString& name) const;

    wxDECLARE_EVENT_TABLE();
};
