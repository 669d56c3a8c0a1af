/*
 * Gives the set dialogs a common look: 8-point fonts, the application's colours, and minimum sizes
 * that follow the text. LXPlaceSetDialog works on a window that LXCreateSetDialog has already
 * created. The sizing helpers measure with the control's present font, so LXStyleControl belongs
 * before them.
 */
#include "settings/LXDialogLook.h"

#include <algorithm>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "app/LXApp.h"
#include "platform/LXNarrowText.h"

namespace {

wxFont EightPoint(wxFontFamily family, wxFontWeight weight)
{
    return wxFont(8, family, wxFONTSTYLE_NORMAL, weight, false, wxString(), wxFONTENCODING_DEFAULT);
}

}  // namespace

wxFont LXDialogFont()
{
    return EightPoint(wxFONTFAMILY_SWISS, wxFONTWEIGHT_NORMAL);
}

wxFont LXHeadingFont()
{
    return EightPoint(wxFONTFAMILY_SWISS, wxFONTWEIGHT_BOLD);
}

wxFont LXListFont()
{
    return EightPoint(wxFONTFAMILY_MODERN, wxFONTWEIGHT_NORMAL);
}

bool LXCreateSetDialog(wxDialog& dialog, wxWindow* parent, const wxString& title)
{
    return dialog.Create(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                         "dialog");
}

void LXPlaceSetDialog(wxDialog& dialog, const wxSize& size, const wxPoint& at)
{
    dialog.SetSize(at.x, at.y, size.x, size.y);
    dialog.SetBackgroundColour(wxGetApp().m_dialogColour);
    // Centring uses the dialog's size, so it comes after SetSize.
    dialog.CentreOnScreen(wxBOTH);
}

void LXStyleControl(wxWindow* control, const wxFont& font, bool keepBackground)
{
    if (control == nullptr)
        return;
    if (!keepBackground)
        control->SetBackgroundColour(wxGetApp().m_dialogColour);
    control->SetForegroundColour(wxGetApp().m_textColour);
    control->SetFont(font);
}

// Limits characters first, then UTF-8 bytes, because one character can take several bytes. With
// limits of 10 characters and 4 bytes, three two-byte letters pass the first cut and are shortened
// by the second.
wxString LXCutToField(const wxString& text, std::size_t maxChars, std::size_t maxBytes)
{
    wxString cut = text.length() > maxChars ? text.Left(maxChars) : text;
    const std::string utf8 = LXToUtf8Cut(cut, maxBytes);
    if (utf8.size() < std::string(cut.utf8_str()).size())
        cut = wxString::FromUTF8(utf8.data(), utf8.size());
    return cut;
}

wxSize LXAtLeastBest(wxWindow* control, const wxSize& given)
{
    // Drops the cached best size, which could predate a change of font or label.
    control->InvalidateBestSize();
    const wxSize best = control->GetBestSize();
    return wxSize(std::max(given.x, best.x), std::max(given.y, best.y));
}

void LXMinFromText(wxWindow* control, const wxSize& given)
{
    if (control != nullptr)
        control->SetMinSize(LXAtLeastBest(control, given));
}

void LXFieldFor(wxTextCtrl* field, const wxString& sample, int givenWidth)
{
    if (field == nullptr)
        return;
    field->InvalidateBestSize();
    // Converts the sample's text width to a whole control size, borders included. A givenWidth of
    // 60 with a sample needing 75 gives 75.
    const wxSize fits = field->GetSizeFromTextSize(field->GetTextExtent(sample).x);
    const wxSize best = field->GetBestSize();
    field->SetMinSize(wxSize(std::max(givenWidth, fits.x), std::max(fits.y, best.y)));
}
