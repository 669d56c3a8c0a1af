#pragma once
// Services that turn a picture file into something else: a raw capture written as a DNG with
// its developed view stored in the file (ConvertZepToDng), a picture's samples and develop tables
// brought into memory before it is developed (ReadDevelopPicture), and the level block of a
// standard dark file taken into a parameter record (CheckZephSignature).

#include <cstdint>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFileError.h"

struct LXlutBlock;

// Writes the raw image with the picture's header as the DNG named by the picture's path, with
// the preview mosaic of its view stored right behind the picture data (where the view finds it)
// and the picture's thumbnail made on the way. The file replaces one at that path only once it
// has been read back whole. 6 without a picture or image, 10 without a parameter record, 16 when
// a view stage fails, else the writer's code. The picture's reduced-size fields and thumbnail are
// updated.
LXFileError ConvertZepToDng(LXpicture* picture, LXimage* raw, const wxString& colorFolder, const wxString& toneFolder,
                            std::int16_t thumbSide, std::int16_t viewSide, std::int16_t greyView);

// Makes sure the image holds the picture's full samples (a raw or flattened picture is always
// read again; another is read unless the image holds it already) and that settings and luts are
// the picture's develop settings and their tables. 10 without a picture, 6 without an image when
// a read is needed; a failed read leaves the image empty (no buffer, no name) and its code is
// returned; else the result of the table build (0 when the settings were already the picture's).
LXFileError ReadDevelopPicture(LXpicture* picture, LXimage* image, PMTRS_STX* settings, LXlutBlock* luts);

// Reads the 128-byte level block at the start of a standard dark file's samples. With the
// signature "ZEPH" its black level, the 16 tap levels and the dark time go into the record;
// without it the record is left alone and missing is set. The read's code on failure (missing
// stays false), else 0.
LXFileError CheckZephSignature(const wxString& name, PMTRS_STX* params, bool& missing);
