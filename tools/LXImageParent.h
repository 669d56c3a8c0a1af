#pragma once
// The common base of the tool panels. A panel is not a window: it is an event handler that
// creates its controls as children of a host window and, while it is shown, is pushed onto the
// host's chain of event handlers, so that its table sees its controls' commands before the host
// does and what it leaves travels on to the host (and from the horizontal pane to the frame).
//
// The host owns the panel and deletes it through this base after popping it; the panel owns its
// controls and deletes them in its destructor, so that the host is left as it was.

#include <wx/event.h>
#include <wx/string.h>

class wxWindow;
struct LXpicture;
struct LXimage;
struct LXheader;

class LXImageParent : public wxEvtHandler {
public:
    LXImageParent(wxWindow* host, LXpicture* picture, LXimage* image, const wxString& title);
    ~LXImageParent() override;

    // Posts menu command 503 to the host through its queue, so that it runs after the current
    // handler has returned; nothing without a host.
    void PostExit();

    wxString m_title;
    wxWindow* m_host;
    LXpicture* m_picture;
    LXimage* m_image;
    LXheader* m_header = nullptr;
};

// Stand-in for a tool panel of the horizontal pane that is not built yet (range, crop, graphic):
// it says so in status field 8 and its Open fails, so that the host removes it again and shows
// the previous panel.
class LXToolPanelPending : public LXImageParent {
public:
    LXToolPanelPending(wxWindow* host, LXimage* image, const wxString& title);
    bool Open();
};
