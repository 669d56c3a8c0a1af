#pragma once
// Result codes of the image-file layer.
//
// Every reader, writer and file service returns an LXFileError: 0 for success, a positive code
// for the first step that failed. The codes pass unchanged from the innermost routine to the
// callers in other subsystems, which show them on the GUI thread with ShowFileError. The file
// layer itself never shows a window.

#include <cstdint>

#include <wx/string.h>

using LXFileError = std::int32_t;

enum : LXFileError {
    LXFE_OK = 0,
    LXFE_FILE_TYPE = 1,
    LXFE_FILE_VERSION = 2,
    LXFE_TAG_COUNT = 3,
    LXFE_COMPRESSION = 4,
    LXFE_FILE_FORMAT = 5,
    LXFE_FILE_BUFFER = 6,
    LXFE_FILE_PLANES = 7,
    LXFE_FILE_SAMPLES = 8,
    LXFE_FILE_BYTES = 9,
    LXFE_FILE_ZEPH = 10,
    LXFE_FILE_DATA = 11,
    LXFE_NO_PARAMETER_DATA = 14,
    LXFE_FOREIGN_DNG = 15,  // not a failure: a complete header was read from a DNG of other origin
    LXFE_CONVERSION = 16,
    LXFE_FILE_CREATE = 38,
    LXFE_FILE_OPEN = 39,
    LXFE_HEADER_READ = 40,
    LXFE_PICTURE_READ = 41,
    LXFE_HEADER_WRITE = 43,
    LXFE_PICTURE_WRITE = 44,
    LXFE_FILE_EXISTS = 45,  // kept in the table; nothing returns it
    LXFE_DISK_SPACE = 46,
    LXFE_FILE_SIZE = 47,
    LXFE_TILE_DATA = 100,   // damaged lossless-JPEG tile data
};

// The code's short label for diagnostics ("File Open"); empty for codes without one.
wxString LXFileErrorName(LXFileError code);

// The code's message text ("Error on opening"); empty for success, for code 15 (no failure) and
// for codes that are not used.
wxString LXFileErrorText(LXFileError code);

// The message shown for a failure: the code's text immediately followed by "(" detail ")".
// Empty when the code has no text.
wxString LXFileErrorMessage(LXFileError code, const wxString& detail);

// Shows the failure as a message box with the given caption and an OK button; nothing for 0 or
// for a code without a text. GUI thread only: worker threads hand the code to the GUI thread.
void ShowFileError(LXFileError code, const wxString& caption, const wxString& detail);
