#pragma once
// The popup menu behind the "N-Shot Table Menu" button of the N-shot dialog: six run options as
// check items, a submenu that lists the dialog's hot keys, and the commands that save and load
// the text tables and the backup table. The menu only records the chosen item; the dialog acts
// on it after the popup returns. The options live in the preferences (bytes 24 to 29 of the
// state block), not in the menu: choosing one writes its byte at once.
//
// Life: constructed on the caller's stack with the title "N-Shot Menu", AppendItems, popped up
// once (LXPopupMenu), OnMenu with the chosen id, destroyed. GUI thread only.

#include <cstdint>

#include <wx/menu.h>

class lxNshotMenu : public wxMenu {
public:
    // The menu's items: the six options, then the text-file and backup commands.
    enum : int {
        kShutterToCheckedPanels = 7101,
        kAppendWavelength = 7102,
        kPauseBetweenSets = 7103,
        kPromptAfterWheelTurn = 7104,
        kViewingLightAfterCapture = 7105,
        kTolmLog = 7106,
        kSaveNShotText = 7107,
        kSaveLightingText = 7108,
        kSaveExposureText = 7109,
        kSaveFiltersText = 7110,
        kSaveNLightText = 7111,
        kLoadNShotText = 7112,
        kLoadLightingText = 7113,
        kLoadExposureText = 7114,
        kLoadFiltersText = 7115,
        kLoadNLightText = 7117,
        kSaveBackupSet = 7118,
        kLoadBackupSet = 7119,
        kClose = 7120,
    };

    explicit lxNshotMenu(const wxString& title = wxString());
    ~lxNshotMenu() override;

    // Appends every item in order and checks the six options from their preference bytes.
    void AppendItems();
    // Records the chosen id; an option (7101-7106) also turns its preference byte over.
    void OnMenu(int id);

    // The dialog command of a chosen item (7324-7335), or 0 for an item without one.
    static int DialogCommand(int menuId);

    std::int32_t m_command = 0;  // id of the chosen item; 0 until one is chosen
};
