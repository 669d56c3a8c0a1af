#pragma once
// Flattening of a captured frame: division by the flats picture assigned to it, and the saving
// of the flattened file.

#include <optional>

#include <wx/string.h>

#include "app/LXPictureRecords.h"

class LXFrame;

// What a flattening did: the flattened file's name, a code and its text (0 "successfully
// processed.", 1 to 6 the step that failed).
struct LXFlattenResult {
    wxString fileName;
    wxString message;
    int code = 0;
};

// Flattens the frame when a flats file is assigned to the picture, saving the flattened file
// and setting the header's flattened flag; no result when no flattening applies. Status texts
// reach the main window through the GUI thread. Any thread.
std::optional<LXFlattenResult> FlattenPicture(LXimage& frame, LXheader& header, LXFrame* owner);
