/*
 * Builds the notebook of the Files and Folders dialog: three pages of controls at fixed pixel
 * positions, kept in member pointers through which the dialog reaches them. CreatePages runs after
 * construction, stores the mode and the event value and then makes the pages in a fixed order; the
 * page creators read these two to decide what shows. In each creator a PageBuilder makes most
 * controls with a common look, and the few that need other styles are made by hand. Settings are
 * not loaded here: apart from item lists and fixed texts the controls start empty.
 */
#include "ui/dialogs/lxSFFTabs.h"

#include <initializer_list>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/checklst.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXBitmapArt.h"
#include "ui/settings/LXDialogLook.h"
#include "engine/app/LXTableBitmap.h"

namespace {

// Builds the controls of one page with the page's font and colours.
class PageBuilder {
public:
    // The builder only borrows the page and may go out of scope when the page is done: the
    // controls are children of the page, and wxWidgets destroys them with it.
    explicit PageBuilder(wxPanel* page)
        : m_page(page), m_font(LXDialogFont()), m_bold(LXHeadingFont())
    {
    }

    // The box is a sibling of the controls drawn inside it, not their parent. Their positions
    // therefore count from the page corner, and hiding or moving the box does not take them along.
    wxStaticBox* Box(const wxString& caption, int x, int y, int w, int h)
    {
        auto* box = new wxStaticBox(m_page, wxID_ANY, caption, wxPoint(x, y), wxSize(w, h));
        Light(box, m_bold);
        return box;
    }
    // A width of -1 leaves the size to wxWidgets, which fits it to the text.
    wxStaticText* Label(const wxString& text, int x, int y, int w = -1)
    {
        auto* label = new wxStaticText(m_page, wxID_ANY, text, wxPoint(x, y), wxSize(w, -1));
        Light(label, m_font);
        return label;
    }
    wxCheckBox* Check(int id, const wxString& text, int x, int y, int w = -1)
    {
        auto* box = new wxCheckBox(m_page, id, text, wxPoint(x, y), wxSize(w, -1));
        Light(box, m_font);
        return box;
    }
    wxTextCtrl* Text(int id, int x, int y, int w, bool readOnly)
    {
        // The text starts empty and the height is fixed at 20, the same as a picker button, so a
        // field and its picker line up when they share a y.
        auto* text = new wxTextCtrl(m_page, id, wxString(), wxPoint(x, y), wxSize(w, 20),
                                    wxBORDER_SIMPLE | (readOnly ? wxTE_READONLY : 0));
        Dark(text);
        return text;
    }
    // Items keep the order given, and none is selected here. An empty list is valid and makes a
    // choice that has to be filled later.
    wxChoice* Choice(int id, int x, int y, int w, std::initializer_list<wxString> items)
    {
        auto* choice = new wxChoice(m_page, id, wxPoint(x, y), wxSize(w, -1));
        for (const wxString& item : items)
            choice->Append(item);
        Dark(choice);
        return choice;
    }
    wxButton* Button(int id, const wxString& text, int x, int y, int w, int h)
    {
        auto* button = new wxButton(m_page, id, text, wxPoint(x, y), wxSize(w, h));
        Dark(button);
        return button;
    }
    // One picture for each button state: normal, under the mouse, pressed and disabled. The button
    // has no border, so it takes the page colour of Light rather than the field colour of Dark and
    // blends into the page.
    wxBitmapButton* Picker(int id, int x, int y, const wxString& tip)
    {
        auto* button = new wxBitmapButton(m_page, id, LXTableBitmap("BROWT"), wxPoint(x, y), wxSize(20, 20),
                                          wxBORDER_NONE);
        button->SetBitmapCurrent(LXTableBitmap("BROW"));
        button->SetBitmapPressed(LXTableBitmap("BROWS"));
        button->SetBitmapDisabled(LXTableBitmap("NONE"));
        button->SetToolTip(tip);
        Light(button, m_font);
        return button;
    }

private:
    // Look of what lies directly on the page: captions, labels, check boxes and pickers. The font
    // is a parameter because box captions use the heading font.
    void Light(wxWindow* w, const wxFont& font)
    {
        w->SetFont(font);
        w->SetBackgroundColour(wxGetApp().m_pageColour);
        w->SetForegroundColour(wxGetApp().m_textColour);
    }
    // Look of fields, choices and buttons: the tab colour sets them off from the page, and the
    // font is the dialog font throughout.
    void Dark(wxWindow* w)
    {
        w->SetFont(m_font);
        w->SetBackgroundColour(wxGetApp().m_tabColour);
        w->SetForegroundColour(wxGetApp().m_textColour);
    }

    wxPanel* m_page;
    wxFont m_font;
    wxFont m_bold;
};

// The page is a child of the notebook from the start but becomes a tab only through AddPage in
// CreatePages. wxTAB_TRAVERSAL lets the Tab key move between its controls.
wxPanel* NewPage(wxNotebook* book)
{
    auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                             "panel");
    page->SetBackgroundColour(wxGetApp().m_pageColour);
    page->SetForegroundColour(wxGetApp().m_textColour);
    return page;
}

}  // namespace

// Makes an empty notebook. The page controls exist only once CreatePages has run.
lxSFFTabs::lxSFFTabs(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxNotebook(parent, id, pos, size)
{
}

lxSFFTabs::~lxSFFTabs() = default;

// Call once, after construction: a second call would add three more pages and point the members at
// the new controls. A creator that returns false stops the build, leaving the pages added before
// it in place.
bool lxSFFTabs::CreatePages(int mode, int eventValue)
{
    // Both values must be stored before the first page is made, since the creators decide
    // visibility and positions from them.
    m_mode = mode;
    m_eventValue = eventValue;
    if (!CreateCapturePage())
        return false;
    AddPage(m_capturePage, "Capture + Develop", false);
    if (!CreateTilesPage())
        return false;
    AddPage(m_tilesPage, "Capture in Tiles", false);
    if (!CreateCalibratePage())
        return false;
    AddPage(m_calibratePage, "Calibrate + Multispectral", false);
    SetBackgroundColour(wxGetApp().m_pageColour);
    SetForegroundColour(wxGetApp().m_textColour);
    // The second 2 is a page index, not the mode: the pages were added as 0 capture, 1 tiles, 2
    // calibrate. A change in the order of the AddPage calls has to be followed here.
    SetSelection(mode == 2 ? 2 : 0);
    return true;
}

bool lxSFFTabs::CreateCapturePage()
{
    const LXApp& app = wxGetApp();
    m_capturePage = NewPage(this);
    PageBuilder b(m_capturePage);
    const wxString none = app.m_autoFolderNone, client = app.m_autoFolderClient, daily = app.m_autoFolderDaily;
    const wxString raw = app.m_rawFolderName, flats = app.m_flatsFolderName, flattened = app.m_flattenedFolderName;
    const wxString lowres = app.m_lowresFolderName, processed = app.m_processedFolderName;
    // Left edges of the three level choices, shared by the folder groups of this page. Each choice
    // is 105 wide, which leaves gaps of 3: 235 + 105 + 3 = 343 and 343 + 105 + 3 = 451. The
    // quality and format choices continue the row at 559 and 614.
    const int lx[3] = {235, 343, 451};

    // CAPTURE
    m_captureBox = b.Box("CAPTURE", 15, 10, 670, 76);
    // Lies on the same spot as "Auto to all", which works because it is hidden at the end of this
    // function.
    m_compress = b.Check(LXSFFId::kCompress, "Compress", 25, 60, 80);
    m_captureLabel = b.Label("Capture Folder", 25, 32, 110);
    m_captureFolderText = b.Text(wxID_ANY, 150, 28, 490, true);
    m_capturePicker = b.Picker(LXSFFId::kCapturePicker, 650, 28, "Select Raw Folder");
    m_autoToAll = b.Button(LXSFFId::kAutoToAll, "Auto to all", 25, 55, 90, 20);
    m_captureAuto = b.Check(LXSFFId::kCaptureAuto, "Autofolders", 133, 57, 100);
    // The items are the application's own level names, and their order differs between groups:
    // position 0 is the raw folder here but the daily folder in PICTURE. Look a level up by its
    // text, not by its position.
    m_captureLevels[0] = b.Choice(LXSFFId::kCaptureLevel1, lx[0], 53, 105, {raw, daily, client});
    // Level 2 gets no items here, in contrast to PICTURE and LOW RES, so it has to be filled
    // before anything can be selected in it.
    m_captureLevels[1] = b.Choice(LXSFFId::kCaptureLevel2, lx[1], 53, 105, {});
    m_captureLevels[2] = b.Choice(LXSFFId::kCaptureLevel3, lx[2], 53, 105, {none, raw});

    // FLATS
    m_flatsBox = b.Box("FLATS", 15, 97, 670, 76);
    m_captureFlats = b.Check(LXSFFId::kCaptureFlats, "Capture Flats", 25, 117, 115);
    m_flatsFolderText = b.Text(wxID_ANY, 150, 115, 490, true);
    m_flatsPicker = b.Picker(LXSFFId::kFlatsPicker, 650, 115, "Select Flatten Folder");
    m_flatsAuto = b.Check(LXSFFId::kFlatsAuto, "Autofolders", 133, 144, 100);
    m_flatsLevels[0] = b.Choice(LXSFFId::kFlatsLevel1, lx[0], 140, 105, {flats, daily, client});
    m_flatsLevels[1] = b.Choice(LXSFFId::kFlatsLevel2, lx[1], 140, 105, {});
    m_flatsLevels[2] = b.Choice(LXSFFId::kFlatsLevel3, lx[2], 140, 105, {none, flats});

    // FLATTENED
    m_flattenedBox = b.Box("FLATTENED", 15, 182, 670, 102);
    m_flattenOnCapture = b.Check(LXSFFId::kFlattenOnCapture, "Flatten on capture", 25, 202, 150);
    m_spectralReflectance = b.Check(LXSFFId::kSpectralReflectance, "Spectral Reflectance", 190, 202, 160);
    m_reflectanceText = b.Text(LXSFFId::kReflectance, 355, 200, 50, false);
    m_flattenedFolderText = b.Text(wxID_ANY, 150, 228, 490, true);
    m_flattenedPicker = b.Picker(LXSFFId::kFlattenedPicker, 650, 228, "Select Flattened Folder");
    m_flattenedAuto = b.Check(LXSFFId::kFlattenedAuto, "Autofolders", 133, 257, 100);
    m_flattenedLevels[0] = b.Choice(LXSFFId::kFlattenedLevel1, lx[0], 253, 105, {flattened, daily, client});
    m_flattenedLevels[1] = b.Choice(LXSFFId::kFlattenedLevel2, lx[1], 253, 105, {});
    m_flattenedLevels[2] = b.Choice(LXSFFId::kFlattenedLevel3, lx[2], 253, 105, {none, flattened});
    m_msb = b.Check(LXSFFId::kMsb, "MSB", 565, 257, 60);

    // PICTURE
    m_pictureBox = b.Box("PICTURE", 15, 295, 670, 76);
    // The switches end at x = 25 + 150 = 175, so the folder field of this group starts at 180
    // instead of 150. Its width of 460 keeps the right edge at 640, in line with the 490 wide
    // fields of the other groups.
    m_processOnCapture = b.Check(LXSFFId::kProcessOnCapture, "Process on capture", 25, 311, 150);
    m_processFlattened = b.Check(LXSFFId::kProcessFlattened, "Process flattened file", 25, 330, 150);
    m_processFlattened->SetToolTip("Process flattened file on capture");
    m_processed16Bit = b.Check(LXSFFId::kProcessed16Bit, "16-bit", 25, 349, 150);
    // The three switches of the group take the room left of the folder field.
    m_processedFolderText = b.Text(wxID_ANY, 180, 313, 460, true);
    m_processedPicker = b.Picker(LXSFFId::kProcessedPicker, 650, 313, "Select Picture Folder");
    m_processedAuto = b.Check(LXSFFId::kProcessedAuto, "Autofolders", 133, 344, 100);
    m_processedLevels[0] = b.Choice(LXSFFId::kProcessedLevel1, lx[0], 340, 105, {daily, client, processed});
    m_processedLevels[1] = b.Choice(LXSFFId::kProcessedLevel2, lx[1], 340, 105, {daily, client, none, processed});
    m_processedLevels[2] = b.Choice(LXSFFId::kProcessedLevel3, lx[2], 340, 105, {none, processed});
    // Position 0 reads "1" and position 9 reads "10", so the number shown is the position plus
    // one.
    m_processedQuality = b.Choice(LXSFFId::kProcessedQuality, 559, 340, 52, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    m_processedFormat = b.Choice(LXSFFId::kProcessedFormat, 614, 340, 62, {"Tif", "Jpg"});

    // LOW RES
    m_lowResBox = b.Box("LOW RES", 15, 380, 670, 76);
    m_lowResLabel = b.Label("Low-res Folder", 25, 402, 110);
    // Read-only like its sister boxes: the base folder changes only through its picker.
    m_lowResFolderText = b.Text(wxID_ANY, 150, 398, 490, true);
    m_lowResPicker = b.Picker(LXSFFId::kLowResPicker, 650, 398, "Select Low-res Folder");
    m_lowResMode = b.Choice(LXSFFId::kLowResMode, 25, 425, 105, {"No Low Res", "On Capture", "On Develop", "Always"});
    m_lowResAuto = b.Check(LXSFFId::kLowResAuto, "Autofolders", 133, 429, 100);
    m_lowResLevels[0] = b.Choice(LXSFFId::kLowResLevel1, lx[0], 425, 105, {daily, client, none, lowres});
    m_lowResLevels[1] = b.Choice(LXSFFId::kLowResLevel2, lx[1], 425, 105, {daily, client, none, lowres});
    m_lowResLevels[2] = b.Choice(LXSFFId::kLowResLevel3, lx[2], 425, 105, {none, lowres});
    m_lowResQuality = b.Choice(LXSFFId::kLowResQuality, 559, 425, 52, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    m_lowResFormat = b.Choice(LXSFFId::kLowResFormat, 614, 425, 62, {"Tif", "Jpg"});

    // AUTO FOLDERS
    m_autoFoldersBox = b.Box("AUTO FOLDERS", 15, 465, 330, 150);
    m_clientLabel = b.Label("Client Folder", 25, 487, 78);
    // The three entries need different controls below, and those share the same places: the client
    // box and the first part choice both sit at 105, 518, the import picker and the first
    // character count both at 310, 520. The loop at the end shows all of them in the set-up mode,
    // so the ones not wanted have to be hidden afterwards.
    m_clientMode = b.Choice(LXSFFId::kClientMode, 105, 482, 200, {"Enter client", "IPTC derived", "Select from imported"});
    m_clientChrsLabel = b.Label("Chrs", 310, 503, 30);
    // PageBuilder has no combo box, so this one is made by hand and given the same font and
    // colours that Dark would set.
    m_clientCombo = new wxComboBox(m_capturePage, LXSFFId::kClient, "Client", wxPoint(105, 518), wxSize(200, -1));
    m_clientCombo->SetFont(LXDialogFont());
    m_clientCombo->SetBackgroundColour(app.m_tabColour);
    m_clientCombo->SetForegroundColour(app.m_textColour);
    m_importPicker = b.Picker(LXSFFId::kImportPicker, 310, 520, "Select Text File");
    m_clientPart[0] = b.Choice(LXSFFId::kClientPart1, 105, 518, 200, {});
    m_clientChars[0] = b.Text(LXSFFId::kClientChars1, 310, 520, 30, false);
    m_clientPart[1] = b.Choice(LXSFFId::kClientPart2, 105, 548, 200, {});
    m_clientChars[1] = b.Text(LXSFFId::kClientChars2, 310, 550, 30, false);
    m_dailyLabel = b.Label("Daily Folder", 25, 587, 78);
    m_dailyText = b.Text(wxID_ANY, 105, 583, 130, true);
    m_today = b.Button(LXSFFId::kToday, "Today", 245, 580, 70, 25);

    // FILE NAME
    m_fileNameBox = b.Box("FILE NAME", 365, 465, 320, 150);
    m_appendDateTime = b.Check(LXSFFId::kAppendDateTime, "Append date / time to file name", 375, 483, 230);
    m_fileChrsLabel = b.Label("Chrs", 645, 485, 30);
    m_fileNameLabel = b.Label("File Name", 375, 527, 62);
    m_fileNameIptc = b.Check(LXSFFId::kFileNameIptc, " IPTC", 375, 505, 62);
    // Overlaps the first part choice, which starts two pixels higher at the same x and width. As
    // in the client group, only one of the two can usefully show at a time.
    m_fileNameText = b.Text(LXSFFId::kFileName, 440, 504, 200, false);
    m_filePart[0] = b.Choice(LXSFFId::kFilePart1, 440, 502, 200, {});
    m_fileChars[0] = b.Text(LXSFFId::kFileChars1, 645, 504, 30, false);
    m_filePart[1] = b.Choice(LXSFFId::kFilePart2, 440, 530, 200, {});
    m_fileChars[1] = b.Text(LXSFFId::kFileChars2, 645, 532, 30, false);
    m_resetOnNewName = b.Check(LXSFFId::kResetOnNewName, "Reset on new File Name", 375, 560, 160);
    m_fileNumberLabel = b.Label("File Number", 375, 589, 68);
    m_fileNumberText = b.Text(LXSFFId::kFileNumber, 445, 585, 40, false);
    m_digitsLabel = b.Label("Digits", 495, 589, 35);
    m_digitsText = b.Text(LXSFFId::kDigits, 532, 585, 35, false);
    m_alpha = b.Check(LXSFFId::kAlpha, "Alpha", 580, 587, 55);
    // Sits below both boxes, which end at 465 + 150 = 615, since it belongs to neither of them
    // alone.
    m_iptcDialog = b.Button(LXSFFId::kIptcDialog, "IPTC Dialog", 305, 620, 100, 25);

    // Every control shows in the set-up mode only, but for "16-bit"; "Compress" never shows, and
    // "Auto to all" only in the set-up mode of the second edition.
    const bool setup = m_mode == 0;
    // Must run after the last control is made: it walks the direct children of the page, and a
    // control added later would stay visible in every mode. Labels and boxes are covered too, as
    // they are children of the page like the rest.
    for (wxWindow* child : m_capturePage->GetChildren())
        child->Show(setup);
    // The exceptions have to follow the loop, which would otherwise overwrite them.
    m_processed16Bit->Show();
    m_compress->Hide();
    m_autoToAll->Show(setup && app.m_edition == 2);
    return true;
}

// Makes the full grid of 6 by 18 tile buttons whatever number of rows and columns is in use; the
// grid size does not change which buttons exist.
bool lxSFFTabs::CreateTilesPage()
{
    m_tilesPage = NewPage(this);
    PageBuilder b(m_tilesPage);
    b.Label("Number of columns", 25, 24, 120);
    m_tileColumns = b.Choice(LXSFFId::kTileColumns, 150, 20, 60, {});
    // Position 0 stands for one column, so a count of n is item n - 1. The rows choice works the
    // same way up to 6.
    for (int c = 1; c <= 18; ++c)
        m_tileColumns->Append(wxString::Format("%d", c));
    b.Label("Number of rows", 25, 54, 120);
    m_tileRows = b.Choice(LXSFFId::kTileRows, 150, 50, 60, {"1", "2", "3", "4", "5", "6"});
    auto* help = b.Label("The tile buttons toggle through 'Not selected', 'Selected', 'Done'. Only one tile may be "
                         "'Selected'. A\nwarning message is displayed if more than one tile is 'Selected'. The user "
                         "sets the button states.",
                         25, 88, 640);
    // Label sets only a width. The text has two lines, so its height is fixed at 30, both as the
    // minimum and as the current size.
    help->SetMinSize(wxSize(640, 30));
    help->SetSize(wxSize(640, 30));
    const char* const legend[3][2] = {{"tileNormal", "=not selected"}, {"tileCheck", "=selected"}, {"tileDone", "=done"}};
    // The legend entries start at 25, 145 and 265. Each text begins 18 to the right of its 13 wide
    // picture, and the last one ends at 265 + 18 + 90 = 373, clear of the button at 400.
    int x = 25;
    for (const auto& entry : legend) {
        auto* bitmap = new wxStaticBitmap(m_tilesPage, wxID_ANY, LXTableBitmap(entry[0]), wxPoint(x, 134), wxSize(13, 13));
        bitmap->SetBackgroundColour(wxGetApp().m_pageColour);
        b.Label(entry[1], x + 18, 133, 90);
        x += 120;
    }
    m_clearTiles = b.Button(LXSFFId::kClearTiles, "Clear tiles", 400, 130, 100, 20);
    m_tileMessage = b.Text(wxID_ANY, 25, 180, 460, true);
    // Row labels use the same y formula as the tiles, 260 + 18 * (r - 1). Column labels use the
    // tiles' step of 24 but start 3 further left; both formulas must change together with those of
    // the buttons below.
    for (int r = 1; r <= 6; ++r)
        b.Label(wxString::Format("R%02d", r), 60, 260 + 18 * (r - 1), 30);
    for (int c = 1; c <= 18; ++c)
        b.Label(wxString::Format("C%02d", c), 92 + 24 * (c - 1), 240, 24);
    // Loaded once before the loops and shared by all 108 buttons.
    const wxBitmap normal = LXTableBitmap("tileNormal"), none = LXTableBitmap("tileNone");
    for (int r = 1; r <= 6; ++r) {
        for (int c = 1; c <= 18; ++c) {
            // Row and column count from 1 in the id and the labels but from 0 in the position: R02
            // C03 lands at x = 95 + 48 = 143, y = 260 + 18 = 278.
            auto* tile = new wxBitmapButton(m_tilesPage, TileId(r, c), normal, wxPoint(95 + 24 * (c - 1), 260 + 18 * (r - 1)),
                                            wxSize(13, 13), wxBORDER_NONE);
            // A disabled tile is drawn with this picture, so enabling or disabling a button is
            // enough to change its look.
            tile->SetBitmapDisabled(none);
            tile->SetBackgroundColour(wxGetApp().m_pageColour);
            // Row-major index from 0: R02 C03 is 18 + 2 = 20, and R06 C18 is 90 + 17 = 107, the
            // last one. This is the order of the id range, where 8011 + 107 = 8118.
            m_tiles[18 * (r - 1) + (c - 1)] = tile;
        }
    }
    m_tileSubFolder = b.Check(LXSFFId::kTileSubFolder, "Add a subfolder named col,row  ", 95, 380, 200);
    m_tileAppendToAutoFolder = b.Check(LXSFFId::kTileAppendToAutoFolder, "Append col,row to auto subfolder  ", 95, 402, 260);
    m_tileAppendToFileName = b.Check(LXSFFId::kTileAppendToFileName, "Append col,row to filename  ", 95, 424, 260);
    m_tileSwapColRow = b.Check(LXSFFId::kTileSwapColRow, "Swap col,row to row,col", 95, 446, 260);
    // Outside the set-up mode the page stays in the notebook as an empty tab, which keeps the
    // calibrate page at index 2.
    for (wxWindow* child : m_tilesPage->GetChildren())
        child->Show(m_mode == 0);
    return true;
}

// Finds the button for a control id, whether it is visible or not, and gives null for an id that
// is no picker. Valid after CreatePages. A picker added to a page needs its own case here.
wxBitmapButton* lxSFFTabs::Picker(int id) const
{
    switch (id) {
    case LXSFFId::kCapturePicker: return m_capturePicker;
    case LXSFFId::kFlatsPicker: return m_flatsPicker;
    case LXSFFId::kFlattenedPicker: return m_flattenedPicker;
    case LXSFFId::kProcessedPicker: return m_processedPicker;
    case LXSFFId::kLowResPicker: return m_lowResPicker;
    case LXSFFId::kImportPicker: return m_importPicker;
    case LXSFFId::kWhiteBalancePicker: return m_whiteBalancePicker;
    case LXSFFId::kTargetPicker: return m_targetPicker;
    case LXSFFId::kColorFolderPicker: return m_colorFolderPicker;
    default: return nullptr;
    }
}

// Lays both groups out for the set-up first, then hides the target group and moves the
// multispectral one up when the develop set-up asks for it.
bool lxSFFTabs::CreateCalibratePage()
{
    const LXApp& app = wxGetApp();
    m_calibratePage = NewPage(this);
    PageBuilder b(m_calibratePage);

    // TARGET CAPTURE
    m_targetBox = b.Box("TARGET CAPTURE", 15, 25, 670, 90);
    m_captureTargets = b.Check(LXSFFId::kCaptureTargets, "Capture Targets", 25, 47, 120);
    m_targetFolderText = b.Text(wxID_ANY, 150, 45, 490, true);
    m_targetPicker = b.Picker(LXSFFId::kTargetPicker, 650, 45, "Select Target Folder");
    m_targetAuto = b.Check(LXSFFId::kTargetAuto, "Autofolders", 25, 80, 110);
    // The box can show a state set by code, but the user cannot change it.
    m_targetAuto->Disable();
    // Levels 1 and 2 offer the same three names, level 3 just the target folder. The row has its
    // own left edges, 110 apart, and not those of the capture page.
    m_targetLevels[0] = b.Choice(LXSFFId::kTargetLevel1, 150, 76, 105, {app.m_targetFolderName, app.m_autoFolderDaily, app.m_autoFolderClient});
    m_targetLevels[1] = b.Choice(LXSFFId::kTargetLevel2, 260, 76, 105, {app.m_targetFolderName, app.m_autoFolderDaily, app.m_autoFolderClient});
    m_targetLevels[2] = b.Choice(LXSFFId::kTargetLevel3, 370, 76, 105, {app.m_targetFolderName});

    // MULTISPECTRAL
    m_multispectralBox = b.Box("MULTISPECTRAL", 15, 140, 670, 470);
    m_developOnCapture = b.Check(LXSFFId::kDevelopOnCapture, "Multispectral develop on capture", 25, 162, 250);
    m_multispectralDisplay = b.Check(LXSFFId::kMultispectralDisplay, "Multispectral display after develop", 300, 162, 260);
    // Made by hand for its styles: the text is centred over the list, which has the same x and
    // width, and wxST_NO_AUTORESIZE keeps the label from shrinking to its text, which would undo
    // the centring.
    auto* heading = new wxStaticText(m_calibratePage, wxID_ANY, "Select wavelengths for multispectral develop",
                                     wxPoint(40, 188), wxSize(615, -1), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    heading->SetFont(LXDialogFont());
    heading->SetBackgroundColour(app.m_pageColour);
    heading->SetForegroundColour(app.m_textColour);
    // Starts without rows. wxLB_EXTENDED lets the user highlight several rows at once;
    // highlighting is separate from the check marks.
    m_wavelengths = new wxCheckListBox(m_calibratePage, LXSFFId::kWavelengths, wxPoint(40, 206), wxSize(615, 220), 0, nullptr,
                                       wxLB_EXTENDED);
    // A fixed-width font, so that characters at the same place in different rows stand below each
    // other.
    m_wavelengths->SetFont(wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    m_wavelengths->SetBackgroundColour(app.m_tabColour);
    m_wavelengths->SetForegroundColour(app.m_textColour);
    b.Label("Color calibration", 25, 440, 120);
    m_colorCalibration = b.Choice(LXSFFId::kColorCalibration, 150, 436, 490, {});
    m_whiteBalance = b.Check(LXSFFId::kWhiteBalance, "White Balance", 25, 468, 120);
    m_whiteBalanceFolderText = b.Text(wxID_ANY, 150, 466, 490, true);
    m_whiteBalancePicker = b.Picker(LXSFFId::kWhiteBalancePicker, 650, 466, "Select Folder");
    m_whiteBalanceFile = b.Choice(LXSFFId::kWhiteBalanceFile, 150, 492, 490, {});
    b.Label("Color Folder", 25, 534, 120);
    // Takes the place of the colour folder field made next; the end of this function shows one or
    // the other.
    m_pictureFolderUsed = new wxStaticText(m_calibratePage, wxID_ANY, " (Picture Folder Used) ", wxPoint(150, 534));
    m_pictureFolderUsed->SetFont(LXHeadingFont());
    m_pictureFolderUsed->SetBackgroundColour(app.m_pageColour);
    m_pictureFolderUsed->SetForegroundColour(app.m_textColour);
    // Can be typed into, unlike the other folder fields on these pages, which change through their
    // pickers.
    m_colorFolderText = b.Text(wxID_ANY, 150, 530, 490, false);
    m_colorFolderPicker = b.Picker(LXSFFId::kColorFolderPicker, 650, 530, "Select Folder");
    b.Label("Output Color File", 25, 560, 120);
    m_outputFileText = b.Text(wxID_ANY, 150, 556, 490, false);
    m_useFilePrefix = b.Check(LXSFFId::kUseFilePrefix, "Use file prefix", 25, 582, 120);
    m_multispectral16Bit = b.Check(LXSFFId::kMultispectral16Bit, "16-bit", 150, 582, 80);
    m_outputColorSpace =
        b.Choice(LXSFFId::kOutputColorSpace, 250, 578, 110, {"CIE L*a*b D50", "sRGB", "Adobe RGB", "Wide Gamut RGB", "Pro Photo RGB"});
    m_outputQuality = b.Choice(LXSFFId::kOutputQuality, 370, 578, 45, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    m_outputFormat = b.Choice(LXSFFId::kOutputFormat, 425, 578, 55, {"Tif", "Jpg"});

    // The target group belongs to the set-up; the develop set-up shows only the multispectral one.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_targetBox, m_captureTargets, m_targetFolderText, m_targetPicker,
                                                        m_targetAuto, m_targetLevels[0], m_targetLevels[1],
                                                        m_targetLevels[2]})
        w->Show(m_mode == 0);
    // With the target group hidden, everything from the multispectral box down moves up by
    // kDevelopLift to close the gap. Working through the children of the page also catches the
    // labels that have no member pointer.
    if (m_mode == 2) {
        // Read once before the loop because the box is itself one of the children moved: a limit
        // taken from it inside the loop would shift halfway through. At creation the box is at 140
        // and the target controls start at 80 or above, so those stay put.
        const int groupTop = m_multispectralBox->GetPosition().y;
        for (wxWindow* w : m_calibratePage->GetChildren())
            if (w->GetPosition().y >= groupTop)
                w->Move(w->GetPosition().x, w->GetPosition().y - kDevelopLift);
    }
    // The colour folder can be chosen only in the develop set-up with event value 0. In every
    // other case the label says that the picture folder is used, and the opposite conditions keep
    // field and label from showing together.
    const bool colorFolder = m_mode == 2 && m_eventValue == 0;
    m_colorFolderText->Show(colorFolder);
    m_colorFolderPicker->Show(colorFolder);
    m_pictureFolderUsed->Show(!colorFolder);
    return true;
}
