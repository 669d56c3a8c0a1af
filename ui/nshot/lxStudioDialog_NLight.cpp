// The N-light entries in the N-shot editor: the default entry "+D50", the N-Light text file,
// the re-mapping of a panel's entries to new channel rows, and the N-light area's handlers
// (open and close, entry choice, Reset, combination light, band shares and factor).
//
// Every handler works on the dialog's copies; without a current entry (a panel that lists none)
// the handlers of the entry do nothing.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ui/frame/LXHandlerTrace.h"
#include "engine/nshot/NShotListings.h"
#include "engine/nshot/NShotFlagScope.h"
#include "ui/nshot/lxStudioDialog.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

// Control ids run upwards from row 0, so a handler gets its row by subtracting the first id: a
// slider event with id 7310 belongs to row 2, whose share field has id 7294.
constexpr int kFirstSlider = 7308;
constexpr int kFirstShare = 7292;

void NoNLightPanels(wxWindow* parent)
{
    LXMessageBox("There are no light panels attached.", "Light Panels", wxOK | wxCENTRE, parent);
}

// The comparison is exact and case-sensitive. A slot counts as free only under the name "none", so
// "None" would be an ordinary entry.
bool NameIs(const char (&field)[32], const wxString& name)
{
    return LXLoadNarrow(field) == name;
}

// Only tells the user; the committing methods write the stored value back into the field
// themselves.
void NotANumber(const wxString& text, wxWindow* parent)
{
    LXMessageBox(wxString::Format("\"%s\" is not a number: the field keeps its value.", text), "Error Message",
                 wxOK | wxICON_ERROR | wxCENTRE, parent);
}


// The colour codes by which entries follow their bands to new rows, in the order of their test.
constexpr const char* kColourCodes[] = {"RB", "LB", "CN", "GN", "AM", "RD", "DR"};

// Whether a row's band name carries a code; the field need not end with a zero.
bool Carries(const NChannelRow& row, const char* code)
{
    // The length is bounded by the field size because a full field has no zero at its end. The
    // code may stand anywhere in the name, and one name can carry several codes.
    return std::string(row.altName, strnlen(row.altName, sizeof row.altName)).find(code) != std::string::npos;
}

}  // namespace

// ---- Entries -----------------------------------------------------------------------------------

bool lxStudioDialog::AddDefaultNLight(int panel)
{
    // False means that the panel number is out of range or that none of the panel's slots is free;
    // in both cases no entry has changed.
    if (panel < 0 || panel >= kNShotPanels)
        return false;
    // A slot is free when it is named exactly "none"; a panel's other entries stay as stored.
    for (int k = 0; k < kNLightSetsPerPanel; ++k) {
        // All panels share one flat array, each owning a run of kNLightSetsPerPanel entries. With
        // ten per panel, slot 3 of panel 2 is entry 23.
        NLightSet& slot = m_nlights[panel * kNLightSetsPerPanel + k];
        if (!NameIs(slot.name, "none"))
            continue;
        // The index passed is that of the panel's first entry, not of the slot being filled. Name
        // and isCurrent are written after the fill, so these values stand whatever the fill stored
        // there.
        LXFillDefaultNLightSet(slot, panel * kNLightSetsPerPanel);
        LXStoreNarrow(slot.name, "+D50");
        slot.isCurrent = 0;
        return true;
    }
    return false;
}

// Gives every entry of the selected panel the channel rows of the edited table and moves the
// shares along by colour code. If an entry has GN in row 2 with share 400000 and the table has GN
// in row 5, row 5 gets 400000, and row 2 gets the share noted for whatever code its new name
// carries.
void lxStudioDialog::RemapNLights()
{
    if (m_tableIndex < 0 || m_panelIndex >= wxGetApp().m_panelCount)
        return;
    const NShotTable& t = m_tables[m_tableIndex];
    const NChannelRow* rows = t.channel[m_panelIndex];
    for (int k = 0; k < kNLightSetsPerPanel; ++k) {
        NLightSet& e = m_nlights[m_panelIndex * kNLightSetsPerPanel + k];
        // The share of each code in this entry: that of its last row naming the code, 0 when
        // no row does (never a share noted in another entry).
        std::int32_t noted[std::size(kColourCodes)] = {};
        for (std::size_t c = 0; c < std::size(kColourCodes); ++c)
            for (int r = 0; r < kNShotChannels; ++r)
                if (Carries(e.row[r], kColourCodes[c]))
                    noted[c] = e.ratio[r];
        // The shares must all be noted before this copy, because it overwrites the band names they
        // were found by.
        std::memcpy(e.row, rows, sizeof e.row);
        // Carries now reads the new names. A row without a known code keeps the share already
        // stored at its position, and a row with several codes ends with the share of the last one
        // in kColourCodes.
        for (int r = 0; r < kNShotChannels; ++r)
            for (std::size_t c = 0; c < std::size(kColourCodes); ++c)
                if (Carries(e.row[r], kColourCodes[c]))
                    e.ratio[r] = noted[c];
    }
    // m_building is held while the controls are refilled. OnNLightText and OnBandSlider return
    // early on it, so a refill is not taken for user input.
    NShotFlagScope building(m_building);
    FillNLightChoice();
    FillBandRows();
}

// Writes the dialog's copy of the current entry, unsaved edits included, together with the
// selected panel's name.
bool lxStudioDialog::SaveNLightFile()
{
    if (m_nlightIndex < 0 || m_nlightIndex >= kNLightSetCount)
        return false;
    LXApp& app = wxGetApp();
    return WriteTextFile(NShotFormatNLight(NShotKindTag(app.m_nshotFileTags, NShotKind::NLight),
                                           m_nlights[m_nlightIndex], app.m_panelNames[m_panelIndex]));
}

// Reads, checks and asks first, and writes to m_nlights only once every target slot is known, so a
// false return leaves all entries as they were. Without approve there is no preview, and only the
// selected panel is loaded.
bool lxStudioDialog::LoadNLightFile(bool approve)
{
    LXApp& app = wxGetApp();
    // The attached count is limited to the panels the dialog's arrays can hold, since it bounds
    // the loops over targets and entries below.
    const int panels = std::clamp<int>(app.m_panelCount, 0, kNShotPanels);
    if (m_tableIndex < 0)
        return false;
    if (panels == 0 || m_panelIndex >= panels) {
        NoNLightPanels(this);
        return false;
    }
    std::vector<NShotTextLine> lines;
    if (!ReadTextFile(lines) || lines.empty())
        return false;
    NShotNLightFile file;
    wxString error;
    if (!NShotParseNLight(lines, file, error)) {
        LXMessageBox(error, "Error Message", wxOK | wxICON_INFORMATION | wxCENTRE, this);
        return false;
    }
    const wxString& selectedName = app.m_panelNames[m_panelIndex];
    // A file without a panel name is accepted without a question; a different name needs the
    // user's Yes.
    if (!file.panelField.empty() && file.panelField != selectedName &&
        LXMessageBox(wxString::Format("File data: %s\nSelected: %s", file.panelField, selectedName),
                     "Panel name does not match. Open anyway?", wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return false;
    // The leading plus also keeps a file from bringing in the name "none", which would mark the
    // loaded slot as free.
    if (!file.name.StartsWith("+")) {
        LXMessageBox("First character of a NLight should be '+'.\n\nFile loading cancelled.", "Error Message",
                     wxOK | wxCENTRE, this);
        return false;
    }
    NLightSet work;
    std::memset(&work, 0, sizeof work);
    LXStoreNarrow(work.name, file.name);
    // The entry's comment records the panel name found in the file, not that of the panel being
    // loaded.
    LXStoreNarrow(work.comment, file.panelField);
    std::memcpy(work.row, file.rows, sizeof work.row);
    std::memcpy(work.ratio, file.ratio, sizeof work.ratio);
    // Read back from the field, so that the search below compares the name as the 32-byte field
    // holds it with the stored names.
    const wxString name = LXLoadNarrow(work.name);

    bool all = false;
    if (approve) {
        const wxString tag = NShotKindTag(app.m_nshotFileTags, NShotKind::NLight);
        wxArrayString shown;
        shown.Add(wxString::Format("Panel:    %d (%s)", int(m_panelIndex), selectedName));
        shown.Add("Comment:  " + file.panelField);
        shown.Add("  ");
        shown.Add(wxString::Format("***  LOAD N-LIGHT %s TO PANEL %d  ***", name, int(m_panelIndex)));
        shown.Add("  ");
        shown.Add(tag);
        shown.Add("N-Light:  " + name);
        std::int32_t ratio[kNShotChannels];  // a copy: the set is a packed record
        std::memcpy(ratio, work.ratio, sizeof ratio);
        for (const wxString& l : NShotNLightBlock(work.row, ratio))
            shown.Add(l);
        if (!Approve(tag, shown, "Load to all panels", &all))
            return false;
    }

    // Every target is found before anything changes: the entry of exactly that name, else a
    // slot named exactly "none".
    int targets[kNShotPanels];
    // -1 marks a panel that is not to be loaded; the writing loop skips it.
    std::fill(std::begin(targets), std::end(targets), -1);
    for (int p = 0; p < panels; ++p) {
        if (!all && p != m_panelIndex)
            continue;
        int found = -1;
        // Two passes are needed: a single one would take a free slot that comes before the entry
        // of the same name and leave the name twice in the panel. With "none" in slot 1 and "+D50"
        // in slot 4, a "+D50" file goes to slot 4.
        for (int k = 0; k < kNLightSetsPerPanel && found < 0; ++k)
            if (NameIs(m_nlights[p * kNLightSetsPerPanel + k].name, name))
                found = p * kNLightSetsPerPanel + k;
        for (int k = 0; k < kNLightSetsPerPanel && found < 0; ++k)
            if (NameIs(m_nlights[p * kNLightSetsPerPanel + k].name, "none"))
                found = p * kNLightSetsPerPanel + k;
        // When loading to all panels, one full panel cancels the load for every panel.
        if (found < 0) {
            LXMessageBox("All ten entries have been used.", "Error Message", wxOK | wxCENTRE, this);
            return false;
        }
        targets[p] = found;
    }
    for (int p = 0; p < panels; ++p) {
        if (targets[p] < 0)
            continue;
        // Only the fields copied here change; the slot's factor and isCurrent stay as they were.
        NLightSet& e = m_nlights[targets[p]];
        std::memcpy(e.name, work.name, sizeof e.name);
        std::memcpy(e.comment, work.comment, sizeof e.comment);
        e.panel = static_cast<std::int16_t>(p);
        std::memcpy(e.row, work.row, sizeof e.row);
        std::memcpy(e.ratio, work.ratio, sizeof e.ratio);
        // Done for each loaded panel, because FillNLightChoice below serves the selected panel
        // only.
        RebuildColorChoice(p);
    }
    // The selected panel's loaded entry is the one shown.
    m_nlightIndex = static_cast<std::int16_t>(targets[m_panelIndex]);
    NShotFlagScope building(m_building);
    m_nlightName = name;
    FillNLightChoice();
    FillBandRows();
    return true;
}

// ---- The N-light area ----------------------------------------------------------------------------

void lxStudioDialog::ComboLightOff()
{
    // Switching off needs a table, but the button and the flag are reset even without one. Bitmap
    // 68 goes with unlit and 69 with lit, as in OnComboLight.
    if (m_tableIndex >= 0)
        wxGetApp().LightsOff(&m_tables[m_tableIndex]);
    m_comboLightButton->SetBitmapLabel(wxGetApp().m_bitmaps[68]);
    m_comboLightButton->Refresh();
    m_comboLightOn = 0;
}

void lxStudioDialog::OnSetupNLight(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnSetupNLight", event);
    LXApp& app = wxGetApp();
    if (app.m_panelCount <= 0) {
        NoNLightPanels(this);
        return;
    }
    // The viewing lights give way to the combination light; the flag stays, so that closing the
    // area lights them again.
    if (m_viewingLightsOn && m_tableIndex >= 0) {
        app.LightsOff(&m_tables[m_tableIndex]);
        // The image now says off while the flag still says on. OnViewingLights goes by the image,
        // so a click there lights the panels again.
        m_viewingLightsButton->SetBitmapLabel(app.m_bitmaps[68]);
        m_viewingLightsButton->Refresh();
    }
    SetSize(m_wideSize);
    Centre(wxBOTH);
}

void lxStudioDialog::OnCloseNLight(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnCloseNLight", event);
    SetSize(m_narrowSize);
    Centre(wxBOTH);
    if (m_tableIndex < 0)
        return;
    // Must come before the viewing lights are lit again, because it switches off the lights of the
    // same table.
    ComboLightOff();
    // The viewing lights come back as the user had them: the edited table and entries.
    if (m_viewingLightsOn) {
        LXApp& app = wxGetApp();
        app.LightsBeg(&m_tables[m_tableIndex], m_nlights);
        m_viewingLightsButton->SetBitmapLabel(app.m_bitmaps[69]);
        m_viewingLightsButton->Refresh();
    }
}

void lxStudioDialog::OnNLightChoice(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnNLightChoice", event);
    // Typed shares belong to the entry shown until now.
    CommitPendingCells();
    if (m_tableIndex < 0)
        return;
    m_nlightName = m_nlightChoice->GetStringSelection();
    const int first = m_panelIndex * kNLightSetsPerPanel;
    // The first entry of that name wins; if none matches, the current entry stays.
    for (int e = first; e < first + kNLightSetsPerPanel; ++e)
        if (NameIs(m_nlights[e].name, m_nlightName)) {
            m_nlightIndex = static_cast<std::int16_t>(e);
            break;
        }
    FillBandRows();
}

void lxStudioDialog::OnNLightReset(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnNLightReset", event);
    if (m_tableIndex < 0 || m_nlightIndex < 0)
        return;
    LXApp& app = wxGetApp();
    // Noted first, because the light is switched off for the reset and must come back afterwards
    // with the restored shares.
    const bool lit = m_comboLightOn != 0;
    if (lit)
        app.LightsOff(&m_tables[m_tableIndex]);
    // GetNLightSet counts from 1, so entry 0 is asked for as 1. Reading into a local set keeps the
    // edited entry intact when the call fails.
    NLightSet stored;
    if (app.GetNLightSet(m_nlightIndex + 1, &stored))
        std::memcpy(static_cast<void*>(&m_nlights[m_nlightIndex]), &stored, sizeof stored);
    FillBandRows();
    if (lit)
        app.ComboOn(m_panelIndex, &m_nlights[m_nlightIndex]);
}

void lxStudioDialog::OnComboLight(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnComboLight", event);
    LXApp& app = wxGetApp();
    if (app.m_panelCount <= 0) {
        NoNLightPanels(this);
        return;
    }
    if (m_tableIndex < 0 || m_nlightIndex < 0)
        return;
    // The flag decides the direction here, not the button's image.
    if (m_comboLightOn) {
        ComboLightOff();
        return;
    }
    m_comboLightButton->SetBitmapLabel(app.m_bitmaps[69]);
    m_comboLightButton->Refresh();
    app.ComboOn(m_panelIndex, &m_nlights[m_nlightIndex]);
    m_comboLightOn = 1;
}

void lxStudioDialog::OnBandSlider(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnBandSlider", event);
    const int r = event.GetId() - kFirstSlider;
    if (r < 0 || r >= kNLightLitRows || m_building || m_tableIndex < 0 || m_nlightIndex < 0)
        return;
    LXApp& app = wxGetApp();
    NLightSet& e = m_nlights[m_nlightIndex];
    {
        NShotFlagScope building(m_building);
        if (m_comboLightOn)
            app.LightsOff(&m_tables[m_tableIndex]);
        const int position = event.GetPosition();
        // The slider moves in half percents, and shares are stored at 10000 per percent: position
        // 75 shows 37.5 and stores 375000. ChangeValue sends no text event, so OnNLightText does
        // not mark the field as pending.
        m_bandValueTexts[r]->ChangeValue(wxString::Format("%.1f", position * 0.5));
        m_bandValueTexts[r]->SetForegroundColour(app.m_textColour);
        e.ratio[r] = position * 5000;
    }
    if (m_comboLightOn)
        app.ComboOn(m_panelIndex, &e);
}

// Typing changes no share; it colours the field and notes its id until the value is committed.
// Each keystroke sends an event, so the id is added only if it is not yet in the list.
void lxStudioDialog::OnNLightText(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnNLightText", event);
    if (m_building || m_nlightIndex < 0)
        return;
    const int id = event.GetId();
    if (auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(id))) {
        text->SetForegroundColour(wxGetApp().m_warningColour);
        text->Refresh();
        if (std::find(m_pendingCells.begin(), m_pendingCells.end(), id) == m_pendingCells.end())
            m_pendingCells.push_back(id);
    }
}

void lxStudioDialog::OnBandValueEnter(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnBandValueEnter", event);
    CommitCell(event.GetId());
}

// Returns false only when the text is not a number, after putting the stored share back in the
// field. With no entry to write to, it returns true.
bool lxStudioDialog::CommitBandValue(int r)
{
    // Taken off the list before anything is checked, so a rejected value does not stay pending
    // either.
    std::erase(m_pendingCells, kFirstShare + r);
    if (r < 0 || r >= kNLightLitRows || m_building || m_tableIndex < 0 || m_nlightIndex < 0)
        return true;
    LXApp& app = wxGetApp();
    NLightSet& e = m_nlights[m_nlightIndex];
    wxTextCtrl* text = m_bandValueTexts[r];
    NShotFlagScope building(m_building);
    wxString value = text->GetValue();
    // One trailing character that is neither digit nor point is dropped, so "37.5%" is read as
    // 37.5.
    if (!value.empty() && !(wxIsdigit(value.Last()) || value.Last() == '.')) {
        value.RemoveLast();
        text->ChangeValue(value);
        text->SetInsertionPointEnd();
    }
    double v = 0;
    if (!lxStudioDialog::ReadLeadingNumber(value, v)) {
        NotANumber(value, this);
        text->ChangeValue(wxString::Format("%.1f", e.ratio[r] / 10000.0));
        text->SetForegroundColour(app.m_textColour);
        return false;
    }
    v = std::clamp(v, 0.0, 100.0);
    text->ChangeValue(wxString::Format("%.1f", v));
    text->SetForegroundColour(app.m_textColour);
    text->Refresh();
    // The cast cuts down to a whole half percent: 33.3 gives position 66, which stands for 33.0.
    // The share is computed from v itself, not from the slider.
    m_bandSliders[r]->SetValue(static_cast<int>(v * 2));
    e.ratio[r] = NShotPercentToRatio(v);
    if (m_comboLightOn)
        app.ComboOn(m_panelIndex, &e);
    return true;
}

void lxStudioDialog::OnFactorEnter(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnFactorEnter", event);
    CommitCell(event.GetId());
}

// Works as CommitBandValue does: false only for text that is not a number, with the stored factor
// shown again.
bool lxStudioDialog::CommitFactor()
{
    std::erase(m_pendingCells, static_cast<int>(LXStudioId::kFactorText));
    if (m_building || m_nlightIndex < 0)
        return true;
    LXApp& app = wxGetApp();
    NLightSet& e = m_nlights[m_nlightIndex];
    NShotFlagScope building(m_building);
    const wxString value = m_factorText->GetValue();
    double v = 0;
    if (!lxStudioDialog::ReadLeadingNumber(value, v)) {
        NotANumber(value, this);
        m_factorText->ChangeValue(wxString::Format("%.2f", e.factor));
        m_factorText->SetForegroundColour(app.m_textColour);
        return false;
    }
    // Out-of-range input is moved to the nearest limit, so 1.5 becomes 0.90. Only the display is
    // rounded: 0.456 shows as 0.46, while the entry is given 0.456.
    v = std::clamp(v, 0.1, 0.9);
    m_factorText->ChangeValue(wxString::Format("%.2f", v));
    m_factorText->SetInsertionPointEnd();
    m_factorText->SetForegroundColour(app.m_textColour);
    m_factorText->Refresh();
    e.factor = v;
    return true;
}
