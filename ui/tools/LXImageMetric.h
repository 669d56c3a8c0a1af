#pragma once
// The measurement tool of the picture window. It lays a sample layout over the picture the window
// shows (a grid of boxes between four corners, a row of boxes along a line between two of them,
// or, for DNG files, one rectangle), keeps layouts as named measurement sets, chooses the input
// and output folders and the output name, and starts a measurement by sending the window one of
// its two sampler commands: 507 (CGATS L*a*b* files of the current set and its chain of next
// sets) or 506 (an ENVI cube of the rectangle over every DNG file of the input folder). Its
// settings reach the application's preferences only through OK and the starts of a measurement.
//
// The picture pane reads and writes the layout fields below (corners, start corner, counts, box
// size, the DNG-mode flag) and reads the sample boxes it lays out into the sample arrays, which
// the tool owns.
//
// GUI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/app/LXPrefsBlocks.h"
#include "engine/settings/LXMeasureSet.h"
#include "ui/tools/LXImageTools.h"

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
struct LXimage;
struct LXpicture;

// The entry limits of the layout.
constexpr int kLXMaxCount = 32767;          // a count is an int16
constexpr long kLXMaxSampleProduct = 100000;  // columns x rows

// Keeps the next-set links of a set table naming the same sets after a change of the table's
// order: a set moved from index `from` so that it stands at index `to`, or set `removed` deleted
// (a link to it becomes none).
void LXRenumberNextSetsAfterMove(LXMeasureSetList& sets, int from, int to);
void LXRenumberNextSetsAfterRemove(LXMeasureSetList& sets, int removed);

class LXImageMetric : public LXPictTool {
public:
    enum : int {
        kOK = 8000,
        kCancel = 8001,
        kCorner0Button = 8002,
        kCorner0X = 8003,
        kCorner0Y = 8004,
        kCorner3Button = 8005,
        kCorner3X = 8006,
        kCorner3Y = 8007,
        kCorner1Button = 8008,
        kCorner1X = 8009,
        kCorner1Y = 8010,
        kCorner2Button = 8011,
        kCorner2X = 8012,
        kCorner2Y = 8013,
        kColumns = 8014,
        kRows = 8015,
        kBoxWidth = 8016,
        kBoxHeight = 8017,
        kRotate = 8018,
        kLineMode = 8020,
        kInitLayout = 8021,
        kZoomUp = 8022,
        kZoomDown = 8023,
        kFitWindow = 8024,
        kSetsButton = 8028,
        kWriteFile = 8029,
        kBatchFile = 8030,
        kAppendDate = 8031,
        kDisplayResults = 8032,
        kSelectInput = 8033,
        kShowInput = 8034,
        kSelectOutput = 8035,
        kShowOutput = 8036,
        kOutputName = 8037,
        kShowName = 8038,
        kSetChoice = 8039,
        kNextSetChoice = 8040,
    };

    LXImageMetric(wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image, int reduced);
    ~LXImageMetric() override;

    // Takes the settings, checks and converts the picture, loads the sets and builds the
    // controls. False (with a message) for a picture without pixels or an unreadable set file.
    bool Open() override;
    // Writes the layout, folders, output name and options into the controls.
    virtual void FillControls();
    // Shows the start corner on the corner buttons and the rotate button (grid mode).
    virtual void UpdateButtons();
    void ShowModeControls();
    // The picture's width from its bytes, the sampler sized, the L*a*b* check and conversion.
    bool CheckLabImage();

    // Layout and sets.
    void ApplyCurrentSet();
    void StoreGridToSet(LXmeasureSet& set) const;
    void ResetLayout();
    void FillSetChoices();
    void SelectCurrentSet();

    // Handlers (public, so that tests reach them as the events do).
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnSetChoice(wxCommandEvent& event);
    void OnNextSetChoice(wxCommandEvent& event);
    void OnSetsMenu(wxCommandEvent& event);
    void OnStartCorner(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnLineMode(wxCommandEvent& event);
    void OnInitLayout(wxCommandEvent& event);
    void OnZoom(wxCommandEvent& event);
    void OnFitWindow(wxCommandEvent& event);
    void OnOutputCommand(wxCommandEvent& event);
    void OnSelectInputFolder(wxCommandEvent& event);
    void OnSelectOutputFolder(wxCommandEvent& event);
    void OnShowFullText(wxCommandEvent& event);

    LXmeasureSettings m_settings{};
    std::uint8_t m_dngMode = 0;  // 1: one rectangle for the DNG file sampler
    // Corners in image pixels: 0 upper left, 1 upper right, 2 lower right, 3 lower left (in line
    // mode 0 and 1 are the ends of the line).
    int m_cornerX[4] = {0, 0, 0, 0};
    int m_cornerY[4] = {0, 0, 0, 0};
    int m_startCorner = 0;
    int m_lineFlag = 0;  // the sampling mode: 0 grid, 1 line
    std::int16_t m_columns = 6;
    std::int16_t m_savedGridColumns = 6;
    std::int16_t m_savedLineCount = 6;
    std::int16_t m_rows = 4;
    std::int16_t m_savedGridRows = 4;
    std::int16_t m_sampleWidth = 70;  // box size in image pixels
    std::int16_t m_sampleHeight = 70;
    // The counts as the picture pane lays the boxes out: rows and columns of a grid, or the
    // line's count and 1.
    std::int16_t m_countA = 4;
    std::int16_t m_countB = 6;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    std::uint8_t m_filling = 0;
    std::unique_ptr<LXMeasureSetList> m_sets;
    std::int16_t m_currentSet = 0;

    // The sample boxes the picture pane lays out (owned here).
    static constexpr int kMaxSamples = 100000;
    int m_sampleCount = 0;
    std::vector<std::uint8_t> m_rowStart = std::vector<std::uint8_t>(kMaxSamples);
    std::vector<std::uint32_t> m_x0 = std::vector<std::uint32_t>(kMaxSamples);
    std::vector<std::uint32_t> m_y0 = std::vector<std::uint32_t>(kMaxSamples);
    std::vector<std::uint32_t> m_x1 = std::vector<std::uint32_t>(kMaxSamples);
    std::vector<std::uint32_t> m_y1 = std::vector<std::uint32_t>(kMaxSamples);

    // Controls.
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    wxBitmapButton* m_cornerButtons[4] = {};  // by corner code
    wxTextCtrl* m_cornerFields[8] = {};       // x, y of corners 0, 3, 1, 2
    wxStaticText* m_commas[4] = {};           // corners 0, 3, 1, 2
    wxBitmapButton* m_lineButton = nullptr;
    wxBitmapButton* m_rotateButton = nullptr;
    wxTextCtrl* m_countFields[4] = {};        // columns, rows, box width, box height
    wxBitmapButton* m_viewButtons[4] = {};    // init, zoom up, zoom down, fit
    wxChoice* m_setChoice = nullptr;
    wxChoice* m_nextChoice = nullptr;
    wxBitmapButton* m_setsButton = nullptr;
    wxStaticText* m_inLabel = nullptr;
    wxStaticText* m_outLabel = nullptr;
    wxTextCtrl* m_inputField = nullptr;
    wxTextCtrl* m_outputField = nullptr;
    wxBitmapButton* m_showButtons[3] = {};    // input, output, name
    wxBitmapButton* m_selectInput = nullptr;
    wxBitmapButton* m_selectOutput = nullptr;
    wxCheckBox* m_appendDate = nullptr;
    wxCheckBox* m_displayResults = nullptr;
    wxTextCtrl* m_outputName = nullptr;
    wxBitmapButton* m_writeFile = nullptr;
    wxBitmapButton* m_batchFile = nullptr;

private:
    void CreateControls();
    void RemoveControls();
    // Brings the counts the picture pane reads in line with columns, rows and the mode.
    void SyncPaneCounts();
    // Brings counts and box size into the entry limits (a damaged set may hold anything).
    void LimitLayout();
    // Stores the layout and the settings and sends the sampler command.
    void StartMeasurement(bool batch);
    wxTextCtrl* FieldOf(int id) const;
    void Redraw();

    wxDECLARE_EVENT_TABLE();
};
