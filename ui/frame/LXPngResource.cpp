#include "ui/frame/LXPngResource.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "engine/resources/LXResources.h"

wxBitmap LXLoadPngResource(const wxString& name)
{
    // A second handler of the same kind would be refused, so one is added only when missing.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    const LXResourceEntry* entry = LXFindResource(name + ".png");
    if (entry == nullptr)
        return wxBitmap();
    wxMemoryInputStream in(entry->data, entry->size);
    wxImage image(in, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}
