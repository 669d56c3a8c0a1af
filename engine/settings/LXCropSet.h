#pragma once
// Crop sets: the crop tool's list of crop sizes ("ZP_Crop_V00Data.bin"). The file is created
// with ten built-in print sizes when missing and never rewritten. This table counts and indexes
// with 32-bit integers.

#include <cstddef>
#include <cstdint>

#include "engine/settings/LXSetChecks.h"
#include "engine/settings/LXSetTable.h"

#pragma pack(push, 1)
struct LXcropSet {
    std::int16_t current;
    char label[32];          // the crop tool's display text of the entry
    std::int16_t unnamed34;  // 1 in the built-in entries
    std::int16_t fullWidth;
    std::int16_t fullHeight;
    double cropValue1;
    double cropValue2;
    std::int16_t cropWidth;
    std::int16_t cropHeight;
    double unnamed60;        // 1.0 in the built-in entries
    double widthLength;      // inches in the built-in entries
    double heightLength;
    double resolution;       // pixels per mm
};
#pragma pack(pop)

static_assert(sizeof(LXcropSet) == 92);
static_assert(offsetof(LXcropSet, label) == 2 && offsetof(LXcropSet, unnamed34) == 34 &&
              offsetof(LXcropSet, fullWidth) == 36 && offsetof(LXcropSet, fullHeight) == 38 &&
              offsetof(LXcropSet, cropValue1) == 40 && offsetof(LXcropSet, cropValue2) == 48 &&
              offsetof(LXcropSet, cropWidth) == 56 && offsetof(LXcropSet, cropHeight) == 58 &&
              offsetof(LXcropSet, unnamed60) == 60 && offsetof(LXcropSet, widthLength) == 68 &&
              offsetof(LXcropSet, heightLength) == 76 && offsetof(LXcropSet, resolution) == 84);

class LXCropSetList : public LXSetTable<LXcropSet, 0, std::int32_t> {
public:
    explicit LXCropSetList(const wxString& folder) : LXSetTable(folder, kLXFileCrop) {}
    bool Load();
    bool SetDefaults();
    wxString RecordFault(const LXcropSet& r) const override { return LXCropSetFault(r); }
};

// Earlier versions wrote the crop table into the folder of saved whole sets (setsFolder) instead
// of the preferences folder. A table found there is moved into the preferences folder, where
// the crop tool and the preference commands find it. When the preferences folder holds a crop
// table as well (made by an Init or Load the tool never read), that one is kept beside it as
// "<name>.old" (or ".old1", ".old2", ...): nothing is removed. Returns the new path of the moved
// table, or an empty text when there was none or it could not be moved.
wxString LXAdoptStrayCropSets(const wxString& setsFolder, const wxString& prefsFolder);
