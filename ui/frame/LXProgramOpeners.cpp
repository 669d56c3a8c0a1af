// The program's windows and dialogs behind the engine's openers.
#include "ui/frame/LXProgramOpeners.h"

#include <algorithm>
#include <vector>

#include <wx/defs.h>
#include <wx/modalhook.h>
#include <wx/splash.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/app/LXMonitorProfile.h"
#include "ui/dialogs/lxBackDialog.h"
#include "ui/dialogs/lxCaptDialog.h"
#include "ui/dialogs/lxSFFDialog.h"
#include "ui/frame/LXDisplayProfile.h"
#include "ui/frame/LXFrame.h"
#include "ui/metadata/lxIPTCDialog.h"
#include "ui/nshot/lxStudioDialog.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/lxCheckDialog.h"
#include "ui/settings/lxErrorDialog.h"
#include "ui/settings/lxSetCopy.h"
#include "ui/settings/lxSetName.h"
#include "ui/viewer/lxPictFrame.h"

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

// The wait splashes stay on top of every window, boxes included: one shown while a box asks the
// user something (the parameter file of a new camera at start-up, "Is the lens capped?") would
// lie over the question. While a modal box or dialog is open they step back (hidden), and come
// back when the last one has ended, unless their time ran out meanwhile.
class SplashesStepBack : public wxModalDialogHook {
public:
    static SplashesStepBack& Get()
    {
        static SplashesStepBack hook;
        static const bool registered = (hook.Register(), true);
        (void)registered;
        return hook;
    }

    // A new splash: kept, and hidden at once while a box is open.
    void Add(wxWindow* splash)
    {
        Forget();
        m_splashes.emplace_back(splash);
        if (m_open > 0)
            splash->Hide();
    }

protected:
    int Enter(wxDialog*) override
    {
        if (m_open++ == 0)
            for (wxWeakRef<wxWindow>& s : m_splashes)
                if (s)
                    s->Hide();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override
    {
        if (m_open > 0 && --m_open == 0) {
            Forget();
            for (wxWeakRef<wxWindow>& s : m_splashes)
                s->Show();
        }
    }

private:
    // The splashes that have closed are forgotten.
    void Forget()
    {
        m_splashes.erase(std::remove_if(m_splashes.begin(), m_splashes.end(),
                                        [](const wxWeakRef<wxWindow>& s) { return !s; }),
                         m_splashes.end());
    }

    std::vector<wxWeakRef<wxWindow>> m_splashes;
    int m_open = 0;
};

}  // namespace

wxWeakRef<wxWindow> ShowWaitSplash(int bitmap, int timeoutMs)
{
    LXApp& app = wxGetApp();
    if (bitmap < 0 || bitmap >= LXAppBitmaps::kBitmapSlots || !app.m_bitmaps[bitmap].IsOk())
        return wxWeakRef<wxWindow>();
    auto* splash = new wxSplashScreen(app.m_bitmaps[bitmap], wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT,
                                      timeoutMs, nullptr, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxSIMPLE_BORDER | wxSTAY_ON_TOP);
    SplashesStepBack::Get().Add(splash);
    splash->Update();
    return wxWeakRef<wxWindow>(splash);
}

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
