#pragma once
// The About box: the program's "splash" picture, the release line and a Close button whose id
// is the toolkit's OK id, so that the toolkit's own dialog handling ends the modal loop.

#include <wx/dialog.h>

class wxStaticText;
class wxStaticBitmap;
class wxButton;

// The build string of this release, fixed at build time.
extern const char* const kLXBuildString;

class lxAboutDialog : public wxDialog {
public:
    lxAboutDialog(wxWindow* parent, const wxString& title);

    wxStaticText* ReleaseText() const { return m_release; }
    wxStaticBitmap* Picture() const { return m_picture; }
    wxButton* CloseButton() const { return m_close; }

private:
    wxStaticText* m_release = nullptr;
    wxStaticBitmap* m_picture = nullptr;
    wxButton* m_close = nullptr;
};
