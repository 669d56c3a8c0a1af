#pragma once
// Views of pictures: the reduced, developed picture shown in the central display, and its
// thumbnail.
//
// A raw picture (".zep", DNG, flattened TIFF) is shown through a preview mosaic: every k-th site
// of the sensor frame with its colours interpolated, 16-bit samples (three per pixel, or one for
// a grey picture). This system stores that mosaic in its own raw files, right behind the picture
// data (after the last tile or strip), so that a picture shows again without its frame being
// read and decimated; the stored mosaic counts only when exactly the preview's bytes follow the
// picture data. A file of other origin is never written: its view is built in memory each time.
// Our own file whose stored view is missing or stale gets a new one through a temporary file
// that replaces it, its picture data unchanged; when that cannot be written the view is still
// shown.
//
// A developed picture (plain TIFF) is sampled directly: every k-th pixel of every k-th row, after
// its pixels are brought into sRGB from the colour profile its file carries (LXPictureToSrgb).
//
// A DNG of other origin is shown as its own colour tags say (files/LXForeignDng.h). A picture no
// view can be made of is refused in words: ChangeZephView logs an error that names the file and
// what it holds that is not shown.
//
// LXFile's view services (LXFile::ChangeZephView, UpdateView, RenderView, SetupViewImage,
// ReadLinked, declared with LXFile) and LXpicture::MakeView/ShowView are defined with these.

#include <cstdint>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"

struct PMTRS_STX;

// The preview mosaic of a raw picture of width x height for a view side: reduction factor k
// (at least 1), border b on each side, preview size and its byte count (6 bytes a pixel for
// colour, 2 for grey).
struct LXstoredViewGeometry {
    int factor = 1;
    int border = 2;
    int width = 0;
    int height = 0;
    std::int64_t bytes = 0;
};
LXstoredViewGeometry StoredViewGeometry(int width, int height, int side, bool grey);

// Where the sample of source column j, row i lands in a view buffer: start + j x column +
// i x row bytes. n source columns, m source rows, destination row stride s, p bytes a pixel;
// orientation 1 and 2 the quarter turns, 4 the half turn, any other value upright.
struct LXviewSteps {
    std::int64_t start = 0;
    std::int64_t column = 0;
    std::int64_t row = 0;
};
LXviewSteps MakeViewSteps(int orientation, int n, int m, std::int64_t s, int p);

// Brings a raw picture's develop settings back to values its view can be developed with (profile
// and tone-file names, colour setting and tone table, sensor size, crop). True when the colour
// setting, the tone table and the crop needed no change.
bool SanitizeDevelopSettings(LXpicture& picture);
// Refreshes the names of a ".zep" picture's colour setting and tone curve from its values. True
// when the develop-set name did not change.
bool RefreshZepSettings(PMTRS_STX& record);

// What a TIFF or DNG file holds that keeps it from being shown, in words for its user ("its
// samples are compressed with Deflate (...)"), as its header read finds it; empty when its header
// names nothing that is not taken (the file may still be refused for another reason).
wxString LXViewRefusal(const wxString& path);
// Why no view could be made of the picture at path whose view service answered code, in words
// for its user that name what it holds that is not taken and what the view takes: for a TIFF
// what its pixels hold (LXtiffFile::DevelopedLayoutRefusal: palette, WhiteIsZero, bilevel, CMYK,
// YCbCr, alpha, planar, 16-bit colour, tiles, a compression by its name) whatever the code; for
// the codes 4, 5 and 47 what its header names (LXViewRefusal), the compression or the sample
// layout; else what the code's text says.
wxString LXWhyNotShown(const wxString& path, int code);
