#pragma once
// The program's own bitmap resources: button, tile and busy-screen pictures, drawn at load time
// from a compact description of each picture family.
//
// A resource name is a family's base name ("pcfrm") or the base name with one variant letter:
// "t" the button's normal picture, "h" its picture under the pointer, "s" pressed, "d" disabled,
// "b" selected. In a family that has a "t" picture the plain name is the picture under the
// pointer; otherwise the plain name is the normal picture. Names compare without regard to case.

#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

// The look that a variant letter gives a picture.
enum class LXBitmapRole { Normal, Hover, Pressed, Disabled, Selected };

struct LXBitmapResourceInfo {
    wxString family; // the family's base name, lower case
    LXBitmapRole role = LXBitmapRole::Normal;
    int width = 0;
    int height = 0;
};

// Describes the named resource; false when the program has no bitmap resource of that name.
bool LXFindBitmapResource(const wxString& name, LXBitmapResourceInfo* info = nullptr);

// Loads (draws) the named bitmap resource, 24 bits per pixel. Returns an invalid bitmap when
// there is no resource of that name.
wxBitmap LXLoadBitmapResource(const wxString& name);

// Loads bitmap resources one after another, as LXLoadBitmapResource does, but draws a button
// family's glyph once for all the family's pictures that follow one another: a table filled
// family by family draws each glyph once instead of once a picture. The pictures are the same.
class LXBitmapResourceLoader {
public:
    wxBitmap operator()(const wxString& name);

private:
    const void* m_layerFamily = nullptr; // the family whose glyph m_layer holds
    wxImage m_layer;
};

// Every bitmap resource name the program has, lower case, family by family.
std::vector<wxString> LXBitmapResourceNames();
