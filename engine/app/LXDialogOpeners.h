#pragma once
// The windows the engine opens without knowing them: the main window, picture windows and the
// dialogs of the runners it starts. The window library installs the program's own openers at
// start-up (LXInstallProgramOpeners); test programs install theirs, or replace single members.
// Until an opener is installed it answers as a dialog that could not be shown: no window,
// wxID_CANCEL, a cancelled choice, no report. GUI thread only.
//
// End codes of the device dialogs: 5100 OK; 10399 the camera information dialog changed the
// parameter file; 5102 the multispectral set-up asks for the develop.

#include <functional>

#include <wx/arrstr.h>
#include <wx/defs.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "engine/settings/LXSetEditor.h"

// The end code of a device dialog that the user confirmed.
constexpr int kLXDeviceDialogOk = 5100;

class LXMainWindow;
class wxFrame;
struct LXpicture;

struct LXDialogOpeners {
    // The program's main window (hidden) of that size.
    std::function<LXMainWindow*(const wxSize& size)> mainWindow = [](const wxSize&) -> LXMainWindow* {
        return nullptr;
    };
    // A picture window on `picture` (the view image reduced to 8 bits when `reduced`).
    std::function<wxFrame*(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture,
                           int reduced)>
        pictureWindow = [](wxWindow*, int, const wxString&, LXpicture*, int) -> wxFrame* { return nullptr; };

    // The device commands' dialogs: capture control presets, the N-shot table editor, "Camera
    // Information", "Develop Multispectral Color" (mode 2, given the value it starts from).
    std::function<int(LXMainWindow& window)> captureControl = [](LXMainWindow&) { return int{wxID_CANCEL}; };
    std::function<int(LXMainWindow& window)> nshotEditor = [](LXMainWindow&) { return int{wxID_CANCEL}; };
    std::function<int(LXMainWindow& window)> cameraInformation = [](LXMainWindow&) { return int{wxID_CANCEL}; };
    std::function<int(LXMainWindow& window, int value)> multispectral = [](LXMainWindow&, int) {
        return int{wxID_CANCEL};
    };
    // The File Info dialog (mode 0 from the main window, 1 from the Files and Folders dialog).
    std::function<int(wxWindow* parent, int mode)> fileInfo = [](wxWindow*, int) { return int{wxID_CANCEL}; };

    // The set editor's popup and its two dialogs (see settings/LXSetEditor.h).
    std::function<int(wxWindow* window, const wxPoint& at, const wxString& title, const LXSetMenuSwitches& offer)>
        setEditMenu = [](wxWindow*, const wxPoint&, const wxString&, const LXSetMenuSwitches&) { return 0; };
    std::function<LXSetNameAnswer(wxWindow* parent, const wxString& title, int command, const wxString& name,
                                  int index, int fixed, const wxArrayString& names)>
        setName = [](wxWindow*, const wxString&, int, const wxString&, int, int, const wxArrayString&) {
            return LXSetNameAnswer{};
        };
    std::function<int(wxWindow* parent, const wxString& title, const wxArrayString& names)> setCopy =
        [](wxWindow*, const wxString&, const wxArrayString&) { return -1; };

    // A report of lines under a title (the error box); a listing shown record by record (the
    // check box), false when the user cancelled the listing.
    std::function<void(wxWindow* parent, const wxString& title, const wxArrayString& lines)> report =
        [](wxWindow*, const wxString&, const wxArrayString&) {};
    std::function<bool(const wxString& title, const wxArrayString& lines)> listing =
        [](const wxString&, const wxArrayString&) { return true; };

    // The wait splash (a picture of the bitmap table) that closes itself after timeoutMs.
    std::function<wxWeakRef<wxWindow>(int bitmap, int timeoutMs)> waitSplash = [](int, int) {
        return wxWeakRef<wxWindow>();
    };
    // The busy sign of a long operation on the GUI thread (the busy cursor): on, then off again;
    // calls nest.
    std::function<void(bool on)> busy = [](bool) {};
};

// The openers in force.
LXDialogOpeners& LXOpeners();

// The wait splash of a bitmap for the life of the scope (or until Close); nothing when the
// openers show none.
class LXWaitSplash {
public:
    LXWaitSplash(int bitmap, int timeoutMs) : m_window(LXOpeners().waitSplash(bitmap, timeoutMs)) {}
    ~LXWaitSplash() { Close(); }
    LXWaitSplash(const LXWaitSplash&) = delete;
    LXWaitSplash& operator=(const LXWaitSplash&) = delete;

    void Close()
    {
        if (wxWindow* window = m_window.get()) {
            m_window.Release();
            window->Destroy();
        }
    }

private:
    wxWeakRef<wxWindow> m_window;
};

// The busy sign for the life of the scope. It is taken down by the openers that put it up, even
// when others were installed meanwhile.
class LXBusyScope {
public:
    LXBusyScope() : m_busy(LXOpeners().busy) { m_busy(true); }
    ~LXBusyScope() { m_busy(false); }
    LXBusyScope(const LXBusyScope&) = delete;
    LXBusyScope& operator=(const LXBusyScope&) = delete;

private:
    std::function<void(bool on)> m_busy;
};
