// The saving thread: the order of the stack, its end, a full disk, the log, the low-resolution
// companion and the failure of each step, on small synthetic frames.
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/thread.h>

#include "SavingTestSupport.h"
#include "engine/app/LXLogs.h"
#include "formats/files/LXTiffReader.h"
#include "formats/processing/LXDarkFrameIO.h"

namespace {

// A step the saving thread asks the fault injector about on every job (the picture data).
constexpr int kStepSeen = 19;

std::string ReadText(const wxString& path)
{
    std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The samples of a saved raw file, through our own reader.
std::vector<std::uint16_t> SavedSamples(const wxString& path, int& w, int& h)
{
    LXimage image;
    LXheader header;
    if (ReadPictureFile(path, &image, &header) != LXFE_OK || image.m_pixels == nullptr)
        return {};
    w = header.m_width;
    h = header.m_height;
    const auto* s = image.Samples16();
    return std::vector<std::uint16_t>(s, s + static_cast<std::size_t>(w) * h);
}

std::int16_t DarkDoneOf(const SavingReportSeen& r)
{
    return r.result && r.result->header.m_params ? r.result->header.m_params->darkDone : -1;
}

}  // namespace

TEST_F(SavingTest, AStopWithThreeJobsSavesThemNewestFirstThenEnds)
{
    const PMTRS_STX rec = MakeSavingRecord(64, 48);
    for (const char* name : {"a_001.dng", "a_002.dng", "a_003.dng"})
        Push(MakeJob(wxString("pictures/") + name, 64, 48, rec, MakeSavingFrame(64, 48)));
    const auto thread = StartThread(Setup());
    StopThread(thread);

    ASSERT_EQ(m_reports.size(), 4u);
    EXPECT_EQ(m_reports[0].text, TempPath("pictures/a_003.dng"));
    EXPECT_EQ(m_reports[1].text, TempPath("pictures/a_002.dng"));
    EXPECT_EQ(m_reports[2].text, TempPath("pictures/a_001.dng"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_reports[i].code, kLXSavedPicture);
        EXPECT_EQ(m_reports[i].failedStep, 0);
        EXPECT_TRUE(FileExists(m_reports[i].text));
    }
    EXPECT_EQ(m_reports[3].code, kLXSavingEnded);
    EXPECT_TRUE(m_reports[3].text.empty());
    EXPECT_EQ(m_reports[3].result, nullptr);
    EXPECT_EQ(wxGetApp().SavingJobCount(), 0);
    EXPECT_FALSE(LXSavingWorkLeft());
    EXPECT_EQ(wxGetApp().m_savingRunning, 0);
    EXPECT_EQ(wxGetApp().m_savingPending, 0);
    EXPECT_EQ(ReadText(LogPath()), "");
}

// The user waits for a capture's files: the saving thread works at the program's own priority
// (a thread of the lowest one waits for every other program of a busy machine), as a batch thread
// that gives way to the window's thread when that one wakes.
TEST_F(SavingTest, TheThreadSavesAtTheProgramsPriorityGivingWayToTheWindow)
{
    const int programNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    std::atomic<int> nice{-100}, policy{-1};
    LXSetSavingFaultInjector([&](int step) {
        if (step == kStepSeen) {
            nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
            policy = ::sched_getscheduler(0);
        }
        return false;
    });
    Push(MakeJob("pictures/nice_001.dng", 64, 48, MakeSavingRecord(64, 48), MakeSavingFrame(64, 48)));
    StopThread(StartThread(Setup()));
    ASSERT_EQ(m_reports.size(), 2u);
    EXPECT_EQ(m_reports[0].code, kLXSavedPicture);
    EXPECT_EQ(nice.load(), programNice);
    EXPECT_EQ(policy.load(), SCHED_BATCH);
}

TEST_F(SavingTest, AnIdleThreadSendsNothingUntilItEnds)
{
    const auto thread = StartThread(Setup());
    // One of its own looks (every 200 ms) goes by; then a wake sends it round its loop at once,
    // as a push without a job would.
    LXPumpEventsUntil([] { return false; }, 250);
    LXWakeSavingThread();
    LXPumpEventsUntil([] { return false; }, 200);
    EXPECT_TRUE(LXPumpPendingEvents());
    EXPECT_TRUE(m_reports.empty());
    EXPECT_TRUE(thread->IsRunning());
    StopThread(thread);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].code, kLXSavingEnded);
}

// A full disk halts the saving without ending it: the captures wait in memory, the user is told
// once, and the saving goes on by itself as soon as there is room.
TEST_F(SavingTest, ADiskOneByteShortKeepsTheJobsUntilSpaceReturns)
{
    LXApp& app = wxGetApp();
    const PMTRS_STX rec = MakeSavingRecord(64, 48);
    for (const char* name : {"d_001.dng", "d_002.dng", "d_003.dng"})
        Push(MakeJob(wxString("pictures/") + name, 64, 48, rec, MakeSavingFrame(64, 48)));
    // Needed: the preview bytes (none yet) and twice the raw data.
    const std::uint64_t needed = 2 * 64 * 48 * 2;
    // Read by the saving thread while the test changes it; each of its looks at the disk is
    // counted (the window's own looks are not).
    std::atomic<std::uint64_t> free{needed - 1};
    std::atomic<int> looks{0};
    LXSetFreeDiskProvider([&free, &looks](const wxString&) {
        if (!wxIsMainThread())
            ++looks;
        return free.load();
    });
    m_frame->StartSavingThread();
    ASSERT_TRUE(WaitReports(1));
    // Several of its looks at the disk go by: nothing more is reported, nothing written.
    const int looksAtHalt = looks.load();
    ASSERT_TRUE(LXPumpEventsUntil([&] { return looks.load() >= looksAtHalt + 4; }, 60000))
        << "the halted thread does not look at the disk again";
    ASSERT_TRUE(LXPumpPendingEvents());

    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].code, kLXSavingHalted);
    EXPECT_EQ(app.m_savingRunning, 1) << "the thread waits for room, it does not end";
    EXPECT_EQ(app.SavingJobCount(), 3);
    EXPECT_EQ(app.m_savingPending, 1);  // a close still waits for them
    EXPECT_FALSE(FileExists(TempPath("pictures/d_003.dng")));
    EXPECT_EQ(ReadText(LogPath()), "");
    int halted = 0;
    for (const auto& r : m_dialogs.Requests())
        if (r.caption == "SAVING HALTED") {
            ++halted;
            EXPECT_TRUE(r.text.StartsWith("Not enough disk space")) << r.text;
            EXPECT_TRUE(r.text.Contains("3 captures")) << r.text;
        }
    EXPECT_EQ(halted, 1);

    // Exactly the space needed: the waiting thread saves all three by itself.
    free = needed;
    ASSERT_TRUE(WaitReports(4));
    m_frame->StopSavingThread();
    LXPumpEventsUntil([&] { return m_reports.back().code < 0; }, 60000);
    ASSERT_EQ(m_reports.size(), 5u);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(m_reports[i].code, kLXSavedPicture);
    EXPECT_EQ(m_reports[4].code, kLXSavingEnded);
    for (const char* name : {"d_001.dng", "d_002.dng", "d_003.dng"})
        EXPECT_TRUE(FileExists(TempPath(wxString("pictures/") + name))) << name;
    EXPECT_EQ(app.m_savingPending, 0);
}

// A capture that joins the ones waiting for disk space is reported too (a further halted
// report, at its push): its capture is over for the window, which says how many wait. (It stayed
// "Capturing...", and a close waited for it with no word of why.)
TEST_F(SavingTest, ACaptureThatJoinsTheWaitingOnesIsReportedAtItsPush)
{
    LXApp& app = wxGetApp();
    const PMTRS_STX rec = MakeSavingRecord(64, 48);
    // A look at the disk well apart from the pushes: only a push can bring the report on time.
    LXSetSavingDiskLookInterval(std::chrono::hours(1));
    LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{1}; });
    Push(MakeJob("pictures/j_001.dng", 64, 48, rec, MakeSavingFrame(64, 48)));
    m_frame->StartSavingThread();
    ASSERT_TRUE(WaitReports(1));
    EXPECT_EQ(m_reports[0].code, kLXSavingHalted);
    Push(MakeJob("pictures/j_002.dng", 64, 48, rec, MakeSavingFrame(64, 48)));
    ASSERT_TRUE(WaitReports(2)) << "the capture that joined the waiting ones was not reported";
    EXPECT_EQ(m_reports[1].code, kLXSavingHalted);
    EXPECT_EQ(app.SavingJobCount(), 2);
    int told = 0;
    for (const auto& r : m_dialogs.Requests())
        told += r.caption == "SAVING HALTED" && r.text.Contains("2 captures") ? 1 : 0;
    EXPECT_EQ(told, 1);
    LXSetFreeDiskProvider(nullptr);
    m_frame->StopSavingThread();
}

// While the captures wait for disk space, the saving thread takes the newest off the stack now
// and then to look at the disk again. A second close that gives them up during that look gives
// up that one too: it went back to the stack after the others and stayed there, unsaved and
// unnamed, to be lost with the program.
TEST_F(SavingTest, GivingUpTheWaitingCapturesTakesTheOneTheThreadHoldsForALook)
{
    LXApp& app = wxGetApp();
    std::atomic<bool> halted{false}, inLook{false};
    HoldALookAtAFullDisk("g", halted, inLook);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(LXGiveUpCapturesWaitingForSpace(), 2);
    EXPECT_EQ(app.SavingJobCount(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(app.SavingJobCount(), 0) << "a capture went back to the stack after the others were given up";
    LXSetFreeDiskProvider(nullptr);
    m_frame->StopSavingThread();
}

// The captures a close names while they wait for disk space (its words, and the list a second
// termination request leaves) count the one the thread holds for a look at the disk. (Named at
// that moment, the close said "1 captures wait" of two, and the one in hand was never listed.)
TEST_F(SavingTest, TheCapturesNamedAtACloseCountTheOneTheThreadHoldsForALook)
{
    std::atomic<bool> halted{false}, inLook{false};
    HoldALookAtAFullDisk("w", halted, inLook);
    ASSERT_FALSE(HasFatalFailure());

    std::vector<wxString> named;
    for (const LXWaitingCapture& c : LXWaitingCaptures()) {
        named.push_back(c.path);
        EXPECT_GT(c.bytes, 0u) << c.path;
    }
    std::sort(named.begin(), named.end());
    ASSERT_EQ(named.size(), 2u);
    EXPECT_TRUE(named[0].EndsWith("w_001.dng")) << named[0];
    EXPECT_TRUE(named[1].EndsWith("w_002.dng")) << named[1];
    EXPECT_EQ(LXGiveUpCapturesWaitingForSpace(), 2);
    LXSetFreeDiskProvider(nullptr);
    m_frame->StopSavingThread();
}

TEST_F(SavingTest, ADiagnosticCaptureIsNotCorrected)
{
    // A dark is named and readable, yet a diagnostic capture is written as it arrived.
    const wxString calibration = TempPath("calib");
    MakeDirectories(calibration);
    LXGreyFrame dark;
    dark.width = 64;
    dark.height = 48;
    dark.samples.assign(64 * 48, 100);
    wxString error;
    ASSERT_TRUE(LXTiffFrameIO().WriteFrame(calibration + "/dark_d.tif", dark, error)) << error;
    PMTRS_STX rec = MakeSavingRecord(64, 48);
    LXStoreNarrow(rec.achFileCorDark, "dark_d.tif");
    for (std::uint8_t diag : {std::uint8_t{0}, std::uint8_t{2}}) {
        SCOPED_TRACE(diag);
        rec.diagBytes = diag;
        const auto frame = MakeSavingFrame(64, 48);
        Push(MakeJob(wxString::Format("pictures/diag%d_001.dng", diag), 64, 48, rec, frame, calibration));
        const auto thread = StartThread(Setup());
        StopThread(thread);
        ASSERT_GE(m_reports.size(), 2u);
        const SavingReportSeen& saved = m_reports[m_reports.size() - 2];
        ASSERT_EQ(saved.code, kLXSavedPicture);
        EXPECT_EQ(DarkDoneOf(saved), diag == 0 ? 1 : 0);
        int w = 0, h = 0;
        const auto samples = SavedSamples(saved.text, w, h);
        ASSERT_EQ(samples.size(), frame.size());
        for (std::size_t i : {std::size_t{0}, std::size_t{65}, frame.size() - 1})
            EXPECT_EQ(samples[i], diag == 0 ? std::max(frame[i] - 100, 0) : frame[i]) << i;
    }
}

TEST_F(SavingTest, AK4DiagnosticCaptureIsTrimmedByItsNotes)
{
    // A 40 x 30 frame whose notes place a 24 x 16 picture at (6, 8).
    PMTRS_STX rec = MakeSavingRecord(24, 16);
    rec.diagBytes = 2;
    auto note = [](char* field, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            field[i] = static_cast<char>(v >> (8 * i));
    };
    note(rec.achNoteA, 6);
    note(rec.achNoteB, 8);
    note(rec.achNoteC, 40);
    note(rec.achNoteD, 30);
    const auto frame = MakeSavingFrame(40, 30);
    auto job = MakeJob("pictures/k4_001.dng", 40, 30, rec, frame);
    Push(std::move(job));
    LXSavingSetup setup = Setup();
    setup.sensorCode = "K4";
    StopThread(StartThread(setup));
    ASSERT_EQ(m_reports.size(), 2u);
    ASSERT_EQ(m_reports[0].code, kLXSavedPicture);
    int w = 0, h = 0;
    const auto samples = SavedSamples(m_reports[0].text, w, h);
    ASSERT_EQ(w, 24);
    ASSERT_EQ(h, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(samples[static_cast<std::size_t>(y) * 24 + x], frame[static_cast<std::size_t>(y + 8) * 40 + x + 6])
                << x << "," << y;
    EXPECT_EQ(m_reports[0].result->width, 24);
    EXPECT_EQ(m_reports[0].result->header.m_params->siXEndGood, 23);
}

// ---------------------------------------------------------------------------------------------
// The low-resolution companion

TEST_F(SavingTest, TheLowResolutionCompanionFollowsItsMode)
{
    struct Case {
        std::uint8_t mode;
        std::uint8_t format;  // 0 TIFF, else JPEG
        bool written;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {2, 0, false}, {3, 0, true},
                          {1, 10, true}, {2, 10, false}, {3, 10, true}};
    const PMTRS_STX rec = MakeSavingRecord(96, 64);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("mode %d format %d", c.mode, c.format).ToStdString());
        const wxString name = wxString::Format("low_%03d", ++n);
        auto job = MakeJob("pictures/" + name + ".dng", 96, 64, rec, MakeSavingFrame(96, 64));
        LXfileSettings& fs = job->picture.m_header.m_fileSettings;
        fs.m_lowResMode = c.mode;
        fs.lowresFormat = c.format;
        LXStoreNarrow(fs.lowresPath, TempPath("lowres/" + name + ".tif"));
        Push(std::move(job));
        StopThread(StartThread(Setup()));
        const wxString low = TempPath("lowres/" + name + (c.format ? ".jpg" : ".tif"));
        EXPECT_EQ(FileExists(low), c.written);
        EXPECT_TRUE(FileExists(TempPath("pictures/" + name + ".dng")));
        // Nothing but the companions: no temporary file is left behind.
        wxArrayString files;
        if (wxDirExists(TempPath("lowres")))
            wxDir::GetAllFiles(TempPath("lowres"), &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        for (const wxString& f : files)
            EXPECT_FALSE(LXIsWriteLeftover(wxFileName(f).GetFullName())) << f;
    }
    EXPECT_EQ(ReadText(LogPath()), "");
}

TEST_F(SavingTest, AnUnusableLowResolutionFolderPutsTheCompanionBesideTheMainFile)
{
    // The low-resolution folder's parent is a file: the folder cannot be made.
    std::ofstream(std::string(TempPath("blocked").utf8_str())) << "x";
    for (std::uint8_t format : {std::uint8_t{0}, std::uint8_t{10}}) {
        const wxString stem = format ? "jpg_007" : "tif_007";
        auto job = MakeJob("pictures/" + stem + ".dng", 96, 64, MakeSavingRecord(96, 64), MakeSavingFrame(96, 64));
        LXfileSettings& fs = job->picture.m_header.m_fileSettings;
        fs.m_lowResMode = 1;
        fs.lowresFormat = format;
        LXStoreNarrow(fs.lowresPath, TempPath("blocked/lowres/" + stem + ".tif"));
        Push(std::move(job));
        m_status.clear();
        StopThread(StartThread(Setup()));
        const wxString moved = TempPath(wxString("pictures/") + (format ? "jpg_lo_007.jpg" : "tif_lo_007.tif"));
        EXPECT_TRUE(FileExists(moved)) << moved;
        EXPECT_NE(std::find(m_status.begin(), m_status.end(), "Writing lowres: " + moved + " (CHANGED FOLDER)"),
                  m_status.end());
    }
}

// ---------------------------------------------------------------------------------------------
// Failures

// Every step that fails is logged, named on the status line and shown once per run; the raw
// frame is still written. A main file that fails in its folder is written in the relocation
// folder: saved, and said to be saved there (it was said to be saved "without the main file"
// and "as it stood").
TEST_F(SavingTest, AFailureAtEachStepStillWritesTheRawFileAndTells)
{
    struct Case {
        int step;
        bool dynamic;   // a job of the adaptive dark signature
        bool relocated; // the main file goes to the relocation folder
        const char* status;
    };
    const Case cases[] = {
        {11, false, false, "the lookup tables"},   {12, true, false, "the adaptive dark correction"},
        {13, false, false, "the capture correction"}, {16, false, false, "the preview"},
        {17, false, false, "the view image"},       {18, false, true, "the main file"},
        {19, false, true, "the main file"},         {20, false, true, "the main file"},
        {22, false, false, "the low-resolution TIFF"}, {23, false, false, "the low-resolution JPEG"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        m_reports.clear();
        m_status.clear();
        m_dialogs.Clear();
        int calls = 0;
        LXSetSavingFaultInjector([&calls, &c](int step) { return step == c.step && calls++ == 0; });
        const wxString name = wxString::Format("step_%03d", ++n);
        PMTRS_STX rec = MakeSavingRecord(96, 64);
        rec.darkDynamic = c.dynamic ? 1 : 0;
        auto job = MakeJob("pictures/" + name + ".dng", 96, 64, rec, MakeSavingFrame(96, 64));
        LXfileSettings& fs = job->picture.m_header.m_fileSettings;
        fs.m_lowResMode = 3;
        fs.lowresFormat = c.step == 23 ? 10 : 0;
        LXStoreNarrow(fs.lowresPath, TempPath("lowres/" + name + ".tif"));
        Push(std::move(job));
        StopThread(StartThread(Setup()));
        LXSetSavingFaultInjector(nullptr);

        ASSERT_EQ(m_reports.size(), 2u);
        EXPECT_EQ(m_reports[0].code, kLXSavedPicture);
        EXPECT_EQ(m_reports[0].failedStep, c.relocated ? 0 : c.step);
        const wxString saved = c.relocated ? TempPath("base/ZUZozorivo/Raw/" + name + ".dng")
                                           : TempPath("pictures/" + name + ".dng");
        EXPECT_EQ(m_reports[0].text, saved);
        EXPECT_TRUE(FileExists(saved));
        if (c.relocated) {
            EXPECT_FALSE(FileExists(TempPath("pictures/" + name + ".dng")));
        }
        // The raw frame is in the file, whatever failed before it.
        int w = 0, h = 0;
        EXPECT_EQ(SavedSamples(saved, w, h).size(), 96u * 64u);
        const std::string line = fmt::format("{:<32} = {:>2} {}\n", std::string((name + ".dng").utf8_str()), c.step,
                                             c.relocated ? "saved in " + std::string(saved.utf8_str()) : "");
        EXPECT_EQ(ReadText(LogPath()), line);
        const wxString told =
            c.relocated ? wxString::Format("%s.dng saved in %s: %s could not be written", name,
                                           TempPath("base/ZUZozorivo/Raw/"), TempPath("pictures/"))
                        : wxString::Format("%s.dng saved without %s (see LXsaving.txt)", name, c.status);
        EXPECT_NE(std::find(m_status.begin(), m_status.end(), told), m_status.end()) << told;
        int boxes = 0, elsewhere = 0;
        for (const auto& r : m_dialogs.Requests()) {
            boxes += r.caption == "Saving" && r.text.Contains("LXsaving.txt");
            elsewhere +=
                r.caption == "SAVED ELSEWHERE" && r.text.Contains(TempPath("pictures/")) && r.text.Contains(saved);
        }
        EXPECT_EQ(boxes, c.relocated ? 0 : 1);
        EXPECT_EQ(elsewhere, c.relocated ? 1 : 0);
        // The log is emptied only by a thread made by CreateSavingThread; start it afresh here.
        std::ofstream(std::string(LogPath().utf8_str()), std::ios::trunc);
    }
}

TEST_F(SavingTest, TheMessageAboutTheLogIsShownOncePerRun)
{
    LXSetSavingFaultInjector([](int step) { return step == 16; });
    for (const char* name : {"once_001.dng", "once_002.dng"})
        Push(MakeJob(wxString("pictures/") + name, 64, 48, MakeSavingRecord(64, 48), MakeSavingFrame(64, 48)));
    StopThread(StartThread(Setup()));
    ASSERT_EQ(m_reports.size(), 3u);
    int boxes = 0;
    for (const auto& r : m_dialogs.Requests())
        boxes += r.caption == "Saving";
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(ReadText(LogPath()), "once_002.dng                     = 16 \nonce_001.dng                     = 16 \n");
}

TEST_F(SavingTest, LookupTablesThatCannotBeBuiltLeaveTheFrameUncorrected)
{
    PMTRS_STX rec = MakeSavingRecord(64, 48);
    rec.fdGammaMntr = 0.0;  // no display gamma: the tables cannot be built
    rec.parGamma = 0.0;
    const auto frame = MakeSavingFrame(64, 48);
    Push(MakeJob("pictures/lut_001.dng", 64, 48, rec, frame));
    StopThread(StartThread(Setup()));
    ASSERT_EQ(m_reports.size(), 2u);
    EXPECT_EQ(m_reports[0].code, kLXSavedPicture);
    EXPECT_EQ(m_reports[0].failedStep, 11);
    EXPECT_EQ(m_reports[0].result->header.m_params->flawDone, 0);
    int w = 0, h = 0;
    EXPECT_EQ(SavedSamples(m_reports[0].text, w, h), frame);
    // No preview was appended, and the picture has a grey thumbnail.
    EXPECT_EQ(m_reports[0].result->reducedBytes, 0);
    ASSERT_NE(m_reports[0].result->thumbnail, nullptr);
    EXPECT_EQ(m_reports[0].result->thumbnail[0], 128);
    EXPECT_EQ(ReadText(LogPath()), "lut_001.dng                      = 11 \n");
}

TEST_F(SavingTest, AFolderThatCannotBeMadeSendsTheFileToTheRelocationFolder)
{
    std::ofstream(std::string(TempPath("notafolder").utf8_str())) << "x";
    Push(MakeJob("notafolder/sub/moved_001.dng", 64, 48, MakeSavingRecord(64, 48), MakeSavingFrame(64, 48)));
    StopThread(StartThread(Setup()));
    ASSERT_EQ(m_reports.size(), 2u);
    EXPECT_EQ(m_reports[0].code, kLXSavedPicture);
    EXPECT_EQ(m_reports[0].text, TempPath("base/ZUZozorivo/Raw/moved_001.dng"));
    EXPECT_TRUE(FileExists(m_reports[0].text));
    // Not a failed step: nothing is logged. Where it went is said (it was not).
    EXPECT_EQ(m_reports[0].failedStep, 0);
    const wxString told = wxString::Format("moved_001.dng saved in %s: %s could not be written",
                                           TempPath("base/ZUZozorivo/Raw/"), TempPath("notafolder/sub/"));
    EXPECT_NE(std::find(m_status.begin(), m_status.end(), told), m_status.end()) << told;
    int notices = 0;
    for (const auto& r : m_dialogs.Requests())
        notices += r.caption == "SAVED ELSEWHERE" && r.text.Contains(m_reports[0].text);
    EXPECT_EQ(notices, 1);
}

TEST_F(SavingTest, AFileThatCannotBeWrittenAnywhereGoesBackToItsPicture)
{
    LXApp& app = wxGetApp();
    auto job = MakeJob("pictures/kept_001.dng", 64, 48, MakeSavingRecord(64, 48), MakeSavingFrame(64, 48));
    // Its JPEG companion, made beside the main file, goes with it.
    LXfileSettings& fs = job->picture.m_header.m_fileSettings;
    fs.m_lowResMode = 1;
    fs.lowresFormat = 10;
    LXStoreNarrow(fs.lowresPath, TempPath("lowres/kept_001.jpg"));
    app.AddPicture(job->picture, -1);
    Push(std::move(job));
    app.m_quitAfterSaving = 1;  // a close waits for this capture
    LXSetSavingFaultInjector([](int step) { return step == 18; });
    StopThread(StartThread(Setup()));

    ASSERT_EQ(m_reports.size(), 2u);
    EXPECT_EQ(m_reports[0].code, kLXSavingKept);
    EXPECT_FALSE(FileExists(TempPath("pictures/kept_001.dng")));
    EXPECT_FALSE(FileExists(TempPath("base/ZUZozorivo/Raw/kept_001.dng")));
    wxArrayString low;
    wxDir::GetAllFiles(TempPath("lowres"), &low, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_TRUE(low.empty()) << "no companion, nor its temporary file: " << (low.empty() ? wxString() : low[0]);
    LXpicture* picture = app.GetPicture(0);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(LXField(picture->m_frameImage), nullptr);
    ASSERT_NE(LXField(picture->m_frameImage->m_pixels), nullptr);
    EXPECT_EQ(LXField(picture->m_frameImage->m_pixelBytes), 64 * 48 * 2);
    EXPECT_EQ(picture->m_header.m_params->flawDone, 1);  // as corrected before the write
    int failed = 0;
    for (const auto& r : m_dialogs.Requests())
        failed += r.caption == "SAVING FAILED";
    EXPECT_EQ(failed, 1);
    // The close that waited is called off: the picture would be lost with it.
    EXPECT_EQ(app.m_quitAfterSaving, 0);
    EXPECT_EQ(app.m_shuttingDown, 0);
    EXPECT_EQ(ReadText(LogPath()), "kept_001.dng                     = 18 \n");
}

TEST_F(SavingTest, AtShutDownAFullDiskIsStillTriedAndWhatFailsGoesToTheHardwareLog)
{
    LXApp& app = wxGetApp();
    std::uint64_t free = 0;
    LXSetFreeDiskProvider([&free](const wxString&) { return free; });
    Push(MakeJob("pictures/s_001.dng", 64, 48, MakeSavingRecord(64, 48), MakeSavingFrame(64, 48)));
    Push(MakeJob("pictures/s_002.dng", 64, 48, MakeSavingRecord(64, 48), MakeSavingFrame(64, 48)));
    // The newest job cannot be written anywhere (its file and the relocated one fail); the
    // other one is written although the disk says it is full, since nothing can wait any more.
    std::atomic<int> pictureWrites{0};
    LXSetSavingFaultInjector([&pictureWrites](int step) { return step == 19 && pictureWrites++ < 2; });
    app.m_shuttingDown = 1;
    StopThread(StartThread(Setup()));
    app.m_shuttingDown = 0;

    ASSERT_EQ(m_reports.size(), 3u);
    EXPECT_EQ(m_reports[0].code, kLXSavingKept);
    EXPECT_EQ(m_reports[0].text, TempPath("pictures/s_002.dng"));
    EXPECT_EQ(m_reports[1].code, kLXSavedPicture);
    EXPECT_TRUE(FileExists(TempPath("pictures/s_001.dng")));
    EXPECT_EQ(m_reports[2].code, kLXSavingEnded);
    wxString logs;
    ASSERT_TRUE(GetDailyLogsFolder(logs, app.m_baseFolder));
    EXPECT_NE(ReadText(logs + "ZPhardware.txt").find("SAVING: capture not saved: " +
                                                      std::string(TempPath("pictures/s_002.dng").utf8_str())),
              std::string::npos);
}
