/*
 * Makes and measures the controls the tool panels share: number fields, buttons, sliders and
 * pictures from the application's bitmap table. A panel lists its host's children before building
 * and hands that list to LXOwnNewChildren afterwards, which finds the new controls by difference.
 * The fitting functions set the panel font before they measure, since the widths depend on it.
 * Picture lookups answer a missing picture with wxNullBitmap, which the button functions test
 * before use.
 */
#include "ui/tools/LXToolControls.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ground/platform/LXToolkitStyle.h"
#include "ui/tools/LXImageParent.h"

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

namespace {

// GTK pads a text field by 8 pixels a side and asks for 34 pixels of height, so a number field of
// 40 x 20 shows three of four digits and loses its lower border: a style sheet for the fields
// named "lxNumberField" trims that padding.
void CompactNumberField(wxTextCtrl* field)
{
    LXNameWidget(field, "lxNumberField");
    // The sheet selects by widget name, so one installation serves every number field. If it does
    // not succeed the flag stays false and the next field tries again.
    static bool installed = false;
    if (!installed)
        installed = LXAddStyleSheet(
            "#lxNumberField { min-height: 0; padding-top: 0; padding-bottom: 0; padding-left: 2px; "
            "padding-right: 2px; }\n");
}

}  // namespace

wxTextCtrl* LXMakeNumberField(wxWindow* host, int id, const wxPoint& pos, const wxSize& size, const wxString& text,
                              long extraStyle)
{
    auto* field = new wxTextCtrl(host, id, text, pos, size, wxTE_PROCESS_ENTER | wxBORDER_SIMPLE | extraStyle);
    CompactNumberField(field);
    return field;
}

int LXFitNumberField(wxTextCtrl* field, const std::vector<wxString>& texts)
{
    field->SetFont(LXPanelFont());
    int widest = 0;
    for (const wxString& text : texts)
        widest = std::max(widest, field->GetTextExtent(text).x);
    // Turns the text width into the width of the whole control. A field 40 wide that needs 46
    // grows to 46; one that needs 30 stays at 40.
    const int needs = field->GetSizeFromTextSize(widest).x;
    if (needs > field->GetSize().x)
        field->SetSize(needs, field->GetSize().y);
    return field->GetSize().x;
}

wxSize LXFitButton(wxWindow* button)
{
    button->SetFont(LXPanelFont());
    // A button as wide as its label (the toolkit's standard button width is taste, not need).
    auto* probe = new wxButton(button->GetParent(), wxID_ANY, button->GetLabel(), wxPoint(-500, -500), wxDefaultSize,
                               wxBU_EXACTFIT);
    probe->SetFont(button->GetFont());
    wxSize size = button->GetSize();
    // Width and height grow separately: a 60 x 20 button with a 48 x 26 probe becomes 60 x 26.
    size.IncTo(probe->GetBestSize());
    // Left alive, the probe would stay among the parent's children, where LXOwnNewChildren could
    // take it for one of the panel's controls.
    probe->Destroy();
    button->SetSize(size);
    return size;
}

wxSlider* LXMakeSlider(wxWindow* host, int id, int max, const wxPoint& pos, int width, int height, int tickFreq)
{
#ifdef __WXGTK__
    (void)height;
    (void)tickFreq;
    return new wxSlider(host, id, 0, 0, max, pos, wxSize(width, -1), wxSL_HORIZONTAL);
#else
    auto* slider = new wxSlider(host, id, 0, 0, max, pos, wxSize(width, height), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    slider->SetTickFreq(tickFreq);
    return slider;
#endif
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
    // Text that is a whole number, such as "286", is used as the slot itself; other text is looked
    // up as a resource name.
    if (!nameOrSlot.ToLong(&slot))
        slot = LXAppBitmaps::BitmapSlotOfName(nameOrSlot);
    // Keeps the index inside the table and treats slot 0 as no picture.
    if (slot <= 0 || slot >= LXAppBitmaps::kBitmapSlots)
        return wxNullBitmap;
    const wxBitmap& b = wxGetApp().m_bitmaps[slot];
    return b.IsOk() ? b : wxNullBitmap;
}

wxBitmapButton* LXMakePictureButton(wxWindow* host, int id, const wxPoint& pos, const wxSize& size,
                                    const LXButtonPictures& pictures, const wxString& tooltip)
{
    wxBitmap normal = LXTablePicture(pictures.normal);
    // The button needs a valid normal bitmap, so a missing one is replaced by one 2 pixels smaller
    // on each side: a 24 x 20 button gets 20 x 16. A side of 4 or less, including the default -1,
    // gets 16 instead, as the subtraction would leave nothing.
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

// A picture that is not found leaves the button's present one in place, so an empty name changes
// only the other state.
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
