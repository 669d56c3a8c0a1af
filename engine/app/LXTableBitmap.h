#pragma once
// A bitmap of the application's table by its resource name, loaded from the resources when the
// table does not hold it.

#include <wx/bitmap.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXAppBitmaps.h"
#include "engine/app/LXBitmapArt.h"

inline wxBitmap LXTableBitmap(const wxString& name)
{
    const int slot = LXAppBitmaps::BitmapSlotOfName(name);
    if (slot >= 0 && wxGetApp().m_bitmaps[slot].IsOk())
        return wxGetApp().m_bitmaps[slot];
    return LXLoadBitmapResource(name);
}
