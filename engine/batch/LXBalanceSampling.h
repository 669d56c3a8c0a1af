#pragma once
// What the light balance and the whitening file share: the sample box around the point the user
// clicked, the band picture a band flag stands for, reading a picture and averaging its box, the
// balance point written into a sampled picture's file, and their two logs. GUI thread only.

#include <wx/string.h>

class LXApp;
struct LXpicture;

// Columns xo .. xf - 1 and rows yo .. yf - 1.
struct LXSampleBox {
    int xo = 0;
    int xf = 0;
    int yo = 0;
    int yf = 0;
};

// The box of side d around (x, y) on a picture of width x height: half a side J = (d + 1) / 2 (at
// least 1) to the left and above the point; a box that would come closer than J to an edge of
// the picture is moved in, on every side, so that it never starts outside the picture.
LXSampleBox LXBalanceSampleBox(int x, int y, int d, int width, int height);

// The open picture that holds band `band` (1 to 64): the one whose name number is band; of
// several, the later raw or flattened picture (a developed TIFF of the band never holds it), else
// the later one; -1 when none does.
int LXFindBandPicture(LXApp& app, int band);

// Reads the picture's file (header and samples) and averages the box of its samples
// (CheckSampleRaw): 0 with mean set; a sampling code of CheckSampleRaw; or -1 when the file
// could not be read, with the reason in error.
int LXSampleBandPicture(const LXpicture& picture, const LXSampleBox& box, double& mean, wxString& error);

// Gives the picture's parameter record the balance point (x, y) and writes its header into its
// file (CheckHeaderDifferencesAndWarn, which warns about a field that reads back otherwise). When
// the file cannot be written, the record keeps its old point, why (when given) receives the file's
// path and the reason (LXPictureWriteFailure), and false is returned.
bool LXStoreBalancePoint(LXpicture& picture, int x, int y, wxString* why = nullptr);

// The white-set file of the calibrate settings: its folder (with a separator) and name. A folder
// that does not exist is named in a message under caption, and the program's data folder stands
// in for it.
wxString LXWhiteSetPath(const wxString& caption);

// Appends text as it stands to the light-balance or white-balance log of the daily-logs folder
// ("<stamp>_LightBalance.log", "<stamp>_WhiteBalance.log"); a log that cannot be opened is
// skipped. Callers write only while the balance-log option is on.
void WriteLightBalanceLog(const wxString& text);
void WriteWhiteBalanceLog(const wxString& text);
