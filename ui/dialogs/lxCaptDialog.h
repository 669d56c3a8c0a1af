#pragma once
// "Capture Control": the named capture sets with their three presets each. The dialog works on a
// copy of the whole capture-set table. Choosing a set in "Capture Sets" makes it the only active
// set; OK stores the three pages into the shown set and rewrites the table file (a temporary file
// renamed over the old one); Cancel, Escape and the close box leave the file as it was.
//
// GUI thread only.

#include <cstdint>
#include <memory>

#include <wx/dialog.h>

class LXCaptureSetList;
class LXFrame;
class lxCaptTabs;
class wxBitmapButton;
class wxButton;
class wxChoice;
class wxPanel;
class wxStaticText;
struct LXcaptureSet;
struct LXcapturePreset;

class lxCaptDialog : public wxDialog {
public:
    explicit lxCaptDialog(wxWindow* parent);
    ~lxCaptDialog() override;

    // Builds the controls, loads the table and shows the active set; false after its message.
    bool LoadCaptureSets();
    bool CreateControls();
    bool FillControls();

    lxCaptTabs* Tabs() const { return m_tabs; }
    wxChoice* SetChoice() const { return m_setChoice; }
    LXCaptureSetList* Sets() const { return m_sets.get(); }
    int CurrentSet() const { return m_currentSet; }

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnSetChoice(wxCommandEvent& event);
    void OnPresetChoice(wxCommandEvent& event);
    void OnTypeChoice(wxCommandEvent& event);
    void OnDeveloperChoice(wxCommandEvent& event);
    void OnUnitsChoice(wxCommandEvent& event);
    void OnToneFile(wxCommandEvent& event);
    void OnDetailsButton(wxCommandEvent& event);
    void OnAutoBox(wxCommandEvent& event);
    void OnAutoOptionsBox(wxCommandEvent& event);

private:
    LXcaptureSet* Shown() const;
    LXcapturePreset* PresetOf(int tab) const;
    void ShowPageRules(int tab);
    // Places the controls with sizers and sizes the dialog to them.
    void LayOut();
    void FitContents();

    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxStaticText* m_setsLabel = nullptr;
    wxChoice* m_setChoice = nullptr;
    wxBitmapButton* m_prefsButton = nullptr;
    wxPanel* m_panel = nullptr;
    lxCaptTabs* m_tabs = nullptr;
    std::unique_ptr<LXCaptureSetList> m_sets;
    std::int16_t m_currentSet = 0;

    wxDECLARE_EVENT_TABLE();
};

// The program's "Capture Control" for the main window's commands 10165 and 10091: builds the
// dialog and runs it when the sets loaded; its end code, or wxID_CANCEL when it was not shown.
int LXRunCaptureControl(LXFrame& frame);
