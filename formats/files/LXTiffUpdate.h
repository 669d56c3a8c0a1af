#pragma once
// Updates of saved pictures: the parameter record and the files-and-folders settings written
// back over their old copies (UpdateZephParam), and the orientation of a plain TIFF
// (SetTiffOrientation). Both go through the safe header update (files/LXHeaderUpdate.h): in place
// when the value fits its slot, through a copy that replaces the file when it needs more room.

#include <cstdint>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFile_Tiff.h"

// Builds the 12-byte Orientation entry (tag 274, SHORT, count 1, the value and two zero bytes)
// in the given byte order.
void MakeOrientationEntry(std::uint8_t entry[12], int orientation, bool bigEndian);

// Sets the TIFF Orientation (1 to 8) of the file's first directory: 0 the entry was rewritten in
// place; 1 the directory had none and was written anew, with the entry, at the end of the
// file (in a copy that replaced it); 2 the file cannot be opened, or is read-only; 3 not a TIFF
// or an unusable directory, or a file whose parts share bytes (LXRefuseSharedLayout); 4 a write
// failed. The file is unchanged on every failure.
int SetTiffOrientation(const wxString& path, int orientation);

// Writes the picture's PMTRS_STX and LXfileSettings over their copies in its file (tags 37407
// and 37408), and for a plain TIFF its orientation, all in one update: every value reaches the
// file or none does. A record larger than its old slot (an older file's), the parameter record
// of an older ".zep" file that has no entry for it, and the Orientation of a plain TIFF whose
// directory has none, go behind the file's end through a copy. 0; 6 for no picture; 1, 2, 40
// when the file's directory cannot be read; 1 as well for a raw file of another program (no
// record entry); 5 for a file whose parts share bytes (LXRefuseSharedLayout: a slot there may
// lie over another value or picture data); LXHeaderFile::Apply's codes. On failure the file and the picture's records are
// as they were; the settings size becomes the record's only on success.
LXFileError UpdateZephParam(LXtiffFile& file, LXpicture* picture);
