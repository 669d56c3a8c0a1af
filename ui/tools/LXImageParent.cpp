#include "ui/tools/LXImageParent.h"

#include <algorithm>
#include <utility>

#include <wx/font.h>
#include <wx/window.h>

#include "engine/app/LXApp.h"

namespace {

LXToolPanelFactory& Factory()
{
    static LXToolPanelFactory factory;
    return factory;
}

}  // namespace

LXImageParent::LXImageParent(wxWindow* host, LXpicture* picture, LXimage* image, const wxString& title)
    : m_title(title), m_host(host), m_picture(picture), m_image(image)
{}

LXImageParent::~LXImageParent()
{
    DeleteControls();
}

void LXImageParent::Post(int id)
{
    if (m_host == nullptr)
        return;
    // Queued on the host window itself rather than on the top of its handler chain (the
    // panel): the command then runs once the current handler has returned and reaches the
    // host's table without passing through the panel, which the host may delete.
    wxCommandEvent command(wxEVT_MENU, id);
    static_cast<wxEvtHandler*>(m_host)->AddPendingEvent(command);
}

void LXImageParent::PostExit()
{
    Post(kPictureExitId);
}

void LXImageParent::PostRestore()
{
    Post(kPanelRestoreId);
}

void LXImageParent::Keep(wxWindow* control)
{
    if (control == nullptr)
        return;
    Style(control);
    m_controls.emplace_back(control);
}

void LXImageParent::ShowControls(bool show)
{
    for (wxWeakRef<wxWindow>& c : m_controls)
        if (c.get() != nullptr)
            c->Show(show);
}

void LXImageParent::DeleteControls()
{
    // Newest first; a control the host already destroyed (with itself) is skipped.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it)
        if (wxWindow* c = it->get(); c != nullptr)
            delete c;
    m_controls.clear();
}

int LXImageParent::ControlCount() const
{
    return static_cast<int>(
        std::count_if(m_controls.begin(), m_controls.end(), [](const wxWeakRef<wxWindow>& c) { return c.get() != nullptr; }));
}

wxColour LXImageParent::BackColour()
{
    const wxColour& c = wxGetApp().m_dialogColour;
    return c.IsOk() ? c : wxColour(225, 225, 225);
}

wxColour LXImageParent::TextColour()
{
    const wxColour& c = wxGetApp().m_textColour;
    return c.IsOk() ? c : wxColour(92, 92, 92);
}

wxColour LXImageParent::EditedTextColour()
{
    const wxColour& c = wxGetApp().m_warningColour;
    return c.IsOk() ? c : wxColour(255, 64, 64);
}

void LXImageParent::Style(wxWindow* control)
{
    control->SetBackgroundColour(BackColour());
    control->SetForegroundColour(TextColour());
    control->SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
}

void LXSetToolPanelFactory(LXToolPanelFactory factory)
{
    Factory() = std::move(factory);
}

LXImageParent* LXMakeToolPanelFromFactory(int id, wxWindow* host, LXimage* image)
{
    return Factory() ? Factory()(id, host, image) : nullptr;
}
