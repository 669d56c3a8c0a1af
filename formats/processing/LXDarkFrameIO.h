#pragma once
// Reading and writing the one-plane 16-bit frames of the calibration files (standard dark
// frames and gain maps).
//
// The calibration code reads and writes these frames only through LXDarkFrameIO (tests give it
// their own). LXTiffFrameIO stores them through the file services as uncompressed 16-bit grey
// strip TIFF files and reads such files of either byte order. Every write goes through the
// safe-write helper, so an existing file is never deleted or truncated before its replacement
// is whole.

#include <cstdint>
#include <cstdio>
#include <vector>

#include <wx/string.h>

// A 16-bit one-plane frame: samples row-major, width x height.
struct LXGreyFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint16_t> samples;
};

class LXDarkFrameIO {
public:
    virtual ~LXDarkFrameIO() = default;
    // Reads the frame; on failure false with a text naming the file and the fault.
    virtual bool ReadFrame(const wxString& path, LXGreyFrame& frame, wxString& error) = 0;
    // Writes (replaces) the file; on failure false with a text, the old file left as it was.
    virtual bool WriteFrame(const wxString& path, const LXGreyFrame& frame, wxString& error) = 0;
};

class LXTiffFrameIO : public LXDarkFrameIO {
public:
    bool ReadFrame(const wxString& path, LXGreyFrame& frame, wxString& error) override;
    bool WriteFrame(const wxString& path, const LXGreyFrame& frame, wxString& error) override;
};

// Replacement files (LXReplacementFile, LXReplaceFileBytes) live with the safe-write helper.
#include "ground/platform/LXSafeWrite.h"
