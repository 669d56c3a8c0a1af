#pragma once
// The header check of the main window's Alt+H key: reads the first directory of a TIFF file into
// a temporary picture record with the TIFF reader and drops the record with the result. Tests
// watch each check through an observer.

#include <functional>

#include <wx/string.h>

#include "formats/files/LXFileError.h"

// Reads the header of the file at path; the reader's result (an empty path is refused).
LXFileError LXCheckTiffHeader(const wxString& path);

// Called after every check with its path and result; an empty function removes it.
using LXTiffHeaderObserver = std::function<void(const wxString& path, LXFileError result)>;
void LXSetTiffHeaderObserver(LXTiffHeaderObserver observer);
