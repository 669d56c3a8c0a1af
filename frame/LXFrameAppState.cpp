#include "frame/LXFrameAppState.h"

#include <initializer_list>

#include <wx/gdicmn.h>

namespace {

wxArrayString Strings(std::initializer_list<const char*> items)
{
    wxArrayString out;
    for (const char* item : items)
        out.Add(item);
    return out;
}

}  // namespace

LXFrameAppState::LXFrameAppState()
{
    m_intensityUnits = Strings({"Ink (Density)", "Actual", "Zone"});
    m_dimensionUnits = Strings({"ins", "cms", "mms", "picas", "points", "pixels"});
    m_resolutionUnits = Strings({"pixels/in", "pixels/cm", "pixels/mm"});
    m_gridSizes = Strings({"12", "16", "24", "32", "64"});
    m_gridColors = Strings({"Red", "Green", "Blue", "Gray"});
    m_renderingIntents = Strings({"Perceptual", "Saturation", "Relative Colorimetric", "Absolute Colorimetric"});
}

void LXFrameAppState::ReadDisplay()
{
    const wxSize display = wxGetDisplaySize();
    m_displayWidth = display.x;
    m_displayHeight = display.y;
    m_applPane = m_displayWidth >= 913 ? 640 : 512;
    m_applPaneOuter = m_applPane + 17;
}

LXFrameAppState& LXFrameApp()
{
    static LXFrameAppState state;
    return state;
}
