/*
 * Latches an Alt press: the state stays 1 through other keys until ClearKeyState() resets it.
 */
#include "viewer/lxViewWindow.h"

#include "frame/LXFrame.h"

lxViewWindow::lxViewWindow(LXFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxSashLayoutWindow(frame, id, pos, size, style, "layoutWindow"), m_frame(frame)
{}

void lxViewWindow::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ALT)
        m_keyState = 1;
}
