// The N-shot editor's text files: the two file choosers, the readers and writers of the five
// kinds on the edited table, and the menu's load and save commands. A reader shows what it read
// for approval and only then changes the edited table; nothing reaches the application's tables
// before OK or Ctrl+S.

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/nshot/NShotListings.h"
#include "ui/nshot/lxStudioDialog.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/records/LXDates.h"
#include "engine/settings/LXSetTable.h"
#include "ui/settings/lxCheckDialog.h"

namespace {

// Moves the data of the edited table to and from text files. TextFileCommand picks the row for a
// menu id and runs a chooser, which leaves the full path in m_filePath and the bare name in
// m_fileName; the load or save method then works on those two members, so it may run only after
// its chooser returned true. Each loader shown parses into local rows, asks for approval, changes
// the table and refills the controls, in that order, so that a failure or a refusal before the
// change leaves the table as it was.
void ShowError(const wxString& text, wxWindow* parent)
{
    LXMessageBox(text, "Error Message", wxOK | wxICON_INFORMATION | wxCENTRE, parent);
}

// Finds text anywhere in the line, comparing UTF-8 bytes. An empty text is found in every line.
bool LineHas(const NShotTextLine& line, const wxString& text)
{
    const wxScopedCharBuffer b = text.utf8_str();
    return line.text.find(std::string(b.data(), b.length())) != std::string::npos;
}

// Puts the tag above the block, so that the approval list begins with the kind of the file.
wxArrayString WithTag(const wxString& tag, const wxArrayString& block)
{
    wxArrayString out;
    out.Add(tag);
    for (const wxString& l : block)
        out.Add(l);
    return out;
}

wxString KindTag(NShotKind kind)
{
    return NShotKindTag(wxGetApp().m_nshotFileTags, kind);
}

// The enum value is the index into the folder names, so both must keep the same order. A list too
// short for the kind gives an empty name, which ChooseTextFileToLoad refuses.
wxString KindName(NShotKind kind)
{
    const wxArrayString& names = wxGetApp().m_nshotTextFolderNames;
    const int k = static_cast<int>(kind);
    return k < static_cast<int>(names.GetCount()) ? names[k] : wxString();
}

}  // namespace

// ---- Choosers ----------------------------------------------------------------------------------

bool lxStudioDialog::ChooseTextFileToLoad(const wxString& kind)
{
    if (kind.empty())
        return false;
    LXApp& app = wxGetApp();
    m_filePath = app.m_textFolder;
    m_fileName.clear();
    // GTK's filters tell case apart; files made elsewhere often end in ".TXT".
    m_fileWildcard = "Text Files (*.txt)|*.txt;*.TXT";
    wxString tag;
    NShotKind k;
    // A kind not among the folder names keeps the base folder and an empty tag, and then any file
    // with at least one line passes the check below.
    if (NShotKindOfName(app.m_nshotTextFolderNames, kind, k)) {
        // The two strings are joined as they are, so the separator must already be part of one of
        // them.
        m_filePath = app.m_textFolder + app.m_nshotTextFolderNames[static_cast<int>(k)];
        tag = KindTag(k);
    }
    const wxString chosen =
        LXChooseFile("Select File", m_filePath, wxString(), m_fileWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
    if (chosen.empty())
        return false;
    // Until here m_filePath held the start folder; from here on it is the file itself, which
    // ReadTextFile opens again.
    m_filePath = chosen;
    m_fileName = wxFileName(chosen).GetFullName();
    std::string bytes;
    if (!NShotReadFileBytes(m_filePath, bytes)) {
        ShowError("Cannot open file: " + m_fileName, this);
        return false;
    }
    // These lines serve only to check the tag and are then dropped. A file without lines is
    // refused like one with another tag.
    const std::vector<NShotTextLine> lines = NShotSplitLines(bytes);
    if (!lines.empty() && LineHas(lines[0], tag))
        return true;
    ShowError("Not a " + tag + " file. ", this);
    return false;
}

bool lxStudioDialog::ChooseTextFileToSave(const wxString& kind)
{
    LXApp& app = wxGetApp();
    m_filePath = app.m_textFolder;
    m_fileName = kind + "_" + DateStamp();
    m_fileWildcard = "Text Files (*.txt)|*.txt";
    // The shortened word is for the chooser's title only: "ZP Exposure" is asked for as "Save
    // Exposure file", while the file name and the folder lookup keep the whole kind.
    wxString word = kind;
    word.Replace("ZP ", "");
    NShotKind k;
    if (NShotKindOfName(app.m_nshotTextFolderNames, kind, k))
        m_filePath = app.m_textFolder + app.m_nshotTextFolderNames[static_cast<int>(k)];
    wxString chosen = LXChooseFile(wxString::Format("Save %s file", word), m_filePath, m_fileName, m_fileWildcard,
                                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
    if (chosen.empty())
        return false;
    // The load chooser lists ".txt" files: a name without an extension gets one. The chooser
    // asked about the typed name only, so a file under the longer name is asked about here.
    wxFileName name(chosen);
    if (!name.HasExt()) {
        // "run1" becomes "run1.txt"; a name with another extension, such as "run1.dat", stays as
        // typed.
        name.SetExt("txt");
        chosen = name.GetFullPath();
        if (wxFileExists(chosen) &&
            LXMessageBox(name.GetFullName() + " already exists.\nDo you want to replace it?", "Confirm Save As",
                         wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE, this) != wxYES)
            return false;
    }
    // Set only after the last question, so a cancelled save never leaves the chosen file in
    // m_filePath.
    m_filePath = chosen;
    m_fileName = name.GetFullName();
    return true;
}

// ---- Shared steps ------------------------------------------------------------------------------

bool lxStudioDialog::WriteTextFile(const std::string& bytes)
{
    if (LXWriteFileReplacing(m_filePath, bytes.data(), bytes.size()))
        return true;
    LXMessageBox("The file could not be saved:\n" + m_filePath, "Error Message", wxOK | wxICON_ERROR | wxCENTRE, this);
    return false;
}

// Reports a failure itself, so callers just return; lines is changed only when the file could be
// read.
bool lxStudioDialog::ReadTextFile(std::vector<NShotTextLine>& lines)
{
    std::string bytes;
    if (!NShotReadFileBytes(m_filePath, bytes)) {
        ShowError("Cannot open file: " + m_fileName, this);
        return false;
    }
    lines = NShotSplitLines(bytes);
    return true;
}

// True only after OK. The check box state is written to all in that case alone, so the caller must
// give it a starting value; callers without a check box pass null.
bool lxStudioDialog::Approve(const wxString& heading, const wxArrayString& lines, const wxString& checkText, bool* all)
{
    lxCheckDialog dialog(this, "Approve data read from file => " + m_fileName, checkText);
    if (!dialog.CreateControls(heading))
        return false;
    dialog.SetLines(lines);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    if (all)
        *all = dialog.m_checkState;
    return true;
}

// ---- N-Shot --------------------------------------------------------------------------------------

bool lxStudioDialog::ReadNShotFile(bool approve)
{
    if (m_tableIndex < 0)
        return false;
    std::vector<NShotTextLine> lines;
    if (!ReadTextFile(lines))
        return false;
    // The chooser accepts a first line that merely contains the expected tag, so a line that holds
    // the N-light tag as well is stopped here.
    if (!lines.empty() && LineHas(lines[0], KindTag(NShotKind::NLight))) {
        ShowError("This is an N-light file, not an N-Shot file.\nFile loading cancelled.", this);
        return false;
    }
    NChannelRow rows[kNShotChannels];
    wxString error;
    if (!NShotParseNShot(lines, rows, error)) {
        ShowError(error, this);
        return false;
    }
    // Stays false when approve is false, and then only the selected panel gets the rows.
    bool all = false;
    if (approve && !Approve(KindTag(NShotKind::NShot), WithTag(KindTag(NShotKind::NShot), NShotChannelBlock(rows)), "Load to all panels in a set", &all))
        return false;
    NShotTable& t = m_tables[m_tableIndex];
    // With the box checked the rows go to all kNShotPanels panels of this table, not just the
    // first m_panelCount. The copy comes before RebuildColorChoice because a panel's list of names
    // follows its rows.
    for (int p = 0; p < kNShotPanels; ++p)
        if (all || p == m_panelIndex) {
            std::memcpy(t.channel[p], rows, sizeof rows);
            RebuildColorChoice(p);
        }
    FillColorChoices();
    // Asked only for a panel within the panel count: with two panels, indices 0 and 1 ask and
    // index 2 does not. Answering No still returns true, as the rows are already in the table.
    if (m_panelIndex < wxGetApp().m_panelCount &&
        LXMessageBox("Update combo light order?", "N-Shot File Loading", wxYES_NO | wxICON_QUESTION, this) == wxYES)
        RemapNLights();
    return true;
}

bool lxStudioDialog::WriteNShotFile()
{
    if (m_tableIndex < 0)
        return false;
    // Writes the selected panel's rows under that panel's name. m_panelIndex indexes both arrays,
    // so it must be a valid panel here.
    return WriteTextFile(NShotFormatNShot(KindTag(NShotKind::NShot), wxGetApp().m_panelNames[m_panelIndex],
                                          m_tables[m_tableIndex].channel[m_panelIndex]));
}

// ---- Lighting, Exposure, Filters -----------------------------------------------------------------

bool lxStudioDialog::SaveLightingFile()
{
    if (m_tableIndex < 0)
        return false;
    return WriteTextFile(
        NShotFormatLighting(KindTag(NShotKind::Panels), NShotLightingOf(m_tables[m_tableIndex], m_panelIndex)));
}

// Changes the selected panel only, so the approval has no check box for other panels.
bool lxStudioDialog::LoadLightingFile(bool approve)
{
    if (m_tableIndex < 0)
        return false;
    std::vector<NShotTextLine> lines;
    if (!ReadTextFile(lines))
        return false;
    NShotLightingRows rows;
    wxString error;
    if (!NShotParseLighting(lines, rows, error)) {
        ShowError(error, this);
        return false;
    }
    if (approve && !Approve(KindTag(NShotKind::Panels), WithTag(KindTag(NShotKind::Panels), NShotLightingBlock(rows)), wxString(), nullptr))
        return false;
    NShotApplyLighting(m_tables[m_tableIndex], m_panelIndex, rows);
    // The colour, duration and power columns show the selected panel's values and must be filled
    // after the rows are applied.
    FillColorChoices();
    FillDurationColumn();
    FillPowerColumn();
    return true;
}

bool lxStudioDialog::SaveExposureFile()
{
    if (m_tableIndex < 0)
        return false;
    return WriteTextFile(NShotFormatExposure(KindTag(NShotKind::Exposure), NShotExposureOf(m_tables[m_tableIndex])));
}

// Exposure rows belong to the table as a whole, so no panel index is involved, unlike in
// LoadLightingFile.
bool lxStudioDialog::LoadExposureFile(bool approve)
{
    if (m_tableIndex < 0)
        return false;
    std::vector<NShotTextLine> lines;
    if (!ReadTextFile(lines))
        return false;
    NShotExposureRows rows;
    wxString error;
    if (!NShotParseExposure(lines, rows, error)) {
        ShowError(error, this);
        return false;
    }
    if (approve && !Approve(KindTag(NShotKind::Exposure), WithTag(KindTag(NShotKind::Exposure), NShotExposureBlock(rows)), wxString(), nullptr))
        return false;
    NShotApplyExposure(m_tables[m_tableIndex], rows);
    FillShotChecks();
    FillSpeedColumn();
    FillDelayColumn();
    return true;
}

bool lxStudioDialog::SaveFiltersFile()
{
    if (m_tableIndex < 0)
        return false;
    return WriteTextFile(NShotFormatFilters(KindTag(NShotKind::Filters), NShotFiltersOf(m_tables[m_tableIndex])));
}

// Like the exposure, the filters are the table's own. FillFilterColumns runs last so that the
// columns show the new rows.
bool lxStudioDialog::LoadFiltersFile(bool approve)
{
    if (m_tableIndex < 0)
        return false;
    std::vector<NShotTextLine> lines;
    if (!ReadTextFile(lines))
        return false;
    NShotFilterRows rows;
    wxString error;
    if (!NShotParseFilters(lines, rows, error)) {
        ShowError(error, this);
        return false;
    }
    if (approve && !Approve(KindTag(NShotKind::Filters), WithTag(KindTag(NShotKind::Filters), NShotFilterBlock(rows)), wxString(), nullptr))
        return false;
    NShotApplyFilters(m_tables[m_tableIndex], rows);
    FillFilterColumns();
    return true;
}

// ---- Menu commands -------------------------------------------------------------------------------

bool lxStudioDialog::TextFileCommand(int id)
{
    // The upper bound also protects the lookup below: 7335 gives (7335 - 7326) / 2 = 4, the last
    // of the five rows.
    if (m_tableIndex < 0 || id < 7326 || id > 7335)
        return false;
    // All loaders take the approve flag and all savers take nothing, so that one call form fits
    // each kind.
    struct Command {
        NShotKind kind;
        bool (lxStudioDialog::*load)(bool);
        bool (lxStudioDialog::*save)();
    };
    // Pairs of ids, load first: Panels, Exposure, Filters, N-Light, N-Shot.
    static const Command kCommands[] = {
        {NShotKind::Panels, &lxStudioDialog::LoadLightingFile, &lxStudioDialog::SaveLightingFile},
        {NShotKind::Exposure, &lxStudioDialog::LoadExposureFile, &lxStudioDialog::SaveExposureFile},
        {NShotKind::Filters, &lxStudioDialog::LoadFiltersFile, &lxStudioDialog::SaveFiltersFile},
        {NShotKind::NLight, &lxStudioDialog::LoadNLightFile, &lxStudioDialog::SaveNLightFile},
        {NShotKind::NShot, &lxStudioDialog::ReadNShotFile, &lxStudioDialog::WriteNShotFile},
    };
    // Half the offset is the row and its parity the direction: 7331 has offset 5, so row 2,
    // Filters, and odd, so save; 7330 has offset 4, the same row, and loads. The rows must
    // therefore stay in the order of the ids.
    const Command& c = kCommands[(id - 7326) / 2];
    const wxString kind = KindName(c.kind);
    // The && keeps a cancelled chooser from reaching the loader. Loads from the menu always ask
    // for approval, and false means cancelled as well as failed.
    if ((id - 7326) % 2 == 0)
        return ChooseTextFileToLoad(kind) && (this->*c.load)(true);
    return ChooseTextFileToSave(kind) && (this->*c.save)();
}
