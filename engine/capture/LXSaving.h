#pragma once
// The saving thread: turns every received camera-back capture into files on disk.
//
// The capture handler pushes one LXSavingJob per capture onto the application's capture stack;
// LXSaving takes the newest job, loads the dark and gain calibration its record names (reading a
// file only when something about it changed), corrects the raw frame, makes the preview, view
// image and thumbnail, writes the main raw file with the preview appended and, when the
// picture's files settings ask for it, a low-resolution companion, flushes both to the disk and
// reports back to the capture session (LXCaptureSession::OnSavingReport) through the GUI thread.
//
// No capture is lost:
//  - A correction or preview step that fails does not stop the job: the raw frame is written as
//    it stands (the record's done flags say what was applied), the step goes to "LXsaving.txt"
//    and the status line, and once per run a message points to the log.
//  - When the disk is too full the job goes back on the stack, the main window gets a report -2
//    (not final), and another for each capture that joins the waiting ones, and the thread looks
//    again every second and at each push: the waiting jobs stay in memory and are saved as soon
//    as there is room. Asked to end meanwhile, the thread ends with the final report -2 and the
//    jobs stay on the stack for its next run.
//  - Every file is written through the safe-write helper: whole under its name, or not at all.
//  - A main file that cannot be written is tried once in the relocation folder
//    (the pictures' raw folder under the base folder), and is saved there: the status line and
//    a notice say where it went. Failing again, the report hands the frame back to its open
//    picture (code 1) and the user is told.
//  - A stop request (camera removal, shut-down) ends the thread only once the stack is empty;
//    reports are sent meanwhile too. During the shut-down itself nothing can wait: a job the
//    disk cannot take is still tried, and what fails goes to the hardware log.
//
// Ownership: the thread owns a job from its pop; it never writes into the open picture. A
// report owns every buffer it names (the result block is shared by the queued call, so a report
// that is never delivered still frees them); the receiver installs or frees them.
//
// Threads: the thread body runs on its own thread, at the program's priority as a batch thread
// (it takes its share of the processors, and gives way to the window's thread when that one
// wakes), and shares the passes over whole frames out to the program's workers; it reads no window
// and no application state after it was made (everything it needs is copied when the object is
// made) except the capture stack, under its lock, and the shut-down flag. Every status text,
// message and report reaches the GUI thread through CallAfter on the application object.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "engine/app/LXThread.h"
#include "engine/capture/LXSavingJob.h"
#include "formats/files/LXFlatten.h"
#include "formats/processing/LXAdaptiveDark.h"
#include "formats/processing/LXCaptureCorrect.h"

class LXDarkFrameIO;
class LXMainWindow;
struct LXlutBlock;

// The hand-back block of one saved (or handed-back) picture. It owns every buffer it holds.
struct LXSavingResult {
    std::uint8_t trimmed = 0;      // the picture was trimmed to its good area while saving
    std::uint8_t flattened = 0;    // the header's flattened flag after the flattening service
    std::int16_t reducedWidth = 0;   // the picture's preview (reduced) size
    std::int16_t reducedHeight = 0;
    std::int32_t reducedBytes = 0;
    std::int16_t previewWidth = 0;   // the picture's view size (after its orientation)
    std::int16_t previewHeight = 0;
    std::int16_t width = 0;          // size of the saved raw picture (after a trim)
    std::int16_t height = 0;
    // The first step that failed and was logged (0: every step ran).
    int failedStep = 0;
    // Path of the open picture the job was made from (the saved file's path differs from it
    // when the file had to go elsewhere).
    wxString picturePath;
    // The picture header as saved, with its parameter record (done flags, time, data offset).
    LXheader header;
    LXimage raw{true};      // the corrected raw samples (m_pixels, m_pixelBytes)
    LXimage view{true};     // the reduced view (m_colourPixels and m_pixels with their counts)
    LXimage preview{true};  // the preview mosaic (m_colourPixels, m_colourBytes)
    std::uint8_t* thumbnail = nullptr;  // the picture's thumbnail pixels (new[]), or null
    std::int32_t thumbBytes = 0;
    std::int16_t thumbStep = 0;
    std::int16_t thumbExtent = 0;
    // The frame as the camera delivered it had a share of its samples at full scale that marks
    // it as clipped (kLXClippedShare), and the shot of the run it was (its record's shot count).
    bool clipped = false;
    int shot = 0;

    LXSavingResult() = default;
    // The samples still held (once the report is installed: those of the picture the view showed
    // before) are kept for the next capture's frame or picture, already mapped.
    ~LXSavingResult();
    LXSavingResult(const LXSavingResult&) = delete;
    LXSavingResult& operator=(const LXSavingResult&) = delete;
};

// Codes of a report.
enum : int {
    kLXSavedPicture = 0,   // the picture is on disk
    kLXSavingKept = 1,     // the picture could not be written: its frame is handed back
    kLXSavingEnded = -1,   // final report: the thread has ended
    kLXSavingHalted = -2,  // the disk is full: the jobs wait (final only when the thread ended)
};

// The saving thread's report.
struct LXSavingThreadData {
    wxString text;  // path of the saved main file; empty in a final report
    int code = kLXSavingEnded;
    std::shared_ptr<LXSavingResult> result;  // null in a final report
};

// Hands a report to the capture session on the GUI thread (any thread), which takes it at once
// (LXCaptureSession::OnSavingReport). A report that finds no main window frees its buffers.
void LXPostSavingReport(LXSavingThreadData data);

// Everything the thread copies from the application when it is made.
struct LXSavingSetup {
    LXMainWindow* owner = nullptr;   // the main window, whose status line shows the flattening; may be null
    wxString baseFolder;        // with a trailing separator
    wxString workingFolder;
    wxString toneFolder;
    wxString colourFolder;      // the colour-profile folder
    wxString picturesFolderName;
    wxString rawFolderName;
    wxString logPath;           // data folder + "LXsaving.txt"
    wxString calibrationFolder; // the first camera's parameter folder
    std::string sensorCode;     // "K0", "K4", ... of the current camera back
    int edition = 1;
    LXcropRect crop{-1, -1, 0, 0, 0, 0, 0};
    int calibrationWidth = 0;
    int calibrationHeight = 0;
    int signatureTolerance = 0;  // the first camera's adapTolerance (tenths of a stop)
    std::int16_t thumbSide = 192;
    int separation = 0;          // 0 all channels, 1 red, 2 green, 3 blue, 4 luminance
    int paneWidth = 640;         // longest side of the reduced view
    std::uint8_t dynamicMode = 0;  // the first camera's darkDynamic
};

class LXSaving : public LXThread {
public:
    explicit LXSaving(const LXSavingSetup& setup);
    ~LXSaving() override;

    // The calibration cache: loads what the job's record names into the thread object,
    // reading a file only when its folder, name, the dark mode, the recorded dark time or the
    // gain file's modification time changed.
    void PrimeCalibration(PMTRS_STX& record, AdaptiveDarkSignature& signature);
    // The calibration the captures of the camera's present settings will name (its record and
    // parameter folder), loaded by the thread while it has no job, so that the first capture
    // does not wait for its dark signature or dark and gain files. Loaded without a word: what
    // cannot be read is read again, and told, by the first job that names it. Before the start.
    void PrimeAhead(const PMTRS_STX& record, const wxString& calibrationFolder);
    // Cuts the job's raw frame to its good area (notes false) or to the geometry in the
    // record's notes (notes true), bringing the descriptor, the header and its record in line.
    // 0; 1 when nothing was to be cut; 2 when the geometry does not fit the frame (nothing
    // changed, a line logged).
    int TrimCapture(LXimage& image, LXheader& header, bool notes);

    // Passes a text to status field 7 (through the GUI thread); nothing while loading ahead.
    void ShowStatus(const wxString& text);
    // Appends "%-32s = %2d %s\n" to "LXsaving.txt"; a log that cannot be opened drops the line.
    void WriteLog(const char* fileName, int code, const wxString& text);

    // ---- Injection points (tests) ---------------------------------------------------------
    // Reader of standard dark frames and gain maps (default: the TIFF reader).
    void SetFrameReader(std::shared_ptr<LXDarkFrameIO> reader);
    // Loader of adaptive dark signatures (default: AdaptiveDarkSignature::Load); returns the
    // signature's code, 0 when loaded.
    void SetSignatureLoader(std::function<int(AdaptiveDarkSignature&, const wxString&)> loader);

    // The cache as it stands (tests and diagnostics; the saving thread's own state).
    const wxString& DarkName() const { return m_darkName; }
    const wxString& GainName() const { return m_gainName; }
    const std::vector<std::uint16_t>& DarkBuffer() const { return m_darkBuffer; }
    const std::vector<std::uint16_t>& GainBuffer() const { return m_gainBuffer; }
    std::int32_t DarkTime() const { return m_darkTime; }
    bool SignatureLoaded() const { return m_signatureLoaded; }
    void SetDynamicMode(std::uint8_t dynamic) { m_dynamicMode = dynamic; }
    // True once the thread has taken what PrimeAhead gave it: loaded it (or failed to), or
    // dropped it for a job that came first.
    bool PrimedAhead() const { return m_primedAhead.load(); }

protected:
    void Entry(std::stop_token stop) override;
    void OnExit() override;

private:
    enum class Outcome { Saved, Kept, DiskFull, Dropped };

    bool TestDestroy() const { return StopRequested(); }
    // One job, in its phases: the corrections of the frame, the note of a gain file not applied,
    // flattening and the frame fitted to its picture, the preview, view and thumbnail, the
    // low-resolution companion begun on a worker, the main file (false: it could not be written
    // and the frame went back in a report), the companion put in place, the result handed back
    // and the report of the saved picture.
    struct JobWork;
    Outcome ProcessJob(LXSavingJob& job);
    void FailStep(JobWork& work, int step);
    void CorrectFrame(JobWork& work);
    void NoteMissingGain(JobWork& work);
    void FlattenAndFit(JobWork& work);
    void MakeViews(JobWork& work);
    void StartCompanion(JobWork& work);
    bool WriteMain(JobWork& work);
    void FinishCompanion(JobWork& work);
    void HandBackResult(JobWork& work);
    void ReportSaved(JobWork& work);
    bool EnoughSpace(const wxString& path, std::uint64_t bytes) const;
    wxString RelocationFolder() const;
    // Writes the main raw file with the preview appended and flushes it to the disk. 0, or the
    // step that failed (18 header, 19 picture data, 20 preview); nothing is left under path then.
    int WriteMainFile(const wxString& path, LXheader& header, LXimage& image, const LXimage& preview,
                      std::int32_t previewBytes);
    // Writes the low-resolution companion of the view (JPEG or TIFF) to path (any thread).
    LXFileError WriteCompanion(const wxString& path, bool jpeg, LXheader& viewHeader, LXimage& view) const;
    void WriteHardwareLine(const wxString& text);
    void ShowMessage(const wxString& caption, const wxString& text, long style);
    // A notice that does not wait for an answer, beside the main window (GUI thread).
    void ShowNotice(const wxString& text, const wxString& caption);

    LXSavingSetup m_setup;
    wxString m_calibrationFolder;
    wxString m_jobCalibrationFolder;
    wxString m_darkName;
    wxString m_gainName;
    std::int64_t m_gainFileTime = -1;  // modification time of the gain file read, -1 none
    int m_calibrationWidth = 0;
    int m_calibrationHeight = 0;
    std::int32_t m_signatureReference = 0;
    std::int32_t m_darkTime = 0;
    char m_signatureText[32] = {};
    LXSignatureFlaws m_signatureTables{};
    bool m_signatureLoaded = false;
    std::vector<std::uint16_t> m_darkBuffer;
    std::vector<std::uint16_t> m_gainBuffer;
    std::uint8_t m_dynamicMode = 0;
    std::uint8_t m_previousDynamicMode = 0;
    std::uint8_t m_darkClamping = 0;

    // What PrimeAhead gave, until the thread takes it; the priming it does tells nothing.
    struct Ahead {
        PMTRS_STX record;
        wxString folder;
    };
    std::unique_ptr<Ahead> m_ahead;
    bool m_quietPriming = false;
    std::atomic<bool> m_primedAhead{false};

    std::shared_ptr<LXDarkFrameIO> m_frameReader;
    std::function<int(AdaptiveDarkSignature&, const wxString&)> m_signatureLoader;
    std::unique_ptr<AdaptiveDarkSignature> m_signature;
    std::unique_ptr<LXlutBlock> m_luts;
    bool m_toldAboutLog = false;  // the message about "LXsaving.txt" was shown in this run
    // Calibration files that could not be used, each told once for each of its versions (path
    // and modification time); and why the job in hand goes without its gain correction.
    std::set<wxString> m_toldCalibration;
    wxString m_gainProblem;
    // Tells once of a calibration file that cannot be used: a box on the GUI thread, and the
    // text with its detail in the hardware log.
    void TellCalibrationOnce(const wxString& path, const wxString& caption, const wxString& text,
                             const wxString& detail = wxString());
    int m_lastWriteError = 0;     // errno of the last main file that could not be put in place
};

// Makes the thread object from the application and the first camera record, empties
// "LXsaving.txt" and returns it without running it (GUI thread). A first camera record that
// names an adaptive signature while adaptive darks are off loses that name.
std::shared_ptr<LXSaving> CreateSavingThread();
// What CreateSavingThread copies from the application and the first camera record.
LXSavingSetup LXMakeSavingSetup();

// True while a job waits on the capture stack or the saving thread holds one it took (any
// thread; both are read under the stack's lock).
bool LXSavingWorkLeft();

// A frame is clipped when at least this share of its samples, as the camera delivered them, lie
// at the full scale of its 12 bits: the light that reached them is not in the picture.
inline constexpr double kLXClippedShare = 0.01;
// The share of samples at full scale (4095 and above) among count 16-bit samples.
double LXFullScaleShare(const std::uint16_t* samples, std::size_t count);
// The clipped shots of the current run, noted from the saving reports on the GUI thread (shot
// and file name), and the words the run's end line gives them ("" when none); the end line
// takes the note and the list starts again.
void LXNoteClippedShot(int shot, const wxString& fileName);
wxString LXTakeClippedShotsNote();
// The captures still to be saved: those waiting on the capture stack and the one the saving
// thread holds (any thread).
int LXCapturesStillToSave();
// True while the saving thread waits for room on the disk (any thread).
bool LXSavingWaitsForSpace();
// The captures waiting on the capture stack: each one's picture path and the disk space its
// saving needs (GUI thread; read under the stack's lock).
struct LXWaitingCapture {
    wxString path;
    std::uint64_t bytes = 0;
};
std::vector<LXWaitingCapture> LXWaitingCaptures();
// What a close that waits for the saving shows (GUI thread): the captures still to save in
// field 0 of the status line; while the disk is full, also how many wait, how much room they
// need and that a second close ends at once and loses them, in a box that does not wait, with
// each capture named in the hardware log. Called again whenever the captures waiting change.
//
// Whichever way the program ends before they are saved, the log names what was lost: the
// captures waiting are listed in the data folder's "LXunsaved.txt", and a second termination
// request, which ends the program at once, appends "Closed without saving (a second termination
// request): <path>" for each to the hardware log and removes the list (app/LXCloseSignals.h).
void LXShowClosingWait(LXMainWindow& frame);
// A second close while the captures wait for disk space: they are taken off the capture stack
// and given up, each named in the hardware log (GUI thread). Returns how many were given up.
int LXGiveUpCapturesWaitingForSpace();
// The close no longer waits for captures (saved, or given up and named): the list and the
// second request's note go (GUI thread).
void LXForgetUnsavedAtClose();
// At start-up: each capture of a list left by a program that was ended while it waited (a
// logout's time limit, a kill) whose file is not on the disk is named in the hardware log as
// "Lost when the program was ended before it could save: <path>"; the list goes. Returns how
// many were named.
int LXReportCapturesLostAtLastClose();
// Wakes an idle saving thread: a job was pushed (any thread).
void LXWakeSavingThread();
// Nice value the saving thread runs at, at least the program's own (default 0: the program's).
void LXSetSavingNice(int nice);
// How often a thread halted by a full disk looks at the disk again (default one second); tests
// may shorten it so that several looks pass quickly. Any thread; a waiting thread takes the new
// interval at its next look.
void LXSetSavingDiskLookInterval(std::chrono::milliseconds interval);
// The sink through which flattening shows its texts in field 7 of the status line: each text a
// status notice of the capture session, posted to the GUI thread (LXCaptureSession::PostStatus),
// which the window then showing the run shows and the application's status observer is told
// of. Empty for no owner (a saving thread without a window). Any thread.
LXStatusSink LXFrameStatusSink(LXMainWindow* owner);

// ---- Test hooks (set them while no saving thread runs) -------------------------------------
// A step (11 to 23, the codes of "LXsaving.txt") for which the injector returns true fails as
// if its service had failed; an empty function removes it.
void LXSetSavingFaultInjector(std::function<bool(int step)> injector);
// Sees every report on the GUI thread before the main window does.
void LXSetSavingReportObserver(std::function<void(const LXSavingThreadData&)> observer);
