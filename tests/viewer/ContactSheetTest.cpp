// Reading a folder into the open-picture list (command 10083), the contact-sheet thread that
// makes the thumbnails and the timer thread, driven through the real main window.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <stop_token>
#include <thread>
#include <utility>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "ContactRunSupport.h"
#include "ViewFixtures.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXLogs.h"
#include "formats/files/LXFile.h"
#include "engine/app/LXFrameIds.h"
#include "ui/frame/LXFrameThreads.h"
#include "ground/platform/LXClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/records/LXFolderListing.h"
#include "ui/viewer/lxSideWindow.h"

namespace {

void WriteGarbage(const wxString& path)
{
    std::ofstream out(path.fn_str().data(), std::ios::binary);
    out << "this is not a picture file";
}

// An 8-bit RGB TIFF made by ImageMagick; false when the tool is missing or failed.
bool WriteImageMagickTiff(const wxString& path, const char* fill)
{
    if (!LXHaveTool("convert"))
        return false;
    const LXToolResult r = LXRunTool({"convert", "-size", "96x64", fill, "-depth", "8", "-type", "TrueColor",
                                      "-compress", "none", std::string(path.utf8_str())});
    return r.exitCode == 0;
}

wxString WithSeparator(wxString folder)
{
    return EnsureTrailingBackslash(folder);
}

}  // namespace

class ContactSheetTest : public LXContactFolderTest {
protected:
    void TearDown() override
    {
        LXContactFolderTest::TearDown();
        LXSetFreeMemoryProvider({});
    }

    wxString Status(int field) const { return m_frame->GetStatusBar()->GetStatusText(field); }

    void ReadFolder(const wxString& folder)
    {
        wxGetApp().m_workingFolder = folder;
        PostMenu(10083);
    }

    std::vector<wxString> ListedNames() const
    {
        std::vector<wxString> names;
        for (const LXpicture& p : *wxGetApp().m_pictures)
            names.push_back(LXLoadNarrow(p.m_fileName));
        return names;
    }
};

TEST_F(ContactSheetTest, AFolderIsListedAndItsThumbnailsAreMadeWhileUnreadableFilesLeave)
{
    ASSERT_TRUE(WriteSceneDng(m_folder + "a_001.dng", 240, 160));
    WriteGarbage(m_folder + "a_002.dng");
    ASSERT_TRUE(WriteSceneDng(m_folder + "a_003.dng", 160, 240, 0, true));
    const bool haveTiff = WriteImageMagickTiff(m_folder + "a_004.TIF", "gradient:red-blue");
    LXApp& app = wxGetApp();
    ReadFolder(m_folder);
    EXPECT_EQ(Status(8), m_folder);
    ASSERT_TRUE(WaitForContactRun());

    std::vector<wxString> expected = {"a_001.dng", "a_003.dng"};
    if (haveTiff)
        expected.push_back("a_004.TIF");
    EXPECT_EQ(ListedNames(), expected) << "the unreadable picture is removed, the others stay in order";
    for (const LXpicture& p : *app.m_pictures) {
        SCOPED_TRACE(LXLoadNarrow(p.m_fileName));
        EXPECT_EQ(+p.m_state, 1) << "the view-made byte is set";
        const auto thumbnail = p.m_thumbnail;  // a copy: the packed field may be misaligned
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(+p.m_thumbBytes, app.m_thumbMaxSize * app.m_thumbMaxSize * 3);
        EXPECT_GT(+p.m_previewWidth, 0);
    }
    EXPECT_EQ(app.GetPicture(0)->m_header.m_width, 240) << "the header read by the thread is installed";
    EXPECT_EQ(Status(7), wxString::Format("%s (%d)", m_folder, app.PictureCount()))
        << "after the run field 7 shows the folder and what is left of its pictures";
    EXPECT_TRUE(m_frame->m_setupMenu == nullptr || m_frame->m_setupMenu->IsEnabled(LXId::kFilesAndFolders))
        << "the end report enables the file items again";
    EXPECT_GE(m_frame->m_sideWindow->ThumbnailRedraws(), 1);
}

TEST_F(ContactSheetTest, PicturesWhoseViewIsMadeAreSkippedAndAStoppedRunInstallsNothingMore)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(WriteSceneDng(m_folder + wxString::Format("b_%03d.dng", i), 120, 80));
    ReadFolder(m_folder);
    ASSERT_TRUE(WaitForContactRun());
    LXApp& app = wxGetApp();
    ASSERT_EQ(app.PictureCount(), 3);

    // A second run has nothing to do: every picture's view-made byte is set.
    const std::vector<LXcontactJob> jobs = LXContact::JobsFromList();
    EXPECT_TRUE(jobs.empty());
    app.GetPicture(1)->m_state = 0;
    app.GetPicture(1)->FreeBuffer();
    const std::vector<LXcontactJob> one = LXContact::JobsFromList();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].key, app.GetPicture(1));

    // Results of a run that was stopped meanwhile are not installed.
    m_frame->StartContactThread();
    m_frame->StopContactThread();
    Drain();
    // On a busy machine the short run may have ended, and its picture been installed, before the
    // stop: the picture is set back so that only the late result below could install it.
    app.GetPicture(1)->m_state = 0;
    app.GetPicture(1)->FreeBuffer();
    auto late = std::make_shared<LXcontactResult>();
    late->run = m_frame->m_contactRun - 1;
    late->key = app.GetPicture(1);
    late->picture = std::make_unique<LXpicture>();
    std::strcpy(late->picture->m_path, app.GetPicture(1)->m_path);
    late->result = 0;
    m_frame->OnContactResult(late);
    EXPECT_EQ(app.GetPicture(1)->m_state, 0);
    EXPECT_EQ(app.m_contactRunning, 0);
}

// The thread itself, with a sink of the test: results in order, one end report, none after a
// stop, and the flag cleared by the thread.
TEST_F(ContactSheetTest, TheThreadHandsEveryResultThenOneEndAndAStoppedRunNoEnd)
{
    ASSERT_TRUE(WriteSceneDng(m_folder + "c_001.dng", 120, 80));
    WriteGarbage(m_folder + "c_002.dng");
    ASSERT_TRUE(WriteSceneDng(m_folder + "c_003.dng", 120, 80));
    LXApp& app = wxGetApp();
    app.m_workingFolder = m_folder;
    ASSERT_EQ(app.ListPictureFiles(), 3);

    struct Seen {
        std::mutex lock;
        std::vector<std::pair<std::string, int>> results;
        int finished = 0;
    };
    auto seen = std::make_shared<Seen>();
    LXcontactSink sink;
    sink.result = [seen](std::shared_ptr<LXcontactResult> r) {
        std::lock_guard<std::mutex> g(seen->lock);
        seen->results.emplace_back(r->picture->m_fileName, r->result);
    };
    sink.finished = [seen](std::uint32_t run) {
        std::lock_guard<std::mutex> g(seen->lock);
        seen->finished += run == 7 ? 1 : 100;
    };
    app.m_contactRunning = 1;
    auto thread = std::make_shared<LXContact>(LXcontactSnapshot::FromApp(), LXContact::JobsFromList(), 7, sink);
    ASSERT_TRUE(LXStartThread(thread));
    thread->Join();
    app.ReapEndedThreads();
    {
        std::lock_guard<std::mutex> g(seen->lock);
        ASSERT_EQ(seen->results.size(), 3u);
        EXPECT_EQ(seen->results[0], std::make_pair(std::string("c_001.dng"), 0));
        EXPECT_EQ(seen->results[1].first, "c_002.dng");
        EXPECT_NE(seen->results[1].second, 0);
        EXPECT_EQ(seen->results[2], std::make_pair(std::string("c_003.dng"), 0));
        EXPECT_EQ(seen->finished, 1);
    }
    EXPECT_EQ(app.m_contactRunning, 0);
    for (const LXpicture& p : *app.m_pictures)
        EXPECT_EQ(+p.m_state, 0) << "the thread never touches the listed records";

    // A run asked to stop before it starts hands nothing and sends no end report.
    auto seenStopped = std::make_shared<Seen>();
    LXcontactSink quiet;
    quiet.result = [seenStopped](std::shared_ptr<LXcontactResult>) { ++seenStopped->finished; };
    quiet.finished = [seenStopped](std::uint32_t) { seenStopped->finished += 100; };
    auto stopped = std::make_shared<LXContact>(LXcontactSnapshot::FromApp(), LXContact::JobsFromList(), 8, quiet);
    stopped->RequestStop();
    ASSERT_TRUE(LXStartThread(stopped));
    stopped->Join();
    app.ReapEndedThreads();
    EXPECT_EQ(seenStopped->finished, 0);
}

namespace {

// The jobs of a contact run for the named files of a folder, with the records they stand for.
std::vector<LXcontactJob> JobsFor(const wxString& folder, const std::vector<wxString>& names,
                                  std::deque<LXpicture>& records)
{
    std::vector<LXcontactJob> jobs;
    for (const wxString& name : names) {
        LXpicture& p = records.emplace_back();
        EXPECT_TRUE(LXNamePicture(p, folder + name));
        jobs.push_back(LXcontactJob::Of(p));
    }
    return jobs;
}

// What a made view gives the list: its result, view size and thumbnail.
struct MadeView {
    std::string name;
    int result = 0;
    int previewWidth = 0, previewHeight = 0;
    std::string thumbnail;
    bool operator==(const MadeView&) const = default;
};

MadeView ViewOf(const LXpicture& p, int result)
{
    MadeView v{p.m_fileName, result, p.m_previewWidth, p.m_previewHeight, {}};
    if (result == 0 && p.m_thumbnail != nullptr)
        v.thumbnail.assign(reinterpret_cast<const char*>(p.m_thumbnail), static_cast<std::size_t>(p.m_thumbBytes));
    return v;
}

}  // namespace

// Pictures made side by side give the views one file service gives one picture at a time, and
// are handed in the jobs' order. The folder mixes sizes (small pictures finish first), files with
// and without a stored view (those without are written back with one), an unreadable file and,
// with ImageMagick, a TIFF. A budget smaller than any picture makes each view built from the
// whole picture wait for the others: every hold must be given back, or the run never ends.
TEST_F(ContactSheetTest, PicturesMadeSideBySideGiveTheViewsMadeOneAtATimeInTheJobsOrder)
{
    const wxString alone = m_root + "/alone/";
    ASSERT_TRUE(wxFileName::Mkdir(alone, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const wxString sideBySide[2] = {m_folder, m_root + "/tight/"};
    ASSERT_TRUE(wxFileName::Mkdir(sideBySide[1], wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    LXApp& app = wxGetApp();
    LXFile once(alone, app.m_colorFolder, app.m_toneFolder, app.m_thumbMaxSize,
                static_cast<std::int16_t>(app.m_applPane), 0);
    LXcontactScratch scratch;
    std::vector<wxString> names;
    for (int i = 0; i < 20; ++i) {
        const wxString name = wxString::Format("m_%03d.dng", i);
        if (i == 7)
            WriteGarbage(alone + name);
        else
            ASSERT_TRUE(WriteSceneDng(alone + name, 48 + 40 * (i % 4), 32 + 24 * (i % 3), i % 2));
        if (i % 3 == 0 && i != 7) {  // a stored view before the run
            LXpicture p;
            ASSERT_TRUE(LXNamePicture(p, alone + name));
            ASSERT_EQ(LXMakeContactView(p, once, scratch), 0) << name;
        }
        names.push_back(name);
    }
    if (WriteImageMagickTiff(alone + "m_tiff.tif", "gradient:red-blue"))
        names.push_back("m_tiff.tif");
    for (const wxString& folder : sideBySide)
        for (const wxString& name : names)
            ASSERT_TRUE(wxCopyFile(alone + name, folder + name)) << name;

    std::vector<MadeView> expected;
    for (const wxString& name : names) {
        LXpicture p;
        ASSERT_TRUE(LXNamePicture(p, alone + name));
        const int result = LXMakeContactView(p, once, scratch);
        expected.push_back(ViewOf(p, result));
    }
    EXPECT_NE(expected[7].result, 0);
    EXPECT_EQ(expected[1].result, 0);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "the default budget" : "a budget of one byte");
        LXcontactSnapshot settings = LXcontactSnapshot::FromApp();
        settings.workingFolder = sideBySide[pass];
        settings.greyView = 0;
        LXContactMaker maker(settings, pass == 0 ? 0 : 1);
        std::deque<LXpicture> records;
        const std::vector<LXcontactJob> jobs = JobsFor(sideBySide[pass], names, records);
        std::vector<MadeView> made;
        std::vector<std::string> started;
        maker.Make(
            jobs, std::stop_token(), [&](const LXcontactJob& job) { started.emplace_back(job.fileName); },
            [&](std::shared_ptr<LXcontactResult> r) {
                EXPECT_EQ(r->key, jobs[made.size()].key);
                made.push_back(ViewOf(*r->picture, r->result));
            });
        EXPECT_EQ(made, expected);
        EXPECT_EQ(started.size(), names.size());
        // The files without a stored view were written back as one at a time writes them.
        for (const wxString& name : names)
            EXPECT_EQ(LXReadFileBytes(std::string((sideBySide[pass] + name).utf8_str())),
                      LXReadFileBytes(std::string((alone + name).utf8_str())))
                << name;
    }
}

// Once a stop is asked for, no job begins and nothing more is handed, even of views already made.
TEST_F(ContactSheetTest, AMakerAskedToStopHandsNothingMore)
{
    std::vector<wxString> names;
    for (int i = 0; i < 96; ++i) {
        names.push_back(wxString::Format("s_%03d.dng", i));
        ASSERT_TRUE(WriteSceneDng(m_folder + names.back(), 64, 48));
    }
    LXcontactSnapshot settings = LXcontactSnapshot::FromApp();
    settings.workingFolder = m_folder;
    LXContactMaker maker(settings);
    std::deque<LXpicture> records;
    const std::vector<LXcontactJob> jobs = JobsFor(m_folder, names, records);
    std::stop_source stop;
    std::vector<std::string> handed;
    std::atomic<int> started{0};
    maker.Make(
        jobs, stop.get_token(), [&](const LXcontactJob&) { ++started; },
        [&](std::shared_ptr<LXcontactResult> r) {
            handed.emplace_back(r->picture->m_fileName);
            if (handed.size() == 5)
                stop.request_stop();
        });
    ASSERT_EQ(handed.size(), 5u);
    for (std::size_t i = 0; i < handed.size(); ++i)
        EXPECT_EQ(handed[i], std::string(names[i].utf8_str()));
    EXPECT_LT(started.load(), 96) << "jobs not yet begun at the stop are never begun";

    // The same maker serves a later run from the start.
    std::vector<std::string> again;
    maker.Make(JobsFor(m_folder, {names[3], names[1]}, records), std::stop_token(), nullptr,
               [&](std::shared_ptr<LXcontactResult> r) {
                   EXPECT_EQ(r->result, 0);
                   again.emplace_back(r->picture->m_fileName);
               });
    EXPECT_EQ(again, (std::vector<std::string>{"s_003.dng", "s_001.dng"}));
}

// The run's status texts: the first at once, those that follow within a tenth of a second only
// as the newest of them when the tenth is over, and the run's last (empty) text at once, never
// overwritten by one held back.
TEST_F(ContactSheetTest, TheRunsStatusShowsTheNewestPathTenTimesASecondAndItsEndAtOnce)
{
    const auto first = std::chrono::steady_clock::now();
    m_frame->ShowContactStatus("/shots/a.dng", 7);
    EXPECT_EQ(Status(7), "/shots/a.dng");
    m_frame->ShowContactStatus("/shots/b.dng", 7);
    m_frame->ShowContactStatus("/shots/c.dng", 7);
    // (A machine that stalled this thread for the tenth of a second shows b at once.)
    if (std::chrono::steady_clock::now() - first < std::chrono::milliseconds(95)) {
        EXPECT_EQ(Status(7), "/shots/a.dng") << "held back within the tenth of a second";
    }
    EXPECT_TRUE(LXPumpEventsUntil([&] { return Status(7) == "/shots/c.dng"; }, 2000)) << Status(7);

    m_frame->ShowContactStatus("/shots/d.dng", 7);
    m_frame->ShowContactStatus(wxString(), 7);
    EXPECT_EQ(Status(7), "");
    // The end report puts the folder into the field; nothing of the run comes after it.
    m_frame->SetStatusField(7, "/shots/ (3)");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    LXPumpEventsUntil([&] { return std::chrono::steady_clock::now() > until; }, 1000);
    EXPECT_EQ(Status(7), "/shots/ (3)") << "a text held back never follows the run's end";
}

TEST_F(ContactSheetTest, TheTimerStartsOnceTicksAndStopsLeavingTheRegistryFree)
{
    LXApp& app = wxGetApp();
    const std::size_t before = app.RegisteredThreadCount();
    Record(false);
    PostMenu(10082);
    PostMenu(10082);
    EXPECT_EQ(app.RegisteredThreadCount(), before + 1) << "a second start makes no second timer";
    EXPECT_EQ(app.m_timerRunning, 1);
    EXPECT_TRUE(LXPumpEventsUntil([&] { return !HandlersFor(wxEVT_MENU, 10068).empty(); }, 5000))
        << "the timer posts its tick to the frame";
    m_frame->StopTimerThread();
    EXPECT_EQ(app.m_timerRunning, 0);
    EXPECT_EQ(app.RegisteredThreadCount(), before);
    // Stopping a timer that has ended does nothing and leaves the lock free.
    m_frame->StopTimerThread();
    ASSERT_TRUE(app.m_threadsLock.try_lock());
    app.m_threadsLock.unlock();
    app.ReapEndedThreads();
}

TEST_F(ContactSheetTest, TheLastThreadToEndReleasesTheShutDownsWait)
{
    LXApp& app = wxGetApp();
    PostMenu(10082);
    ASSERT_EQ(app.m_timerRunning, 1);
    ASSERT_TRUE(WriteSceneDng(m_folder + "d_001.dng", 120, 80));
    ReadFolder(m_folder);
    // The shut-down asks every thread to end and waits for the last one to leave.
    app.StopAllThreads();
    EXPECT_EQ(app.RegisteredThreadCount(), 0u);
    EXPECT_FALSE(app.m_waitingForThreads);
    EXPECT_EQ(app.m_contactRunning, 0);
}

// A close that arrives while the run's end shows the picture (the view's redraw lets the toolkit
// handle its waiting events) waits until the end has returned, and is carried out then. (It was
// carried out inside the end, which went on to stop the redraw timer of the side pane the close
// had destroyed: the program crashed when closed during its start.)
TEST_F(ContactSheetTest, ACloseDuringTheRunsEndIsCarriedOutOnceTheEndHasReturned)
{
    ASSERT_TRUE(WriteSceneDng(m_folder + "e_001.dng", 120, 80));
    ReadFolder(m_folder);
    ASSERT_TRUE(WaitForContactRun());
    LXApp& app = wxGetApp();
    ASSERT_EQ(app.PictureCount(), 1);
    ASSERT_NE(app.m_overviewShown, 0) << "the redraw of the view lets the toolkit run";
    const int redraws = m_frame->m_sideWindow->ThumbnailRedraws();

    // "Exit" (or a termination signal, which asks for it) waits among the toolkit's events.
    wxCommandEvent quit(wxEVT_MENU, LXId::kQuit);
    m_frame->GetEventHandler()->AddPendingEvent(quit);
    const wxWeakRef<LXFrame> frame(m_frame);
    m_frame->OnContactProgress(-1);
    ASSERT_TRUE(frame) << "the window went while the run's end was still using it";
    EXPECT_EQ(app.m_shuttingDown, 0);
    EXPECT_GT(m_frame->m_sideWindow->ThumbnailRedraws(), redraws) << "the end redrew the strip";

    m_frame = nullptr;
    EXPECT_TRUE(LXPumpEventsUntil([&] { return !frame; }, 30000)) << "the close was not carried out";
    EXPECT_EQ(app.m_shuttingDown, 1);
    app.m_shuttingDown = 0;
    app.m_quitting = 0;
}

// A picture whose path is too long for a picture record (more than 255 bytes) is named as the
// files the readers refuse are: in the status line at the run's end and, with its whole path, in
// the diagnostics log; the folder's other pictures are read. (It was left out with a box at the
// start whose text showed the folder and not the name.)
TEST_F(ContactSheetTest, APictureWhosePathIsTooLongIsNamedAsTheRefusedOnesAre)
{
    const wxString name = wxString('l', 250 - m_folder.length()) + "_001.dng";
    ASSERT_GT((m_folder + name).utf8_str().length(), 255u);
    ASSERT_TRUE(WriteSceneDng(m_folder + name, 120, 80));
    ASSERT_TRUE(WriteSceneDng(m_folder + "f_002.dng", 120, 80));
    SetDiagnosticLogPath(m_root + "/");
    ReadFolder(m_folder);
    ASSERT_TRUE(WaitForContactRun());
    EXPECT_EQ(ListedNames(), std::vector<wxString>{"f_002.dng"});
    EXPECT_EQ(Status(8), "1 file not read as a picture: " + name);
    std::ifstream in(GetDiagnosticLogPath().fn_str(), std::ios::binary);
    const wxString log = wxString::FromUTF8(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_NE(log.Find("Not read as a picture: " + m_folder + name + " ("), wxNOT_FOUND) << log;
    EXPECT_TRUE(m_dialogs.Requests().empty()) << m_dialogs.Requests().front().text;
    SetDiagnosticLogPath(wxString());
}

TEST_F(ContactSheetTest, NothingIsReadWhileTheDevelopThreadRuns)
{
    ASSERT_TRUE(WriteSceneDng(m_folder + "e_001.dng", 120, 80));
    LXApp& app = wxGetApp();
    LXpicture* kept = app.NewPicture();
    std::strcpy(kept->m_fileName, "kept.dng");
    app.m_developRunning = 1;
    ReadFolder(m_folder);
    EXPECT_EQ(ListedNames(), std::vector<wxString>{"kept.dng"});
    EXPECT_EQ(app.m_contactRunning, 0);
    EXPECT_EQ(Status(8), "");
    app.m_developRunning = 0;
    ReadFolder(m_folder);
    ASSERT_TRUE(WaitForContactRun());
    EXPECT_EQ(ListedNames(), std::vector<wxString>{"e_001.dng"});
}

TEST_F(ContactSheetTest, AMissingOrTooShortFolderReadsThePicturesRoot)
{
    LXApp& app = wxGetApp();
    const wxString savedRoot = app.m_picturesRoot;
    const wxString root = m_home + "/ZUZozorivo/";
    app.m_picturesRoot = root;
    ASSERT_TRUE(wxFileName::Mkdir(root, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(WriteSceneDng(root + "root_001.dng", 120, 80));
    for (const wxString& folder : {wxString(m_root + "/gone/"), wxString("C")}) {
        SCOPED_TRACE(folder);
        ReadFolder(folder);
        ASSERT_TRUE(WaitForContactRun());
        EXPECT_EQ(WithSeparator(app.m_workingFolder), root);
        EXPECT_EQ(LXLoadNarrow(app.m_workingPath), app.m_workingFolder);
        EXPECT_EQ(ListedNames(), std::vector<wxString>{"root_001.dng"});
    }
    app.m_picturesRoot = savedRoot;
}

TEST_F(ContactSheetTest, TheLastCapturesFolderRestoresItsNamingAndAnotherContinuesTheNumber)
{
    LXApp& app = wxGetApp();
    ASSERT_TRUE(WriteSceneDng(m_folder + "sky_007.dng", 120, 80));
    wxString other = m_root + "/other/";
    ASSERT_TRUE(wxFileName::Mkdir(other));
    ASSERT_TRUE(WriteSceneDng(other + "sea_041.dng", 120, 80));

    LXStoreNarrow(app.m_lastFileSettings.captureFolder, m_folder);
    LXStoreNarrow(app.m_lastFileSettings.fileBaseName, "lastcapture");
    app.m_lastFileSettings.suffixNumber = 12;
    ReadFolder(m_folder);
    ASSERT_TRUE(WaitForContactRun());
    EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.fileBaseName), "lastcapture");
    EXPECT_EQ(+app.m_fileSettings.suffixNumber, 12);

    ReadFolder(other);
    ASSERT_TRUE(WaitForContactRun());
    EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.fileBaseName), "sea");
    EXPECT_EQ(+app.m_fileSettings.suffixNumber, 42);

    // Folders compare exactly: the same folder in other letters is another folder.
    wxString upper = m_root + "/SHOTS/";
    ASSERT_TRUE(wxFileName::Mkdir(upper));
    ASSERT_TRUE(WriteSceneDng(upper + "sun_003.dng", 120, 80));
    LXStoreNarrow(app.m_lastFileSettings.captureFolder, m_root + "/shots/");
    ReadFolder(upper);
    ASSERT_TRUE(WaitForContactRun());
    EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.fileBaseName), "sun");
    EXPECT_EQ(+app.m_fileSettings.suffixNumber, 4);
}

TEST_F(ContactSheetTest, TenPicturesNeedTwoMillionBytesOfFreeMemory)
{
    for (int i = 1; i <= 10; ++i)
        WriteGarbage(m_folder + wxString::Format("m_%03d.dng", i));
    LXApp& app = wxGetApp();
    LXStoreNarrow(app.m_fileSettings.fileBaseName, "untouched");
    struct Case {
        std::uint64_t free;
        bool refused;
    };
    for (const Case& c : {Case{2150399, true}, Case{2150400, false}}) {
        SCOPED_TRACE(c.free);
        LXSetFreeMemoryProvider([c] { return c.free; });
        m_dialogs.Clear();
        ReadFolder(m_folder);
        if (c.refused) {
            // No contact run starts, so nothing takes the listed pictures away.
            EXPECT_EQ(app.PictureCount(), 10) << "the listed pictures stay";
            ASSERT_EQ(m_dialogs.Requests().size(), 1u);
            EXPECT_EQ(m_dialogs.Requests()[0].caption, "Memory error");
            EXPECT_EQ(m_dialogs.Requests()[0].text,
                      "Not enough memory.\n\nMemory available:       2.00000000\nMemory required:        2.00000000\n\n"
                      "Reading halted for 10 pictures in path\n" + m_folder);
            EXPECT_EQ(app.m_contactRunning, 0) << "no thumbnails are made";
            EXPECT_EQ(Status(7), m_folder + " (10)");
            EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.fileBaseName), "untouched");
        } else {
            EXPECT_TRUE(m_dialogs.Requests().empty());
            ASSERT_TRUE(WaitForContactRun());
            EXPECT_EQ(app.PictureCount(), 0) << "unreadable files leave the list";
        }
    }
}

// A folder of TIFFs and a JPEG made by ImageMagick: the TIFF layouts the readers take get their
// thumbnails, each one they refuse is named (once, in the diagnostics log, and in the status
// line when the run ends), and the JPEG is not one of the folder's pictures.
TEST_F(ContactSheetTest, OutsideFilesTheReadersRefuseAreNamedNeverDroppedSilently)
{
    LX_REQUIRE_TOOL("convert");
    struct Layout {
        const char* name;
        std::vector<std::string> options;
        bool read;
    };
    const Layout layouts[] = {
        {"b_rgb8.tif", {"-depth", "8", "-type", "TrueColor", "-compress", "none"}, true},
        {"b_rgb16.tif", {"-depth", "16", "-type", "TrueColor", "-compress", "none"}, false},
        {"b_grey8.tif", {"-depth", "8", "-type", "Grayscale", "-compress", "none"}, true},
        {"b_lzw.tif", {"-depth", "8", "-type", "TrueColor", "-compress", "lzw"}, false},
        {"b_zip.tif", {"-depth", "8", "-type", "TrueColor", "-compress", "zip"}, false},
        {"b_tiled.tif", {"-depth", "8", "-type", "TrueColor", "-compress", "none", "-define", "tiff:tile-geometry=32x32"},
         false},
        {"b_planar.tif", {"-depth", "8", "-type", "TrueColor", "-compress", "none", "-interlace", "plane"}, false},
        {"b_alpha.tif", {"-depth", "8", "-type", "TrueColorAlpha", "-compress", "none"}, false},
    };
    for (const Layout& l : layouts) {
        std::vector<std::string> argv = {"convert", "-size", "96x64", "gradient:red-blue"};
        argv.insert(argv.end(), l.options.begin(), l.options.end());
        argv.push_back(std::string((m_folder + l.name).utf8_str()));
        const LXToolResult made = LXRunTool(argv);
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    const LXToolResult jpeg = LXRunTool({"convert", "-size", "96x64", "gradient:red-blue",
                                         std::string((m_folder + "b_photo.jpg").utf8_str())});
    ASSERT_EQ(jpeg.exitCode, 0) << jpeg.output;
    SetDiagnosticLogPath(m_root + "/");

    ReadFolder(m_folder);
    ASSERT_TRUE(WaitForContactRun());
    std::vector<wxString> read, refused;
    for (const Layout& l : layouts)
        (l.read ? read : refused).push_back(l.name);
    std::sort(read.begin(), read.end(), [](const wxString& a, const wxString& b) { return CompareFileNames(a, b) < 0; });
    EXPECT_EQ(ListedNames(), read);
    EXPECT_EQ(Status(7), wxString::Format("%s (%zu)", m_folder, read.size()));
    // Each refused file once in the log, all of them in the status line.
    wxString log;
    {
        std::ifstream in(GetDiagnosticLogPath().fn_str(), std::ios::binary);
        log = wxString::FromUTF8(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    int lines = 0;
    for (size_t at = log.find("Not read as a picture: "); at != wxString::npos;
         at = log.find("Not read as a picture: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, static_cast<int>(refused.size())) << log;
    // The status line names the first five in list order, then "...".
    std::sort(refused.begin(), refused.end(),
              [](const wxString& a, const wxString& b) { return CompareFileNames(a, b) < 0; });
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i]);
        EXPECT_NE(log.Find("Not read as a picture: " + m_folder + refused[i] + " ("), wxNOT_FOUND) << log;
        EXPECT_EQ(Status(8).Find(refused[i]) != wxNOT_FOUND, i < 5) << Status(8);
    }
    EXPECT_TRUE(Status(8).EndsWith(", ...")) << Status(8);
    EXPECT_TRUE(Status(8).StartsWith(wxString::Format("%zu files not read as pictures: ", refused.size())))
        << Status(8);
    EXPECT_EQ(log.Find("b_photo.jpg"), wxNOT_FOUND) << "the JPEG is not one of the folder's pictures";
    SetDiagnosticLogPath(wxString());
}

// A large folder: its pictures are listed a few hundred at a time between the toolkit's events,
// and join the list together; the list, the run and the status line end as for a small folder.
// Before, the whole listing ran in the read command's one event (5,000 pictures held the window
// for a quarter of a second), so no event could come between its collecting the files and
// listing them.
namespace {

// A timer of the GUI thread that counts its ticks while a folder's listing is under way: the
// folder's files are collected (the application's file list) and no picture is listed yet. The
// first such tick runs `then`.
class ListingProbe : public wxTimer {
public:
    void Notify() override
    {
        LXApp& app = wxGetApp();
        if (app.m_fileList.IsEmpty() || app.PictureCount() != 0)
            return;
        ++m_midListing;
        if (m_then)
            std::exchange(m_then, nullptr)();
    }

    int m_midListing = 0;
    std::function<void()> m_then;
};

}  // namespace

TEST_F(ContactSheetTest, AFolderOfManyPicturesIsListedWhileTheWindowAnswers)
{
    const wxString original = m_folder + "original.dng";
    ASSERT_TRUE(WriteSceneDng(original, 48, 32));
    constexpr int kCount = 600;
    const wxString folder = FolderOfCopies("many", kCount, original);
    LXApp& app = wxGetApp();
    app.m_fileList.Clear();
    ListingProbe probe;
    probe.Start(1);
    app.m_workingFolder = folder;
    PostMenu(10083);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() == kCount && app.m_contactRunning == 0; }, 300000))
        << app.PictureCount() << " pictures listed";
    probe.Stop();
    ASSERT_TRUE(WaitForContactRun());

    EXPECT_GE(probe.m_midListing, 1) << "the window handled events while the pictures were listed";
    const std::vector<wxString> names = ListedNames();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(names[static_cast<std::size_t>(i)], wxString::Format("t_%03d.dng", i + 1)) << "in file-name order";
    for (const LXpicture& p : *app.m_pictures)
        ASSERT_EQ(+p.m_state, 1) << LXLoadNarrow(p.m_fileName) << ": its view is made";
    EXPECT_EQ(app.m_currentPicture, 0);
    EXPECT_EQ(Status(7), wxString::Format("%s (%d)", folder, kCount));
    EXPECT_EQ(Status(8), folder);
}

// What comes while a large folder's pictures are being listed: a second read lists its own folder
// alone; the window's end leaves nothing listed and nothing queued.
TEST_F(ContactSheetTest, ASecondReadOrTheWindowsEndWhileAFolderIsListedLeavesNoTraceOfIt)
{
    const wxString original = m_folder + "original.dng";
    ASSERT_TRUE(WriteSceneDng(original, 48, 32));
    const wxString many = FolderOfCopies("many", 600, original);
    const wxString few = FolderOfCopies("few", 3, original);
    LXApp& app = wxGetApp();
    for (const bool closeWindow : {false, true}) {
        SCOPED_TRACE(closeWindow ? "the window ends" : "a second read");
        app.m_fileList.Clear();
        ListingProbe probe;
        probe.m_then = [&] {
            if (closeWindow) {
                app.m_frame = nullptr;
                DestroyFrame();
                return;
            }
            app.m_workingFolder = few;
            m_frame->GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, 10083));
        };
        probe.Start(1);
        app.m_workingFolder = many;
        PostMenu(10083);
        LXPumpEventsUntil([&] { return !probe.m_then || app.PictureCount() > 0; }, 60000);
        ASSERT_FALSE(probe.m_then) << "an event came while the pictures were listed";
        probe.Stop();
        if (closeWindow) {
            // Long enough for every slice the listing had left.
            LXPumpEventsUntil([] { return false; }, 500);
            EXPECT_EQ(app.PictureCount(), 0);
            EXPECT_EQ(app.m_contactRunning, 0);
            continue;
        }
        ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() > 0 && app.m_contactRunning == 0; }, 60000));
        ASSERT_TRUE(WaitForContactRun());
        EXPECT_EQ(ListedNames(), (std::vector<wxString>{"t_001.dng", "t_002.dng", "t_003.dng"}));
        EXPECT_EQ(Status(7), wxString::Format("%s (%d)", few, 3));
    }
}
