#pragma once
// Writing a changed header of an open picture into its file, and into the picture only once
// the file holds it. GUI thread only.

#include "formats/files/LXFileError.h"
#include "ground/records/LXPictureRecords.h"

// Writes header into the picture's file: with whole, the file is rewritten whole (its samples
// read again and the new file put in place only once read back); otherwise the header fields
// are updated in place. On success the picture's header (and, after a whole rewrite, its stored
// view sizes and thumbnail) take the new values; on failure the picture is left as it was and
// the code is returned.
LXFileError LXWritePictureHeader(LXpicture& picture, const LXheader& header, bool whole);
