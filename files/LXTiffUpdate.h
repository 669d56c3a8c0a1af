#pragma once
// In-place updates of saved pictures: the parameter record and the files-and-folders settings
// written back over their old copies (UpdateZephParam), and the orientation of a plain TIFF
// (SetTiffOrientation). Nothing is ever written past the slot the file holds for a value.

#include <cstdint>

#include <wx/string.h>

#include "records/LXPictureRecords.h"
#include "files/LXFile_Tiff.h"

// Builds the 12-byte Orientation entry (tag 274, SHORT, count 1, the value and two zero bytes)
// in the given byte order.
void MakeOrientationEntry(std::uint8_t entry[12], int orientation, bool bigEndian);

// Sets the TIFF Orientation (1 to 8) of the file's first directory: 0 the entry was rewritten in
// place; 1 the directory had none and was written anew, with the entry, at the end of the
// file; 2 the file cannot be opened; 3 not a TIFF or an unusable directory (nothing written);
// 4 a write failed.
int SetTiffOrientation(const wxString& path, int orientation);

// Writes the picture's PMTRS_STX and LXfileSettings over their copies in its file (tags 37407
// and 37408), and for a plain TIFF its orientation. 0; 6 for no picture; the reader's code when
// the file's directory cannot be read; 39; 43 when a write fails; 47 when the file's slot for a
// record is smaller than the record (an older file): then nothing is written.
LXFileError UpdateZephParam(LXtiffFile& file, LXpicture* picture);
