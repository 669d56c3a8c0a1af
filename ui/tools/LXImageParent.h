#pragma once
// The common base of the tool panels. A panel is not a window: it is an event handler that
// creates its controls as children of a host window and, while it is shown, is pushed onto the
// host's chain of event handlers, so that its table sees its controls' commands before the host
// does and what it leaves travels on to the host (and from the horizontal pane to the frame).
//
// The contract between a panel and its host:
// - The host owns the panel: it creates it, pushes it, calls Open, and later takes it off its
//   chain and deletes it through this base. A panel never deletes itself: it ends by posting a
//   command to its host (PostRestore in the main window's horizontal pane, PostExit in a
//   picture window), which runs after the panel's own handler has returned.
// - The panel owns its controls although they are children of the host: it makes each through
//   Own(), and the base deletes every control still alive when the panel goes (the host is then
//   left as it was). A panel whose Open failed part-way is deleted the same way.
// - Open() builds the controls, loads the panel's sets and fills the controls; false when the
//   panel cannot work, and the host then removes it. No message comes from the base.
//
// GUI thread only.

#include <functional>
#include <vector>

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

struct LXpicture;
struct LXimage;
struct LXheader;

class LXImageParent : public wxEvtHandler {
public:
    // The command a main-window panel posts to end itself, and the one a picture-window tool
    // posts.
    static constexpr int kPanelRestoreId = 10377;
    static constexpr int kPictureExitId = 503;

    LXImageParent(wxWindow* host, LXpicture* picture, LXimage* image, const wxString& title);
    // Deletes the controls the panel made through Own() that still exist. It does not take the
    // panel off a handler chain: the host does that first.
    ~LXImageParent() override;

    // Builds the panel into the host; false when it cannot work.
    virtual bool Open() = 0;

    // Posts menu command 503 to the host window's own queue, so that it runs after the current
    // handler has returned and without passing through the panel; nothing without a host.
    void PostExit();
    // The same with ID_PANEL_RESTORE (10377), which the horizontal pane of the main window
    // answers by hiding the panel and showing the one shown before it.
    void PostRestore();

    // Takes a control made as a child of the host into the panel's keeping and gives it the
    // panels' look (background, text colour, 8-point Swiss font). Returns the control.
    template <class Control>
    Control* Own(Control* control)
    {
        Keep(control);
        return control;
    }
    // Shows or hides every control of the panel (a host hides them at once when it takes the
    // panel off, before the panel itself goes).
    void ShowControls(bool show);
    // Deletes every control that still exists; the panel's own pointers to them then dangle, so
    // a panel calls this only from its destructor or before making its controls anew.
    void DeleteControls();
    // The number of controls the panel holds that still exist.
    int ControlCount() const;

    // The look of the tool panels' controls.
    static wxColour BackColour();
    static wxColour TextColour();
    static wxColour EditedTextColour();
    static void Style(wxWindow* control);

    wxString m_title;
    wxWindow* m_host;
    LXpicture* m_picture;
    LXimage* m_image;
    LXheader* m_header = nullptr;

private:
    void Keep(wxWindow* control);
    void Post(int id);

    std::vector<wxWeakRef<wxWindow>> m_controls;
};

// Makes the panel of a command id of the horizontal pane (10385 range, 10393 crop, 10395
// graphic) for the pane; tests put a panel of their own in place with it, an empty function
// restores the program's panels. The pane asks it before making its own.
using LXToolPanelFactory = std::function<LXImageParent*(int id, wxWindow* host, LXimage* image)>;
void LXSetToolPanelFactory(LXToolPanelFactory factory);
// The installed factory's panel, or null when none is installed or it makes none for the id.
LXImageParent* LXMakeToolPanelFromFactory(int id, wxWindow* host, LXimage* image);
