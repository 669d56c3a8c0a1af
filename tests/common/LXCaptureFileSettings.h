#pragma once
// The file settings the tests capture by: pictures go under a capture folder and are numbered
// from 001 (three digits; letters from "A", tile column and row 1), processed and low resolution
// pictures under <root>/processed/ and <root>/lowres/. Everything else is as a fresh record has it.

#include <wx/string.h>

#include "engine/app/LXApp.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/records/LXFileSettings.h"

inline LXfileSettings LXCaptureFileSettings(const wxString& captureBase, const wxString& root)
{
    LXfileSettings s{};
    s.digitCount = 3;
    s.suffixNumber = 1;
    s.suffixLetter = 'A';
    s.tileColumn = 1;
    s.tileRow = 1;
    LXStoreNarrow(s.captureBase, captureBase);
    LXStoreNarrow(s.processedBase, root + "/processed/");
    LXStoreNarrow(s.lowresBase, root + "/lowres/");
    return s;
}

// The same settings as the working ones and as those of the last capture, which the program
// puts back when a dialog on them opens.
inline void LXUseCaptureFileSettings(LXApp& app, const wxString& captureBase, const wxString& root)
{
    app.m_fileSettings = LXCaptureFileSettings(captureBase, root);
    app.m_lastFileSettings = app.m_fileSettings;
}
