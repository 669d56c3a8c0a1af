#include "tools/LXImageParent.h"

#include <wx/window.h>

#include "app/LXApp.h"

LXImageParent::LXImageParent(wxWindow* host, LXpicture* picture, LXimage* image, const wxString& title)
    : m_title(title), m_host(host), m_picture(picture), m_image(image)
{}

LXImageParent::~LXImageParent() = default;

void LXImageParent::PostExit()
{
    if (m_host == nullptr)
        return;
    wxCommandEvent exit(wxEVT_MENU, 503);
    m_host->GetEventHandler()->AddPendingEvent(exit);
}

LXToolPanelPending::LXToolPanelPending(wxWindow* host, LXimage* image, const wxString& title)
    : LXImageParent(host, nullptr, image, title)
{}

bool LXToolPanelPending::Open()
{
    wxGetApp().ShowStatus(8, m_title + " panel: not yet supported");
    return false;
}
