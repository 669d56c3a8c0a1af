#pragma once
// Display renders: the visible part of a picture's full-resolution samples, at the view's step
// and zoom and turned to its orientation, into the 24-bit and 8-bit display buffers.
//
// Each rendered site fills a zoom x zoom block; consecutive sites of a source row go to
// consecutive blocks in the direction the orientation gives (1 a quarter turn counter-clockwise,
// 2 clockwise, 4 a half turn). Blocks are clipped to the output buffers, and samples above 4095
// count as 4095. The raw renders read neighbours two samples around each site, so their visible
// rectangle is kept two samples inside the picture.

#include <cstdint>

#include "ground/records/PMTRS_STX.h"
#include "formats/processing/LXDevelopRows.h"
#include "formats/processing/LXImageViews.h"
#include "formats/processing/LXlutBlock.h"

// Raw colour-filter samples in colour: 24-bit buffer and luminance grey buffer. `black` is the
// level the samples still hold (LXBlackLeftIn), taken off each interpolated value before the
// colour path, which works on samples above black.
int RenderDisplayRgb(const LXsampleView& source, LXdisplayView& output, PMTRS_STX& record,
                     const LXlutBlock& luts, int black = 0);
// Raw colour-filter samples into the grey buffer: luminance (separation 0, 4) or channel 1..3;
// `black` as above.
int RenderDisplayRaw(const LXsampleView& source, LXdisplayView& output, PMTRS_STX& record,
                     const LXlutBlock& luts, int separation, int black = 0);
// RenderDisplayRgb (colour set) or RenderDisplayRaw (colour clear, into the grey buffer by the
// separation) with the record's unit mosaic already refreshed (UpdateUnitMosaic) and copied out:
// the renders of several bands of one loupe share it and the record, and the plan of the colour
// path's rows for these tables (LXPlanColourRows), when given.
void RenderDisplayMosaic(const LXsampleView& source, LXdisplayView& output, const std::int32_t cells[2][2],
                         const LXlutBlock& luts, bool colour, int separation, int black = 0,
                         const LXcolourRows* plan = nullptr);
// Three samples per pixel (a three-shot picture) in colour; `black` as above, taken off each
// plane's sample (LXPlaneAboveBlack) as the develop does.
int RenderDisplayRgbPlain(const LXsampleView& source, LXdisplayView& output, const LXlutBlock& luts,
                          int black = 0);
// Three samples per pixel into the grey buffer: 2 green, 3 blue, 4 weighted luminance, else red;
// `black` as above.
int RenderDisplaySeparation(const LXsampleView& source, LXdisplayView& output, const LXlutBlock& luts,
                            int separation, int black = 0);
// One 8- or 16-bit sample per pixel into the grey buffer (cleared first); `black` as above, taken
// off 16-bit samples (a diagnostic capture shows its bits as they are). 0, or 1 refused.
int RenderDisplayMono(const LXsampleView& source, LXdisplayView& output, const PMTRS_STX& record,
                      const LXlutBlock& luts, int black = 0);
// A 16-bit live frame at the view's zoom into the grey buffer, turned by the record's
// siDevelopFlip; with the overview switch the whole frame is also drawn into the overview.
int RenderDisplayZoomed(const LXsampleView& source, LXdisplayView& output, LXdisplayView& overview,
                        const PMTRS_STX& record, const LXlutBlock& luts, int black, bool drawOverview);
// A 16-bit live frame, every sampleStep-th sample, filling the whole grey buffer.
int RenderDisplaySampled(LXdisplayView& output, const LXsampleView& source, const PMTRS_STX& record,
                         const LXlutBlock& luts, int black);
