#pragma once
// The develop thread's working state (inside the develop folder only).

#include <memory>

#include <wx/string.h>

#include "records/LXPictureRecords.h"
#include "records/PMTRS_STX.h"
#include "develop/LXDevelop.h"
#include "processing/LXlutBlock.h"

// The working state of a run: allocated once, reused for every picture.
struct LXDevelop::Work {
    LXpicture picture;
    LXimage source{true};
    LXimage developed{true};
    std::unique_ptr<LXlutBlock> luts = std::make_unique<LXlutBlock>();
    PMTRS_STX lastSettings{};
    bool lutsBuilt = false;
    // The picture in hand.
    wxString sourcePath;
    wxString developPath;
    wxString lowresPath;
    bool fourBytes = false;
};
