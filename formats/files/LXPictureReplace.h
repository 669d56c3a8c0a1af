#pragma once
// Writing a picture file so that no file is ever put at risk: the new file is written under a
// temporary name in its target folder, flushed to the disk, read back (header and samples) and
// only then renamed over the target. Any failure removes the temporary file and leaves whatever
// was at the target as it was. A target that is the source file itself is refused before
// anything is written.

#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFileError.h"

// True when both paths name the same file: equal once made absolute and normalised, or, when
// both exist, the same file on the disk (a link or another spelling of the same folder).
bool LXSameFile(const wxString& first, const wxString& second);

struct LXreplaceCheck {
    const LXheader* header = nullptr;       // the size and sample layout the file must have
    const std::uint16_t* samples = nullptr; // the samples it must hold (width x height x samples)
    std::int64_t trailingBytes = -1;        // bytes behind the picture data (a stored view); -1 unchecked
};

// Writes through write(temporary path), then checks and renames as above. Returns 0; 38 when
// path is the source (or empty); 46 when write reported too little space; 11 when the file read
// back differs from what was meant; 39 when it cannot be renamed into place; else write's code.
LXFileError LXWritePictureReplacing(const wxString& path, const wxString& source, const LXreplaceCheck& check,
                                    const std::function<LXFileError(const wxString& temporary)>& write);

// WriteDng (free space, header and samples as DNG or, by the name, TIFF) through the replacing
// writer above. A ".tif" target is written in strips, as the program's TIFF reader takes them.
LXFileError WriteDngReplacing(const wxString& path, const wxString& source, LXimage* image, LXheader* header);
