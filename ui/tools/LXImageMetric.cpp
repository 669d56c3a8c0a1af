/*
 * Runs a panel of controls for laying a sampling grid or line over the current picture and
 * starting a measurement with it. Open checks the picture, loads the measurement sets, builds the
 * controls and turns the current set into corner points, counts and box sizes in pixels. The
 * handlers then change those members and redraw, and OK or a measurement writes them back to the
 * set as fractions of the picture size. Zooming, fitting and measuring are not done here but
 * posted to the host window as menu commands. Text fills made by the code run with m_filling
 * raised, so that they do not count as the user's edits.
 */
#include "engine/app/LXFrameIds.h"
#include "ui/tools/LXImageMetric.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/splash.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "ui/frame/LXFrame.h"
#include "engine/develop/LabSampler.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXLeadingInteger.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/settings/LXSetEditor.h"
#include "ui/tools/LXToolControls.h"

namespace {

// Zoom and fit requests go to the host under this one id; the event's integer tells them apart: 0
// fits the window, 1 zooms up, 2 zooms down.
constexpr int kMetricTool = LXId::kMeasurePanel;
// StartMeasurement posts this command when dngMode is 1 and the next one for other modes.
constexpr int kDngSampler = 506;
constexpr int kLabSampler = 507;

// The corner of each corner button, and the order of the corner fields (x, y of 0, 3, 1, 2).
const int kFieldCorner[4] = {0, 3, 1, 2};

// The length in bytes of a text as it is stored (UTF-8).
std::size_t StoredLength(const wxString& text)
{
    // The terminating zero is not counted, so callers refuse a length equal to the field size as
    // well: a field of 260 bytes takes 259 bytes of text. Accented letters count as two bytes or
    // more, which is why the character count will not do.
    return std::strlen(text.utf8_str());
}

// Indexed by corner number, clockwise from the upper left. The same numbering holds for m_cornerX,
// m_cornerY, m_cornerButtons and m_startCorner, but not for m_cornerFields. A letter added to the
// name picks the state of the button picture.
const char* const kCornerNames[4] = {"uppleft", "uppright", "lowright", "lowleft"};

}  // namespace

// Call this after the list itself has been reordered. The indices from and to count from 0, with
// to being the final place, whereas nextSet counts from 1 and uses 0 for no successor. With four
// sets and set 0 moved to place 2, link 1 becomes 3, link 2 becomes 1, link 3 becomes 2 and link 4
// stays.
void LXRenumberNextSetsAfterMove(LXMeasureSetList& sets, int from, int to)
{
    if (from == to)
        return;
    // Index i before the move -> index after it.
    auto moved = [&](int i) {
        if (i == from)
            return to;
        // A set moved towards the end leaves a gap, and the sets it passed slide down by one
        // index.
        if (from < to && i > from && i <= to)
            return i - 1;
        // A set moved towards the front pushes the sets it passed up by one index.
        if (to < from && i >= to && i < from)
            return i + 1;
        return i;
    };
    for (std::int16_t i = 0; i < sets.Count(); ++i) {
        LXmeasureSet* set = sets.Item(i);
        // A link of 0, or one beyond the list, names no set and is left as it is.
        if (set->nextSet >= 1 && set->nextSet <= sets.Count())
            set->nextSet = static_cast<std::int16_t>(moved(set->nextSet - 1) + 1);
    }
}

// Call this after the set is gone, with the index it had. Links to it become 0, so a chain ends
// there, and links to later sets drop by one. With index 1 removed, link 2 becomes 0, link 3
// becomes 2 and link 1 stays.
void LXRenumberNextSetsAfterRemove(LXMeasureSetList& sets, int removed)
{
    for (std::int16_t i = 0; i < sets.Count(); ++i) {
        LXmeasureSet* set = sets.Item(i);
        const int target = set->nextSet - 1;
        if (set->nextSet < 1)
            continue;
        if (target == removed)
            set->nextSet = 0;
        else if (target > removed)
            set->nextSet = static_cast<std::int16_t>(set->nextSet - 1);
    }
}

// clang-format off
wxBEGIN_EVENT_TABLE(LXImageMetric, LXPictTool)
    EVT_BUTTON(LXImageMetric::kOK, LXImageMetric::OnOK)
    EVT_BUTTON(LXImageMetric::kCancel, LXImageMetric::OnCancel)
    EVT_CHOICE(LXImageMetric::kSetChoice, LXImageMetric::OnSetChoice)
    EVT_CHOICE(LXImageMetric::kNextSetChoice, LXImageMetric::OnNextSetChoice)
    EVT_BUTTON(LXImageMetric::kSetsButton, LXImageMetric::OnSetsMenu)
    EVT_BUTTON(LXImageMetric::kRotate, LXImageMetric::OnStartCorner)
    EVT_BUTTON(LXImageMetric::kCorner0Button, LXImageMetric::OnStartCorner)
    EVT_BUTTON(LXImageMetric::kCorner3Button, LXImageMetric::OnStartCorner)
    EVT_BUTTON(LXImageMetric::kCorner1Button, LXImageMetric::OnStartCorner)
    EVT_BUTTON(LXImageMetric::kCorner2Button, LXImageMetric::OnStartCorner)
    EVT_COMMAND_RANGE(LXImageMetric::kCorner0X, LXImageMetric::kBoxHeight, wxEVT_TEXT, LXImageMetric::OnTextChanged)
    EVT_COMMAND_RANGE(LXImageMetric::kCorner0X, LXImageMetric::kBoxHeight, wxEVT_TEXT_ENTER,
                      LXImageMetric::OnTextEnter)
    EVT_TEXT(LXImageMetric::kOutputName, LXImageMetric::OnTextChanged)
    EVT_TEXT_ENTER(LXImageMetric::kOutputName, LXImageMetric::OnTextEnter)
    EVT_BUTTON(LXImageMetric::kLineMode, LXImageMetric::OnLineMode)
    EVT_BUTTON(LXImageMetric::kInitLayout, LXImageMetric::OnInitLayout)
    EVT_BUTTON(LXImageMetric::kZoomUp, LXImageMetric::OnZoom)
    EVT_BUTTON(LXImageMetric::kZoomDown, LXImageMetric::OnZoom)
    EVT_BUTTON(LXImageMetric::kFitWindow, LXImageMetric::OnFitWindow)
    EVT_BUTTON(LXImageMetric::kWriteFile, LXImageMetric::OnOutputCommand)
    EVT_BUTTON(LXImageMetric::kBatchFile, LXImageMetric::OnOutputCommand)
    EVT_CHECKBOX(LXImageMetric::kAppendDate, LXImageMetric::OnOutputCommand)
    EVT_CHECKBOX(LXImageMetric::kDisplayResults, LXImageMetric::OnOutputCommand)
    EVT_BUTTON(LXImageMetric::kSelectInput, LXImageMetric::OnSelectInputFolder)
    EVT_BUTTON(LXImageMetric::kSelectOutput, LXImageMetric::OnSelectOutputFolder)
    EVT_BUTTON(LXImageMetric::kShowInput, LXImageMetric::OnShowFullText)
    EVT_BUTTON(LXImageMetric::kShowOutput, LXImageMetric::OnShowFullText)
    EVT_BUTTON(LXImageMetric::kShowName, LXImageMetric::OnShowFullText)
wxEND_EVENT_TABLE()
// clang-format on

LXImageMetric::LXImageMetric(wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image, int reduced)
    : LXPictTool(host, owner, header, image, reduced, "Metric")
{
    if (image != nullptr) {
        m_imageWidth = image->m_width;
        m_imageHeight = image->m_height;
    }
}

LXImageMetric::~LXImageMetric()
{
    RemoveControls();
    m_sets.reset();
}

// The order matters: CheckLabImage reads and may change dngMode, so the settings are copied first;
// CreateControls depends on that mode; ApplyCurrentSet shows and hides controls, so they must
// exist by then. Both failures return before a control is made.
bool LXImageMetric::Open()
{
    LXApp& app = wxGetApp();
    // The panel edits its own copy of the settings. OnOK and StartMeasurement copy it back, so
    // leaving with Cancel drops changes made since then.
    m_settings = app.m_measureSettings;
    if (!CheckLabImage())
        return false;
    // The copy takes the size of the output field, so inputFolder must be at least as large as
    // outputFolder.
    if (m_settings.outputFolder[0] == 0)
        std::memcpy(m_settings.outputFolder, m_settings.inputFolder, sizeof m_settings.outputFolder);
    // The output name: the picture's file name before its last "_".
    const wxString fileName = m_picture != nullptr ? LXLoadNarrow(m_picture->m_fileName) : wxString();
    // The search runs from the end: "roll_07_lab.tif" gives "roll_07". With no underscore, or with
    // one as the first character, the output name stays empty.
    const int underscore = fileName.Find('_', true);
    std::memset(m_settings.outputName, 0, sizeof m_settings.outputName);
    if (underscore > 0)
        LXStoreNarrow(m_settings.outputName, fileName.Left(static_cast<size_t>(underscore)));
    m_sets = std::make_unique<LXMeasureSetList>(app.SetsFolder());
    if (!LXLoadToolSets(*m_sets, "Measurement Sets")) {
        m_sets.reset();
        return false;
    }
    m_currentSet = m_sets->CurrentIndex();
    CreateControls();
    FillSetChoices();
    ApplyCurrentSet();
    m_filling = 1;
    FillControls();
    UpdateButtons();
    m_filling = 0;
    app.RefreshView(false);
    return true;
}

// Returns false only when there are no pixels to work on. A missing sampler, a picture of another
// kind or a failed conversion is reported to the user, and the panel opens all the same.
bool LXImageMetric::CheckLabImage()
{
    LXApp& app = wxGetApp();
    LXimage* image = m_image;
    // The colour buffer wins whenever it has a byte count; otherwise the plain pixel buffer is
    // used. The pointer below is chosen by the same test, so that size and buffer belong together.
    const std::int32_t bytes = image == nullptr ? 0 : image->m_colourBytes != 0 ? image->m_colourBytes : image->m_pixelBytes;
    const std::uint8_t* pixels =
        image == nullptr ? nullptr : image->m_colourBytes != 0 ? image->m_colourPixels : image->m_pixels;
    // This is the number of bytes in one pixel column, and dividing the buffer size by it gives
    // the width: 18,000,000 bytes at 2000 rows and 3 samples give 18,000,000 / 6000 = 3000. The
    // sum counts on one byte per sample and no padding. A zero height or sample count is refused
    // below, before the division.
    const long perRow = image == nullptr ? 0 : static_cast<long>(image->m_height) * image->m_samplesPerPixel;
    if (image == nullptr || perRow <= 0 || bytes <= 0 || pixels == nullptr) {
        LXMessageBox("The picture has no pixels to measure.", "Error on starting Measurement", wxOK | wxICON_ERROR);
        return false;
    }
    const int width = static_cast<int>(bytes / perRow);
    // LabToAdobeRgb below gets nothing but two buffers, so the sampler has to be told the size
    // before it is called.
    if (app.m_sampler != nullptr)
        app.m_sampler->SetImageSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(m_imageHeight));
    else
        LXMessageBox(LabSampler::ErrorText(0), "Error on starting Measurement", wxOK);
    // Any kind other than 8 moves the panel from mode 0 to mode 1, which hides the grid controls
    // and turns off writing a single file. A mode that is already set is kept without a message.
    if (image->m_kind != 8 && m_settings.dngMode == 0) {
        LXMessageBox("This is not a LAB file.", "File Type", wxOK);
        m_settings.dngMode = 1;
    }
    m_settings.dngModeCopy = m_settings.dngMode;
    // The conversion needs exactly three bytes per pixel. A buffer with four samples per pixel
    // gives the right width above but fails this comparison, so it is left unconverted.
    if (image->m_kind == 8 && app.m_sampler != nullptr && image->m_colourPixels != nullptr &&
        image->m_colourBytes == static_cast<std::int32_t>(width) * image->m_height * 3) {
        // The splash screen has a timeout of six seconds and can destroy itself. The weak
        // reference turns null in that case, so Destroy is not called on a window that is gone.
        wxWeakRef<wxSplashScreen> splash;
        if (const wxBitmap picture = LXTablePicture("labtorgb"); picture.IsOk())
            splash = new wxSplashScreen(picture, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 6000, nullptr,
                                        wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxSTAY_ON_TOP);
        // The L*a*b* samples stay in the third buffer; the display buffer gets Adobe RGB (the
        // converter writes the blue-green-red order the picture pane draws).
        delete[] image->m_third;
        // The image holds this block by a raw pointer that is released with delete[], so it has to
        // come from an array new.
        image->m_third = new std::uint8_t[static_cast<std::size_t>(bytes)];
        std::memcpy(image->m_third, image->m_colourPixels, static_cast<std::size_t>(bytes));
        const int rc = app.m_sampler->LabToAdobeRgb(image->m_colourPixels, image->m_third);
        // The converter writes into the display buffer, which after a failure may be partly
        // overwritten; the copy puts the former samples back.
        if (rc != 0)
            std::memcpy(image->m_colourPixels, image->m_third, static_cast<std::size_t>(bytes));
        if (splash)
            splash->Destroy();
        if (rc != 0)
            LXMessageBox(LabSampler::ErrorText(rc), "Error on starting Measurement", wxOK | wxICON_ERROR);
    }
    return true;
}

// ---- Controls ----------------------------------------------------------------------------------

void LXImageMetric::CreateControls()
{
    // Takes note of the host's children before any control is made. LXOwnNewChildren compares
    // against this list at the end, so a new control has to be created between the two calls to be
    // taken over by the panel.
    const std::vector<wxWindow*> before = LXChildrenOf(m_host);
    wxWindow* host = m_host;
    const bool lab = m_settings.dngMode == 0;
    m_ok = new wxButton(host, kOK, "OK", wxPoint(2, 2), wxSize(50, 20));
    m_cancel = new wxButton(host, kCancel, "Cancel", wxPoint(2, 24), wxSize(50, 20));
    // Corner buttons at the outer ends: 0 and 3 on the left, 1 and 2 on the right.
    const wxPoint buttonPos[4] = {{56, 2}, {256, 2}, {256, 24}, {56, 24}};
    const char* const tips[4] = {"Starting point is upper left corner", "Starting point is upper right corner",
                                 "Starting point is lower right corner", "Starting point is lower left corner"};
    const int buttonIds[4] = {kCorner0Button, kCorner1Button, kCorner2Button, kCorner3Button};
    for (int c = 0; c < 4; ++c) {
        const wxString n = kCornerNames[c];
        m_cornerButtons[c] = LXMakePictureButton(host, buttonIds[c], buttonPos[c], wxSize(20, 20),
                                                 LXButtonPictures{n, n + "h", wxString(), n + "d"}, tips[c]);
        m_cornerButtons[c]->Enable(lab);
    }
    // Fields of corners 0 and 3 on the left, 1 and 2 on the right.
    const int fieldIds[8] = {kCorner0X, kCorner0Y, kCorner3X, kCorner3Y, kCorner1X, kCorner1Y, kCorner2X, kCorner2Y};
    // Fields are stored in the order of corners 0, 3, 1, 2, with x at 2f and y at 2f + 1. For f =
    // 2 the pair stands at x 168, y 2, has the ids of corner 1 and lands in entries 4 and 5.
    // FieldOf, FillControls and ShowModeControls rely on this order.
    for (int f = 0; f < 4; ++f) {
        const int x = f < 2 ? 78 : 168;
        const int y = f % 2 == 0 ? 2 : 24;
        m_cornerFields[2 * f] = LXMakeNumberField(host, fieldIds[2 * f], wxPoint(x, y), wxSize(40, 20));
        m_commas[f] = new wxStaticText(host, wxID_ANY, ",", wxPoint(x + 41, y + 2));
        m_commas[f]->SetFont(LXPanelFont(true));
        m_cornerFields[2 * f + 1] = LXMakeNumberField(host, fieldIds[2 * f + 1], wxPoint(x + 46, y), wxSize(40, 20));
    }
    m_lineButton = LXMakePictureButton(host, kLineMode, wxPoint(280, 2), wxSize(20, 20), LXButtonPictures{"useline", "uselineh", wxString(), wxString()},
                                       "Line sampling area");
    m_rotateButton = LXMakePictureButton(host, kRotate, wxPoint(302, 2), wxSize(44, 44), LXButtonPictures{"samquad0", "samquad0h", wxString(), wxString()},
                                         "Click to rotate grid");
    const char* const countTips[4] = {"Number of columns in sample grid", "Number of rows in sample grid",
                                      "Number of pixels per column", "Number of pixels per row"};
    const wxPoint countPos[4] = {{350, 2}, {350, 24}, {382, 2}, {382, 24}};
    for (int i = 0; i < 4; ++i) {
        // The ids kColumns, kRows, kBoxWidth and kBoxHeight must be consecutive and in this order,
        // because FieldOf gets the index back by subtracting kColumns.
        m_countFields[i] = LXMakeNumberField(host, kColumns + i, countPos[i], wxSize(i < 2 ? 30 : 40, 20));
        m_countFields[i]->SetToolTip(countTips[i]);
    }
    struct View {
        int id;
        wxPoint pos;
        const char* normal;
        const char* tip;
    };
    const View views[4] = {{kInitLayout, {426, 2}, "initdata", "Initialize sampling layout"},
                           {kZoomUp, {448, 2}, "dgzup", "Zoom up"},
                           {kZoomDown, {448, 24}, "dgzdn", "Zoom down"},
                           {kFitWindow, {426, 24}, "dgzwi", "Fit to Window"}};
    for (int i = 0; i < 4; ++i)
        m_viewButtons[i] = LXMakePictureButton(host, views[i].id, views[i].pos, wxSize(20, 20),
                                               LXButtonPictures{views[i].normal, wxString(views[i].normal) + "h", wxString(), wxString()}, views[i].tip);
    m_setChoice = new wxChoice(host, kSetChoice, wxPoint(472, 2), wxSize(110, -1));
    m_nextChoice = new wxChoice(host, kNextSetChoice, wxPoint(472, 24), wxSize(110, -1));
    m_setsButton = LXMakePictureButton(host, kSetsButton, wxPoint(586, 2), wxSize(20, 20), LXButtonPictures{"editt", "", "edits", wxString()});
    m_inLabel = new wxStaticText(host, wxID_ANY, "  In", wxPoint(608, 5));
    m_outLabel = new wxStaticText(host, wxID_ANY, "Out", wxPoint(610, 27));
    m_inLabel->SetFont(LXPanelFont(true));
    m_outLabel->SetFont(LXPanelFont(true));
    const long folderStyle = wxBORDER_SIMPLE | wxTE_MULTILINE | wxTE_WORDWRAP | wxTE_NO_VSCROLL;
    // The folder fields have no id of their own and so reach no handler of the event table; the
    // stored folders change through the two browse buttons.
    m_inputField = new wxTextCtrl(host, wxID_ANY, "From path", wxPoint(632, 2), wxSize(200, 20), folderStyle);
    m_inputField->SetToolTip("Input Folder for batch processing");
    m_outputField = new wxTextCtrl(host, wxID_ANY, "To path", wxPoint(632, 24), wxSize(200, 20), folderStyle);
    m_outputField->SetToolTip("Output Folder");
    const int showIds[3] = {kShowInput, kShowOutput, kShowName};
    const wxPoint showPos[3] = {{834, 4}, {834, 26}, {1026, 26}};
    for (int i = 0; i < 3; ++i)
        m_showButtons[i] = LXMakePictureButton(host, showIds[i], showPos[i], wxSize(13, 13),
                                               LXButtonPictures{"dgloup", "dglouph", "dgloups", wxString()}, "See full text");
    m_selectInput = LXMakePictureButton(host, kSelectInput, wxPoint(849, 2), wxSize(20, 20),
                                        LXButtonPictures{"browt", "brow", "brows", wxString()}, "Select Input Folder");
    m_selectOutput = LXMakePictureButton(host, kSelectOutput, wxPoint(849, 24), wxSize(20, 20),
                                         LXButtonPictures{"browt", "brow", "brows", wxString()}, "Select Output Folder");
    m_appendDate = new wxCheckBox(host, kAppendDate, "Append date/time", wxPoint(872, 4));
    m_appendDate->SetToolTip("Append date+time to filename");
    m_displayResults = new wxCheckBox(host, kDisplayResults, "Display results", wxPoint(1010, 4));
    m_displayResults->SetToolTip("Display file results");
    m_outputName = LXMakeNumberField(host, kOutputName, wxPoint(872, 24), wxSize(150, 20));
    m_outputName->SetToolTip("Output Filename - not for batch");
    m_writeFile = LXMakePictureButton(host, kWriteFile, wxPoint(1130, 2), wxSize(20, 20),
                                      LXButtonPictures{"wrtfile", "wrtfileh", wxString(), "none"}, "Write to file");
    m_batchFile = LXMakePictureButton(host, kBatchFile, wxPoint(1130, 24), wxSize(20, 20),
                                      LXButtonPictures{"wrtfilen", "wrtfilenh", wxString(), "none"}, "Batch processing to file");
    // Writing a single file belongs to mode 0, while the batch button stays enabled in the other
    // modes too.
    m_writeFile->Enable(lab);
    // Controls of the L*a*b* mode only.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_lineButton, m_rotateButton, m_countFields[0], m_countFields[1],
                                                        m_countFields[2], m_countFields[3], m_viewButtons[0],
                                                        m_viewButtons[3], m_setChoice, m_nextChoice, m_setsButton,
                                                        m_displayResults})
        w->Show(lab);
    LXOwnNewChildren(*this, m_host, before);
    for (wxStaticText* label : {m_commas[0], m_commas[1], m_commas[2], m_commas[3], m_inLabel, m_outLabel})
        label->SetFont(LXPanelFont(true));
}

// DeleteControls destroys the windows, and the pointers are cleared afterwards because other
// methods test m_ok, m_rotateButton, m_setChoice and others to learn whether the controls exist. A
// control added in CreateControls needs its pointer cleared here as well.
void LXImageMetric::RemoveControls()
{
    DeleteControls();
    // The pointer is taken by reference, so the member itself is cleared and not a copy.
    auto drop = [](auto*& control) {
        control = nullptr;
    };
    drop(m_ok);
    drop(m_cancel);
    for (auto*& c : m_cornerButtons)
        drop(c);
    for (auto*& c : m_cornerFields)
        drop(c);
    for (auto*& c : m_commas)
        drop(c);
    drop(m_lineButton);
    drop(m_rotateButton);
    for (auto*& c : m_countFields)
        drop(c);
    for (auto*& c : m_viewButtons)
        drop(c);
    drop(m_setChoice);
    drop(m_nextChoice);
    drop(m_setsButton);
    drop(m_inLabel);
    drop(m_outLabel);
    drop(m_inputField);
    drop(m_outputField);
    for (auto*& c : m_showButtons)
        drop(c);
    drop(m_selectInput);
    drop(m_selectOutput);
    drop(m_appendDate);
    drop(m_displayResults);
    drop(m_outputName);
    drop(m_writeFile);
    drop(m_batchFile);
}

// Turns a control id into its text field, or null for an id that has none. Corner 3 comes before
// corner 1 here, following the order in which CreateControls stores the fields.
wxTextCtrl* LXImageMetric::FieldOf(int id) const
{
    switch (id) {
    case kCorner0X: return m_cornerFields[0];
    case kCorner0Y: return m_cornerFields[1];
    case kCorner3X: return m_cornerFields[2];
    case kCorner3Y: return m_cornerFields[3];
    case kCorner1X: return m_cornerFields[4];
    case kCorner1Y: return m_cornerFields[5];
    case kCorner2X: return m_cornerFields[6];
    case kCorner2Y: return m_cornerFields[7];
    case kColumns:
    case kRows:
    case kBoxWidth:
    case kBoxHeight: return m_countFields[id - kColumns];
    case kOutputName: return m_outputName;
    default: return nullptr;
    }
}

void LXImageMetric::FillControls()
{
    if (m_ok == nullptr)
        return;
    // The former flag is kept and put back at the end, so a caller that raised it around several
    // calls still has it raised afterwards.
    const std::uint8_t filling = m_filling;
    m_filling = 1;
    for (int f = 0; f < 4; ++f) {
        // For f = 1 this gives corner 3, whose coordinates go into fields 2 and 3.
        const int c = kFieldCorner[f];
        m_cornerFields[2 * f]->ChangeValue(wxString::Format("%d", m_cornerX[c]));
        m_cornerFields[2 * f + 1]->ChangeValue(wxString::Format("%d", m_cornerY[c]));
    }
    const int counts[4] = {m_columns, m_rows, m_sampleWidth, m_sampleHeight};
    for (int i = 0; i < 4; ++i)
        m_countFields[i]->ChangeValue(wxString::Format("%d", counts[i]));
    m_inputField->ChangeValue(LXLoadNarrow(m_settings.inputFolder));
    m_outputField->ChangeValue(LXLoadNarrow(m_settings.outputFolder));
    m_outputName->ChangeValue(LXLoadNarrow(m_settings.outputName));
    m_appendDate->SetValue(m_settings.appendDateTime != 0);
    m_displayResults->SetValue(m_settings.displayResults != 0);
    m_filling = filling;
}

void LXImageMetric::UpdateButtons()
{
    // In line mode the pictures stay as they are; ShowModeControls calls this again on the way
    // back to the grid. The null test on the rotate button stands for the whole set of controls.
    if (m_lineFlag != 0 || m_rotateButton == nullptr)
        return;
    for (int c = 0; c < 4; ++c) {
        const wxString n = kCornerNames[c];
        // The start corner gets the picture with "b": for start corner 2 that is "lowrightb", and
        // the rotate button shows "samquad2".
        LXSetButtonPictures(m_cornerButtons[c], c == m_startCorner ? n + "b" : n, n + "h");
    }
    const wxString quad = wxString::Format("samquad%d", m_startCorner);
    LXSetButtonPictures(m_rotateButton, quad, quad + "h");
}

void LXImageMetric::ShowModeControls()
{
    if (m_ok == nullptr)
        return;
    const bool grid = m_lineFlag == 0;
    const bool lab = m_settings.dngMode == 0;
    // These four fields belong to corners 3 and 2. A line is set by corners 0 and 1 alone, so the
    // other two, their commas and the row count disappear in line mode.
    for (int k : {2, 3, 6, 7})
        m_cornerFields[k]->Show(grid);
    m_commas[1]->Show(grid);
    m_commas[3]->Show(grid);
    m_countFields[1]->Show(grid && lab);
    m_rotateButton->Show(grid && lab);
    m_host->Refresh();
    UpdateButtons();
}

// Derives the pair of counts from the layout, with the order depending on the mode: a grid of 12
// columns and 8 rows gives 8 and 12, a line of 20 samples gives 20 and 1. Call it after changing
// m_columns, m_rows or m_lineFlag, or the pair goes stale.
void LXImageMetric::SyncPaneCounts()
{
    if (m_lineFlag != 0) {
        m_countA = m_columns;
        m_countB = 1;
    } else {
        m_countA = m_rows;
        m_countB = m_columns;
    }
}

// Brings counts and box sizes into range, including the saved counts that OnLineMode swaps in
// later. It raises a row count of 1 to 2, so a caller in line mode has to set m_rows back to 1.
void LXImageMetric::LimitLayout()
{
    auto count = [](std::int16_t v) { return static_cast<std::int16_t>(std::clamp<int>(v, 2, kLXMaxCount)); };
    m_columns = count(m_columns);
    m_rows = count(m_rows);
    m_savedGridColumns = count(m_savedGridColumns);
    m_savedGridRows = count(m_savedGridRows);
    m_savedLineCount = count(m_savedLineCount);
    // When the grid has too many samples the rows give way and the columns stay. If the limit were
    // 6000, 100 columns with 80 rows would be cut to 60 rows; the count does not go below 2.
    if (m_lineFlag == 0 && static_cast<long>(m_columns) * m_rows > kLXMaxSampleProduct)
        m_rows = static_cast<std::int16_t>(std::max<long>(kLXMaxSampleProduct / m_columns, 2));
    // The inner maximum keeps the upper bound at 1 or more, since std::clamp is undefined when its
    // bounds are reversed, as they would be for a size of 0.
    m_sampleWidth = static_cast<std::int16_t>(std::clamp<int>(m_sampleWidth, 1, std::max(m_imageWidth, 1)));
    m_sampleHeight = static_cast<std::int16_t>(std::clamp<int>(m_sampleHeight, 1, std::max(m_imageHeight, 1)));
}

void LXImageMetric::Redraw()
{
    wxGetApp().RefreshCurrentPictureWindow();
    if (m_host != nullptr)
        m_host->Update();
}

// ---- Layout and sets ---------------------------------------------------------------------------

void LXImageMetric::ApplyCurrentSet()
{
    // Turns the set's fractions into the pixel members and adapts the visible controls, but does
    // not write the text fields. Callers follow up with FillControls and UpdateButtons.
    const LXmeasureSet* set = m_sets ? m_sets->Item(m_currentSet) : nullptr;
    m_dngMode = m_settings.dngMode;
    if (set == nullptr)
        return;
    const double W = m_imageWidth, H = m_imageHeight;
    m_startCorner = std::clamp<int>(set->startCorner, 0, 3);
    // Rounds to the nearest pixel: 0.75 of 1002 is 751.5 and becomes 752.
    auto px = [&](double f, double size) { return static_cast<int>(std::trunc(size * f + 0.5)); };
    // The set lists its corners in the order 0, 3, 1, 2. StoreGridToSet has the same pairing, and
    // the two must change together.
    m_cornerX[0] = px(set->ax, W), m_cornerY[0] = px(set->ay, H);
    m_cornerX[3] = px(set->bx, W), m_cornerY[3] = px(set->by, H);
    m_cornerX[1] = px(set->cx, W), m_cornerY[1] = px(set->cy, H);
    m_cornerX[2] = px(set->dx, W), m_cornerY[2] = px(set->dy, H);
    if (m_dngMode != 0) {
        // Outside mode 0 the four-sided area is straightened to an upright rectangle by averaging
        // each pair of corners: left corners at x 100 and 120 both move to 110. The counts and box
        // size are then fixed and line mode is off.
        const int left = (m_cornerX[0] + m_cornerX[3]) / 2, right = (m_cornerX[1] + m_cornerX[2]) / 2;
        const int top = (m_cornerY[0] + m_cornerY[1]) / 2, bottom = (m_cornerY[3] + m_cornerY[2]) / 2;
        m_cornerX[0] = m_cornerX[3] = left;
        m_cornerX[1] = m_cornerX[2] = right;
        m_cornerY[0] = m_cornerY[1] = top;
        m_cornerY[3] = m_cornerY[2] = bottom;
        m_columns = m_rows = m_savedGridColumns = m_savedGridRows = m_savedLineCount = 2;
        m_sampleWidth = m_sampleHeight = 120;
        m_lineFlag = 0;
    } else {
        // The saved counts are filled as well, so the first press of the line button has values to
        // swap in. A set stored in line mode has 1 row; LimitLayout raises the saved count, and
        // going back to the grid starts with 2 rows.
        m_columns = m_savedGridColumns = m_savedLineCount = set->columns;
        m_rows = m_savedGridRows = set->rows;
        // Limited while still a floating-point number, because converting one that does not fit
        // into 16 bits is undefined.
        m_sampleWidth = static_cast<std::int16_t>(std::clamp(std::trunc(set->columnPixels), -32768.0, 32767.0));
        m_sampleHeight = static_cast<std::int16_t>(std::clamp(std::trunc(set->rowPixels), -32768.0, 32767.0));
        m_lineFlag = set->mode == 1 ? 1 : 0;
        if (m_lineFlag != 0)
            m_rows = 1;
    }
    LimitLayout();
    // LimitLayout has just raised the row count to at least 2, and a line has one row.
    if (m_lineFlag != 0)
        m_rows = 1;
    SyncPaneCounts();
    // The button shows the mode it would switch to, not the one in force.
    if (m_lineButton != nullptr)
        LXSetButtonPictures(m_lineButton, m_lineFlag ? "userect" : "useline", m_lineFlag ? "userecth" : "uselineh");
    ShowModeControls();
    if (m_writeFile != nullptr)
        m_writeFile->Enable(m_dngMode == 0);
}

// The reverse of ApplyCurrentSet. Corners are divided by the picture size, so a set fits pictures
// of other sizes: x 240 of 3000 is stored as 0.08 and gives 120 on a picture 1500 wide. Box sizes
// are stored in pixels and do not scale. The name and the next-set link are not touched.
void LXImageMetric::StoreGridToSet(LXmeasureSet& set) const
{
    // A size of 0 is replaced by 1 to avoid dividing by zero.
    const double W = std::max(m_imageWidth, 1), H = std::max(m_imageHeight, 1);
    set.startCorner = static_cast<std::int16_t>(m_startCorner);
    set.ax = m_cornerX[0] / W, set.ay = m_cornerY[0] / H;
    set.bx = m_cornerX[3] / W, set.by = m_cornerY[3] / H;
    set.cx = m_cornerX[1] / W, set.cy = m_cornerY[1] / H;
    set.dx = m_cornerX[2] / W, set.dy = m_cornerY[2] / H;
    set.columns = m_columns;
    set.rows = m_rows;
    set.columnPixels = m_sampleWidth;
    set.rowPixels = m_sampleHeight;
    set.mode = static_cast<std::int16_t>(m_lineFlag);
}

// Puts the corners on an upright rectangle 8 percent inside the picture: a width of 3000 gives 240
// and 2760. Counts, box sizes and start corner stay, and the caller has to refill the fields.
void LXImageMetric::ResetLayout()
{
    const double W = m_imageWidth, H = m_imageHeight;
    const int left = static_cast<int>(std::trunc(W * 0.08 + 0.5)), right = static_cast<int>(std::trunc(W * 0.92 + 0.5));
    const int top = static_cast<int>(std::trunc(H * 0.08 + 0.5)), bottom = static_cast<int>(std::trunc(H * 0.92 + 0.5));
    m_cornerX[0] = m_cornerX[3] = left;
    m_cornerX[1] = m_cornerX[2] = right;
    m_cornerY[0] = m_cornerY[1] = top;
    m_cornerY[3] = m_cornerY[2] = bottom;
}

void LXImageMetric::FillSetChoices()
{
    if (!m_sets || m_setChoice == nullptr)
        return;
    m_setChoice->Clear();
    m_nextChoice->Clear();
    // With "none" at position 0, a position in this list equals the nextSet value, which counts
    // from 1. The current set keeps its place as "(unavailable)" for the same reason; leaving it
    // out would shift the entries after it.
    m_nextChoice->Append("none");
    for (std::int16_t i = 0; i < m_sets->Count(); ++i) {
        const wxString name = LXLoadNarrow(m_sets->Item(i)->name);
        m_setChoice->Append(name);
        m_nextChoice->Append(i == m_currentSet ? wxString("(unavailable)") : name);
    }
    m_setChoice->SetSelection(m_currentSet);
    const LXmeasureSet* set = m_sets->Item(m_currentSet);
    const int next = set != nullptr ? set->nextSet : 0;
    // A link that points beyond the list shows as no selection instead of a wrong name.
    m_nextChoice->SetSelection(next >= 0 && next <= m_sets->Count() ? next : wxNOT_FOUND);
}

void LXImageMetric::SelectCurrentSet()
{
    // m_currentSet must be set before the call. The choice is written to the set file at once, and
    // the layout on display is replaced without being stored in the set it came from. The choice
    // lists are not refilled here, so callers do that.
    if (!m_sets || m_currentSet >= m_sets->Count())
        return;
    m_sets->SetCurrent(m_currentSet);
    m_sets->Write();
    ApplyCurrentSet();
    m_filling = 1;
    FillControls();
    UpdateButtons();
    m_filling = 0;
    Redraw();
}

// ---- Handlers ---------------------------------------------------------------------------------

void LXImageMetric::OnOK(wxCommandEvent& /*event*/)
{
    LXApp& app = wxGetApp();
    if (m_sets) {
        m_sets->SetCurrent(m_currentSet);
        // The layout on display goes into the set before Write, so that the file receives it.
        if (LXmeasureSet* set = m_sets->Item(m_currentSet))
            StoreGridToSet(*set);
        m_sets->Write();
    }
    app.m_measureSettings = m_settings;
    PostExit();
}

void LXImageMetric::OnCancel(wxCommandEvent& /*event*/)
{
    // Neither the layout nor the settings are stored. What was already written to the set file, by
    // choosing or deleting a set or by starting a measurement, stays there.
    PostExit();
}

void LXImageMetric::OnSetChoice(wxCommandEvent& event)
{
    const int n = event.GetSelection();
    if (!m_sets || n < 0 || n >= m_sets->Count())
        return;
    m_currentSet = static_cast<std::int16_t>(n);
    SelectCurrentSet();
    // Refilled after the switch because the "(unavailable)" entry and the selected successor
    // depend on which set is current.
    FillSetChoices();
}

void LXImageMetric::OnNextSetChoice(wxCommandEvent& event)
{
    LXmeasureSet* set = m_sets ? m_sets->Item(m_currentSet) : nullptr;
    const int n = event.GetSelection();
    // The position n may equal the count, since "none" takes the first place in the list.
    if (set == nullptr || n < 0 || n > m_sets->Count())
        return;
    // The set's own entry ("(unavailable)") would make the chain loop on itself.
    if (n == m_currentSet + 1) {
        m_nextChoice->SetSelection(set->nextSet >= 0 && set->nextSet <= m_sets->Count() ? set->nextSet : wxNOT_FOUND);
        return;
    }
    // This changes the set in memory; it reaches the file with the next Write, for instance on OK.
    set->nextSet = static_cast<std::int16_t>(n);
}

namespace {

// The measurement sets as the set editor changes them: a set that moves or goes takes the
// next-set links of the other sets along, so that they go on naming the same sets.
class MeasureSets
    : public LXNamedSetTable<LXMeasureSetList, offsetof(LXmeasureSet, name), sizeof(LXmeasureSet::name)> {
public:
    MeasureSets(LXMeasureSetList& table, StoreFn store) : LXNamedSetTable(table, std::move(store)), m_list(table) {}
    // The index before names the set to go in front of, counted while the moved set is still in
    // its old place. Moving set 0 before set 3 therefore ends at index 2, while moving set 3
    // before set 1 ends at 1. Requests that are out of range or change nothing leave the links
    // alone.
    void MoveBefore(int before, int from) override
    {
        const int count = m_list.Count();
        const bool moves = before >= 0 && before < count && from >= 0 && from < count && before != from &&
                           from + 1 != before;
        LXNamedSetTable::MoveBefore(before, from);
        if (moves)
            LXRenumberNextSetsAfterMove(m_list, from, from < before ? before - 1 : before);
    }
    bool Remove(int& n) override
    {
        // The base method takes n by reference and may change it, so the removed index is kept for
        // the renumbering.
        const int removed = n;
        const bool done = LXNamedSetTable::Remove(n);
        if (done)
            LXRenumberNextSetsAfterRemove(m_list, removed);
        return done;
    }

private:
    // The same list the base class works on, held by reference, so it must outlive this object.
    LXMeasureSetList& m_list;
};

}  // namespace

void LXImageMetric::OnSetsMenu(wxCommandEvent& /*event*/)
{
    if (!m_sets || m_sets->Item(m_currentSet) == nullptr)
        return;
    // The callback lets the set editor put the layout on display into a set. It captures the
    // panel, which is fine as the object lives no longer than this call.
    MeasureSets sets(*m_sets, [this](LXmeasureSet& set) { StoreGridToSet(set); });
    LXSetEditorSetup setup;
    setup.window = m_host;
    setup.at = wxPoint(480, 55);
    setup.menuTitle = "Measurement Sets";
    setup.dialogTitle = "Measurement Set Name";
    setup.offer = {true, true, true, false};
    int current = m_currentSet;
    // The editor takes the current index and may change it; a result of 0 ends the handler with
    // nothing taken over.
    const int command = LXEditNamedSets(setup, sets, current);
    if (command == 0)
        return;
    m_currentSet = static_cast<std::int16_t>(current);
    // After a deletion the layout on display belongs to a set that is gone, so the new current set
    // is loaded. After other commands the layout stays as it is.
    if (command == kLXSetDelete)
        SelectCurrentSet();
    m_filling = 1;
    FillSetChoices();
    m_filling = 0;
}

void LXImageMetric::OnStartCorner(wxCommandEvent& event)
{
    if (!m_sets)
        return;
    switch (event.GetId()) {
    case kCorner0Button: m_startCorner = 0; break;
    case kCorner1Button: m_startCorner = 1; break;
    case kCorner2Button: m_startCorner = 2; break;
    case kCorner3Button: m_startCorner = 3; break;
    // Steps clockwise through the corners, with 3 followed by 0.
    case kRotate: m_startCorner = (m_startCorner + 1) % 4; break;
    default: return;
    }
    UpdateButtons();
    Redraw();
}

void LXImageMetric::OnTextChanged(wxCommandEvent& event)
{
    // Typing only marks the field as edited; the value is taken over in OnTextEnter. Text put in
    // by the code must not mark it.
    if (m_filling != 0)
        return;
    LXMarkEdited(FieldOf(event.GetId()), true);
}

void LXImageMetric::OnTextEnter(wxCommandEvent& event)
{
    if (m_filling != 0)
        return;
    const int id = event.GetId();
    wxTextCtrl* field = FieldOf(id);
    if (field == nullptr)
        return;
    if (id == kOutputName) {
        const wxString name = field->GetValue();
        // The length is checked before anything is stored, so a name that is too long leaves the
        // former one in force and the typed text in the field.
        if (StoredLength(name) >= sizeof m_settings.outputName) {
            LXMessageBox("The output name is too long.", "Output Filename", wxOK | wxICON_ERROR);
            return;
        }
        // The whole field is cleared first so that no bytes of a longer former name remain behind
        // the new one.
        std::memset(m_settings.outputName, 0, sizeof m_settings.outputName);
        LXStoreNarrow(m_settings.outputName, name);
        LXMarkEdited(field, false);
        Redraw();
        return;
    }
    long value = 0;
    // Text without a number counts as 0, which the limits below then raise to the smallest value
    // allowed.
    if (!LXLeadingInteger(field->GetValue(), value, INT_MIN, INT_MAX))
        value = 0;
    const int W = m_imageWidth, H = m_imageHeight;
    int* target = nullptr;
    std::int16_t* target16 = nullptr;
    long v = value;
    auto corner = [&](int c, bool x) {
        // A box centred on the corner has to stay inside the picture. For a width of 3000 and a
        // box of 120, x runs from 60 to 2940, so 5000 becomes 2940. The lower bound is applied
        // last and wins if the box is larger than the picture.
        const int half = (x ? m_sampleWidth : m_sampleHeight) / 2;
        v = std::max<long>(std::min<long>(value, (x ? W : H) - half), half);
        target = x ? &m_cornerX[c] : &m_cornerY[c];
    };
    switch (id) {
    case kCorner0X: corner(0, true); break;
    case kCorner0Y: corner(0, false); break;
    case kCorner1X: corner(1, true); break;
    case kCorner1Y: corner(1, false); break;
    case kCorner2X: corner(2, true); break;
    case kCorner2Y: corner(2, false); break;
    case kCorner3X: corner(3, true); break;
    case kCorner3Y: corner(3, false); break;
    case kColumns:
    case kRows: {
        // The count being typed gives way to the other one, unlike in LimitLayout. If the limit
        // were 6000, 80 columns typed with 100 rows would become 60. In line mode the other count
        // is 1 when columns are typed.
        const long other = id == kColumns ? m_rows : m_columns;
        long n = value;
        if (other > 0 && other * n > kLXMaxSampleProduct)
            n = kLXMaxSampleProduct / other;
        v = std::clamp<long>(n, 2, kLXMaxCount);
        target16 = id == kColumns ? &m_columns : &m_rows;
        break;
    }
    case kBoxWidth:
    case kBoxHeight: {
        const bool across = id == kBoxWidth;
        // Starting from corner 1 or 3 turns the grid by a quarter, so columns and rows change
        // places: the box width is then limited by the row count and the height by the column
        // count.
        const bool along = m_startCorner == 0 || m_startCorner == 2;
        const int n = std::max<int>(across == along ? m_columns : m_rows, 1);
        const double extent = across ? std::max(m_cornerX[1], m_cornerX[2]) - std::min(m_cornerX[0], m_cornerX[3])
                                     : std::max(m_cornerY[3], m_cornerY[2]) - std::min(m_cornerY[0], m_cornerY[1]);
        // Neighbouring boxes may touch but not overlap. From x 240 to 2760 with 12 columns the
        // limit is 2520 / 12 = 210, so a typed 300 becomes 210. The next line still grants 1 pixel
        // when the area is too narrow.
        const long limit = static_cast<long>(std::trunc(extent / n));
        v = std::max<long>(std::min<long>(value, limit), 1);
        target16 = across ? &m_sampleWidth : &m_sampleHeight;
        break;
    }
    default: return;
    }
    const long stored = target != nullptr ? *target : *target16;
    // The typed value is compared, not the limited one. If 2940 is stored and 5000 typed, the
    // limited value is 2940 again, yet the field still has to be rewritten to show it.
    if (value != stored) {
        if (target != nullptr)
            *target = static_cast<int>(v);
        else
            *target16 = static_cast<std::int16_t>(v);
        const std::uint8_t filling = m_filling;
        m_filling = 1;
        field->ChangeValue(wxString::Format("%ld", v));
        m_filling = filling;
        SyncPaneCounts();
    }
    LXMarkEdited(field, false);
    Redraw();
}

void LXImageMetric::OnLineMode(wxCommandEvent& /*event*/)
{
    if (m_lineFlag == 0) {
        m_lineFlag = 1;
        LXSetButtonPictures(m_lineButton, "userect", "userecth");
        // Both modes use m_columns, so the current count has to be saved before the other mode's
        // count replaces it. A grid of 12 by 8 with a saved line of 20 becomes 20 by 1, and the
        // next press brings back 12 by 8.
        m_savedGridColumns = m_columns;
        m_columns = m_savedLineCount;
        m_savedGridRows = m_rows;
        m_rows = 1;
    } else {
        m_lineFlag = 0;
        LXSetButtonPictures(m_lineButton, "useline", "uselineh");
        m_savedLineCount = m_columns;
        m_columns = m_savedGridColumns;
        m_rows = m_savedGridRows;
        // The grid's corners are not saved when line mode begins, so the grid returns with the
        // default rectangle.
        ResetLayout();
    }
    m_startCorner = 0;
    SyncPaneCounts();
    m_filling = 1;
    FillControls();
    m_filling = 0;
    ShowModeControls();
    Redraw();
}

void LXImageMetric::OnInitLayout(wxCommandEvent& /*event*/)
{
    ResetLayout();
    m_filling = 1;
    FillControls();
    m_filling = 0;
    Redraw();
}

void LXImageMetric::OnZoom(wxCommandEvent& event)
{
    // The event may be a local object: AddPendingEvent queues a clone, which the host handles
    // after this method has returned.
    wxCommandEvent zoom(wxEVT_MENU, kMetricTool);
    zoom.SetInt(event.GetId() == kZoomUp ? 1 : 2);
    if (m_host != nullptr)
        m_host->GetEventHandler()->AddPendingEvent(zoom);
}

void LXImageMetric::OnFitWindow(wxCommandEvent& /*event*/)
{
    wxCommandEvent fit(wxEVT_MENU, kMetricTool);
    fit.SetInt(0);
    if (m_host != nullptr)
        m_host->GetEventHandler()->AddPendingEvent(fit);
}

void LXImageMetric::StartMeasurement(bool batch)
{
    LXApp& app = wxGetApp();
    m_settings.imageWidth = static_cast<std::int16_t>(m_imageWidth);
    m_settings.imageHeight = static_cast<std::int16_t>(m_imageHeight);
    // The area is the upright rectangle around the four corners: left corners at 240 and 250 give
    // 240. It relies on corners 0 and 3 being on the left and 0 and 1 at the top. The fields have
    // 16 bits and hold coordinates up to 32767.
    m_settings.areaLeft = static_cast<std::int16_t>(std::min(m_cornerX[0], m_cornerX[3]));
    m_settings.areaTop = static_cast<std::int16_t>(std::min(m_cornerY[0], m_cornerY[1]));
    m_settings.areaRight = static_cast<std::int16_t>(std::max(m_cornerX[1], m_cornerX[2]));
    m_settings.areaBottom = static_cast<std::int16_t>(std::max(m_cornerY[3], m_cornerY[2]));
    // Copied before the command is posted, so the application has the new settings by the time the
    // host handles it. This happens even when there are no sets and no command follows.
    app.m_measureSettings = m_settings;
    if (!m_sets)
        return;
    if (LXmeasureSet* set = m_sets->Item(m_currentSet))
        StoreGridToSet(*set);
    m_sets->Write();
    wxCommandEvent command(wxEVT_MENU, m_settings.dngMode == 1 ? kDngSampler : kLabSampler);
    command.SetInt(batch ? 1 : 0);
    // The picture's file name travels with the command except in mode 1.
    if (m_settings.dngMode != 1 && m_picture != nullptr)
        command.SetString(LXLoadNarrow(m_picture->m_fileName));
    if (m_host != nullptr)
        m_host->GetEventHandler()->AddPendingEvent(command);
}

void LXImageMetric::OnOutputCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kAppendDate:
        // The check boxes change the panel's copy of the settings, which reaches the application
        // with OK or with the next measurement.
        m_settings.appendDateTime = event.IsChecked() ? 1 : 0;
        return;
    case kDisplayResults:
        m_settings.displayResults = event.IsChecked() ? 1 : 0;
        return;
    case kWriteFile:
    case kBatchFile:
        StartMeasurement(event.GetId() == kBatchFile);
        return;
    default:
        return;
    }
}

void LXImageMetric::OnSelectInputFolder(wxCommandEvent& /*event*/)
{
    LXApp& app = wxGetApp();
    const wxString caption = "Select Input Folder";
    const wxString pattern = m_settings.dngMode != 0 ? "*.dng" : "*.tif";
    wxWindow* parent = app.m_frame != nullptr ? &app.m_frame->Frame() : m_host;
    wxString folder = LXChooseFolder(caption, LXLoadNarrow(m_settings.inputFolder), 0, parent);
    if (folder.empty())
        return;
    if (StoredLength(folder) >= sizeof m_settings.inputFolder) {
        LXMessageBox("The folder's path is too long:\n" + folder, caption, wxOK | wxICON_ERROR);
        return;
    }
    // The application's shared file list is used here, so it changes even if the folder is then
    // turned down.
    app.ListFiles(folder, pattern, app.m_fileList);
    if (app.m_fileList.empty()) {
        LXMessageBox(wxString::Format("No %s files found.", pattern), caption, wxOK);
        return;
    }
    // The first listed file stands for the whole folder: its header alone is read and compared,
    // and the other files are not opened.
    LXpicture scratch;
    LXStoreNarrow(scratch.m_path, wxFileName(folder, app.m_fileList[0]).GetFullPath());
    LXheader header;
    ReadHeaderOnly(&scratch, &header);
    // The folder's pictures must have the size of the picture shown, whose layout they get.
    if (header.m_width == m_imageWidth && header.m_height == m_imageHeight) {
        std::memset(m_settings.inputFolder, 0, sizeof m_settings.inputFolder);
        LXStoreNarrow(m_settings.inputFolder, folder);
        m_inputField->ChangeValue(folder);
        // The folder's own name supplies the output name, cut at the last underscore: a folder
        // "roll12_lab" gives "roll12". A drive root has no directory part, and the test keeps Last
        // from being called on an empty array.
        const wxString last = wxFileName::DirName(folder).GetDirs().empty()
                                  ? wxString()
                                  : wxFileName::DirName(folder).GetDirs().Last();
        const int underscore = last.Find('_', true);
        std::memset(m_settings.outputName, 0, sizeof m_settings.outputName);
        if (underscore > 0)
            LXStoreNarrow(m_settings.outputName, last.Left(static_cast<size_t>(underscore)));
        m_filling = 1;
        m_outputName->ChangeValue(LXLoadNarrow(m_settings.outputName));
        m_filling = 0;
    } else {
        LXMessageBox("Dimensions do not match => " +
                         wxString::Format("%d,%d  versus  %d,%d. \n", m_imageWidth, m_imageHeight,
                                          static_cast<int>(header.m_width), static_cast<int>(header.m_height)) +
                         "Please exit Setup window and start with image of required dimensions.",
                     caption, wxOK);
    }
}

void LXImageMetric::OnSelectOutputFolder(wxCommandEvent& /*event*/)
{
    LXApp& app = wxGetApp();
    wxWindow* parent = app.m_frame != nullptr ? &app.m_frame->Frame() : m_host;
    // In contrast to the input folder, the contents are not looked at, so an empty folder is
    // accepted.
    const wxString folder = LXChooseFolder("Select Output Folder", LXLoadNarrow(m_settings.outputFolder), 0, parent);
    if (folder.empty())
        return;
    // A folder cut to fit its field would be another folder.
    if (StoredLength(folder) >= sizeof m_settings.outputFolder) {
        LXMessageBox("The folder's path is too long:\n" + folder, "Select Output Folder", wxOK | wxICON_ERROR);
        return;
    }
    std::memset(m_settings.outputFolder, 0, sizeof m_settings.outputFolder);
    LXStoreNarrow(m_settings.outputFolder, folder);
    m_outputField->ChangeValue(folder);
}

void LXImageMetric::OnShowFullText(wxCommandEvent& event)
{
    // The boxes show the stored settings, not the text in the fields; an output name typed without
    // Enter does not appear here.
    switch (event.GetId()) {
    case kShowInput:
        LXMessageBox(LXLoadNarrow(m_settings.inputFolder), "Input Folder - all characters", wxOK, m_host);
        break;
    case kShowOutput:
        LXMessageBox(LXLoadNarrow(m_settings.outputFolder), "Output Folder - all characters", wxOK, m_host);
        break;
    case kShowName:
        LXMessageBox(LXLoadNarrow(m_settings.outputName), "Output Filename - all characters", wxOK, m_host);
        break;
    default:
        break;
    }
}
