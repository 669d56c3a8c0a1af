// The N-shot menu of the N-shot dialog, and the dialog's button that pops it up.

#include "ui/nshot/lxNshotMenu.h"

#include "engine/app/LXApp.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/nshot/lxStudioDialog.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

// The six run options: item id, label, preference byte.
struct Option {
    int id;
    const char* label;
    // A pointer to member names the byte without tying the row to an object, so the table can be
    // constant while each use reads the live preferences.
    std::uint8_t lxStatePrefs::*byte;
};

// AppendItems and OnMenu both loop over this table, so its row order is the order of the check
// items at the top of the menu, and an id without a row here is never treated as an option.
const Option kOptions[] = {
    {lxNshotMenu::kShutterToCheckedPanels, "Apply shutter change to checked panels", &lxStatePrefs::m_shutterToCheckedPanels},
    {lxNshotMenu::kAppendWavelength, "Append 1st wavelength to filename", &lxStatePrefs::m_appendWavelength},
    {lxNshotMenu::kPauseBetweenSets, "Pause between sets on capture (Ctrl-R resume)", &lxStatePrefs::m_pauseBetweenSets},
    {lxNshotMenu::kPromptAfterWheelTurn, "Prompt after each filter wheel turn", &lxStatePrefs::m_promptAfterWheelTurn},
    {lxNshotMenu::kViewingLightAfterCapture, "Turn on viewing light after capture", &lxStatePrefs::m_viewingLightAfterCapture},
    {lxNshotMenu::kTolmLog, "Tolm diagnostics log", &lxStatePrefs::m_tolmLog},
};

// Returns a reference into the application's preferences, not a copy: assigning through it changes
// the setting itself.
std::uint8_t& OptionByte(const Option& o)
{
    return wxGetApp().StatePrefs().*(o.byte);
}

}  // namespace

lxNshotMenu::lxNshotMenu(const wxString& title) : wxMenu(title) {}

lxNshotMenu::~lxNshotMenu() = default;

void lxNshotMenu::AppendItems()
{
    // Only a reminder of the dialog's hot keys: choosing one of these changes nothing.
    auto* keys = new wxMenu();
    // wxID_ANY gives the reminder lines automatic ids outside 7101-7120, so a chosen one matches
    // no option and no row of DialogCommand.
    keys->Append(wxID_ANY, "Ctrl-S - save current changes");
    keys->Append(wxID_ANY, "Ctrl-A - select all shots");
    keys->Append(wxID_ANY, "Ctrl-Z - de-select all shots");
    for (const Option& o : kOptions)
        AppendCheckItem(o.id, o.label);
    // The menu takes ownership of the submenu here and deletes it with itself; keys must not be
    // deleted separately.
    AppendSubMenu(keys, "N-Shot Table Hot Keys");
    AppendSeparator();
    Append(kSaveNShotText, "Save N-Shot Data to a text file");
    Append(kSaveLightingText, "Save Lighting Data to a text file");
    Append(kSaveExposureText, "Save Exposure Data to a text file");
    Append(kSaveFiltersText, "Save Filters Data to a text file");
    Append(kSaveNLightText, "Save N-Light Data to a text file");
    AppendSeparator();
    Append(kLoadNShotText, "Load N-Shot Data from a text file");
    Append(kLoadLightingText, "Load Lighting Data from a text file");
    Append(kLoadExposureText, "Load Exposure Data from a text file");
    Append(kLoadFiltersText, "Load Filters Data from a text file");
    Append(kLoadNLightText, "Load N-Light Data from a text file");
    AppendSeparator();
    Append(kSaveBackupSet, "Save current set as backup set");
    Append(kLoadBackupSet, "Load backup set as current set");
    AppendSeparator();
    Append(kClose, "Close");
    // Check finds an item by id, so this must come after the options have been appended.
    for (const Option& o : kOptions)
        Check(o.id, OptionByte(o) != 0);
}

void lxNshotMenu::OnMenu(int id)
{
    // Recorded for every id, options included; DialogCommand later sorts out which ones the dialog
    // has to act on.
    m_command = id;
    for (const Option& o : kOptions)
        if (o.id == id) {
            std::uint8_t& byte = OptionByte(o);
            // Any nonzero byte counts as on, so a stored 2 becomes 0, and the next choice makes it
            // 1.
            byte = byte != 0 ? 0 : 1;
            // The mark is set from the new byte, so the two agree whatever state the popup left
            // the item in.
            Check(id, byte != 0);
        }
}

int lxNshotMenu::DialogCommand(int menuId)
{
    // Pairs are spelled out because the menu ids skip 7116: kLoadFiltersText is 7115 but
    // kLoadNLightText is 7117, so no single offset fits all rows.
    static const int kTable[][2] = {{kSaveNShotText, LXStudioId::kSaveNShotText},
                                    {kSaveLightingText, LXStudioId::kSaveLightingText},
                                    {kSaveExposureText, LXStudioId::kSaveExposureText},
                                    {kSaveFiltersText, LXStudioId::kSaveFiltersText},
                                    {kSaveNLightText, LXStudioId::kSaveNLightText},
                                    {kLoadNShotText, LXStudioId::kLoadNShotText},
                                    {kLoadLightingText, LXStudioId::kLoadLightingText},
                                    {kLoadExposureText, LXStudioId::kLoadExposureText},
                                    {kLoadFiltersText, LXStudioId::kLoadFiltersText},
                                    {kLoadNLightText, LXStudioId::kLoadNLightText},
                                    {kSaveBackupSet, LXStudioId::kTableToBackup},
                                    {kLoadBackupSet, LXStudioId::kBackupToTable}};
    for (const auto& row : kTable)
        if (row[0] == menuId)
            return row[1];
    // Reached by the six options, Close, the hot key lines and a menu dismissed without a choice.
    return 0;
}

void lxStudioDialog::OnNShotMenuButton(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnNShotMenuButton", event);
    lxNshotMenu menu("N-Shot Menu");
    menu.m_command = 0;
    menu.AppendItems();
    const int chosen = LXPopupMenu(this, menu);
    // After a dismissed popup m_command stays 0 and no preference changes.
    if (chosen != wxID_NONE)
        menu.OnMenu(chosen);
    // The command is built even when the id is 0, and OnTableCommand is called directly, so it
    // runs to its end before this handler returns.
    wxCommandEvent command(wxEVT_MENU, lxNshotMenu::DialogCommand(menu.m_command));
    command.SetEventObject(this);
    OnTableCommand(command);
}
