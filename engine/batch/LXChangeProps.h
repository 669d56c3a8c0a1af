#pragma once
// What the change of folders, file types and develop settings, the shot numbering and the
// lighting read-back do to one picture's records, apart from any window, so that the jobs and
// the dialog share one rule each. GUI thread only (the records belong to the open-picture list).

#include <cstdint>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"

struct NShotTable;

// Room in the settings' path fields, in bytes of text (the terminating zero excluded).
constexpr std::size_t kLXprocessedPathRoom = sizeof(LXfileSettings::processedPath) - 1;
constexpr std::size_t kLXlowresPathRoom = sizeof(LXfileSettings::lowresPath) - 1;
constexpr std::size_t kLXfolderBaseRoom = sizeof(LXfileSettings::processedBase) - 1;

// Bytes the text takes in a record (UTF-8).
std::size_t LXNarrowLength(const wxString& text);

// Stores text in a field of room + 1 bytes; false, with the field untouched, when the text does
// not fit whole (a path is refused, never cut).
bool LXStoreWhole(char* field, std::size_t room, const wxString& text);

// The extension a derived file takes for its format byte (0 TIFF, else JPEG): ext itself when it
// already names that kind (any letter case), else "jpg" or "tif".
wxString LXExtensionForFormat(const wxString& ext, std::uint8_t format);

// Folder (with its trailing separator), name and extension of a path.
struct LXpathParts {
    wxString folder, name, ext;
};
LXpathParts LXSplitPath(const wxString& path);
// folder + separator + name + "." + ext.
wxString LXJoinPath(wxString folder, const wxString& name, const wxString& ext);

// The folders, formats and develop settings the current picture passes on after the change
// dialog: its files' folders and extensions and, for develop properties, its parameter record.
struct LXchangeReference {
    wxString folder, ext, lowFolder, lowExt;
    std::uint8_t format = 0;
    std::uint8_t lowFormat = 0;
    const PMTRS_STX* params = nullptr;
};
LXchangeReference LXMakeChangeReference(const LXheader& reference);

// Rebuilds what a record's colour setting, density and push decide: its tone-curve name, its 36
// hue sectors and its tone table. Whoever changes one of the three calls it before the record is
// written, so that the record never names or holds a curve its settings do not give.
void LXRebuildToneAndColour(PMTRS_STX& record);

// Gives one picture's header what the reference carries: folders (mode 1 and 2), and in mode 2
// the formats, the develop settings with their rebuilt tone table, name and hue sectors, and with
// layoutChanged the develop-as-monochrome switch and the colour-filter layout. Returns false with
// error set, and the header unchanged, when a new path or base would not fit its field or, in
// mode 2, the header has no parameter record.
bool LXCarryChange(const LXchangeReference& reference, int mode, bool layoutChanged, LXheader& header,
                   wxString& error);

// The lighting of one shot read from its lighting text "(name, 0.500s, 50.0%) (name, 0.250s,
// Max) ": per light (the group's position) its duration and power, 0 where the text gives
// none. A value that is there but cannot be read is marked bad (its table entry keeps what it
// had; it never takes another token's reading); a light past the table's twelve is ignored. items counts the groups split at ")" the way the whole text is counted, the blank
// after the last one included.
struct LXshotLighting {
    double duration[12] = {};
    double power[12] = {};
    bool durationBad[12] = {};  // a value was given but cannot be read
    bool powerBad[12] = {};
    int items = 0;
};
LXshotLighting LXParseLighting(const wxString& text);

// Writes the lighting of a parsed picture into shot `shot` of the table for lights 0 to
// lights - 1 (a light the text did not give gets 0; an unread value keeps the table's). A shot
// or light outside the table is ignored.
void LXStoreShotLighting(NShotTable& table, int shot, int lights, const LXshotLighting& lighting);
