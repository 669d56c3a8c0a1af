#pragma once
// LXDevelop: the develop thread, and the routines that turn one captured picture file into its
// finished TIFF or JPEG file.
//
// The thread takes picture paths from the application's develop queue, newest first, until the
// queue is empty or it is asked to stop, and develops each (DevelopPicture): it reads the raw
// file, picks a developer by the picture's parameter record, finishes the developed picture
// (sharpening, tone file, elapsed-time stamp, colour transform, crop and size) and writes it,
// and a low-resolution copy when the picture's settings ask for one. Every file is written
// beside its target and renamed over it once whole, so an existing developed file is kept until
// its replacement is complete.
//
// The thread never touches a window: status texts (field 8 of the main window's status line),
// message boxes and the progress notifications (command 10064: 0 after each picture read, -1
// once at the end) go to the GUI thread through the application's CallAfter; the thread never
// waits for them. It runs at the lowest priority.
//
// The developers and finishing steps are static or const members that work on the records they
// are given, so that they can be used and tested without the thread. Rows of the developers are
// spread over the processor's cores; the result does not depend on how many.

#include <cstdint>
#include <functional>
#include <memory>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "engine/app/LXThread.h"
#include "ground/records/PMTRS_STX.h"
#include "engine/develop/LXDevelopIcc.h"
#include "formats/processing/LXlutBlock.h"

class LXMainWindow;

// Result of a developer whose picture's geometry does not fit its pixels (good area outside the
// frame, a sensor size larger than the samples read).
constexpr int kLXdevelopGeometryError = 11;

// Takes the rows of a developed picture while the rest is still being developed, so that they
// can be written out meanwhile. A developer given one calls Begin once, on the calling thread,
// when the output is sized and before any pixel is developed; when Begin says yes, Finished
// follows with a growing count of output rows complete from the top (every pixel of rows
// 0 .. end - 1 final), one call at a time from whichever thread finished them, the last with
// the output's height. A developer that fails before Begin never calls it.
class LXdevelopedRows {
public:
    virtual ~LXdevelopedRows() = default;
    // False: the rows are not wanted, and Finished is not called.
    virtual bool Begin(const LXimage& out) = 0;
    virtual void Finished(int end) = 0;
};

// The folders and names a develop run works with.
struct LXdevelopFolders {
    wxString profileFolder;        // ICC profiles, looked up by name
    wxString baseFolder;           // fallback base and the logs' root
    wxString toneFolder;           // tone files
    wxString picturesRoot;         // the pictures root ($HOME/ZUZozorivo/)
    wxString processedFolderName;  // "ZUZozorivo/Processed/" (fallback sub-folder)
    wxString lowresFolderName;     // "ZUZozorivo/Lowres/"
    int dateOrder = 1;             // the edition: date order of the develop log's name

    // The application's (GUI thread).
    static LXdevelopFolders FromApp();
};

class LXDevelop : public LXThread {
public:
    // Takes the folders, names and edition from the application (GUI thread). frame receives
    // the notifications; it may be null (nothing is posted then).
    LXDevelop(LXMainWindow* frame, bool withFlatsAndTargets);
    // The same with the folders given (a develop without the application object).
    LXDevelop(LXMainWindow* frame, bool withFlatsAndTargets, const LXdevelopFolders& folders);
    ~LXDevelop() override;

    // ---- One picture ------------------------------------------------------------------------
    // Allocates the working state shared by the pictures of a run (Entry does this itself).
    void BeginRun();
    void EndRun();
    // Develops the picture at path (BeginRun first). 0 for a developed and written picture and
    // for one passed over (flats and targets); otherwise the failing step's result. `read` is
    // set once the header and the pixels were read.
    int DevelopPicture(const wxString& path, bool& read);
    // Number of times the lookup tables were built during this run.
    int LutBuilds() const { return m_lutBuilds; }
    // Number of developed files of this run written while their rows were being developed.
    int RowWrites() const { return m_rowWrites; }

    // ---- Raw-frame developers ---------------------------------------------------------------
    // Each develops the source (the raw samples as read) into out, turned by the orientation
    // code (0 none, 1 a quarter turn counter-clockwise, 2 clockwise, 4 a half turn). 0, 6 when
    // memory is short, kLXdevelopGeometryError when the record's geometry does not fit the
    // samples. threads: rows are developed on this many threads (0: all processors). rows, when
    // given, is told of the output rows as they are finished (top row first, whatever the turn).
    static int DevelopColor8(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts,
                             int orientation, bool fourBytes, LXimage& out, int threads = 0,
                             LXdevelopedRows* rows = nullptr);
    static int DevelopColor16(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts,
                              int orientation, LXimage& out, int threads = 0,
                              LXdevelopedRows* rows = nullptr);
    static int DevelopMonoFromMosaic(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts,
                                     int orientation, bool sixteen, LXimage& out, int threads = 0,
                                     LXdevelopedRows* rows = nullptr);
    static int DevelopThreeShot8(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts,
                                 int orientation, LXimage& out, int threads = 0,
                                 LXdevelopedRows* rows = nullptr);
    static int DevelopThreeShot16(const LXimage& source, PMTRS_STX& params, const LXlutBlock& luts,
                                  int orientation, LXimage& out, int threads = 0,
                                  LXdevelopedRows* rows = nullptr);
    static int DevelopMonoCamera(const LXimage& source, const PMTRS_STX& params, const LXlutBlock& luts,
                                 int orientation, bool sixteen, LXimage& out, int threads = 0,
                                 LXdevelopedRows* rows = nullptr);
    static int DevelopDiagnostic(const LXimage& source, const PMTRS_STX* params, int orientation,
                                 LXimage& out, int threads = 0, LXdevelopedRows* rows = nullptr);

    // The unit mosaic of the record's offsets (all 0 for a monochrome camera): 0, or 10 when an
    // offset is not 0 or 1 (the cells are then left as they were).
    static int SetMosaicUnit(PMTRS_STX& params);
    // Sensor size from the header where it is 0, and the good area of the known sensors where
    // its values are 0.
    static void SetDefaultGoodArea(PMTRS_STX& params, const LXheader& header);
    // True when the lookup tables built from a and from b are the same: the mosaic offsets,
    // black level, matrices, white point and develop parameters agree exactly.
    static bool SameDevelopSettings(const PMTRS_STX& a, const PMTRS_STX& b);

    // ---- Finishing steps --------------------------------------------------------------------
    // Whether a step below can change the pixels of the developed picture: false means the
    // step leaves every pixel as developed.
    static bool SharpenChanges(const PMTRS_STX& params, bool sixteen);
    static bool StampChanges(const LXheader& header);
    static bool CropChanges(const LXimage& picture, const PMTRS_STX& params);
    // Sharpens an 8-bit picture with the record's settings; a grey picture is then filtered with
    // a 3 x 3 median when sharpFilter is set.
    static void Sharpen(LXimage& picture, const PMTRS_STX& params);
    // Maps the first three bytes of every pixel of an 8-bit RGB picture through the tone file
    // named by toneFilename in the tone folder; a missing or short file changes nothing.
    void ApplyToneFile(LXimage& picture, const PMTRS_STX& params) const;
    // Draws the capture's elapsed time into the bottom right of an 8-bit picture (clipped to
    // it) when both of the header's time stamps are set.
    static void StampElapsedGrey(LXimage& picture, const LXheader& header);
    static void StampElapsedRgb(LXimage& picture, const LXheader& header);
    // Cuts the record's crop out of the picture and sizes it (nearest neighbour); the picture,
    // header and record take the new size. A crop reaching past the picture is clipped to it.
    static void CropAndSizeGrey(LXimage& picture, LXheader& header, PMTRS_STX& params);
    static void CropAndSizeRgb(LXimage& picture, LXheader& header, PMTRS_STX& params);

    // ---- Colour transform -------------------------------------------------------------------
    // Names the profile the developed file carries in the header (the working space when both
    // profiles are in the profile folder, else the picture profile) and makes the transform of
    // the develop's own pixels, of that layout, into it. True when a transform is in place;
    // TranslateDeveloped then applies and releases it (false, with the status said, on failure).
    bool CreateColorTransform(LXheader& header, const PMTRS_STX& params,
                              LXDevelopIcc::Layout layout = LXDevelopIcc::Layout::Rgbx8);
    bool TranslateDeveloped(LXimage& out, LXheader& header);

    // ---- Hand-offs to the GUI thread ---------------------------------------------------------
    // Status field 8 and message boxes. Tests may replace both sinks (they then run on the
    // calling thread); empty sinks hand the text to the GUI thread.
    void SetStatus(const wxString& text);
    void PostMessage(const wxString& caption, const wxString& text, long style);
    std::function<void(const wxString&)> m_statusSink;
    // The last status text of the run (the reason of its last failure).
    wxString m_lastStatus;
    std::function<void(const wxString& caption, const wxString& text, long style)> m_messageSink;

    // The per-picture routine of Entry; tests may replace it before the thread runs.
    using PictureRoutine = std::function<int(LXDevelop& thread, const wxString& path, bool& read)>;
    static void SetPictureRoutineForTests(PictureRoutine routine);

    // ---- Settings taken at construction -----------------------------------------------------
    LXMainWindow* m_frame;
    wxString m_profileFolder;        // ICC profiles, looked up by name
    wxString m_baseFolder;           // fallback base and the logs' root
    wxString m_toneFolder;           // tone files
    wxString m_picturesRoot;         // the pictures root ($HOME/ZUZozorivo/)
    wxString m_processedFolderName;  // "ZUZozorivo/Processed/" (fallback sub-folder)
    wxString m_lowresFolderName;     // "ZUZozorivo/Lowres/"
    std::uint8_t m_withFlatsAndTargets;
    int m_dateOrder;
    int m_rowThreads = 0; // threads reading and developing a picture (0: all processors)
    // A TIFF whose rows no finishing step changes is written while it is developed (else, and
    // for every other file, once it is finished).
    bool m_writeWhileDeveloping = true;

protected:
    void Entry(std::stop_token stop) override;
    void OnExit() override;

private:
    struct Work;
    class RowWriter;
    void PostDone(int value);
    // Tells the main window that a developed file is complete under its final name.
    void PostWritten(const wxString& path);
    int DevelopOne(const wxString& path, bool& read);
    // Develops the picture read; rows, when given, takes the rows of the developers whose
    // pixels no finishing step changes afterwards.
    int RunDeveloper(PMTRS_STX& params, bool sixteen, const wxString& name, RowWriter* rows);
    // Moves a target whose folder is missing into the fallback sub-folder, and says so.
    void RelocateTarget(wxString& path, const wxString& subFolder);
    // The header, name and status of the developed file, from the developed picture.
    void PrepareDevelopedTarget();
    // Puts the written temporary file in place when rc is 0; otherwise (or when that fails)
    // removes it and shows why. 0 or the failure.
    int PutDevelopedInPlace(class LXReplacementFile& target, int rc);
    int WriteDeveloped();
    void WriteLowres();
    void LogDevelopStep(const wxString& file, const char* step, int result) const;

    std::unique_ptr<Work> m_work;
    LXDevelopIcc m_icc;
    int m_lutBuilds = 0;
    int m_rowWrites = 0;
};

// The twelve glyphs of the elapsed-time stamp ('0'-'9', ':', '.'), 46 x 64 bytes each, 0 for
// the box and 127 for the character; null for any other character.
constexpr int kLXstampGlyphWidth = 46;
constexpr int kLXstampGlyphHeight = 64;
const std::uint8_t* LXStampGlyph(char c);
