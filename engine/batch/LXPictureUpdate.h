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

// What a job tells of a picture's file it could not write (its header or the whole file): the
// file's path and why, in the words every write that failed is told in ("/p/A.dng could not be
// written (Read-only file system)"); the reason is the one the file's folder or the file itself
// shows (a full disk, a read-only file system, a folder or file that may not be written). A code
// that says the file could not be read, or is not of a kind that can be changed, is told by its
// own text.
wxString LXPictureWriteFailure(const wxString& path, LXFileError rc);
