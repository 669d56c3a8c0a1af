#pragma once
// The bitmap table of the application object: the program's button, tile and busy-screen
// pictures, taken by slot number. The table is the one place that binds slot numbers to bitmap
// resource names; the pictures themselves come from the program's own resources
// (app/LXBitmapArt.h), found by name without regard to case.
//
// LXApp derives from this class, so the table is reached as wxGetApp().m_bitmaps.

#include <functional>

#include <wx/bitmap.h>
#include <wx/string.h>

class LXAppBitmaps {
public:
    static constexpr int kBitmapSlots = 353;
    wxBitmap m_bitmaps[kBitmapSlots];

    // Start-up step: fills every named slot from the bitmap resource of its name. A resource
    // that cannot be loaded leaves its slot invalid and is reported in the toolkit's log; the
    // step itself never fails, so err is always left empty.
    void LoadBitmaps(wxString& err);

    // Shut-down step: frees every picture of the table (each slot becomes invalid).
    void ReleaseBitmaps();

    // The resource name of a slot ("none" for slot 1), or an empty string for an empty slot
    // or a number outside the table.
    static wxString BitmapSlotName(int slot);
    // The slot that holds the named resource (case-insensitive), or -1.
    static int BitmapSlotOfName(const wxString& name);

    using ResourceLoader = std::function<wxBitmap(const wxString& name)>;
    // Fills table (kBitmapSlots entries) through loader, slot by slot; LoadBitmaps passes the
    // program's resource loader.
    static void FillBitmapTable(wxBitmap* table, const ResourceLoader& loader);
};
