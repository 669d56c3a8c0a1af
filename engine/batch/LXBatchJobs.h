#pragma once
// The conversion of a folder's raw files to DNG and the flattening of the selected pictures, as
// the main window runs them after their dialogs. GUI thread only.

#include <cstdint>

#include <wx/string.h>

class LXMainWindow;
struct LXpicture;

// The DNG name of a raw file: its ".zep" extension, in any letter case, becomes ".dng"; any other
// name gets ".dng" appended, so that it never keeps the raw file's name.
wxString LXZepToDngName(const wxString& name);

// The flattened file's name of a picture: a plain TIFF's extension becomes "_FF.tif", any other
// "_F.tif" (a raw file, a DNG, a TIFF that is itself flattened), so that no picture is ever
// flattened onto itself.
wxString LXFlattenedName(const LXpicture& picture);

// Converts every ".zep" file of the application's raw-file folder into a DNG file of its DNG
// folder, with the progress dialog, the overwrite question and the report.
void LXConvertZepFolder(LXMainWindow& frame);

// Flattens the current and selected pictures with the flats files of flatsFolder into
// flattenedFolder, with the progress dialog, the overwrite question and the report.
void LXFlattenSelected(LXMainWindow& frame, const wxString& flatsFolder, const wxString& flattenedFolder,
                       std::uint8_t msb);
