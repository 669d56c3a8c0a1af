#pragma once
// "Setup Custom File Info": edits the custom file-information sets, which decide the fields the
// File Info dialog offers (which IPTC fields, in which order, under which names, with which entry
// rules and formats). The dialog loads the sets file when it opens and writes it whole when OK,
// the save prompt of a set switch or a command of its sets editor changes a set; Cancel writes
// nothing. A failed write is shown with the file's path and the dialog stays open with the sets
// as the file holds them.
//
// Calling order: construct, Init (false: the reason is in InitError(); do not show), run it
// modally (LXRunModal), destroy. End codes 5100 (OK) and 5101 (Cancel, Escape, close box).
// GUI thread only.

#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "engine/metadata/LXCustomSetEdit.h"

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListEvent;
class wxListView;
class wxStaticText;
class wxTextCtrl;

class lxCustDialog : public wxDialog {
public:
    enum : int {
        kListId = 0,
        kChangeNameId = 1,
        kDeleteId = 2,
        kFieldChoiceId = 3,
        kRequiredId = 4,
        kKeepId = 5,
        kElapsedId = 6,
        kDateId = 7,
        kPhoneId = 8,
        kStateId = 9,
        kRadioId = 10,
        kColumnId = 11,
        kAddId = 12,
        kMoveUpId = 13,
        kMoveDownId = 14,
        kSetChoiceId = 15,
        kEditSetsId = 16,
    };

    explicit lxCustDialog(wxWindow* parent);
    ~lxCustDialog() override;

    bool Init();
    const wxString& InitError() const { return m_initError; }

    // Shows one set in the dialog.
    void FillFromSet(const LXcustomMeta& set);
    // Refills the "Customized Sets" choice and selects the current set.
    void FillSetChoice();
    // Writes the dialog's state into a set.
    void StoreToSet(LXcustomMeta& set) const;
    // True when the dialog differs from the current set as stored.
    bool HasChanges() const;

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnChangeName(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnEditSets(wxCommandEvent& event);
    void OnFlag(wxCommandEvent& event);
    void OnFieldChoice(wxCommandEvent& event);
    void OnSetChoice(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);
    void OnNameText(wxCommandEvent& event);

    // The rows selected in the field list, ascending.
    std::vector<int> SelectedRows() const;

    std::unique_ptr<LXCustomMetaList> m_sets;
    int m_currentSet = 0;
    LXCustomSetEdit m_edit;

    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxChoice* m_setChoice = nullptr;
    wxBitmapButton* m_editSetsButton = nullptr;
    wxCheckBox* m_elapsedCheck = nullptr;
    wxListView* m_list = nullptr;
    wxTextCtrl* m_nameText = nullptr;
    wxButton* m_changeNameButton = nullptr;
    wxChoice* m_fieldChoice = nullptr;
    wxButton* m_addButton = nullptr;
    wxButton* m_deleteButton = nullptr;
    wxChoice* m_positionChoice = nullptr;
    wxBitmapButton* m_moveDownButton = nullptr;
    wxBitmapButton* m_moveUpButton = nullptr;
    wxStaticText* m_positionText = nullptr;
    wxCheckBox* m_requiredCheck = nullptr;
    wxCheckBox* m_keepCheck = nullptr;
    wxCheckBox* m_columnCheck = nullptr;
    wxCheckBox* m_dateCheck = nullptr;
    wxCheckBox* m_phoneCheck = nullptr;
    wxCheckBox* m_stateCheck = nullptr;
    wxCheckBox* m_radioCheck = nullptr;

private:
    bool CreateControls();
    // Rebuilds the rows from the model; selects the given rows (without list events).
    void FillRows(const std::vector<int>& selected);
    // Fills the position choice with "1" .. rows + 1 and selects entry index (clamped).
    void FillPositions(int index);
    // Shows the field of a row: its name, position and rules; withField also moves the IPTC field
    // choice and the "(Normal: n)" text to it.
    void ShowRow(int row, bool withField);
    void EnableAdd(bool on);
    // Rewrites the sets file. On failure the message names the path and the list is put back as
    // it was before the change (snapshot), and false is returned.
    bool WriteSets(const std::vector<LXcustomMeta>& snapshot);
    std::vector<LXcustomMeta> Snapshot() const;
    void Restore(const std::vector<LXcustomMeta>& snapshot);
    // The sets editor's three commands; each returns after its write (or refusal).
    void SaveSetAs(const wxString& name, int position, bool after);
    void RenameSet(const wxString& name);
    void DeleteSet(int index);
    // The index of the set named exactly name, or -1.
    int FindSet(const wxString& name) const;
    void Refuse(const wxString& text);

    bool m_filling = false;
    wxString m_initError;
    wxDECLARE_EVENT_TABLE();
};

// Opens the dialog (Ctrl+Alt+Shift+Home in the main window). A dialog that cannot be built is
// not shown: its reason is shown in a message and the result is 5101.
int LXRunCustomFileInfoDialog(wxWindow* parent);
