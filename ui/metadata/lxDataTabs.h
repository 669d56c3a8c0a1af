#pragma once
// The notebook of the "File Info" dialog: one row of controls for each field of the current custom
// set, laid out by LXLayoutFileInfo, and what the dialog works on: the working IPTC record, a copy
// of the custom set and the stored IPTC sets.
//
// GUI thread only.

#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/notebook.h>

#include "engine/metadata/LXFileInfoLayout.h"
#include "engine/settings/LXCustomMeta.h"
#include "engine/settings/LXIptcMetaList.h"

class lxIPTCDialog;
class wxChoice;
class wxPanel;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class lxDataTabs : public wxNotebook {
public:
    lxDataTabs(wxWindow* parent, lxIPTCDialog* owner, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~lxDataTabs() override;

    // Loads the current custom set and the IPTC sets file and builds the pages. False with a
    // message (naming the file) when the custom sets cannot be read or hold no set, or the IPTC
    // sets file can be neither read nor made.
    bool CreatePages(wxString& error);

    // Fills the owner's "Data Sets" choice, selects set 0 and shows it.
    void FillDataSets();
    // Shows a record in every laid-out field.
    void SetEntries(const LXiptcMeta& record);
    // Reads every laid-out field into a record. Fields whose entry is incomplete leave their slot
    // alone and their labels are added to incomplete; false when there is any.
    bool GetEntries(LXiptcMeta& record, wxArrayString* incomplete = nullptr);
    // Shows an empty record, keeping the retained fields when asked; the choice shows set 0.
    void ClearEntries(bool keepRetained);
    // Shows stored set n (the "Data Sets" choice).
    void SelectDataSet(int n);
    // The "File Info Editor" menu of the stored sets, each command doing what its item says: give
    // the chosen set the name asked for (20), save the shown entries under the name asked for (21:
    // a set of that name takes them, a new name is added at the end and chosen; no other set
    // changes) or delete the set named (22). Set 0, the working set "Current", is neither renamed
    // nor deleted. Every change rewrites the sets file; a failed write is shown with the path and
    // the sets stay as the file holds them.
    void EditSets();

    // One laid-out field and its controls.
    struct Field {
        LXLaidField laid;
        wxStaticText* label = nullptr;
        wxTextCtrl* boxes[3] = {nullptr, nullptr, nullptr};
        wxRadioButton* radios[2] = {nullptr, nullptr};
        wxChoice* urgency = nullptr;
    };

    lxIPTCDialog* m_owner;
    std::vector<wxPanel*> m_pages;
    std::vector<Field> m_fields;
    LXiptcMeta m_record{};
    LXcustomMeta m_customSet{};
    LXcustomField m_fieldTable[kLXIptcFieldCount]{};
    std::unique_ptr<LXIptcMetaList> m_iptcSets;
    int m_dataSet = 0;

private:
    void AddField(const LXLaidField& laid);
    void SetField(const Field& field, const LXiptcMeta& record);
    // False when the entry is incomplete (the slot is left alone).
    bool GetField(const Field& field, LXiptcMeta& record);
};
