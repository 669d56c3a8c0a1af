#pragma once
// Rewriting a developed TIFF picture with new samples (a sharpening) so that everything the
// rewrite does not mean to change stays: every tag of the old file's first directory that does
// not describe the samples and their place in the file is carried into the new file as it
// stands, its embedded ICC profile first of all.

#include <functional>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFileError.h"

class LXtagList;

// LXFile::WriteTiff with the colour-profile folder given and a hook that may add tags to the new
// directory, or change their values, before it is laid out (WriteTiffHeader's).
LXFileError LXWriteTiffWith(const wxString& path, LXheader* header, LXimage* image, const wxString& profileFolder,
                            const std::function<void(LXtagList&)>& extra);

// Writes header and image as a new strip TIFF at path (as LXFile::WriteTiff does) and carries
// into it the tags of `original`'s first directory: each takes the original's value, whether the
// writer wrote the tag itself or not. Not carried are the tags of the samples' layout and place
// (size, bits, compression, photometric, strips, tiles, planar configuration, sample format),
// the free-space tags and the tags that point to further directories (EXIF, GPS,
// interoperability, sub-directories), which the new file writes from the header. From an
// original in the other byte order only values of single bytes (texts, byte and undefined
// values such as the ICC profile) are carried. 39 when the original cannot be read; else
// WriteTiff's codes.
LXFileError LXWriteTiffKeepingTags(const wxString& path, const wxString& original, LXheader* header, LXimage* image,
                                   const wxString& profileFolder);
