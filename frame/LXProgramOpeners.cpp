// The program's windows and dialogs behind the engine's openers.
#include "frame/LXProgramOpeners.h"

#include <wx/defs.h>
#include <wx/utils.h>

#include "app/LXDialogOpeners.h"
#include "app/LXMonitorProfile.h"
#include "dialogs/lxBackDialog.h"
#include "dialogs/lxCaptDialog.h"
#include "dialogs/lxSFFDialog.h"
#include "frame/LXDisplayProfile.h"
#include "frame/LXFrame.h"
#include "metadata/lxIPTCDialog.h"
#include "nshot/lxStudioDialog.h"
#include "platform/LXUserDialogs.h"
#include "settings/lxCheckDialog.h"
#include "settings/lxErrorDialog.h"
#include "settings/lxSetCopy.h"
#include "settings/lxSetName.h"
#include "viewer/lxPictFrame.h"

namespace {

// The longest set name the editors keep (the 32-byte name fields).
constexpr int kMaxNameLength = 31;

// The device commands' dialogs are opened on the program's main window.
LXFrame& FrameOf(LXMainWindow& window)
{
    return static_cast<LXFrame&>(window.Frame());
}

int SetEditMenu(wxWindow* window, const wxPoint& at, const wxString& title, const LXSetMenuSwitches& offer)
{
    lxSetEdit menu(title);
    menu.m_canRename = offer.rename ? 1 : 0;
    menu.m_canSaveAs = offer.saveAs ? 1 : 0;
    menu.m_canDelete = offer.remove ? 1 : 0;
    menu.m_canCopy = offer.copy ? 1 : 0;
    menu.AppendItems();
    const int chosen = LXPopupMenu(window, menu, at);
    return chosen >= kLXSetRename && chosen <= kLXSetCopy ? chosen : 0;
}

LXSetNameAnswer AskSetName(wxWindow* parent, const wxString& title, int command, const wxString& name, int index,
                           int fixed, const wxArrayString& names)
{
    LXSetNameAnswer answer;
    lxSetName dialog(parent, title, command, false);
    if (!dialog.Setup(name, kMaxNameLength, static_cast<std::int16_t>(index), static_cast<std::int16_t>(fixed), names))
        return answer;
    answer.accepted = dialog.ShowModal() == wxID_OK;
    answer.name = dialog.m_newName;
    answer.position = dialog.m_position;
    answer.after = dialog.m_after;
    answer.existing = command == kLXSetSaveAs ? dialog.m_existingIndex : -1;
    answer.confirmed = command == kLXSetDelete && answer.accepted ? dialog.m_deleteIndex : -1;
    return answer;
}

int AskSetCopy(wxWindow* parent, const wxString& title, const wxArrayString& names)
{
    lxSetCopy dialog(parent, title);
    if (!dialog.Setup(names))
        return -1;
    if (dialog.ShowModal() != wxID_OK)
        return -1;
    return dialog.m_selection;
}

}  // namespace

LXDialogOpeners LXProgramOpeners()
{
    LXDialogOpeners o;
    o.mainWindow = [](const wxSize& size) -> LXMainWindow* {
        return new LXFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, size, wxDEFAULT_FRAME_STYLE);
    };
    o.pictureWindow = LXCreatePictureWindow;
    o.captureControl = [](LXMainWindow& window) { return LXRunCaptureControl(FrameOf(window)); };
    o.nshotEditor = [](LXMainWindow& window) { return LXRunStudioDialog(&window.Frame()); };
    o.cameraInformation = [](LXMainWindow& window) { return LXRunCameraInformation(FrameOf(window)); };
    // The develop set-up of the Files and Folders dialog; its OK ends with 5102.
    o.multispectral = [](LXMainWindow& window, int value) {
        lxSFFDialog dialog(&window.Frame(), "Develop Multispectral Color", 2, value);
        if (!dialog.Init())
            return static_cast<int>(wxID_CANCEL);
        return dialog.ShowModal();
    };
    o.fileInfo = LXRunFileInfoDialog;
    o.setEditMenu = SetEditMenu;
    o.setName = AskSetName;
    o.setCopy = AskSetCopy;
    o.report = [](wxWindow* parent, const wxString& title, const wxArrayString& lines) {
        lxErrorDialog report(parent, title, &lines);
        if (report.CreateControls(title, 0))
            report.ShowModal();
    };
    o.listing = [](const wxString& title, const wxArrayString& lines) {
        lxCheckDialog dialog(nullptr, title, wxString());
        if (!dialog.CreateControls(title))
            return true;  // this record cannot be shown; the listing goes on
        dialog.SetLines(lines);
        return dialog.ShowModal() != wxID_CANCEL;
    };
    o.waitSplash = ShowWaitSplash;
    o.busy = [](bool on) {
        if (on)
            wxBeginBusyCursor();
        else
            wxEndBusyCursor();
    };
    return o;
}

void LXInstallProgramOpeners()
{
    LXOpeners() = LXProgramOpeners();
    LXSetDisplayProfileReader(LXReadDisplayIccProfile);
}
