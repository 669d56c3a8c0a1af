#pragma once
// The bitmap table of the application object: the program's button and tool pictures, taken by
// slot number.
//
// LXApp derives from this class, so the table is reached as wxGetApp().m_bitmaps.

#include <wx/bitmap.h>
#include <wx/string.h>

class LXAppBitmaps {
public:
    static constexpr int kBitmapSlots = 353;
    wxBitmap m_bitmaps[kBitmapSlots];

    // Start-up step: fills the table; leaves an error text in err on failure.
    void LoadBitmaps(wxString& err);
};
