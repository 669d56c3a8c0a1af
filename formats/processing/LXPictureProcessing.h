#pragma once
// The pixel work of this folder on the program's picture and image records: previews,
// thumbnails, display renders and sharpening of LXpicture and LXimage. These describe the
// records' buffers as views and call the buffer-level functions.
//
// Field use of the records: a picture's sampled preview size is m_reducedWidth, m_reducedHeight
// and m_reducedBytes (what LXimage::InitFromPicture sets a preview image up from), its display
// size m_previewWidth and m_previewHeight; the thumbnail's picture part is m_thumbStep (width)
// by m_thumbExtent (height).

#include <cstdint>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/processing/LXImageViews.h"
#include "formats/processing/LXPreview.h"
#include "formats/processing/LXSharpen.h"
#include "formats/processing/LXlutBlock.h"

// Views of an image record's buffers and viewing fields.
LXsampleView LXSampleViewOf(const LXimage& image);
LXdisplayView LXDisplayViewOf(LXimage& image);
LXpixelView LXPixelViewOf(LXimage& image);

// Samples the raw capture (the picture header's width and height) every step-th site into the
// preview image, after storing the preview's size in the picture. 0; 6 when the preview buffer
// cannot be had.
int MakePreviewMosaic(const LXimage& raw, LXpicture& picture, LXimage& preview, int step);
int MakePreviewRgb(const LXimage& capture, LXpicture& picture, LXimage& preview, int step);
// Develops the preview into the display image, turned by the picture header's orientation.
int DevelopPreview(LXimage& display, const LXpicture& picture, const LXimage& preview, const PMTRS_STX& record,
                   LXlutBlock& luts, int separation);
// The same with tables already built from the record (DevelopPreviewWith); always 0.
int DevelopPreviewWith(LXimage& display, const LXpicture& picture, const LXimage& preview, const PMTRS_STX& record,
                       const LXlutBlock& luts, int separation, const LXrowRunner& runner = {});
// Replaces the picture's thumbnail. 0; -1 without display buffers.
int MakeThumbnail(LXpicture& picture, const LXimage& image, int side);

int RenderDisplayRgb(const LXimage& source, LXimage& output, PMTRS_STX& record, const LXlutBlock& luts);
int RenderDisplayRaw(const LXimage& source, LXimage& output, PMTRS_STX& record, const LXlutBlock& luts,
                     int separation);
int RenderDisplayRgbPlain(const LXimage& source, LXimage& output, const LXlutBlock& luts, int black = 0);
int RenderDisplaySeparation(const LXimage& source, LXimage& output, const LXlutBlock& luts, int separation,
                            int black = 0);
int RenderDisplayMono(const LXimage& source, LXimage& output, const PMTRS_STX& record, const LXlutBlock& luts,
                      int black = 0);
int RenderDisplayZoomed(const LXimage& source, LXimage& output, LXimage& overview, const PMTRS_STX& record,
                        const LXlutBlock& luts, int black, bool drawOverview);
int RenderDisplaySampled(LXimage& output, const LXimage& source, const PMTRS_STX& record, const LXlutBlock& luts,
                         int black);

int SharpenMask(SharpenBuffers& buffers, LXimage& picture, int kernelSize);
int SharpenApply(SharpenBuffers& buffers, LXimage& picture, int blurThreshold, int sharpThreshold, int gain);
int SharpenCompare(SharpenBuffers& buffers, LXimage& picture, LXimage& output, int blurThreshold,
                   int sharpThreshold, int gain);
int NeighbourhoodFilter(int radius, LXimage& source, LXimage& destination);
