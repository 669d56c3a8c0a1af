#include "ui/frame/lxAboutDialog.h"

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "engine/app/LXFrameIds.h"
#include "ui/frame/LXPngResource.h"

const char* const kLXBuildString = "2026-09-17-V23337e94";

lxAboutDialog::lxAboutDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxSTAY_ON_TOP, "dialog")
{
    SetSize(40, 20, 488, 420);
    // The picture, the release line and the button fill 488 x 420 pixels: that is the room inside
    // the window, whatever frame a window manager draws around it. Set as the outer size, the
    // first box of a session (whose frame the toolkit can only guess) lost its bottom rows.
    SetClientSize(488, 420);
    SetBackgroundColour(wxColour(255, 255, 255));
    // On the screen, not on the main window (whose title bar moves its middle down).
    CentreOnScreen(wxBOTH);

    const wxBitmap splash = LXLoadPngResource("splash");
    const wxFont font(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxString(),
                      wxFONTENCODING_DEFAULT);

    m_release =
        new wxStaticText(this, wxID_ANY, wxString(), wxPoint(10, 398), wxSize(90, -1), 0, "staticText");
    m_release->SetBackgroundColour(wxColour(255, 255, 255));
    m_release->SetForegroundColour(wxColour(0, 0, 0));
    m_release->SetFont(font);
    m_release->SetLabel(wxString::Format("Release: %s BETA", kLXBuildString));

    m_picture = new wxStaticBitmap(this, wxID_ANY, splash, wxPoint(0, 0), wxDefaultSize, 0, "staticBitmap");

    // The button fills the room left under the picture: the theme's default button height is
    // taller than that room and would cut off its lower edge.
    m_close = new wxButton(this, LXId::kAboutClose, "Close", wxPoint(436, 393), wxSize(45, 420 - 393),
                           wxBORDER_SIMPLE, wxDefaultValidator, "button");
    m_close->SetBackgroundColour(wxColour(255, 255, 255));
    m_close->SetForegroundColour(wxColour(0, 0, 0));
    m_close->SetFont(font);
}
