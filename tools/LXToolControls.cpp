#include "tools/LXToolControls.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>

#include <wx/textctrl.h>

#include "app/LXApp.h"
#include "tools/LXImageParent.h"

wxFont LXPanelFont(bool bold)
{
    return wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
}

std::vector<wxWindow*> LXChildrenOf(wxWindow* host)
{
    std::vector<wxWindow*> children;
    if (host != nullptr)
        for (wxWindow* w : host->GetChildren())
            children.push_back(w);
    return children;
}

void LXOwnNewChildren(LXImageParent& panel, wxWindow* host, const std::vector<wxWindow*>& before)
{
    for (wxWindow* w : LXChildrenOf(host))
        if (std::find(before.begin(), before.end(), w) == before.end())
            panel.Own(w);
}

wxTextCtrl* LXMakeNumberField(wxWindow* host, int id, const wxPoint& pos, const wxSize& size, const wxString& text,
                              long extraStyle)
{
    return new wxTextCtrl(host, id, text, pos, size, wxTE_PROCESS_ENTER | wxBORDER_SIMPLE | extraStyle);
}

void LXMarkEdited(wxTextCtrl* field, bool edited)
{
    if (field == nullptr)
        return;
    field->SetForegroundColour(edited ? LXImageParent::EditedTextColour() : LXImageParent::TextColour());
    field->Refresh();
}

wxBitmap LXTablePicture(const wxString& nameOrSlot)
{
    if (nameOrSlot.empty())
        return wxNullBitmap;
    long slot = -1;
    if (!nameOrSlot.ToLong(&slot))
        slot = LXAppBitmaps::BitmapSlotOfName(nameOrSlot);
    if (slot <= 0 || slot >= LXAppBitmaps::kBitmapSlots)
        return wxNullBitmap;
    const wxBitmap& b = wxGetApp().m_bitmaps[slot];
    return b.IsOk() ? b : wxNullBitmap;
}

wxBitmapButton* LXMakePictureButton(wxWindow* host, int id, const wxPoint& pos, const wxSize& size,
                                    const LXButtonPictures& pictures, const wxString& tooltip)
{
    wxBitmap normal = LXTablePicture(pictures.normal);
    if (!normal.IsOk())
        normal = wxBitmap(size.x > 4 ? size.x - 4 : 16, size.y > 4 ? size.y - 4 : 16);
    auto* button = new wxBitmapButton(host, id, normal, pos, size, wxBORDER_NONE);
    if (const wxBitmap b = LXTablePicture(pictures.hover); b.IsOk())
        button->SetBitmapCurrent(b);
    if (const wxBitmap b = LXTablePicture(pictures.pressed); b.IsOk())
        button->SetBitmapPressed(b);
    if (const wxBitmap b = LXTablePicture(pictures.disabled); b.IsOk())
        button->SetBitmapDisabled(b);
    if (!tooltip.empty())
        button->SetToolTip(tooltip);
    return button;
}

void LXSetButtonPictures(wxBitmapButton* button, const wxString& normal, const wxString& hover)
{
    if (button == nullptr)
        return;
    if (const wxBitmap b = LXTablePicture(normal); b.IsOk())
        button->SetBitmapLabel(b);
    if (const wxBitmap b = LXTablePicture(hover); b.IsOk())
        button->SetBitmapCurrent(b);
    button->Refresh();
}

bool LXLeadingInteger(const wxString& text, long& value)
{
    const std::string s = text.utf8_string();
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    if (end == begin)
        return false;
    value = v;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    return true;
}
