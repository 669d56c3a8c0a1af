// The saving thread: its set-up from the application, the thread body and the work on one job.
#include "engine/capture/LXSaving.h"
#include "engine/capture/LXReadoutArea.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>

#include <wx/filefn.h>
#include <wx/frame.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXCloseSignals.h"
#include "ground/records/LXDates.h"
#include "engine/app/LXLogs.h"
#include "engine/app/LXMainWindow.h"
#include "engine/batch/LXFlatten.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureSession.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXJpegFile.h"
#include "formats/files/LXTiffStripWriter.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXNotices.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXPictureProcessing.h"
#include "formats/processing/LXSampleCheck.h"
#include "formats/processing/LXlutBlock.h"
#include "ground/platform/LXFieldText.h"
#include "ground/records/LXPictureBuffer.h"
#include "ground/records/LXWorkers.h"

namespace {

// Set while the saving thread holds a job it took from the stack (see SavingWorkLeft).
std::atomic<std::uint8_t> g_jobInHand{0};
std::atomic<int> g_savingNice{0};
// How long a thread halted by a full disk waits before it looks at the disk again.
std::atomic<std::int64_t> g_diskLookMs{1000};
std::atomic<bool> g_waitingForSpace{false};

// The disk space a job's saving needs: the preview beside twice the raw data.
std::uint64_t NeededBytes(const LXSavingJob& job)
{
    // (Copies of the packed records' fields: no reference may bind to them.)
    return static_cast<std::uint64_t>(std::max(std::int32_t{job.picture.m_reducedBytes}, 0)) +
           2 * static_cast<std::uint64_t>(std::max(std::int32_t{job.image.m_pixelBytes}, 0));
}
std::function<bool(int)> g_faultInjector;
// Pushes counted under their own lock, so that an idle thread wakes at the next push.
std::mutex g_pushLock;
std::condition_variable_any g_pushed;
std::uint64_t g_pushes = 0;

bool Injected(int step)
{
    return g_faultInjector && g_faultInjector(step);
}

// Step codes of "LXsaving.txt".
enum : int {
    kStepLuts = 11,
    kStepAdaptive = 12,
    kStepCorrect = 13,
    kStepGainFlaws = 14,
    kStepPreview = 16,
    kStepView = 17,
    kStepHeader = 18,
    kStepPicture = 19,
    kStepAppend = 20,
    kStepLowresTiff = 22,
    kStepLowresJpeg = 23,
};

// What the status line says about a step that failed.
wxString SavingStepText(int step)
{
    switch (step) {
    case kStepLuts: return "the lookup tables";
    case kStepAdaptive: return "the adaptive dark correction";
    case kStepCorrect: return "the capture correction";
    case kStepGainFlaws: return "the gain and flaw correction";
    case kStepPreview: return "the preview";
    case kStepView: return "the view image";
    case kStepLowresTiff: return "the low-resolution TIFF";
    case kStepLowresJpeg: return "the low-resolution JPEG";
    default: return "the main file";
    }
}

std::int64_t FileSizeOf(const wxString& path)
{
    struct stat st {};
    return ::stat(path.fn_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// A path in folder for fileName under which no file exists: the name itself, else the name with
// "-2", "-3" ... before its extension.
wxString FreePath(const wxString& folder, const wxString& fileName)
{
    wxString base = folder;
    EnsureTrailingBackslash(base);
    wxString path = base + fileName;
    const int dot = fileName.Find('.', true);
    const wxString stem = dot == wxNOT_FOUND ? fileName : fileName.Left(dot);
    const wxString ending = dot == wxNOT_FOUND ? wxString() : fileName.Mid(dot);
    for (int n = 2; FileExists(path) && n < 1000; ++n)
        path = base + wxString::Format("%s-%d%s", stem, n, ending);
    return path;
}

LXCalibSpan SpanOf(const std::vector<std::uint16_t>& buffer)
{
    LXCalibSpan span;
    if (!buffer.empty()) {
        span.data = reinterpret_cast<const std::int16_t*>(buffer.data());
        span.count = buffer.size();
    }
    return span;
}

// Brings the descriptor's size in line with the picture header when its buffer holds the
// header's picture (the corrections may have cut the frame to its active area).
void FitDescriptor(LXimage& image, const LXheader& header, std::size_t sampleCount)
{
    const std::size_t samples = static_cast<std::size_t>(std::max(int{header.m_width}, 0)) *
                                static_cast<std::size_t>(std::max(int{header.m_height}, 0));
    if (samples == 0 || sampleCount < samples)
        return;
    image.m_width = header.m_width;
    image.m_height = header.m_height;
    image.m_pixelBytes = static_cast<std::int32_t>(samples * 2);
}

// The reduced view's header of a picture: its size divided by the factor that brings the longer
// side to `side`, grey or RGB, turned by the orientation. Returns the factor.
int SetupViewHeader(LXpicture& picture, LXheader& view, bool grey, int side)
{
    const LXheader& h = picture.m_header;
    side = std::max(side, 1);
    const int factor = std::max((std::max(int{h.m_width}, int{h.m_height}) + side - 1) / side, 1);
    picture.m_previewWidth = static_cast<std::int16_t>(h.m_width / factor);
    picture.m_previewHeight = static_cast<std::int16_t>(h.m_height / factor);
    view.m_kind = grey ? 1 : 2;
    view.m_samplesPerPixel = grey ? 1 : 3;
    view.m_bitsPerPixel = grey ? 8 : 24;
    view.m_bytesPerSample = 1;
    view.m_planar = 1;
    view.m_compression = 1;
    view.m_resolutionUnit = h.m_resolutionUnit;
    view.m_xResolution = h.m_xResolution;
    view.m_yResolution = h.m_yResolution;
    view.m_width = picture.m_previewWidth;
    view.m_height = picture.m_previewHeight;
    view.m_orientation = h.m_orientation;
    if (view.m_orientation == 1 || view.m_orientation == 2) {
        std::swap(view.m_width, view.m_height);
        picture.m_previewWidth = view.m_width;
        picture.m_previewHeight = view.m_height;
    }
    view.m_cropX = static_cast<std::int16_t>(h.m_cropX / factor);
    view.m_cropY = static_cast<std::int16_t>(h.m_cropY / factor);
    view.m_cropWidth = static_cast<std::int16_t>(h.m_cropWidth / factor);
    view.m_cropHeight = static_cast<std::int16_t>(h.m_cropHeight / factor);
    view.m_imageBytes = view.m_samplesPerPixel * view.m_width * view.m_height;
    return factor;
}

std::size_t SampleCountOf(const LXimage& image)
{
    return image.m_pixels != nullptr && image.m_pixelBytes > 0 ? static_cast<std::size_t>(image.m_pixelBytes) / 2
                                                               : 0;
}

}  // namespace

double LXFullScaleShare(const std::uint16_t* samples, std::size_t count)
{
    if (samples == nullptr || count == 0)
        return 0.0;
    // A full frame is counted in pieces on the workers: on the saving thread alone the pass over
    // a 50-MP frame's 100 MB held up the correction, and so the file, by 20 ms and more.
    constexpr std::size_t kPiece = std::size_t{1} << 21;  // samples, 4 MB
    const int pieces = static_cast<int>((count + kPiece - 1) / kPiece);
    std::vector<std::size_t> full(static_cast<std::size_t>(pieces), 0);
    LXRunOnWorkers(pieces, 0, [&](int k) {
        const std::size_t first = static_cast<std::size_t>(k) * kPiece;
        const std::size_t end = std::min(count, first + kPiece);
        std::size_t n = 0;
        for (std::size_t i = first; i < end; ++i)
            n += samples[i] >= 4095 ? 1 : 0;
        full[static_cast<std::size_t>(k)] = n;
    });
    std::size_t total = 0;
    for (const std::size_t n : full)
        total += n;
    return static_cast<double>(total) / static_cast<double>(count);
}

namespace {
wxArrayString g_clippedShots;  // GUI thread only
}  // namespace

void LXNoteClippedShot(int shot, const wxString& fileName)
{
    g_clippedShots.Add(shot > 0 ? wxString::Format("%d (%s)", shot, fileName) : fileName);
}

wxString LXTakeClippedShotsNote()
{
    if (g_clippedShots.empty())
        return wxString();
    wxString list;
    for (std::size_t i = 0; i < g_clippedShots.size() && i < 8; ++i)
        list += (i == 0 ? "" : ", ") + g_clippedShots[i];
    if (g_clippedShots.size() > 8)
        list += ", ...";
    const wxString note =
        wxString::Format("%d shot%s CLIPPED, raw at full scale: less light or a shorter speed (%s)",
                         static_cast<int>(g_clippedShots.size()), g_clippedShots.size() == 1 ? "" : "s", list);
    g_clippedShots.Clear();
    return note;
}

bool LXSavingWorkLeft()
{
    return wxGetApp().SavingWorkLeft(g_jobInHand);
}

int LXCapturesStillToSave()
{
    return static_cast<int>(wxGetApp().SavingJobCount()) + (g_jobInHand != 0 ? 1 : 0);
}

void LXWakeSavingThread()
{
    {
        std::lock_guard<std::mutex> lock(g_pushLock);
        ++g_pushes;
    }
    g_pushed.notify_all();
}

void LXSetSavingNice(int nice)
{
    g_savingNice = nice;
}

void LXSetSavingDiskLookInterval(std::chrono::milliseconds interval)
{
    g_diskLookMs = std::max<std::int64_t>(interval.count(), 1);
}

void LXSetSavingFaultInjector(std::function<bool(int step)> injector)
{
    g_faultInjector = std::move(injector);
}

// ---------------------------------------------------------------------------------------------
// The thread object

LXSaving::LXSaving(const LXSavingSetup& setup)
    : LXThread("LXSaving"),
      m_setup(setup),
      m_calibrationFolder(setup.calibrationFolder),
      m_calibrationWidth(setup.calibrationWidth),
      m_calibrationHeight(setup.calibrationHeight),
      m_dynamicMode(setup.dynamicMode),
      m_previousDynamicMode(setup.dynamicMode),
      m_frameReader(std::make_shared<LXTiffFrameIO>()),
      m_signatureLoader([](AdaptiveDarkSignature& s, const wxString& path) {
          return s.Load(LXToUtf8Cut(path, 4096).c_str());
      }),
      m_signature(std::make_unique<AdaptiveDarkSignature>())
{
}

LXSaving::~LXSaving() = default;

LXSavingResult::~LXSavingResult()
{
    delete[] thumbnail;
    LXKeepPictureBuffer(raw.m_pixels);
    raw.m_pixels = nullptr;
    raw.m_pixelBytes = 0;
}

LXSavingSetup LXMakeSavingSetup()
{
    LXApp& app = wxGetApp();
    LXSavingSetup setup;
    setup.owner = app.m_frame;
    setup.baseFolder = app.m_baseFolder;
    EnsureTrailingBackslash(setup.baseFolder);
    setup.workingFolder = app.m_workingFolder;
    setup.toneFolder = app.m_toneFolder;
    setup.colourFolder = app.m_colorFolder;
    setup.picturesFolderName = app.m_picturesFolderName;
    setup.rawFolderName = app.m_rawFolderName;
    // The saving log lives in the data folder; without one there is no log (never one in the
    // file-system root).
    wxString data = app.m_dataFolder;
    if (!data.empty()) {
        EnsureTrailingBackslash(data);
        setup.logPath = data + "LXsaving.txt";
    }
    if (const CameraRecord* first = zpDeviceRecord(0)) {
        setup.calibrationFolder = LXLoadNarrow(first->paramFolder);
        setup.calibrationWidth = first->width;
        setup.calibrationHeight = first->height;
    }
    if (const PMTRS_STX* firstParams = zpCameraParams(0)) {
        setup.signatureTolerance = firstParams->adapTolerance;
        setup.dynamicMode = firstParams->darkDynamic == 1;
    }
    zpSensorCode(setup.sensorCode);
    setup.edition = app.m_edition;
    setup.crop = app.m_viewGeometry;
    setup.thumbSide = app.m_thumbMaxSize;
    setup.separation = app.m_separationMode;
    setup.paneWidth = app.m_applPane;
    return setup;
}

std::shared_ptr<LXSaving> CreateSavingThread()
{
    PMTRS_STX* firstParams = zpCameraParams(0);
    if (firstParams != nullptr && !wxGetApp().dynamicDark &&
        LXFieldText(firstParams->achFileCorDark, sizeof firstParams->achFileCorDark).find(".ads") != std::string::npos)
        firstParams->achFileCorDark[0] = 0;
    const LXSavingSetup setup = LXMakeSavingSetup();
    // The log starts empty with every new thread.
    if (std::FILE* log = std::fopen(setup.logPath.fn_str(), "w"))
        std::fclose(log);
    return std::make_shared<LXSaving>(setup);
}

void LXSaving::PrimeAhead(const PMTRS_STX& record, const wxString& calibrationFolder)
{
    m_ahead = std::make_unique<Ahead>(Ahead{record, calibrationFolder});
}

void LXSaving::SetFrameReader(std::shared_ptr<LXDarkFrameIO> reader)
{
    m_frameReader = std::move(reader);
}

void LXSaving::SetSignatureLoader(std::function<int(AdaptiveDarkSignature&, const wxString&)> loader)
{
    m_signatureLoader = std::move(loader);
}

void LXSaving::ShowStatus(const wxString& text)
{
    // Loading ahead of any capture says nothing.
    if (m_quietPriming)
        return;
    wxGetApp().CallAfter([text] { LXSession().Status(7, text); });
}

void LXSaving::ShowMessage(const wxString& caption, const wxString& text, long style)
{
    wxGetApp().CallAfter([caption, text, style] { LXMessageBox(text, caption, style); });
}

void LXSaving::ShowNotice(const wxString& text, const wxString& caption)
{
    LXMainWindow* owner = m_setup.owner;
    wxGetApp().CallAfter([owner, text, caption] {
        // The window the thread was made for may have gone meanwhile.
        LXMainWindow* frame = wxGetApp().m_frame == owner ? owner : nullptr;
        LXShowNotice(text, caption, frame != nullptr ? &frame->Frame() : nullptr);
    });
}

void LXSaving::WriteLog(const char* fileName, int code, const wxString& text)
{
    std::FILE* log = std::fopen(m_setup.logPath.fn_str(), "a+");
    if (log == nullptr)
        return;
    std::fprintf(log, "%-32s = %2d %s\n", fileName, code, text.utf8_str().data());
    std::fclose(log);
}

void LXSaving::WriteHardwareLine(const wxString& text)
{
    wxString folder;
    if (GetDailyLogsFolder(folder, m_setup.baseFolder))
        LXAppendToLog(folder + "ZPhardware.txt", text);
}

bool LXSavingWaitsForSpace()
{
    return g_waitingForSpace;
}

std::vector<LXWaitingCapture> LXWaitingCaptures()
{
    LXApp& app = wxGetApp();
    std::vector<LXWaitingCapture> waiting;
    // While it waits for space, the saving thread takes a capture off the stack now and then to
    // look at the disk again, and puts it back when there is still no room. Counted at that
    // moment, the capture in hand would be missing from the close's words and from the list a
    // second termination request leaves: the look is short and waited for (a capture saved
    // meanwhile is simply no longer waiting). The thread takes a capture only under the stack's
    // lock, so none is in hand while the lock is held with the flag down.
    for (int look = 0;; ++look) {
        std::unique_lock<std::mutex> lock(app.m_captureStackLock);
        if (!g_waitingForSpace || g_jobInHand == 0 || app.m_savingRunning == 0 || look >= 1000) {
            for (std::int32_t i = 0; i < app.m_captureStackCount; ++i)
                if (const LXSavingJob* job = app.m_captureStack[i])
                    waiting.push_back({LXLoadNarrow(job->picture.m_path), NeededBytes(*job)});
            return waiting;
        }
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

namespace {

wxString UnsavedListPath()
{
    wxString data = wxGetApp().m_dataFolder;
    if (data.empty())
        return wxString();
    return EnsureTrailingBackslash(data) + "LXunsaved.txt";
}

wxString HardwareLogPath()
{
    wxString folder;
    return GetDailyLogsFolder(folder, wxGetApp().m_baseFolder) ? folder + "ZPhardware.txt" : wxString();
}

// The captures a close waits for, as they stand: listed in "LXunsaved.txt" and in the note a
// second termination request leaves in the hardware log.
void NoteUnsavedAtClose(const std::vector<LXWaitingCapture>& waiting)
{
    if (waiting.empty()) {
        LXForgetUnsavedAtClose();
        return;
    }
    std::string list;
    wxString lost;
    for (const LXWaitingCapture& c : waiting) {
        list += c.path.utf8_string() + "\n";
        lost += "Closed without saving (a second termination request): " + c.path + "\n";
    }
    const wxString listPath = UnsavedListPath();
    if (!listPath.empty())
        LXReplaceFileBytes(listPath, list.data(), list.size());
    LXSetSecondRequestNote(HardwareLogPath(), lost, listPath);
}

}  // namespace

void LXForgetUnsavedAtClose()
{
    LXClearSecondRequestNote();
    const wxString listPath = UnsavedListPath();
    if (!listPath.empty() && FileExists(listPath))
        wxRemoveFile(listPath);
}

int LXReportCapturesLostAtLastClose()
{
    const wxString listPath = UnsavedListPath();
    if (listPath.empty() || !FileExists(listPath))
        return 0;
    int lost = 0;
    std::ifstream list(listPath.fn_str().data());
    for (std::string line; std::getline(list, line);) {
        const wxString path = wxString::FromUTF8(line);
        if (path.empty() || FileExists(path))
            continue;
        wxGetApp().WriteHardwareLog("Lost when the program was ended before it could save: " + path + "\n");
        ++lost;
    }
    wxRemoveFile(listPath);
    return lost;
}

void LXShowClosingWait(LXMainWindow& frame)
{
    LXApp& app = wxGetApp();
    const std::vector<LXWaitingCapture> waiting = LXWaitingCaptures();
    NoteUnsavedAtClose(waiting);
    if (!LXSavingWaitsForSpace()) {
        frame.SetStatusField(0, wxString::Format("Closing after saving: %d captures to save...",
                                                 std::max(1, static_cast<int>(app.SavingJobCount()))));
        return;
    }
    std::uint64_t bytes = 0;
    wxString names;
    for (const LXWaitingCapture& c : waiting) {
        bytes += c.bytes;
        names += "\n" + c.path;
    }
    const wxString text = wxString::Format("Closing: %zu captures wait for disk space (%.1f MB needed). They are "
                                           "saved as soon as there is room; a second close ends at once and loses "
                                           "them.",
                                           waiting.size(), static_cast<double>(bytes) / 1048576.0);
    frame.SetStatusField(0, text);
    LXShowNotice(text + "\n" + names, "Closing - Not Enough Disk Space", &frame.Frame());
    // The log names them once for each set of waiting captures.
    static wxString logged;
    if (names != logged) {
        logged = names;
        for (const LXWaitingCapture& c : waiting)
            app.WriteHardwareLog(wxString::Format("Closing: waiting for %llu bytes of disk space: %s\n",
                                                  static_cast<unsigned long long>(c.bytes), c.path));
    }
}

int LXGiveUpCapturesWaitingForSpace()
{
    LXApp& app = wxGetApp();
    int lost = 0;
    for (;;) {
        while (LXSavingJob* job = app.PopSavingJob()) {
            app.WriteHardwareLog(wxString::Format("Closed without saving (no disk space): %s\n",
                                                  LXLoadNarrow(job->picture.m_path)));
            delete job;
            ++lost;
        }
        // While it waits, the saving thread takes a capture off the stack now and then to look at
        // the disk again, and puts it back when there is still no room. Taken at that moment, the
        // capture would go back after the others were given up, and be lost with the program
        // without a word: the look is waited for (short; should the disk have room by then, the
        // capture is saved instead, which a close waits for anyway). The thread never waits for
        // this one, and it takes nothing new meanwhile: the stack is empty.
        if (g_jobInHand == 0 || app.m_savingRunning == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    LXForgetUnsavedAtClose();
    return lost;
}

bool LXSaving::EnoughSpace(const wxString& path, std::uint64_t bytes) const
{
    // The picture's folder is made here when it is missing; when it cannot be, the file goes
    // to the relocation folder, whose disk counts instead.
    const wxString folder = FolderPart(path);
    const wxString where = MakeDirectories(folder) ? folder : RelocationFolder();
    return LXFreeDiskBytes(where) >= bytes;
}

wxString LXSaving::RelocationFolder() const
{
    const wxString fallback = m_setup.baseFolder + m_setup.picturesFolderName + kLXSep + m_setup.rawFolderName + kLXSep;
    if (!m_setup.picturesFolderName.empty() && !m_setup.rawFolderName.empty() && MakeDirectories(fallback))
        return fallback;
    return m_setup.baseFolder;
}

// ---------------------------------------------------------------------------------------------
// The thread body

void LXSaving::Entry(std::stop_token stop)
{
    // The user waits for a capture's files, and on a busy machine a thread of the lowest priority
    // waits for every other program: the thread keeps the program's own priority and takes its
    // full share of the processors. As a batch thread it never takes a processor from the
    // window's thread when that one wakes (a paint, a key), so that the window keeps answering
    // while a capture is saved.
    const auto self = static_cast<id_t>(::syscall(SYS_gettid));
    sched_param batch{};
    ::sched_setscheduler(0, SCHED_BATCH, &batch);
    ::setpriority(PRIO_PROCESS, self, std::max(g_savingNice.load(), ::getpriority(PRIO_PROCESS, self)));
    int code = 0;
    m_signature->Init(m_setup.sensorCode.c_str(), code);
    m_luts = std::make_unique<LXlutBlock>();

    LXApp& app = wxGetApp();
    bool halted = false;
    std::int32_t waitingTold = 0;  // captures waiting when the main window last heard of the halt
    for (;;) {
        std::uint64_t pushesSeen;
        {
            std::lock_guard<std::mutex> lock(g_pushLock);
            pushesSeen = g_pushes;
        }
        std::unique_ptr<LXSavingJob> job(app.PopSavingJob(&g_jobInHand));
        if (!job) {
            // Asked to end: every queued job has been saved.
            if (stop.stop_requested())
                break;
            // Nothing to save yet: the calibration of the coming captures is loaded meanwhile.
            if (m_ahead) {
                const std::unique_ptr<Ahead> ahead = std::move(m_ahead);
                m_jobCalibrationFolder = ahead->folder;
                m_dynamicMode = ahead->record.darkDynamic == 1;
                m_quietPriming = true;
                PrimeCalibration(ahead->record, *m_signature);
                m_quietPriming = false;
                m_primedAhead = true;
                continue;
            }
            // Idle until the next push (a push made since the look at the stack counts), the
            // stop request, or a look now and then.
            std::unique_lock<std::mutex> lock(g_pushLock);
            g_pushed.wait_for(lock, stop, std::chrono::milliseconds(200), [&] { return g_pushes != pushesSeen; });
            continue;
        }
        // The jobs load what they name themselves: nothing is loaded ahead after one.
        if (m_ahead) {
            m_ahead.reset();
            m_primedAhead = true;
        }
        if (ProcessJob(*job) == Outcome::DiskFull) {
            // The job waits on the stack, untouched; this push of its own is no new capture and
            // does not end the wait below.
            if (app.PushSavingJob(job.get()))
                job.release();
            g_jobInHand = 0;
            {
                std::lock_guard<std::mutex> lock(g_pushLock);
                pushesSeen = g_pushes;
            }
            if (job) {
                // No slot left for it: it goes back to its picture instead of being lost.
                auto result = std::make_shared<LXSavingResult>();
                result->picturePath = LXLoadNarrow(job->picture.m_path);
                result->header.CopyFrom(job->picture.m_header);
                LXimage::Swap(result->raw, job->image);
                LXPostSavingReport({result->picturePath, kLXSavingKept, result});
            }
            // Asked to end while the disk is full: the jobs stay on the stack for the next run.
            if (stop.stop_requested()) {
                halted = true;
                break;
            }
            // The main window hears of it, and again of each capture that joins the waiting ones
            // (its capture is over for the window: it waits in memory); the thread looks again
            // every second, and at each push, and goes on by itself as soon as the disk has room.
            const std::int32_t waiting = app.SavingJobCount();
            if (!halted || waiting > waitingTold) {
                halted = true;
                waitingTold = waiting;
                g_waitingForSpace = true;
                LXPostSavingReport({wxString(), kLXSavingHalted, nullptr});
            }
            std::unique_lock<std::mutex> lock(g_pushLock);
            g_pushed.wait_for(lock, stop, std::chrono::milliseconds(g_diskLookMs.load()),
                              [&] { return g_pushes != pushesSeen; });
            continue;
        }
        if (halted) {
            halted = false;
            g_waitingForSpace = false;
            ShowStatus("Saving resumed");
        }
        g_jobInHand = 0;
    }
    m_luts.reset();
    m_signature->Free();
    g_waitingForSpace = false;
    LXPostSavingReport({wxString(), halted ? kLXSavingHalted : kLXSavingEnded, nullptr});
}

void LXSaving::OnExit()
{
    wxGetApp().m_savingRunning = 0;
}

// ---------------------------------------------------------------------------------------------
// One job

// One job's saving, phase by phase: what the phases share.
struct LXSaving::JobWork {
    JobWork(LXSavingJob& job, const LXApp& app)
        : picture(job.picture), header(job.picture.m_header), image(job.image),
          picturePath(LXLoadNarrow(job.picture.m_path)),
          fileName(LXFieldText(job.picture.m_fileName, sizeof job.picture.m_fileName)),
          shuttingDown(app.m_shuttingDown != 0)
    {
    }

    LXpicture& picture;
    LXheader& header;
    LXimage& image;
    const wxString picturePath;
    const std::string fileName;
    const bool shuttingDown;
    PMTRS_STX* rec = nullptr;
    std::shared_ptr<LXSavingResult> result = std::make_shared<LXSavingResult>();
    // The first step that failed (0: none).
    int failed = 0;
    bool lutsBuilt = false;
    // The gain file the job names; a capture saved without it says why.
    wxString namedGain;
    wxString withoutGain;
    // The view's header, and whether the preview and the view were made.
    LXheader viewHeader;
    bool previewMade = false;
    bool viewMade = false;
    // The low-resolution companion: wanted, its path and format, and the worker writing it into a
    // folder of its own.
    bool companion = false;
    bool jpeg = false;
    int companionStep = 0;
    wxString low;
    std::unique_ptr<LXReplacementFile> companionFile;
    bool companionFlushed = false;
    std::optional<LXWorkJob> companionJob;
    // Where the main file went.
    wxString target;
};

void LXSaving::FailStep(JobWork& work, int step)
{
    WriteLog(work.fileName.c_str(), step, wxString());
    if (work.failed == 0)
        work.failed = step;
}

LXSaving::Outcome LXSaving::ProcessJob(LXSavingJob& job)
{
    // The quick preview reads the frame first.
    if (job.frameRead.valid())
        job.frameRead.wait();
    JobWork work(job, wxGetApp());

    // Disk space first, while the job is as it was pushed: a job that must wait stays intact.
    if (!work.shuttingDown && !EnoughSpace(work.picturePath, NeededBytes(job)))
        return Outcome::DiskFull;

    LXheader& header = work.header;
    if (header.m_params == nullptr)
        header.m_params = LXNewParams(&job.params);
    else
        *header.m_params = job.params;
    PMTRS_STX& rec = *header.m_params;
    work.rec = &rec;
    m_jobCalibrationFolder = LXLoadNarrow(work.image.m_name);

    work.result->picturePath = work.picturePath;
    work.result->trimmed = rec.bTrim == 1;
    rec.bTrim = 0;
    m_dynamicMode = rec.darkDynamic == 1;
    m_darkClamping = rec.darkClamping == 1;

    // Clipping is judged on the frame as the camera delivered it, before the dark comes off.
    if (rec.diagBytes == 0 && work.image.m_pixels != nullptr) {
        work.result->clipped =
            LXFullScaleShare(work.image.Samples16(), SampleCountOf(work.image)) >= kLXClippedShare;
        work.result->shot = rec.shotCount;
    }
    CorrectFrame(work);
    NoteMissingGain(work);
    FlattenAndFit(work);
    MakeViews(work);
    StartCompanion(work);
    if (!WriteMain(work))
        return Outcome::Kept;
    FinishCompanion(work);
    HandBackResult(work);
    ReportSaved(work);
    return Outcome::Saved;
}

void LXSaving::CorrectFrame(JobWork& work)
{
    PMTRS_STX& rec = *work.rec;
    LXheader& header = work.header;
    LXimage& image = work.image;
    // Corrections. A step that fails leaves the frame as that step left it; the record's done
    // flags say what was applied.
    LXCutReadoutBeforeCorrection(image, header, m_setup.sensorCode, m_dynamicMode, m_darkClamping != 0);
    std::size_t sampleCount = SampleCountOf(image);
    work.lutsBuilt = !Injected(kStepLuts) && BuildDevelopLuts(&rec, m_luts.get()) == 0;
    if (!work.lutsBuilt)
        FailStep(work, kStepLuts);
    work.namedGain = LXLoadNarrow(rec.achFileCorGain);
    m_gainProblem.clear();
    // The gain map that fits the picture (one sample per sample of its active area), else none:
    // a map of another size is never applied, and is told once.
    auto fittingGain = [&]() {
        const std::size_t picture = static_cast<std::size_t>(std::max<int>(rec.siCntPxlsX, 0)) *
                                    static_cast<std::size_t>(std::max<int>(rec.siCntPxlsY, 0));
        if (m_gainBuffer.empty() || m_gainBuffer.size() == picture)
            return SpanOf(m_gainBuffer);
        m_gainProblem = wxString::Format("the gain file %s does not fit the picture", m_gainName);
        wxString folder = m_calibrationFolder;
        EnsureTrailingBackslash(folder);
        TellCalibrationOnce(folder + m_gainName, "Gain Correct file",
                            wxString::Format("Gain file not applied: %s holds %zu samples, the picture %zu.\n\n"
                                             "Captures are saved without gain correction until it is made again.",
                                             m_gainName, m_gainBuffer.size(), picture));
        return LXCalibSpan{};
    };
    if (!work.lutsBuilt || rec.diagBytes != 0 || sampleCount == 0)
        return;
    if (!m_dynamicMode) {
        ShowStatus("Standard Priming");
        PrimeCalibration(rec, *m_signature);
        ShowStatus("Standard Priming");
        // The correction may replace the buffer; it works on a copy of the pointer, since the
        // descriptor's own field is packed.
        std::uint8_t* pixels = image.m_pixels;
        const int rc = Injected(kStepCorrect)
                           ? 1
                           : CorrectCapture(rec, *m_luts, SpanOf(m_darkBuffer), fittingGain(), &pixels,
                                            sampleCount, m_setup.sensorCode.c_str(), m_darkClamping != 0);
        image.m_pixels = pixels;
        if (sampleCount == static_cast<std::size_t>(std::max<int>(header.m_width, 0)) * std::max<int>(header.m_height, 0))
            FitDescriptor(image, header, sampleCount);  // only a frame the correction cut to its picture
        if (rc != 0)
            FailStep(work, kStepCorrect);
        if (rec.gainDone == 0)
            rec.achFileCorGain[0] = 0;
        // Likewise the record names only a dark that was taken off: a dark of another size
        // than the frame (a full-resolution dark still selected for a binned capture) or one
        // that could not be read leaves the picture without a dark.
        if (rec.darkDone == 0) {
            std::memset(rec.achFileCorDark, 0, sizeof rec.achFileCorDark);
            rec.darkTime = 0;
        }
        return;
    }
    PrimeCalibration(rec, *m_signature);
    ShowStatus("Dynamic Priming");
    const std::size_t frame = static_cast<std::size_t>(m_signature->FrameWidth()) * m_signature->FrameHeight();
    if (Injected(kStepAdaptive) || !m_signatureLoaded || frame == 0 || sampleCount < frame) {
        if (m_signatureLoaded)
            wxLogWarning("Capture of %zu samples does not hold the signature's %ux%u frame: not corrected",
                         sampleCount, m_signature->FrameWidth(), m_signature->FrameHeight());
        FailStep(work, kStepAdaptive);
        return;
    }
    std::int16_t levels[16] = {};
    // The corrected picture goes to a buffer of its own, each row written at once on all
    // threads, when the signature's active area is the picture; else the frame is corrected in
    // place.
    const std::size_t active = static_cast<std::size_t>(m_signature->ActiveWidth()) * m_signature->ActiveHeight();
    const bool ownBuffer =
        active == static_cast<std::size_t>(std::max<int>(header.m_width, 0)) * std::max<int>(header.m_height, 0);
    std::unique_ptr<std::uint8_t[]> picture(ownBuffer ? LXNewPictureBuffer(static_cast<std::int64_t>(active) * 2)
                                                      : nullptr);
    std::uint16_t* out = picture ? reinterpret_cast<std::uint16_t*>(picture.get()) : image.Samples16();
    // Into a buffer of its own the picture takes its gain band by band as the dark comes off,
    // while each band is still in the processor's cache: one pass over the picture fewer.
    // (The gain step's fault switch is asked once, here, before the gain is applied.)
    const bool gainFlawsInjected = Injected(kStepGainFlaws);
    const LXCalibSpan gain = fittingGain();
    const bool gainAlongside = picture && !gainFlawsInjected && LXGainDue(rec, gain, active) &&
                               m_signature->ActiveWidth() == static_cast<std::uint32_t>(rec.siCntPxlsX);
    LXDarkRowsDone gainRows;
    if (gainAlongside)
        gainRows = [&, width = static_cast<std::size_t>(m_signature->ActiveWidth())](
                       std::uint16_t*, std::size_t first, std::size_t count) {
            LXApplyGainSpan(rec, *m_luts, gain, out, first * width, (first + count) * width);
        };
    if (m_signature->Correct(levels, image.Samples16(), out, m_setup.signatureTolerance / 10.0, gainRows) != 0) {
        LXKeepPictureBuffer(picture.release());
        FailStep(work, kStepAdaptive);
        return;
    }
    if (gainAlongside)
        rec.gainDone = 1;
    if (picture) {
        // The frame as read is done with: kept, it becomes the next capture's picture buffer,
        // already mapped (a new one costs a fault and the zeroing of every page).
        LXKeepPictureBuffer(image.m_pixels);
        image.m_pixels = picture.release();
        image.m_pixelBytes = static_cast<std::int32_t>(active * 2);
        sampleCount = active;
    }
    FitDescriptor(image, header, sampleCount);
    rec.darkDone = 1;
    std::memcpy(rec.siLit4095LvlDarkQ, levels, sizeof levels);
    std::uint8_t* pixels = image.m_pixels;
    const bool flawsFailed = gainFlawsInjected || ApplyGainAndFlaws(rec, *m_luts, gain, &pixels, SampleCountOf(image),
                                                                    &m_signatureTables) != 0;
    image.m_pixels = pixels;
    if (flawsFailed)
        FailStep(work, kStepGainFlaws);
}

void LXSaving::NoteMissingGain(JobWork& work)
{
    PMTRS_STX& rec = *work.rec;
    // A capture that names a gain file it was not corrected with is saved uncorrected and says
    // so (a line in "LXsaving.txt", the status line once it is saved); its record names none.
    // A gain file not made yet (a fresh camera, no flat field taken) is no fault: every capture
    // would otherwise say so.
    wxString gainFolder = m_jobCalibrationFolder;
    EnsureTrailingBackslash(gainFolder);
    const bool gainMade =
        !work.namedGain.empty() && (!m_gainProblem.empty() || FileExists(gainFolder + work.namedGain));
    if (gainMade && rec.gainDone == 0 && rec.diagBytes == 0) {
        work.withoutGain = m_gainProblem.empty()
                               ? wxString::Format("the gain file %s was not applied", work.namedGain)
                               : m_gainProblem;
        std::memset(rec.achFileCorGain, 0, sizeof rec.achFileCorGain);
        WriteLog(work.fileName.c_str(), 0, "saved without gain correction: " + work.withoutGain);
    }
}

void LXSaving::FlattenAndFit(JobWork& work)
{
    LXimage& image = work.image;
    LXheader& header = work.header;
    // Flattening writes a file of its own; its failure is logged and shown, the job goes on.
    LXStoreNarrow(image.m_name, work.picturePath);
    if (const auto flat = FlattenPicture(image, header, LXFrameStatusSink(m_setup.owner)); flat && flat->code != 0) {
        WriteLog(LXToUtf8Cut(flat->fileName, 1024).c_str(), flat->code, flat->message);
        ShowStatus(wxString::Format("File: %32s \n%s", flat->fileName, flat->message));
    }
    work.result->flattened = header.m_flattened;

    LXFitCaptureToPicture(image, header, m_setup.sensorCode, work.picturePath);  // else the writer refuses it
    const bool byNotes = m_setup.sensorCode == "K4" && work.rec->diagBytes > 0;
    if (work.result->trimmed || byNotes)
        TrimCapture(image, header, byNotes);
}

void LXSaving::MakeViews(JobWork& work)
{
    LXpicture& picture = work.picture;
    LXheader& header = work.header;
    LXheader& viewHeader = work.viewHeader;
    LXSavingResult& result = *work.result;
    const PMTRS_STX& rec = *work.rec;
    // Preview, view image and thumbnail. Without a preview nothing is appended to the file and
    // the picture keeps a grey thumbnail.
    if (work.lutsBuilt) {
        std::memcpy(&viewHeader.m_exif, &header.m_exif, sizeof viewHeader.m_exif);
        viewHeader.m_exifSize = static_cast<std::int32_t>(kLXexifBlockSize);
        const bool mono = rec.siCameraMono != 0 || rec.diagBytes > 0;
        const int factor = SetupViewHeader(picture, viewHeader, mono || m_setup.separation != 0, m_setup.paneWidth);
        viewHeader.m_exif.m_exifPixelX = static_cast<std::uint16_t>(viewHeader.m_width);
        viewHeader.m_exif.m_exifPixelY = static_cast<std::uint16_t>(viewHeader.m_height);
        std::memcpy(viewHeader.m_make, header.m_make, sizeof viewHeader.m_make);
        std::memcpy(viewHeader.m_model, header.m_model, sizeof viewHeader.m_model);
        if (Injected(kStepPreview) || MakePreviewMosaic(work.image, picture, result.preview, factor) != 0 ||
            picture.m_reducedBytes <= 0 || result.preview.m_colourPixels == nullptr) {
            FailStep(work, kStepPreview);
        } else {
            work.previewMade = true;
            LXcropRect crop = m_setup.crop;
            int rc = result.view.SetupDisplay(viewHeader, &crop, true);
            if (rc == 0)
                rc = DevelopPreview(result.view, picture, result.preview, rec, *m_luts, m_setup.separation);
            if (rc == 0)
                rc = ReadToneFile(&picture, result.view, m_setup.toneFolder);
            if (rc == 0)
                rc = MakeThumbnail(picture, result.view, m_setup.thumbSide);
            if (rc == 0 && Injected(kStepView))
                rc = -1;
            if (rc != 0)
                FailStep(work, kStepView);
            work.viewMade = rc == 0;
        }
        viewHeader.m_orientation = 0;
    }
    if (!work.previewMade)
        picture.m_reducedBytes = 0;
    if (!work.viewMade && picture.m_thumbnail == nullptr && m_setup.thumbSide > 0) {
        const std::int32_t side = m_setup.thumbSide;
        picture.m_thumbBytes = side * side * 3;
        picture.m_thumbnail = new std::uint8_t[static_cast<std::size_t>(picture.m_thumbBytes)];
        std::memset(picture.m_thumbnail, 128, static_cast<std::size_t>(picture.m_thumbBytes));
        picture.m_thumbStep = static_cast<std::int16_t>(side);
        picture.m_thumbExtent = static_cast<std::int16_t>(side);
    }
}

void LXSaving::StartCompanion(JobWork& work)
{
    // The low-resolution companion is written and flushed to the disk on a worker while this
    // thread writes the main file, when it has a folder of its own; it is put in place once the
    // main file is. (Its fault switch is asked here: the thread's own calls come in order.)
    const LXfileSettings& settings = work.header.m_fileSettings;
    work.companion = work.viewMade && (settings.m_lowResMode == 1 || settings.m_lowResMode == 3);
    work.jpeg = settings.lowresFormat != 0;
    work.companionStep = work.jpeg ? kStepLowresJpeg : kStepLowresTiff;
    work.low = LXLoadNarrow(settings.lowresPath);
    if (work.companion && !work.low.empty())
        ReplaceExtension(work.low, work.jpeg ? ".jpg" : ".tif");
    const bool companionFolder = work.companion && !work.low.empty() && MakeDirectories(FolderPart(work.low));
    const bool companionInjected = companionFolder && Injected(work.companionStep);
    if (companionFolder)
        work.companionJob.emplace(1, 1, [this, &work, companionInjected](int) {
            work.companionFile = std::make_unique<LXReplacementFile>(work.low);
            work.companionFlushed =
                work.companionFile->Ok() &&
                WriteCompanion(work.companionFile->TempPath(), work.jpeg, work.viewHeader, work.result->view) ==
                    LXFE_OK &&
                !companionInjected && work.companionFile->Flush();
        });
}

bool LXSaving::WriteMain(JobWork& work)
{
    LXpicture& picture = work.picture;
    LXheader& header = work.header;
    LXSavingResult& result = *work.result;
    // The main file: into the picture's folder, else the relocation folder; a write that fails
    // there too hands the frame back.
    ShowStatus("Saving DNG file");
    work.target = work.picturePath;
    if (!MakeDirectories(FolderPart(work.target)))
        work.target = FreePath(RelocationFolder(), FileNamePart(work.target));
    header.m_shotTime = static_cast<std::int32_t>(GetTimeStamp());
    FormatExifDateTime(static_cast<std::uint32_t>(header.m_shotTime), header.m_exif.m_exifDateTimeDigitized);
    const std::int32_t previewBytes = work.previewMade ? picture.m_reducedBytes : 0;
    m_lastWriteError = 0;
    int writeStep = WriteMainFile(work.target, header, work.image, result.preview, previewBytes);
    if (writeStep == 0)
        return true;
    const int firstStep = writeStep;
    const int firstError = m_lastWriteError;
    const wxString again = FreePath(RelocationFolder(), FileNamePart(work.target));
    writeStep = again == work.target ? writeStep : WriteMainFile(again, header, work.image, result.preview, previewBytes);
    if (writeStep != 0) {
        FailStep(work, firstStep);
        if (work.companionJob)
            work.companionJob->Finish();  // its file goes with it
        result.failedStep = work.failed;
        result.header.CopyFrom(header);
        LXimage::Swap(result.raw, work.image);
        if (work.shuttingDown)
            WriteHardwareLine(wxString::Format("SAVING: capture not saved: %s\n", work.picturePath));
        ShowStatus(wxString::Format(m_lastWriteError == ENOSPC ? "Capture not saved (disk full): %s"
                                                               : "Capture not saved: %s",
                                    FileNamePart(work.picturePath)));
        g_jobInHand = 0;
        LXPostSavingReport({work.picturePath, kLXSavingKept, work.result});
        return false;
    }
    // Saved all the same: the log keeps the step that failed and where the file went.
    m_lastWriteError = firstError;
    WriteLog(work.fileName.c_str(), firstStep, "saved in " + again);
    work.target = again;
    LXStoreNarrow(picture.m_path, work.target);
    return true;
}

void LXSaving::FinishCompanion(JobWork& work)
{
    // The low-resolution companion: put in place beside the main file, or, without a folder of
    // its own, written now beside it.
    if (!work.companion)
        return;
    bool written = false;
    if (work.companionJob) {
        work.companionJob->Finish();
        ShowStatus("Writing lowres: " + work.low);
        written = work.companionFlushed && work.companionFile->Rename();
    } else {
        work.low = work.target;
        ReplaceExtension(work.low, work.jpeg ? ".jpg" : ".tif");
        LowResPath(work.low);
        ShowStatus("Writing lowres: " + work.low + " (CHANGED FOLDER)");
        written = LXReplaceFileWith(work.low, [&](const wxString& temp) {
            return WriteCompanion(temp, work.jpeg, work.viewHeader, work.result->view) == LXFE_OK &&
                   !Injected(work.companionStep);
        });
    }
    if (!written)
        FailStep(work, work.companionStep);
}

void LXSaving::HandBackResult(JobWork& work)
{
    LXpicture& picture = work.picture;
    LXSavingResult& result = *work.result;
    // The report hands back everything the main window installs.
    result.failedStep = work.failed;
    result.width = work.header.m_width;
    result.height = work.header.m_height;
    result.reducedWidth = picture.m_reducedWidth;
    result.reducedHeight = picture.m_reducedHeight;
    result.reducedBytes = picture.m_reducedBytes;
    result.previewWidth = picture.m_previewWidth;
    result.previewHeight = picture.m_previewHeight;
    result.thumbnail = picture.m_thumbnail;
    result.thumbBytes = picture.m_thumbBytes;
    result.thumbStep = picture.m_thumbStep;
    result.thumbExtent = picture.m_thumbExtent;
    picture.m_thumbnail = nullptr;
    picture.m_thumbBytes = 0;
    result.header.CopyFrom(work.header);
    LXimage::Swap(result.raw, work.image);
    if (!work.viewMade)
        result.view.Clear();
    if (!work.previewMade)
        result.preview.Clear();
}

void LXSaving::ReportSaved(JobWork& work)
{
    const wxString& target = work.target;
    const wxString& picturePath = work.picturePath;
    // A file that went elsewhere says where, on the status line and in a notice that does not
    // hold the captures that follow (it names the latest one).
    wxString elsewhere;
    if (FolderPart(target) != FolderPart(picturePath)) {
        const wxString failed = LXCouldNotBeWritten(m_lastWriteError);
        elsewhere = wxString::Format("%s saved in %s: %s %s", FileNamePart(target), FolderPart(target),
                                     FolderPart(picturePath), failed);
        ShowNotice(wxString::Format("The folder\n%s\n%s.\n\nThe capture was saved in\n%s", FolderPart(picturePath),
                                    failed, target),
                   "SAVED ELSEWHERE");
    }
    if (work.failed != 0) {
        ShowStatus((elsewhere.empty() ? FileNamePart(target) : elsewhere + ";") +
                   wxString::Format(" saved without %s (see LXsaving.txt)", SavingStepText(work.failed)));
        if (!m_toldAboutLog) {
            m_toldAboutLog = true;
            ShowMessage("Saving",
                        wxString::Format("A step of saving failed; the picture was saved as it stood.\n"
                                         "The steps are listed in \"%s\".",
                                         m_setup.logPath),
                        wxOK | wxICON_INFORMATION);
        }
    } else if (!elsewhere.empty()) {
        ShowStatus(work.withoutGain.empty() ? elsewhere
                                            : elsewhere + "; saved without gain correction: " + work.withoutGain);
    } else {
        ShowStatus(work.withoutGain.empty() ? wxString()
                                            : wxString::Format("%s saved without gain correction: %s",
                                                               FileNamePart(target), work.withoutGain));
    }
    g_jobInHand = 0;
    LXPostSavingReport({target, kLXSavedPicture, work.result});
}

LXFileError LXSaving::WriteCompanion(const wxString& path, bool jpeg, LXheader& viewHeader, LXimage& view) const
{
    if (jpeg) {
        LXjpegFile writer;
        return writer.WriteJpegPicture(path, viewHeader, view, m_setup.colourFolder, 10, false, true);
    }
    LXFile services(m_setup.workingFolder, m_setup.colourFolder, m_setup.toneFolder, m_setup.thumbSide,
                    static_cast<std::int16_t>(m_setup.paneWidth), 0);
    return services.WriteTiff(path, &viewHeader, &view);
}

int LXSaving::WriteMainFile(const wxString& path, LXheader& header, LXimage& image, const LXimage& preview,
                            std::int32_t previewBytes)
{
    // The header must not claim more samples than the buffer holds.
    const std::int64_t pictureBytes = static_cast<std::int64_t>(std::max(int{header.m_bitsPerPixel}, 0)) *
                                      std::max(int{header.m_width}, 0) * std::max(int{header.m_height}, 0) / 8;
    if (image.m_pixels == nullptr || pictureBytes <= 0 || image.m_pixelBytes < pictureBytes) {
        wxLogWarning("Capture \"%s\" of %d bytes does not hold its %dx%d picture: not written", path,
                     image.m_pixelBytes, header.m_width, header.m_height);
        return kStepPicture;
    }
    // The file is written under a temporary name beside its target and put in place once it is
    // whole and on the disk: a reader (or a crash) never finds a cut-short file under its name.
    LXReplacementFile out(path);
    if (!out.Ok()) {
        m_lastWriteError = out.Error();
        return kStepHeader;
    }
    const wxString temp = out.TempPath();
    LXtiffWriter writer(header, image.Samples16(), false);
    if (Injected(kStepHeader) || writer.WriteHeader(temp) != LXFE_OK)
        return kStepHeader;
    header.m_dataOffset = writer.m_offsImage;
    if (Injected(kStepPicture) || writer.WritePicture(temp, &image, false) != LXFE_OK)
        return kStepPicture;
    header.m_imageBytes = writer.ImageBytes();
    int last = kStepPicture;
    if (previewBytes > 0 && preview.m_colourPixels != nullptr && preview.m_colourBytes >= previewBytes) {
        last = kStepAppend;
        if (Injected(kStepAppend) || AppendData(writer, temp, preview.m_colourPixels,
                       static_cast<std::int64_t>(header.m_dataOffset) + header.m_imageBytes, previewBytes) != LXFE_OK)
            return kStepAppend;
    }
    const std::int64_t size = FileSizeOf(temp);
    if (!out.Commit()) {
        m_lastWriteError = out.Error();
        return last;
    }
    header.m_fileSize = static_cast<std::int32_t>(size);
    return 0;
}

LXStatusSink LXFrameStatusSink(LXMainWindow* owner)
{
    if (owner == nullptr)
        return {};
    return [](const wxString& text) { LXSession().PostStatus(7, text); };
}

namespace {

std::function<void(const LXSavingThreadData&)>& ReportObserver()
{
    static std::function<void(const LXSavingThreadData&)> observer;
    return observer;
}

}  // namespace

void LXSetSavingReportObserver(std::function<void(const LXSavingThreadData&)> observer)
{
    ReportObserver() = std::move(observer);
}

void LXPostSavingReport(LXSavingThreadData data)
{
    wxGetApp().CallAfter([data] {
        if (const auto& observe = ReportObserver())
            observe(data);
        LXApp& app = wxGetApp();
        // A report that arrives once the close has begun finds the lists released: the file is
        // on the disk, and the report only frees its buffers. The program's lists are kept while
        // it has its main window.
        if (app.m_frame != nullptr && !app.m_shuttingDown)
            LXSession().OnSavingReport(data);
    });
}
