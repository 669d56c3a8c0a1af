#pragma once
// The multispectral develop: the band pictures of a set, one grey picture per light band, read
// into planes and developed into one colour picture through the colour-calibration data. The
// dialogs it shows (questions, messages, the progress of the job) have the window it is given
// as their parent; the status line comes in as a sink.

#include <cstddef>
#include <cstdint>
#include <functional>

#include <wx/string.h>

struct LXpicture;
class wxWindow;

// Reads the samples of one band picture of a multispectral set (or, with flattened, of its
// flattened copy when that exists, shifted back to 12 bits when its flats block says MSB) into a
// plane of planeBytes, its black level taken off (the level its DNG states as BlackLevel: none
// once a dark frame corrected it), so that each band's samples count its light alone. False
// when the file cannot be read, is not the plane's size, or does not say its black level;
// refusal, when given, then receives why. fileUsed receives the name of the file read. Nothing
// is written.
bool LXReadBandPlane(LXpicture& picture, std::uint16_t* plane, std::size_t planeBytes, wxString& fileUsed,
                     bool flattened, wxString* refusal = nullptr);

struct LXMultispectralRequest {
    // The output folder of the calibration settings is taken (when it names one).
    bool byHand = false;
    // The parent of the job's dialogs.
    wxWindow* parent = nullptr;
    // Shows text in a field of the status line.
    std::function<void(int field, const wxString& text)> showStatus;
};

// Develops the selected bands of the calibration settings into one colour picture and records it
// in the bands' headers; the status line then names it. The path of the picture written; empty
// when nothing was written (the user has been told why, or cancelled).
wxString LXDevelopMultispectral(const LXMultispectralRequest& request);
