#pragma once
// The background of the main window's and the picture frame's panes where no pane colour is set.

#include <wx/colour.h>

inline wxColour LXPaneGrey()
{
    return wxColour(225, 225, 225);
}
