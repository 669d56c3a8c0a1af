#pragma once
// The IPTC data text file: a line "ZEPHRA_IPTC_DATA", then one line per field,
// "<label>|" padded to 32 characters, a blank, the field's limit in four characters, a bar, a
// blank and the value. Lines end in CR LF; the text is UTF-8. The field a line fills is given by
// its place alone (the first field line is field 0).
//
// These functions build and parse the text; the dialog asks for the file and shows the results.

#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "ground/records/LXIptcMeta.h"
#include "engine/settings/LXCustomMeta.h"

inline constexpr const char* kLXIptcTextHeader = "ZEPHRA_IPTC_DATA";
inline constexpr int kLXIptcTextWritten = 25;  // fields 0-24 are written; keywords 10-12 are not

struct LXIptcTextOut {
    std::string bytes;       // the whole file, UTF-8 with CR LF
    wxArrayString refused;   // labels of the fields whose value holds a bar or a line break
};

// The file for a record; labels and limits are the custom set's entries 0-24. A value is cut to
// its entry's limit. A value that holds a bar or a line break could not be read back: such fields
// are listed in refused and the text must not be written. A bar in a label is written as a blank.
LXIptcTextOut LXFormatIptcText(const LXiptcMeta& record, const LXcustomField (&fields)[kLXIptcFieldCount]);

struct LXIptcTextIn {
    bool ok = false;
    wxString error;           // the message when not ok
    wxString caption;         // and its caption
    LXiptcMeta record{};      // the fields read (zeroed header)
    wxArrayString approval;   // the header line and one line per field line
};

// Reads a file's bytes: UTF-8 (Windows-1252 when the bytes are not valid UTF-8), CR LF or LF, a
// last line with or without a line end; empty lines are skipped. A field line must split at its
// bars into exactly three parts (bars at the very end do not count). The count is the second
// part as a number (0 when it is not one, never more than the field's slot takes); the value, less
// one leading blank, is cut to the count. Lines after the 28th are listed and store nothing.
LXIptcTextIn LXParseIptcText(const std::string& bytes, const LXcustomField (&fields)[kLXIptcFieldCount]);

// Writes the file for a record at path, through a temporary file renamed over it. Asks before
// replacing an existing file; a refused value or a failed write is shown (with the path) and
// nothing is written. True when the file was written.
bool LXSaveIptcText(const wxString& path, const LXiptcMeta& record, const LXcustomField (&fields)[kLXIptcFieldCount]);

// Reads a whole file; false when it cannot be opened or read.
bool LXReadIptcBytes(const wxString& path, std::string& bytes);

// Puts chars in front of the file name of path (the folder is left alone). Never replaces a file:
// when the new name is taken, or the rename fails, "Unable to remane %s to %s" is shown under
// "Renaming file". Returns the new path, empty when the file kept its name.
wxString LXPrependToFileName(const wxString& path, const wxString& chars);
