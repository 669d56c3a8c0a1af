/*
 * Lets the user edit a set of level ranges, each with a low and a high display level and a colour,
 * through controls placed in a host window. Open loads the table of named sets and copies the
 * current entry into m_record, the working copy that the fields and the application's meter ranges
 * are filled from. Typing only marks a field as edited; Enter reads it into the working copy,
 * MarkUntitled moves the change off a fixed set, and RefreshAll shows the result and queues the
 * range marks command. While m_updating is set, the text handlers ignore what the code itself
 * writes.
 */
#include "engine/app/LXFrameIds.h"
#include "ui/tools/LXImageRange.h"

#include <algorithm>
#include <cstring>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXUnits.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXLeadingInteger.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/settings/LXSetEditor.h"
#include "ui/tools/LXRangeMap.h"
#include "ui/tools/LXToolControls.h"

namespace {
constexpr int kRangeMarks = LXId::kRangeMarks;
// The unit passed to FormatLevel for colour components, which are read back as plain integers
// whatever unit the level fields are shown in.
constexpr int kActualUnit = 1;
}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(LXImageRange, LXImageParent)
    EVT_BUTTON(LXImageRange::kExit, LXImageRange::OnExit)
    EVT_CHOICE(LXImageRange::kSetChoice, LXImageRange::OnSetChoice)
    EVT_BUTTON(LXImageRange::kSetsButton, LXImageRange::OnSetsMenu)
    EVT_BUTTON(LXImageRange::kColourTable, LXImageRange::OnColourTable)
    EVT_CHOICE(LXImageRange::kRangeNumber, LXImageRange::OnRangeNumber)
    EVT_CHECKBOX(LXImageRange::kColoursOn, LXImageRange::OnColoursOnOff)
    EVT_COMMAND_RANGE(LXImageRange::kRed, LXImageRange::kBlue, wxEVT_TEXT, LXImageRange::OnColourText)
    EVT_COMMAND_RANGE(LXImageRange::kRed, LXImageRange::kBlue, wxEVT_TEXT_ENTER, LXImageRange::OnColourEnter)
    EVT_COMMAND_RANGE(LXImageRange::kFirstLevel, LXImageRange::kLastLevel, wxEVT_TEXT, LXImageRange::OnLevelText)
    EVT_COMMAND_RANGE(LXImageRange::kFirstLevel, LXImageRange::kLastLevel, wxEVT_TEXT_ENTER,
                      LXImageRange::OnLevelEnter)
wxEND_EVENT_TABLE()
// clang-format on

LXImageRange::LXImageRange(wxWindow* host, LXpicture* picture, LXimage* image)
    : LXImageParent(host, picture, image, "Range")
{}

// The controls go first because the legend was given a pointer to this panel and must not outlive
// its members. The base destructor calls DeleteControls again and then finds an empty list.
LXImageRange::~LXImageRange()
{
    RemoveControls();
    // Releasing a loaded table rewrites its file; a table that could not be read is left alone.
    m_sets.reset();
}

bool LXImageRange::Open()
{
    m_sets = std::make_unique<LXRangeSetList>(wxGetApp().SetsFolder());
    if (!LXLoadToolSets(*m_sets, "Range Sets")) {
        // Nothing read: the file stays as it is.
        m_sets.reset();
        return false;
    }
    // If the table has no entry at this index, TakeWorkingCopy leaves m_record null, and
    // UpdateControls and the editing handlers return early on that.
    m_currentSet = m_sets->CurrentIndex();
    TakeWorkingCopy(m_currentSet);
    // Keeps the text handlers from marking a field as edited while the fields are being built. The
    // flag is a plain switch, not a counter: UpdateControls, reached through RefreshAll, already
    // clears it.
    m_updating = 1;
    CreateControls();
    FillSetChoice();
    RefreshAll();
    m_updating = 0;
    m_rangeChoice->SetSelection(m_currentRange);
    m_setChoice->SetSelection(m_currentSet);
    return true;
}

// Replaces the working copy with a copy of table entry n, so that edits change the copy and not
// the entry itself. An index without an entry leaves the old working copy in place.
void LXImageRange::TakeWorkingCopy(int n)
{
    const LXrangeSet* set = m_sets ? m_sets->Item(static_cast<std::int16_t>(n)) : nullptr;
    if (set == nullptr)
        return;
    m_record = std::make_unique<LXrangeSet>(*set);
    // Levels and colour components are display levels: a file may hold larger numbers, which
    // the view and the fields would read otherwise than the legend.
    for (int k = 0; k < kLXRangeCount; ++k) {
        // Field by field, by value: the set is a packed record.
        LXrangeSet& r = *m_record;
        // The fields are unsigned, so only the upper bound needs a check: 300 becomes 255 and 40
        // stays. The unary plus makes a temporary value, because std::min takes references and a
        // packed field cannot be bound to one.
        r.low[k] = std::min<std::uint16_t>(+r.low[k], 255);
        r.high[k] = std::min<std::uint16_t>(+r.high[k], 255);
        r.red[k] = std::min<std::uint16_t>(+r.red[k], 255);
        r.green[k] = std::min<std::uint16_t>(+r.green[k], 255);
        r.blue[k] = std::min<std::uint16_t>(+r.blue[k], 255);
    }
}

void LXImageRange::CreateControls()
{
    // Taken before the first control is made: the call at the end of this method uses the list to
    // tell the panel's new controls from children the host already had.
    const std::vector<wxWindow*> before = LXChildrenOf(m_host);
    wxWindow* host = m_host;
    LXApp& app = wxGetApp();
    m_exit = new wxButton(host, kExit, "Exit", wxPoint(2, 2), wxSize(35, 43));
    // Every level and colour field as wide as its widest text needs in the toolkit's font (the
    // extremes of each level unit: "100", "255", "10.0"); the columns and everything right of
    // them follow that width.
    std::vector<wxString> widest;
    for (int unit : {LXUnits::InkDensity, LXUnits::Actual, LXUnits::Zone})
        for (int level : {0, 255}) {
            wxString text;
            app.FormatLevel(level, text, false, unit);
            widest.push_back(text);
        }
    // The first field is made with a provisional width and then fitted to the widest text; the
    // width it ends up with is used for the other number fields.
    m_levels[0] = LXMakeNumberField(host, kFirstLevel, wxPoint(40, 2), wxSize(30, 20), "0");
    const int width = LXFitNumberField(m_levels[0], widest);
    // With a width of 30 the pitch is 32: the seven columns start at 40, 72 and so on to 232, and
    // the swatch follows at 40 + 7 * 32 = 264.
    const int pitch = width + 2;
    // Even indices hold the low ends and odd ones the high ends, and the ids run in the same
    // order. The handlers rely on this to get from an id back to a range and its end. The low
    // field of the first range already exists, so it is not made again.
    for (int i = 0; i < kLXRangeCount; ++i) {
        const int x = 40 + pitch * i;
        if (i > 0)
            m_levels[2 * i] = LXMakeNumberField(host, kFirstLevel + 2 * i, wxPoint(x, 2), wxSize(width, 20), "0");
        m_levels[2 * i + 1] =
            LXMakeNumberField(host, kFirstLevel + 2 * i + 1, wxPoint(x, 24), wxSize(width, 20), "255");
    }
    const int swatchX = 40 + pitch * kLXRangeCount;
    m_swatch = new wxTextCtrl(host, wxID_ANY, wxString(), wxPoint(swatchX, 2), wxSize(13, 20),
                              wxBORDER_SIMPLE | wxTE_READONLY);
    for (int c = 0; c < 3; ++c)
        m_colours[c] =
            LXMakeNumberField(host, kRed + c, wxPoint(swatchX + 16 + pitch * c, 2), wxSize(width, 20));
    // The second row below the colour fields, and the legend after the wider of the two rows.
    const int shift = swatchX - 308;
    wxArrayString numbers;
    for (int i = 1; i <= kLXRangeCount; ++i)
        numbers.Add(wxString::Format("%d", i));
    m_rangeChoice = new wxChoice(host, kRangeNumber, wxPoint(308 + shift, 24), wxSize(50, -1), numbers);
    m_rangeChoice->SetToolTip("Range number");
    m_colourButton = LXMakePictureButton(host, kColourTable, wxPoint(362 + shift, 24), wxSize(26, 22), LXButtonPictures{"286", "284", "285", ""},
                                         "Select from color table");
    m_coloursOn = new wxCheckBox(host, kColoursOn, wxString(), wxPoint(394 + shift, 26));
    m_coloursOn->SetToolTip("Range colors on/off");
    // Building the panel turns the colours on whatever the preference held before. The preference
    // is set directly because SetValue raises no event that would bring OnColoursOnOff into play.
    app.RangePrefs().coloursOn = 1;
    m_coloursOn->SetValue(true);
    const int legendX = 444 + shift;
    m_rangeMap = new LXRangeMap(this, host, kLegend, wxPoint(legendX, 2), wxSize(kLXLegendWidth, 24));
    m_setChoice = new wxChoice(host, kSetChoice, wxPoint(legendX, 28), wxSize(170, -1));
    m_setChoice->SetFont(LXPanelFont());
    // A choice on GTK is taller than the layout's; it goes up to the legend where the pane would
    // cut it off.
    const int roomAbove = host->GetClientSize().y - m_setChoice->GetSize().y;
    // The legend ends at y = 26, so the choice never goes higher than that. In a pane 52 pixels
    // high, a choice of 34 leaves 18 above it and is placed at 26.
    if (roomAbove < 28)
        m_setChoice->Move(legendX, std::max(26, roomAbove));
    m_setsButton = LXMakePictureButton(host, kSetsButton, wxPoint(legendX + 174, 28), wxSize(20, 20), LXButtonPictures{"17", "15", "16", "1"});
    m_setsLabel = new wxStaticText(host, wxID_ANY, " Range Sets", wxPoint(legendX + 198, 31), wxSize(200, -1));
    // Must stay after the last control is made: a control created later would not come into the
    // panel's keeping and would remain in the host when the panel goes.
    LXOwnNewChildren(*this, m_host, before);
}

// DeleteControls leaves the panel's own pointers dangling, so each is set to null here;
// UpdateControls and the Enter handlers test for that. The working copy goes too, which stops the
// handlers that need one.
void LXImageRange::RemoveControls()
{
    DeleteControls();
    // Takes the pointer by reference so that the member itself is cleared and not a copy of it.
    auto drop = [](auto*& control) {
        control = nullptr;
    };
    drop(m_exit);
    for (auto*& f : m_levels)
        drop(f);
    drop(m_swatch);
    for (auto*& f : m_colours)
        drop(f);
    drop(m_rangeChoice);
    drop(m_colourButton);
    drop(m_coloursOn);
    drop(m_rangeMap);
    drop(m_setChoice);
    drop(m_setsButton);
    drop(m_setsLabel);
    m_record.reset();
}

// Rebuilds the list in table order, so that a position in the choice is also the set's index in
// the table; OnSetChoice depends on this.
void LXImageRange::FillSetChoice()
{
    if (m_setChoice == nullptr || !m_sets)
        return;
    m_setChoice->Clear();
    for (std::int16_t i = 0; i < m_sets->Count(); ++i)
        m_setChoice->Append(LXLoadNarrow(m_sets->Item(i)->name));
    m_setChoice->SetSelection(m_currentSet);
    // The choice as wide as its longest name needs (at least the layout's 170 pixels), the
    // button and the label after it.
    m_setChoice->InvalidateBestSize();
    const wxRect choice(m_setChoice->GetPosition(),
                        wxSize(std::max(170, m_setChoice->GetBestSize().x), m_setChoice->GetSize().y));
    m_setChoice->SetSize(choice);
    // GetRight is the last pixel inside the rectangle, so adding 5 leaves a gap of 4. For a choice
    // 170 wide at x the button lands at x + 174 and the label at x + 198, the offsets
    // CreateControls uses.
    if (m_setsButton != nullptr)
        m_setsButton->Move(choice.GetRight() + 5, m_setsButton->GetPosition().y);
    if (m_setsLabel != nullptr)
        m_setsLabel->Move(choice.GetRight() + 29, m_setsLabel->GetPosition().y);
}

// Writes the working copy into all fields, paints the current range's two level fields in its
// colour, and hands the ranges to the application. Does nothing before the controls exist or
// without a working copy.
void LXImageRange::UpdateControls()
{
    if (!m_record || m_levels[0] == nullptr)
        return;
    LXApp& app = wxGetApp();
    const int k = m_currentRange;
    const wxColour colour(m_record->red[k] & 0xFF, m_record->green[k] & 0xFF, m_record->blue[k] & 0xFF);
    const int mean = (m_record->red[k] + m_record->green[k] + m_record->blue[k]) / 3;
    // Picks readable text for the coloured fields. Red 200, green 40, blue 40 has a mean of 93 and
    // gets white; pure green has a mean of only 85 but is bright to the eye, so the limit on green
    // gives it black.
    const wxColour contrast = m_record->green[k] <= 196 && mean < 128 ? *wxWHITE : *wxBLACK;
    m_updating = 1;
    for (int i = 0; i < kLXRangeCount; ++i) {
        for (int end = 0; end < 2; ++end) {
            wxTextCtrl* field = m_levels[2 * i + end];
            wxString text;
            app.FormatLevel(end == 0 ? m_record->low[i] : m_record->high[i], text, false);
            field->SetBackgroundColour(i == k ? colour : BackColour());
            field->SetForegroundColour(i == k ? contrast : TextColour());
            // ChangeValue, unlike SetValue, sends no text event, so showing a value does not mark
            // the field as edited.
            field->ChangeValue(text.Strip(wxString::leading));
            field->Refresh();
        }
    }
    const std::uint16_t components[3] = {m_record->red[k], m_record->green[k], m_record->blue[k]};
    for (int c = 0; c < 3; ++c) {
        wxString text;
        app.FormatLevel(components[c], text, false, kActualUnit);
        m_colours[c]->SetForegroundColour(TextColour());
        m_colours[c]->ChangeValue(text);
        m_colours[c]->Refresh();
    }
    m_colours[0]->SetInsertionPointEnd();
    m_swatch->SetBackgroundColour(colour);
    m_swatch->Refresh();
    m_updating = 0;
    // Setting the selection from code raises no choice event, so this does not lead back into
    // OnRangeNumber.
    m_rangeChoice->SetSelection(k);
    // The copy starts at low and is as long as the application's array. Where that exceeds low
    // itself it runs on into the fields behind it, so the order and packing of the record's arrays
    // must match that array.
    std::memcpy(app.m_meterRange, m_record->low, sizeof(app.m_meterRange));
}

// Queued, so the command runs after the current handler has returned. It enters at the top of the
// host's handler chain; the panel's event table has no entry for it, so it travels on to the host.
void LXImageRange::PostRangeMarks()
{
    if (m_host != nullptr)
        m_host->GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, kRangeMarks));
}

// Updates the application's ranges before queueing the marks command, so the new values are in
// place when that command runs.
void LXImageRange::RefreshAll()
{
    UpdateControls();
    if (m_rangeMap != nullptr)
        m_rangeMap->Refresh(false);
    PostRangeMarks();
}

// Keeps a fixed set unchanged in the table when its ranges are edited: the working copy is renamed
// "Untitled", loses its fixed flag, is stored under that name and becomes the current set. The
// edit must already be in the working copy when this is called.
void LXImageRange::MarkUntitled()
{
    if (!m_sets || !m_record)
        return;
    const LXrangeSet* current = m_sets->Item(m_currentSet);
    if (current == nullptr || current->fixed == 0)
        return;
    // Stays -1 when no set has the name. The first match ends the search and is overwritten, so
    // repeated edits of fixed sets do not pile up untitled entries.
    std::int16_t untitled = -1;
    for (std::int16_t i = 0; i < m_sets->Count() && untitled < 0; ++i)
        if (LXFieldEquals(m_sets->Item(i)->name, "Untitled"))
            untitled = i;
    // Cleared first so that no bytes of a longer old name remain behind the new one.
    std::memset(m_record->name, 0, sizeof m_record->name);
    LXStoreNarrow(m_record->name, "Untitled");
    m_record->fixed = 0;
    if (untitled < 0) {
        m_sets->AppendNew();
        // The new entry is the last one: with five sets before the append, its index is 5. Only
        // this branch refills the choice, since reusing an entry changes no name in the list.
        m_currentSet = static_cast<std::int16_t>(m_sets->Count() - 1);
        m_sets->Set(m_currentSet, *m_record);
        m_sets->SetCurrent(m_currentSet);
        FillSetChoice();
    } else {
        m_currentSet = untitled;
        m_sets->Set(m_currentSet, *m_record);
        m_sets->SetCurrent(m_currentSet);
    }
    if (m_setChoice != nullptr) {
        m_setChoice->SetSelection(m_currentSet);
        m_setChoice->Refresh();
    }
}

void LXImageRange::ChooseColour(wxWindow* parent)
{
    if (!m_record)
        return;
    const int k = m_currentRange;
    const std::optional<wxColour> chosen = LXChooseColour(wxColour(), wxString(), parent);
    // Empty when no colour was chosen, and the range then keeps its components. A wxColour
    // component is 0 to 255, so it needs no limiting here.
    if (chosen) {
        m_record->red[k] = chosen->Red();
        m_record->green[k] = chosen->Green();
        m_record->blue[k] = chosen->Blue();
    }
    RefreshAll();
    MarkUntitled();
}

// ---- Handlers --------------------------------------------------------------------------------

void LXImageRange::OnExit(wxCommandEvent& /*event*/)
{
    PostRestore();
}

void LXImageRange::OnSetChoice(wxCommandEvent& event)
{
    const int n = event.GetSelection();
    // A selection of -1, meaning nothing is selected, is turned away here as well as an index past
    // the table.
    if (!m_sets || n < 0 || n >= m_sets->Count())
        return;
    m_currentSet = static_cast<std::int16_t>(n);
    // Must precede the calls below, which use the new working copy. The current range number is
    // kept, so a user on range 3 of the old set sees range 3 of the new one.
    TakeWorkingCopy(n);
    wxGetApp().StorePresetSetName(9, m_record.get());
    m_setChoice->SetSelection(m_currentSet);
    m_setChoice->Refresh();
    RefreshAll();
}

void LXImageRange::OnSetsMenu(wxCommandEvent& /*event*/)
{
    if (!m_sets || !m_record)
        return;
    const bool fixed = m_record->fixed != 0;
    // "Save As" and "Change set name to" store the seven ranges of the working copy.
    LXNamedSetTable<LXRangeSetList, offsetof(LXrangeSet, name), sizeof(LXrangeSet::name), offsetof(LXrangeSet, fixed)>
        sets(*m_sets, [this](LXrangeSet& r) {
            // A single copy covers several of the record's arrays, so it relies on their lying
            // next to each other from low onwards.
            std::memcpy(r.low, m_record->low, sizeof(std::uint16_t) * kLXMeterRangeValues);
        });
    LXSetEditorSetup setup;
    setup.window = m_host;
    setup.at = wxPoint(480, 55);
    setup.menuTitle = "Range Sets Editor";
    setup.dialogTitle = "Range Set Name";
    setup.offer = {!fixed, true, !fixed, false};
    // An int copy, because the editor takes the index by reference and may change it, while the
    // member is 16 bits wide. A result of 0 leaves the member and the choice as they were.
    int current = m_currentSet;
    if (LXEditNamedSets(setup, sets, current) == 0)
        return;
    m_currentSet = static_cast<std::int16_t>(current);
    FillSetChoice();
    wxGetApp().StorePresetSetName(9, m_sets->Item(m_currentSet));
}

void LXImageRange::OnColourTable(wxCommandEvent& /*event*/)
{
    ChooseColour(m_host);
}

void LXImageRange::OnRangeNumber(wxCommandEvent& event)
{
    const int n = event.GetSelection();
    if (n < 0 || n >= kLXRangeCount)
        return;
    m_currentRange = static_cast<std::int16_t>(n);
    RefreshAll();
    MarkUntitled();
}

// Changes a preference and not the set, so neither the working copy nor the set's name is touched;
// only the marks need renewing.
void LXImageRange::OnColoursOnOff(wxCommandEvent& event)
{
    wxGetApp().RangePrefs().coloursOn = event.IsChecked() ? 1 : 0;
    PostRangeMarks();
}

void LXImageRange::OnColourText(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (m_updating != 0 || !m_record || id < kRed || id > kBlue)
        return;
    LXMarkEdited(m_colours[id - kRed], true);
}

void LXImageRange::OnLevelText(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (m_updating != 0 || id < kFirstLevel || id > kLastLevel)
        return;
    LXMarkEdited(m_levels[id - kFirstLevel], true);
}

// Returns the field's text after light repair, writing any change back to the field. Empty text
// becomes "0", and one trailing character that is neither a digit nor a point is dropped: "12a"
// gives "12", but "12ab" gives "12a". A single character is left for the caller's parser to judge.
wxString LXImageRange::TidyTypedText(wxTextCtrl* field)
{
    wxString text = field->GetValue();
    if (text.empty() || text == "0") {
        text = "0";
        field->ChangeValue(text);
        field->SetInsertionPointEnd();
    }
    if (text.length() > 1) {
        const wxUniChar last = text.Last();
        if (!(last >= '0' && last <= '9') && last != '.') {
            text.RemoveLast();
            field->ChangeValue(text);
            field->SetInsertionPointEnd();
        }
    }
    return text;
}

// Reads a component and limits it to 0 to 255: "300" gives 255 and "-5" gives 0. The field itself
// is not corrected here; RefreshAll rewrites it afterwards.
void LXImageRange::ReadColourValue(wxTextCtrl* field, std::uint16_t& component)
{
    if (m_updating != 0)
        return;
    m_updating = 1;
    const wxString text = TidyTypedText(field);
    long value = 0;
    // A text that does not begin with a number keeps the component.
    if (LXLeadingInteger(text, value, INT_MIN, INT_MAX))
        component = static_cast<std::uint16_t>(std::clamp(value, 0L, 255L));
    m_updating = 0;
}

void LXImageRange::ReadLevel(wxTextCtrl* field, int range, bool low)
{
    LXApp& app = wxGetApp();
    m_updating = 1;
    const wxString text = TidyTypedText(field);
    std::uint16_t& level = low ? m_record->low[range] : m_record->high[range];
    int value = level;
    // A text that is no number in the level unit keeps the level.
    if (app.ParseLevel(text, value)) {
        // The other end of the same range is the limit, which keeps low from passing high. In a
        // range from 100 to 150, a low of 180 becomes 150 and a high of 80 becomes 100; equal ends
        // are allowed.
        const int limit = low ? m_record->high[range] : m_record->low[range];
        if ((low && value > limit) || (!low && value < limit)) {
            value = limit;
            wxString shown;
            app.FormatLevel(limit, shown, false);
            field->ChangeValue(shown.Strip(wxString::leading));
        }
        level = static_cast<std::uint16_t>(value);
    }
    m_updating = 0;
}

void LXImageRange::OnLevelEnter(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (!m_record || id < kFirstLevel || id > kLastLevel || m_levels[id - kFirstLevel] == nullptr)
        return;
    wxTextCtrl* field = m_levels[id - kFirstLevel];
    LXMarkEdited(field, false);
    // Index 5, for example, is range 2 counted from zero, and its odd remainder makes it the high
    // end.
    const int range = (id - kFirstLevel) / 2;
    ReadLevel(field, range, (id - kFirstLevel) % 2 == 0);
    // Follows ReadLevel so that an untitled set stored now contains the new level, and precedes
    // the refresh, which rewrites every field from the working copy.
    MarkUntitled();
    RefreshAll();
}

void LXImageRange::OnColourEnter(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (!m_record || id < kRed || id > kBlue || m_colours[id - kRed] == nullptr)
        return;
    wxTextCtrl* field = m_colours[id - kRed];
    const int k = m_currentRange;
    // The component is read into a copy and stored by name: the set is a packed record.
    LXrangeSet& r = *m_record;
    const int c = id - kRed;
    // Starts from the present value, so text that is not a number stores the same component again.
    std::uint16_t component = c == 0 ? r.red[k] : c == 1 ? r.green[k] : r.blue[k];
    ReadColourValue(field, component);
    if (c == 0)
        r.red[k] = component;
    else if (c == 1)
        r.green[k] = component;
    else
        r.blue[k] = component;
    LXMarkEdited(field, false);
    m_swatch->SetBackgroundColour(wxColour(m_record->red[k], m_record->green[k], m_record->blue[k]));
    m_swatch->Refresh();
    MarkUntitled();
    RefreshAll();
}
