#pragma once
// The info bar of the main window: shows the capture status with its Cancel button. The frame
// creates it with itself as the only argument; it takes no room while it shows no message.
// Its messages come with the capture code.

#include <wx/laywin.h>

class LXFrame;

class lxInfoWindow : public wxSashLayoutWindow {
public:
    explicit lxInfoWindow(LXFrame* frame);

private:
    LXFrame* m_frame;
};
