#pragma once
// Reading and writing the one-plane 16-bit frames of the calibration files (standard dark
// frames and gain maps).
//
// The calibration code reads and writes these frames only through LXDarkFrameIO (tests give it
// their own). LXTiffFrameIO stores them through the file services as uncompressed 16-bit grey
// strip TIFF files and reads such files of either byte order. Every write goes to a temporary
// file beside the target ("<name>.tmp"), is flushed to the disk and renamed over it when
// complete, so an existing file is never deleted or truncated before its replacement is whole.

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

// A file that replaces path only once it is whole: it is written under a temporary name of its
// own in the same folder ("<path>.<process>-<n>.tmp", so that two writers never share one) and
// renamed over path by Commit (through LXMoveFile, so tests can make the rename fail) after it
// has been flushed to the disk. A replacement that is
// dropped without a successful Commit removes its temporary file and leaves path untouched.
class LXReplacementFile {
public:
    explicit LXReplacementFile(const wxString& path);
    ~LXReplacementFile();
    LXReplacementFile(const LXReplacementFile&) = delete;
    LXReplacementFile& operator=(const LXReplacementFile&) = delete;

    // The temporary file open for binary writing; null when it could not be created.
    std::FILE* File() const { return m_file; }
    // Flushes and closes the temporary file and renames it over the target. False when any step
    // fails (the temporary file is removed, the target left as it was). Only the first call acts.
    bool Commit();
    // Closes and removes the temporary file without touching the target.
    void Discard();

private:
    wxString m_path;
    wxString m_temp;
    std::FILE* m_file = nullptr;
};

// Writes bytes to path through an LXReplacementFile. False (target untouched, temporary removed)
// when any step fails.
bool LXReplaceFileBytes(const wxString& path, const void* data, std::size_t size);
