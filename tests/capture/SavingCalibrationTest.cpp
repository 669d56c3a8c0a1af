// The saving thread's calibration cache (darks, signatures and gain maps read only when they
// change, never applied when they cannot be read) and the trim of a raw frame.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "SavingTestSupport.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"

namespace {

// The TIFF reader, counting what it is asked to read.
class CountingReader : public LXDarkFrameIO {
public:
    // Counts a read before handing it to the real TIFF reader, so a read that fails counts too.
    // That is how the tests can see an unreadable file being tried a second time.
    bool ReadFrame(const wxString& path, LXGreyFrame& frame, wxString& error) override
    {
        {
            // The count is taken on the saving thread while a test may ask for it on its own,
            // hence the lock. The inner block ends it before the file is read, so a slow read does
            // not hold up Reads.
            std::lock_guard<std::mutex> lock(m_lock);
            // The key is the file name without its folder: files of one name in two folders share
            // a count, which the test of the changed folder relies on.
            ++m_reads[FileNamePart(path)];
        }
        return LXTiffFrameIO().ReadFrame(path, frame, error);
    }
    bool WriteFrame(const wxString& path, const LXGreyFrame& frame, wxString& error) override
    {
        return LXTiffFrameIO().WriteFrame(path, frame, error);
    }
    // Returns 0 for a name that was not read: operator[] then adds a zero entry, which is why the
    // method is not const.
    int Reads(const wxString& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_reads[name];
    }

private:
    std::mutex m_lock;
    std::map<wxString, int> m_reads;
};

// Calibration frames from WriteFrame and the frames of the jobs share this size, 64 x 48 or 3072
// samples, so a size mismatch arises just where a test writes a smaller file itself.
constexpr int kCalFrameW = 64;
constexpr int kCalFrameH = 48;

// Fixture that writes small calibration files to a temporary camera folder, queues jobs whose
// records name them, and runs a real saving thread on the counting reader. The tests then compare
// how often a file was read with what the saved record says was applied.
class SavingCalibrationTest : public SavingTest {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        m_calibration = TempPath("ZP Data Files/SIM0001");
        MakeDirectories(m_calibration);
        m_reader = std::make_shared<CountingReader>();
    }

    // A calibration frame of one level; a dark time puts the level block at its start.
    void WriteFrame(const wxString& name, std::uint16_t level, std::int32_t darkTime = 0)
    {
        LXGreyFrame frame;
        frame.width = kCalFrameW;
        frame.height = kCalFrameH;
        frame.samples.assign(kCalFrameW * kCalFrameH, level);
        // With no dark time the frame stays plain, as the gain files here are. Otherwise the block
        // overwrites the first samples, so these no longer hold `level`; the block has to fit into
        // the frame's 6144 bytes.
        if (darkTime != 0) {
            LXDarkBlock block{};
            block.blackLevel = static_cast<std::int16_t>(level);
            std::memcpy(block.zeph, "ZEPH", 4);
            block.darkTime = darkTime;
            std::memcpy(frame.samples.data(), &block, sizeof block);
        }
        wxString error;
        ASSERT_TRUE(LXTiffFrameIO().WriteFrame(m_calibration + "/" + name, frame, error)) << error;
    }

    // Builds a job for the 64 x 48 frame. An empty dark or gain name asks for no such correction,
    // and `dynamic` 1 makes the dark name stand for an adaptive signature. darkTime goes into the
    // record alone, so a test can make it differ from the time in the file.
    std::unique_ptr<LXSavingJob> Job(const wxString& name, const wxString& dark, const wxString& gain,
                                     std::int32_t darkTime = 0, std::uint8_t dynamic = 0,
                                     const wxString& folder = wxString())
    {
        PMTRS_STX rec = MakeSavingRecord(kCalFrameW, kCalFrameH);
        LXStoreNarrow(rec.achFileCorDark, dark);
        LXStoreNarrow(rec.achFileCorGain, gain);
        rec.darkTime = darkTime;
        rec.darkDynamic = dynamic;
        return MakeJob("pictures/" + name, kCalFrameW, kCalFrameH, rec,
                       MakeSavingFrame(kCalFrameW, kCalFrameH), folder.empty() ? m_calibration : folder);
    }

    // A thread given, before its start, the calibration of the camera's settings to load while
    // it has no job (as the program starts it); null: none.
    std::shared_ptr<LXSaving> Start(const PMTRS_STX* ahead = nullptr)
    {
        auto thread = std::make_shared<LXSaving>(Setup());
        // The record is handed over by reference here, before StartThread, so that the thread
        // finds it at its first idle moment. The reader and the signature loader below are set
        // before the start for the same reason: the first read must already be counted.
        if (ahead != nullptr)
            thread->PrimeAhead(*ahead, m_calibration);
        thread->SetFrameReader(m_reader);
        // Stands in for the real signature loader: it notes the call and refuses with a nonzero
        // code, so no test here gets an adaptive dark applied.
        thread->SetSignatureLoader([this](AdaptiveDarkSignature&, const wxString& path) {
            ++m_signatureLoads;
            m_signaturePath = path;
            return 3;  // not a signature of this sensor
        });
        return StartThread(thread);
    }

    // Saves the jobs, first to last (they are pushed so that the newest-first stack takes
    // them in that order), and returns their reports.
    std::vector<SavingReportSeen> SaveInOrder(std::vector<std::unique_ptr<LXSavingJob>> jobs)
    {
        m_reports.clear();
        // Pushed last to first: for jobs A, B, C the stack receives C, B, A and gives out A first.
        // The thread is started after the loop, since a running one could take C before A was
        // there.
        for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
            Push(std::move(*it));
        StopThread(Start());
        // The thread adds one report of its own when it ends, so three jobs give four reports.
        // That last one belongs to no capture and is dropped before the reports are returned.
        EXPECT_EQ(m_reports.size(), jobs.size() + 1);
        m_reports.pop_back();
        return m_reports;
    }

    // The record of a capture naming these calibration files.
    static PMTRS_STX Record(const wxString& dark, const wxString& gain, std::int32_t darkTime)
    {
        PMTRS_STX rec = MakeSavingRecord(kCalFrameW, kCalFrameH);
        LXStoreNarrow(rec.achFileCorDark, dark);
        LXStoreNarrow(rec.achFileCorGain, gain);
        rec.darkTime = darkTime;
        return rec;
    }

    // Counts the boxes shown under this caption, whatever their text; boxes raised by the saving
    // thread's work appear once the events have been pumped.
    int Told(const wxString& caption)
    {
        int told = 0;
        for (const auto& r : m_dialogs.Requests())
            told += r.caption == caption ? 1 : 0;
        return told;
    }

    // Reads the record in the header that came back with the report, so the report must be one of
    // a saved capture that carries its result.
    static int DarkDone(const SavingReportSeen& r) { return r.result->header.m_params->darkDone; }
    static int GainDone(const SavingReportSeen& r) { return r.result->header.m_params->gainDone; }

    wxString m_calibration;
    std::shared_ptr<CountingReader> m_reader;
    // Neither this count nor the path has a lock, unlike the reader's counts. Look at them after
    // the thread was stopped, as the test of the changed mode does through SaveInOrder.
    int m_signatureLoads = 0;
    wxString m_signaturePath;
};

}  // namespace

// All three jobs go through one thread, whose cache lasts from job to job. The record's dark time
// equals the 1111 stored in the file; a difference would cause further reads, as the next test
// shows.
TEST_F(SavingCalibrationTest, UnchangedJobsReadTheCalibrationOnce)
{
    WriteFrame("S_1_1_00100d.tif", 50, 1111);
    WriteFrame("Sg.tif", 0);
    std::vector<std::unique_ptr<LXSavingJob>> jobs;
    for (const char* name : {"c_001.dng", "c_002.dng", "c_003.dng"})
        jobs.push_back(Job(name, "S_1_1_00100d.tif", "Sg.tif", 1111));
    const auto reports = SaveInOrder(std::move(jobs));
    EXPECT_EQ(m_reader->Reads("S_1_1_00100d.tif"), 1);
    EXPECT_EQ(m_reader->Reads("Sg.tif"), 1);
    for (const auto& r : reports) {
        EXPECT_EQ(DarkDone(r), 1);
        EXPECT_EQ(GainDone(r), 1);
    }
}

TEST_F(SavingCalibrationTest, AChangeOfFolderNameTimeOrModeReadsAgain)
{
    WriteFrame("S_1_1_00100d.tif", 50, 1111);
    const wxString otherCase = TempPath("ZP Data Files/sim0001");
    MakeDirectories(otherCase);
    WriteFrame("S_1_1_00200d.tif", 60, 2222);
    {
        LXGreyFrame copy;
        wxString error;
        // The copy is made with the plain TIFF reader, not m_reader, so it does not add to the
        // counts checked below.
        ASSERT_TRUE(LXTiffFrameIO().ReadFrame(m_calibration + "/S_1_1_00100d.tif", copy, error));
        ASSERT_TRUE(LXTiffFrameIO().WriteFrame(otherCase + "/S_1_1_00100d.tif", copy, error));
    }
    std::vector<std::unique_ptr<LXSavingJob>> jobs;
    jobs.push_back(Job("t_001.dng", "S_1_1_00100d.tif", "", 1111));
    // The folder differs only in letter case: another folder, read again.
    jobs.push_back(Job("t_002.dng", "S_1_1_00100d.tif", "", 1111, 0, otherCase));
    jobs.push_back(Job("t_003.dng", "S_1_1_00200d.tif", "", 2222));
    jobs.push_back(Job("t_004.dng", "S_1_1_00200d.tif", "", 2222));
    // A recorded dark time other than the loaded dark's: read again (twice, as the file keeps
    // its own time).
    jobs.push_back(Job("t_005.dng", "S_1_1_00200d.tif", "", 3333));
    jobs.push_back(Job("t_006.dng", "S_1_1_00200d.tif", "", 3333));
    // The adaptive mode with the same name: the signature is read.
    jobs.push_back(Job("t_007.dng", "S_1_1_00200d.tif", "", 3333, 1));
    const auto reports = SaveInOrder(std::move(jobs));
    // Both folders' files count under one name: t_001 and t_002 make 2. For the other dark, t_003
    // reads it, t_004 reuses it, and t_005 and t_006 each read it again because 3333 is not the
    // file's 2222, which makes 3.
    EXPECT_EQ(m_reader->Reads("S_1_1_00100d.tif"), 2);
    EXPECT_EQ(m_reader->Reads("S_1_1_00200d.tif"), 3);
    EXPECT_EQ(m_signatureLoads, 1);
    EXPECT_EQ(m_signaturePath, m_calibration + "/S_1_1_00200d.tif");
    ASSERT_EQ(reports.size(), 7u);
    // The seventh report is left out: its job asks for the adaptive mode, and the loader set in
    // Start refuses the signature.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(DarkDone(reports[i]), 1) << i;
}

// One thread stays alive for the three captures, because the cache under test belongs to it.
// Waiting for each report before going on makes sure the read count is settled and that the file
// is not rewritten during a save.
TEST_F(SavingCalibrationTest, AGainFileWithANewTimeIsReadAgain)
{
    WriteFrame("Sg.tif", 0);
    Push(Job("g_001.dng", "", "Sg.tif"));
    const auto thread = Start();
    ASSERT_TRUE(WaitReports(1));
    EXPECT_EQ(m_reader->Reads("Sg.tif"), 1);
    Push(Job("g_002.dng", "", "Sg.tif"));
    ASSERT_TRUE(WaitReports(2));
    EXPECT_EQ(m_reader->Reads("Sg.tif"), 1);

    // Rewritten: its modification time moves on.
    WriteFrame("Sg.tif", 0);
    const std::filesystem::path gain(std::string((m_calibration + "/Sg.tif").utf8_str()));
    // The time is moved on by hand after the rewrite, as two writes in quick succession could end
    // up with the same time stamp. The content is the same as before, so the time is what causes
    // the second read.
    std::filesystem::last_write_time(gain, std::filesystem::last_write_time(gain) + std::chrono::seconds(5));
    Push(Job("g_003.dng", "", "Sg.tif"));
    ASSERT_TRUE(WaitReports(3));
    StopThread(thread);
    EXPECT_EQ(m_reader->Reads("Sg.tif"), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GainDone(m_reports[i]), 1) << i;
}

TEST_F(SavingCalibrationTest, TheCalibrationLoadedBeforeTheFirstCaptureIsNotReadAgainByIt)
{
    WriteFrame("S_1_1_00100d.tif", 50, 1111);
    WriteFrame("Sg.tif", 0);
    const PMTRS_STX ahead = Record("S_1_1_00100d.tif", "Sg.tif", 1111);
    const auto thread = Start(&ahead);
    // No job has been pushed yet, so the reads counted next can come from nothing but the loading
    // ahead.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return thread->PrimedAhead(); }, 30000));
    // Loaded while no capture was there.
    EXPECT_EQ(m_reader->Reads("S_1_1_00100d.tif"), 1);
    EXPECT_EQ(m_reader->Reads("Sg.tif"), 1);
    Push(Job("a_001.dng", "S_1_1_00100d.tif", "Sg.tif", 1111));
    ASSERT_TRUE(WaitReports(1));
    StopThread(thread);
    EXPECT_EQ(m_reader->Reads("S_1_1_00100d.tif"), 1);
    EXPECT_EQ(m_reader->Reads("Sg.tif"), 1);
    EXPECT_EQ(DarkDone(m_reports[0]), 1);
    EXPECT_EQ(GainDone(m_reports[0]), 1);
}

TEST_F(SavingCalibrationTest, AFileThatCannotBeReadAheadIsToldByTheFirstCaptureThatNamesIt)
{
    // The stream is a temporary, closed at the end of the statement, so the whole text is on disk
    // before the thread starts.
    std::ofstream(std::string((m_calibration + "/S_1_1_00300d.tif").utf8_str())) << "not a TIFF file";
    std::ofstream(std::string((m_calibration + "/Bg.tif").utf8_str())) << "not a TIFF file";
    const PMTRS_STX ahead = Record("S_1_1_00300d.tif", "Bg.tif", 1111);
    const auto thread = Start(&ahead);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return thread->PrimedAhead(); }, 30000));
    // Lets a box that was already posted appear; without this, the zero counts below could just
    // mean that it had not been shown yet.
    EXPECT_TRUE(LXPumpPendingEvents());
    EXPECT_EQ(m_reader->Reads("S_1_1_00300d.tif"), 1);
    // Nothing is told before a capture needs the files.
    EXPECT_EQ(Told("Dark Correct file"), 0);
    EXPECT_EQ(Told("Gain Correct file"), 0);
    Push(Job("b_001.dng", "S_1_1_00300d.tif", "Bg.tif", 1111));
    ASSERT_TRUE(WaitReports(1));
    StopThread(thread);
    // The capture reads them again, goes without them and tells each once.
    EXPECT_EQ(m_reader->Reads("S_1_1_00300d.tif"), 2);
    EXPECT_EQ(m_reader->Reads("Bg.tif"), 2);
    EXPECT_EQ(DarkDone(m_reports[0]), 0);
    EXPECT_EQ(GainDone(m_reports[0]), 0);
    EXPECT_EQ(m_reports[0].code, kLXSavedPicture);
    EXPECT_EQ(Told("Dark Correct file"), 1);
    EXPECT_EQ(Told("Gain Correct file"), 1);
}

// The job is pushed before the start, so the thread finds it at once. PrimedAhead still turns true
// although the other dark is read 0 times: it tells that loading ahead is over, not that something
// was loaded.
TEST_F(SavingCalibrationTest, ACaptureWaitingAtTheStartIsSavedFirstAndNothingIsLoadedAheadAfterIt)
{
    WriteFrame("S_1_1_00100d.tif", 50, 1111);
    WriteFrame("S_1_1_00200d.tif", 60, 2222);
    Push(Job("w_001.dng", "S_1_1_00100d.tif", "", 1111));
    const PMTRS_STX ahead = Record("S_1_1_00200d.tif", "", 2222);
    const auto thread = Start(&ahead);
    ASSERT_TRUE(WaitReports(1));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return thread->PrimedAhead(); }, 30000));
    StopThread(thread);
    ASSERT_EQ(m_reports.size(), 2u);  // the capture's and the final report
    EXPECT_EQ(DarkDone(m_reports[0]), 1);
    EXPECT_EQ(m_reader->Reads("S_1_1_00100d.tif"), 1);
    EXPECT_EQ(m_reader->Reads("S_1_1_00200d.tif"), 0);
}

// Collects what the program logs (the saving thread's messages reach it at the flush).
class CollectedLog : public wxLog {
public:
    wxString text;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override { text += message + "\n"; }
};

TEST_F(SavingCalibrationTest, AGainFileNotMadeYetIsSkippedSilentlyAndAnUnreadableOneIsTold)
{
    std::ofstream(std::string((m_calibration + "/Bg.tif").utf8_str())) << "not a TIFF file";
    auto* log = new CollectedLog;
    // wxWidgets hands back the previous target and leaves it to the caller, who must put it back
    // before the collecting one is deleted; otherwise later messages would go to a freed object.
    wxLog* previous = wxLog::SetActiveTarget(log);
    std::vector<std::unique_ptr<LXSavingJob>> jobs;
    jobs.push_back(Job("n_001.dng", "", "Ng.tif"));
    jobs.push_back(Job("n_002.dng", "", "Bg.tif"));
    const auto reports = SaveInOrder(std::move(jobs));
    // wxWidgets buffers what other threads log until the main thread flushes it. The text has to
    // be flushed and copied while the collecting log still exists.
    wxLog::FlushActive();
    const wxString logged = log->text;
    wxLog::SetActiveTarget(previous);
    delete log;
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& r : reports) {
        EXPECT_EQ(GainDone(r), 0);
        EXPECT_EQ(r.code, kLXSavedPicture);
    }
    EXPECT_FALSE(logged.Contains("Ng.tif")) << logged;
    // The unreadable one is told in a box (once; the capture tests count them).
    int told = 0;
    for (const auto& r : m_dialogs.Requests())
        told += r.caption == "Gain Correct file" && r.text.Contains("Gain file not applied: Bg.tif") ? 1 : 0;
    EXPECT_EQ(told, 1);
}

// The first job leaves a good dark in the cache, so the second would show a dark taken off if a
// failed read fell back on it. Two failing captures make two reads but one box.
TEST_F(SavingCalibrationTest, ADarkThatCannotBeReadIsNeverApplied)
{
    WriteFrame("S_1_1_00100d.tif", 50, 1111);
    std::ofstream(std::string((m_calibration + "/S_1_1_00300d.tif").utf8_str())) << "not a TIFF file";
    std::vector<std::unique_ptr<LXSavingJob>> jobs;
    jobs.push_back(Job("u_001.dng", "S_1_1_00100d.tif", "", 1111));
    // Another name that cannot be read: the dark before it is not applied instead.
    jobs.push_back(Job("u_002.dng", "S_1_1_00300d.tif", "", 1111));
    // The cleared name makes the next job read it again.
    jobs.push_back(Job("u_003.dng", "S_1_1_00300d.tif", "", 1111));
    const auto reports = SaveInOrder(std::move(jobs));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(DarkDone(reports[0]), 1);
    EXPECT_EQ(DarkDone(reports[1]), 0);
    EXPECT_EQ(DarkDone(reports[2]), 0);
    for (const auto& r : reports)
        EXPECT_EQ(r.code, kLXSavedPicture);
    EXPECT_EQ(m_reader->Reads("S_1_1_00300d.tif"), 2);
    int messages = 0;
    for (const auto& r : m_dialogs.Requests())
        if (r.caption == "Dark Correct file") {
            ++messages;
            EXPECT_EQ(r.text, "Error on reading file: S_1_1_00300d.tif");
        }
    // Told once, not at every capture that names it.
    EXPECT_EQ(messages, 1);
}

TEST_F(SavingCalibrationTest, ASignatureThatCannotBeLoadedLeavesTheFrameAsItArrived)
{
    // No file of this name is written; the loader set in Start refuses whatever it is given. The
    // picture is saved all the same, and the failure shows in failedStep and in one box.
    Push(Job("v_001.dng", "S_1_1.ads", "", 0, 1));
    StopThread(Start());
    ASSERT_EQ(m_reports.size(), 2u);
    EXPECT_EQ(m_reports[0].code, kLXSavedPicture);
    EXPECT_EQ(m_reports[0].failedStep, 12);
    EXPECT_EQ(DarkDone(m_reports[0]), 0);
    int messages = 0;
    for (const auto& r : m_dialogs.Requests())
        if (r.caption == "Dark Correct file") {
            ++messages;
            EXPECT_EQ(r.text, "Error on reading dynamic dark: S_1_1.ads");
        }
    EXPECT_EQ(messages, 1);
}

TEST_F(SavingCalibrationTest, ACalibrationOfAnotherSizeIsNotApplied)
{
    // A readable file of 32 x 24, 768 samples against the capture's 3072: what rules it out is its
    // size, not a read error.
    LXGreyFrame small;
    small.width = 32;
    small.height = 24;
    small.samples.assign(32 * 24, 40);
    wxString error;
    ASSERT_TRUE(LXTiffFrameIO().WriteFrame(m_calibration + "/small_d.tif", small, error)) << error;
    Push(Job("w_001.dng", "small_d.tif", "", 0));
    StopThread(Start());
    ASSERT_EQ(m_reports.size(), 2u);
    EXPECT_EQ(m_reports[0].code, kLXSavedPicture);
    EXPECT_EQ(DarkDone(m_reports[0]), 0);
}

// ---------------------------------------------------------------------------------------------
// Trim

TEST_F(SavingTest, TrimCutsTheGoodAreaToEvenSizes)
{
    struct Case {
        const char* name;
        int x0, y0, x1, y1;     // good area, inclusive
        int result;             // TrimCapture's result
        int ox, oy, w, h;       // the cut: origin and size (the frame itself when nothing is cut)
    };
    const Case cases[] = {
        {"even area", 4, 2, 35, 25, 0, 4, 2, 32, 24},
        {"odd origin and size", 5, 3, 34, 27, 0, 4, 2, 30, 24},
        {"the whole frame", 0, 0, 39, 29, 1, 0, 0, 40, 30},
        {"beyond the frame", 10, 10, 45, 29, 2, 0, 0, 40, 30},
    };
    // The object is not started as a thread; TrimCapture is called directly on the test's own
    // thread, once per case with a fresh job.
    LXSaving saving(Setup());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PMTRS_STX rec = MakeSavingRecord(40, 30);
        rec.siXBegGood = static_cast<std::int16_t>(c.x0);
        rec.siYBegGood = static_cast<std::int16_t>(c.y0);
        rec.siXEndGood = static_cast<std::int16_t>(c.x1);
        rec.siYEndGood = static_cast<std::int16_t>(c.y1);
        rec.xCropOff = 6;
        rec.yCropOff = 1;
        rec.xCropLen = 36;
        rec.yCropLen = 20;
        rec.xyScale = 1.0f;
        const auto frame = MakeSavingFrame(40, 30);
        auto job = MakeJob("pictures/trim.dng", 40, 30, rec, frame);
        EXPECT_EQ(saving.TrimCapture(job->image, job->picture.m_header, false), c.result);
        const LXheader& h = job->picture.m_header;
        const PMTRS_STX& r = *h.m_params;
        ASSERT_EQ(job->image.m_width, c.w);
        ASSERT_EQ(job->image.m_height, c.h);
        // Two bytes per sample: the 32 x 24 cut leaves 1536 bytes.
        EXPECT_EQ(LXField(job->image.m_pixelBytes), c.w * c.h * 2);
        EXPECT_EQ(h.m_width, c.w);
        EXPECT_EQ(h.m_height, c.h);
        EXPECT_EQ(r.siCntPxlsX, c.w);
        // Compares a grid of samples with the untouched frame, shifted by the cut's origin. In the
        // first case sample 0 must be the frame's sample 2 * 40 + 4 = 84, so a wrong origin or row
        // length shows up.
        const auto* s = job->image.Samples16();
        for (int y = 0; y < c.h; y += 5)
            for (int x = 0; x < c.w; x += 3)
                ASSERT_EQ(s[y * c.w + x], frame[static_cast<std::size_t>(y + c.oy) * 40 + x + c.ox]) << x << "," << y;
        // Results 1 and 2 mean that nothing was cut, so the record is checked further just for
        // result 0, where the good area must now span the whole cut frame, columns 0 to 31 in the
        // first case.
        if (c.result == 0) {
            EXPECT_EQ(r.siXBegGood, 0);
            EXPECT_EQ(r.siXEndGood, c.w - 1);
            EXPECT_EQ(r.siYEndGood, c.h - 1);
            // The crop box moves with the origin and stops at the edge: x 6 - 4 = 2, while y 1 - 2
            // would be negative and becomes 0. Its length is limited to the new size, so 36
            // becomes 32 or 30, and 20 stays.
            EXPECT_EQ(r.xCropOff, std::max(6 - c.ox, 0));
            EXPECT_EQ(r.yCropOff, std::max(1 - c.oy, 0));
            EXPECT_EQ(r.xCropLen, std::min(36, c.w));
            EXPECT_EQ(r.yCropLen, std::min(20, c.h));
            EXPECT_EQ(h.m_exif.m_exifPixelX, c.w);
            EXPECT_EQ(LXField(h.m_scale), 1.0f);
        }
    }
}
