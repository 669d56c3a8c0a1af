#pragma once
// The overview pane of the main window: the central image view. The frame creates it, sizes it
// through the view modes and passes its keys to it; the picture rendering, zoom, cursor and
// mouse handling come with the image viewing code.

#include <cstdint>

#include <wx/laywin.h>

class LXFrame;

class lxViewWindow : public wxSashLayoutWindow {
public:
    lxViewWindow(LXFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

    // Key-down handler of the view: remembers whether Alt is held.
    void OnKeyDown(wxKeyEvent& event);
    // The remembered held-key state; the accelerator handler and the lens programming clear it.
    void ClearKeyState() { m_keyState = 0; }
    std::uint8_t KeyState() const { return m_keyState; }

    // Not yet supported: cursor choice, colour-management copy and zoom come with the image
    // view; until then they change nothing.
    void UpdateCursor() {}
    void SyncColorManagement() {}
    void ZoomAtCentre(int) {}

private:
    LXFrame* m_frame;
    std::uint8_t m_keyState = 0; // 1 while Alt is held
};
