#pragma once
// The range panel of the main window's horizontal pane: seven ranges of display levels, each
// with its lowest and highest level and a colour, which the main view paints over the grey
// picture while the panel is shown. The ranges come from the named range sets, which the panel
// loads, edits and writes back; the legend (LXRangeMap) shows them as bars and lets the user
// drag them.
//
// Levels are shown and typed in the user's level unit; the colour components are shown and
// typed as 0-255 in every unit, and a component above 255 is stored as 255.
//
// GUI thread only.

#include <cstdint>
#include <memory>

#include "engine/settings/LXRangeSet.h"
#include "ui/tools/LXImageParent.h"

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
class LXRangeMap;
struct LXimage;

class LXImageRange : public LXImageParent {
public:
    // Control ids.
    enum : int {
        kExit = 5100,
        kLegend = 8001,
        kRed = 8002,
        kGreen = 8003,
        kBlue = 8004,
        kColourTable = 8005,
        kRangeNumber = 8006,
        kColoursOn = 8007,
        kFirstLevel = 8008,  // 8008 + 2i lowest, 8009 + 2i highest level of range i
        kLastLevel = 8021,
        kSetChoice = 8022,
        kSetsButton = 8023,
    };

    LXImageRange(wxWindow* host, LXpicture* picture, LXimage* image);
    ~LXImageRange() override;

    // Loads the sets, builds the controls and fills them; false when the set file cannot be read.
    bool Open() override;
    // Writes the working copy into every field, the swatch and the choice, and into the
    // application's meter ranges.
    void UpdateControls();
    // UpdateControls, a redraw of the legend, then ID_RANGE_MARKS (10250) to the host.
    void RefreshAll();
    // A change to a built-in set goes on in the set "Untitled" (appended when there is none).
    void MarkUntitled();
    // The colour chooser for the current range (parent: the host, or the legend).
    void ChooseColour(wxWindow* parent);

    // Handlers (public, so that tests reach them as the events do).
    void OnExit(wxCommandEvent& event);
    void OnSetChoice(wxCommandEvent& event);
    void OnSetsMenu(wxCommandEvent& event);
    void OnColourTable(wxCommandEvent& event);
    void OnRangeNumber(wxCommandEvent& event);
    void OnColoursOnOff(wxCommandEvent& event);
    void OnColourText(wxCommandEvent& event);
    void OnColourEnter(wxCommandEvent& event);
    void OnLevelText(wxCommandEvent& event);
    void OnLevelEnter(wxCommandEvent& event);

    std::unique_ptr<LXRangeSetList> m_sets;
    std::int16_t m_currentSet = 0;
    std::int16_t m_currentRange = 3;
    std::unique_ptr<LXrangeSet> m_record;
    std::uint8_t m_updating = 0;
    LXRangeMap* m_rangeMap = nullptr;

    wxButton* m_exit = nullptr;
    wxTextCtrl* m_levels[14] = {};
    wxTextCtrl* m_swatch = nullptr;
    wxTextCtrl* m_colours[3] = {};
    wxChoice* m_rangeChoice = nullptr;
    wxBitmapButton* m_colourButton = nullptr;
    wxCheckBox* m_coloursOn = nullptr;
    wxStaticText* m_setsLabel = nullptr;
    wxChoice* m_setChoice = nullptr;
    wxBitmapButton* m_setsButton = nullptr;

private:
    void CreateControls();
    void RemoveControls();
    void FillSetChoice();
    // Makes set n the working copy, its levels and colours limited to 0-255.
    void TakeWorkingCopy(int n);
    void PostRangeMarks();
    // The readers of a typed value.
    void ReadColourValue(wxTextCtrl* field, std::uint16_t& component);
    void ReadLevel(wxTextCtrl* field, int range, bool low);
    // Normalises a typed text as every reader does: empty or "0" becomes "0", a trailing
    // character that is neither digit nor '.' is dropped.
    wxString TidyTypedText(wxTextCtrl* field);

    wxDECLARE_EVENT_TABLE();
};
