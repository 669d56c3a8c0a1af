#pragma once
// Loads a PNG picture compiled into the program (resources/files/<name>.png), registering the
// toolkit's PNG handler when it has none. An invalid bitmap when the resource is missing or not
// a readable PNG.

#include <wx/bitmap.h>
#include <wx/string.h>

wxBitmap LXLoadPngResource(const wxString& name);
