#pragma once
// Where a capture's picture lies in the frame a camera back delivered. A back reads either the
// picture itself or, for the adaptive dark and for clamping, the whole sensor with its masked
// borders (a full readout). Every step that takes samples from a received frame places the
// picture by its descriptor's own size, never by the switches that asked for the readout, so a
// frame is never read with another frame's row length.

#include <string>

#include "ground/records/PMTRS_STX.h"

struct LXimage;
struct LXheader;

// The K746 sensor has no clamp geometry of its own: its active area starts at column 44, row 15
// of the full readout, as its capture corrections take it.
constexpr int kK746FirstColumn = 44;
constexpr int kK746FirstRow = 15;

// A picture of pictureWidth x pictureHeight at (x, y) of a frame whose rows are rowLength samples.
struct LXReadoutArea {
    int rowLength = 0;
    int rows = 0;
    int x = 0;
    int y = 0;
};

// Places a picture in a delivered frame of frameWidth x frameHeight samples (binned by binX,
// binY). A frame of the picture's size holds it at (0, 0); a larger frame is a full readout whose
// active-area origin comes from the sensor ("K746": column 44, row 15; "K0": its row clamp's
// first column and row) or from the record's notes (achNoteA, achNoteB) where they name one.
// False when the origin is not known or the picture would not lie inside the frame.
bool LXPlacePicture(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight, int binX, int binY,
                    const std::string& sensorCode, const PMTRS_STX& rec, LXReadoutArea& area);

// The saving thread's checks that what it writes is the picture its header describes.
//
// Before the corrections: a full readout that no correction of this job will use (the standard
// correction uses one when it clamps a "K0" or "K746" frame and cuts a "K4" or "K0" readout
// itself; the adaptive dark always) is cut to its picture now, so that darks, gains and flaws
// fall on the pixels they were made for.
void LXCutReadoutBeforeCorrection(LXimage& image, const LXheader& header, const std::string& sensorCode,
                                  bool dynamicMode, bool darkClamping);
// After the corrections, before the preview and the file: a frame that is still a full readout
// is cut to its picture. True when the descriptor now holds exactly the header's picture;
// otherwise the capture must not be written (the writer refuses it) and the user is told why,
// naming `path`. The samples are written as they arrived: a black level that no dark correction
// took off is stated in the file (BlackLevel) and taken off by the previews and developers.
bool LXFitCaptureToPicture(LXimage& image, const LXheader& header, const std::string& sensorCode,
                           const wxString& path);
