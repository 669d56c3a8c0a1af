// The develop commands of the main window on open pictures read from raw DNG files: which
// pictures they queue and in what order, the overwrite question, the folder questions and the
// headers they rewrite, and that no command ever deletes a developed file.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <fstream>

#include <wx/arrstr.h>
#include <sstream>

#include "batch/TestDisks.h"
#include "common/LXRawFixtures.h"
#include "DevelopPictureFixture.h"
#include "common/LXRealMenu.h"
#include "common/LXScreenShots.h"
#include "formats/files/LXFile.h"
#include "frame/FrameTestSupport.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"

namespace {

class DevelopCommandsTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        app.ClearDevelopQueue();
        app.CreatePictureList();
        app.m_baseFolder = m_programFolder + "/";
        m_raw = m_root + "/raw/";
        m_out = m_root + "/developed/";
        m_low = m_root + "/lowres/";
        for (const wxString& f : {m_raw, m_out, m_low})
            ::mkdir(f.fn_str(), 0755);
        {
            std::FILE* f = std::fopen((m_root + "/plainfile").fn_str(), "wb");
            std::fclose(f);
        }
        MakeFrame();
        app.m_frame = m_frame;
        LXDevelop::SetPictureRoutineForTests([this](LXDevelop& thread, const wxString& path, bool& read) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_developed.push_back(path);
            m_withFlats = thread.m_withFlatsAndTargets;
            read = true;
            return 0;
        });
        m_dialogs.Install();
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.StopAllThreads();
        LXDevelop::SetPictureRoutineForTests({});
        app.ClearDevelopQueue();
        app.DestroyPictureList();
        if (app.m_frame == m_frame)
            app.m_frame = nullptr;
        app.m_developRunning = 0;
        app.m_openWindowsAfterDevelop = 0;
        app.m_baseFolder.clear();
        m_dialogs.Uninstall();
        LXFrameTest::TearDown();
    }

    // Writes a raw picture and opens it (reads its header into the picture list).
    void Open(const wxString& stem, const LXrawRecipe& recipe = {}, bool selected = true)
    {
        const wxString path = LXWriteTestRaw(m_raw, m_out, m_low, stem, recipe);
        LXpicture picture;
        ASSERT_TRUE(LXNamePicture(picture, path));
        ASSERT_EQ(ReadHeaderOnly(&picture, &picture.m_header), 0);
        picture.m_selected = selected ? 1 : 0;
        wxGetApp().AddPicture(picture, -1);
    }

    // Runs a command and waits for the develop run it may start.
    void Command(int id, const wxString& text = wxString())
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetString(text);
        m_frame->GetEventHandler()->ProcessEvent(event);
        ASSERT_TRUE(LXPumpEventsUntil(
            [] { return wxGetApp().RegisteredThreadCount() == 0 && !wxGetApp().m_developRunning; }, 20000));
        Drain();
    }

    // An empty picture list, nothing developed, no questions yet.
    void StartAgain()
    {
        wxGetApp().DestroyPictureList();
        wxGetApp().CreatePictureList();
        std::lock_guard<std::mutex> lock(m_lock);
        m_developed.clear();
        m_dialogs.Clear();
    }

    std::vector<wxString> Developed()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<wxString> names;
        for (const wxString& p : m_developed)
            names.push_back(FileNamePart(p));
        return names;
    }

    std::vector<LXDialogRequest> Requests(LXDialogKind kind) const
    {
        std::vector<LXDialogRequest> out;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }

    // The developed and low-resolution paths stored in a raw file's header on disk.
    std::pair<wxString, wxString> StoredPaths(const wxString& stem)
    {
        LXpicture picture;
        LXNamePicture(picture, m_raw + stem + ".dng");
        EXPECT_EQ(ReadHeaderOnly(&picture, &picture.m_header), 0);
        return {LXLoadNarrow(picture.m_header.m_fileSettings.processedPath),
                LXLoadNarrow(picture.m_header.m_fileSettings.lowresPath)};
    }

    wxString m_raw, m_out, m_low;
    std::mutex m_lock;
    std::vector<wxString> m_developed;
    bool m_withFlats = false;
};

using Names = std::vector<wxString>;

TEST_F(DevelopCommandsTest, AnsweringNoPassesAPictureOverAndKeepsItsFile)
{
    Open("first");
    Open("second");
    Open("third");
    LXWriteText(m_out + "second.tif", "developed before");
    m_dialogs.QueueChoice(2);  // "No"
    Command(10388);
    EXPECT_EQ(Developed(), (Names{"third.dng", "first.dng"}));
    const auto asked = Requests(LXDialogKind::SingleChoice);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Overwrite existing file?");
    EXPECT_EQ(asked[0].text, m_out + "second.tif");
    EXPECT_EQ(wxJoin(asked[0].choices, '|'), "Yes|Yes to all|No|No to all");
    EXPECT_EQ(asked[0].selection, 0);
    EXPECT_EQ(asked[0].size, wxSize(450, 150));
    EXPECT_EQ(LXReadText(m_out + "second.tif"), "developed before");
    // Flats and targets count for a command's run.
    EXPECT_TRUE(m_withFlats);
}

TEST_F(DevelopCommandsTest, OverwriteAnswersDecideTheRun)
{
    struct Case {
        const char* name;
        std::vector<int> answers;
        Names developed;
        std::size_t questions;
    };
    const Case cases[] = {
        {"Yes to all asks once", {1}, {"c.dng", "b.dng", "a.dng"}, 1},
        {"Yes asks again", {0, 0}, {"c.dng", "b.dng", "a.dng"}, 2},
        {"No to all stops the command", {3}, {}, 1},
        {"closing the chooser stops the command", {-1}, {}, 1},
        {"Yes, then No to all", {0, 3}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAgain();
        Open("a");
        Open("b");
        Open("c");
        LXWriteText(m_out + "a.tif", "old a");
        LXWriteText(m_out + "c.tif", "old c");
        for (int a : c.answers)
            m_dialogs.QueueChoice(a);
        Command(10388);
        EXPECT_EQ(Developed(), c.developed);
        EXPECT_EQ(Requests(LXDialogKind::SingleChoice).size(), c.questions);
        EXPECT_TRUE(wxGetApp().DevelopQueueSize() == 0);
        // No command deletes a developed file: the develop replaces it only when it succeeds.
        EXPECT_EQ(LXReadText(m_out + "a.tif"), "old a");
        EXPECT_EQ(LXReadText(m_out + "c.tif"), "old c");
    }
}

TEST_F(DevelopCommandsTest, SelectedMeansSelectedOrCurrentWithAParameterRecord)
{
    Open("picked");
    Open("current", {}, false);
    Open("other", {}, false);
    // A TIFF without a parameter record, selected.
    {
        const wxString plain = m_raw + "plain.tif";
        ASSERT_TRUE(LXWritePlainTiff(plain));
        LXpicture picture;
        LXNamePicture(picture, plain);
        ASSERT_EQ(ReadHeaderOnly(&picture, &picture.m_header), 0);
        picture.m_selected = 1;
        wxGetApp().AddPicture(picture, -1);
    }
    wxGetApp().m_currentPicture = 1;
    Command(10388);
    EXPECT_EQ(Developed(), (Names{"current.dng", "picked.dng"}));
}

TEST_F(DevelopCommandsTest, ACommandThatFindsNothingToDevelopSaysSo)
{
    wxStatusBar* status = m_frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    for (int id : {10388, 10387}) {
        status->SetStatusText(wxString(), 8);
        Command(id);
        EXPECT_EQ(status->GetStatusText(8), "No pictures to develop") << id;
    }
    Open("unpicked", {}, false);
    wxGetApp().m_currentPicture = -1;
    status->SetStatusText(wxString(), 8);
    Command(10388);
    EXPECT_EQ(status->GetStatusText(8), "No pictures to develop");
    EXPECT_TRUE(Developed().empty());
}

TEST_F(DevelopCommandsTest, APictureWindowThatWaitsKeepsExistingFilesWithoutAsking)
{
    Open("ready");
    Open("todo");
    LXWriteText(m_out + "ready.tif", "already developed");
    wxGetApp().m_openWindowsAfterDevelop = 1;
    Command(10388);
    EXPECT_EQ(Developed(), Names{"todo.dng"});
    EXPECT_TRUE(Requests(LXDialogKind::SingleChoice).empty());
    EXPECT_EQ(LXReadText(m_out + "ready.tif"), "already developed");
}

TEST_F(DevelopCommandsTest, SixteenBitPicturesLookForTheirTiff)
{
    auto sixteenJpeg = LXrawRecipe{.params = [](PMTRS_STX& p) { p.sixteenbits = 1; },
                                 .settings = [](LXfileSettings& fs) { fs.processedFormat = 10; }};
    Open("deep", sixteenJpeg);
    LXWriteText(m_out + "deep.tif", "16-bit develop");
    m_dialogs.QueueChoice(2);
    Command(10388);
    ASSERT_EQ(Requests(LXDialogKind::SingleChoice).size(), 1u);
    EXPECT_TRUE(Developed().empty());
}

TEST_F(DevelopCommandsTest, AMissingFolderIsAskedOncePerRun)
{
    auto unreachable = [this](LXfileSettings& fs) {
        const std::string name = std::string(LXLoadNarrow(fs.processedPath).AfterLast('/').utf8_str());
        LXStoreNarrow(fs.processedPath, m_root + "/plainfile/" + wxString::FromUTF8(name.c_str()));
    };
    struct Case {
        const char* name;
        int button;
        wxString chosen;  // the folder chooser's answer ("" cancels it)
        bool queued;
        wxString folder;  // where the developed paths then point
    };
    const wxString fallback = m_home + "/ZUZozorivo/Processed/";
    const Case cases[] = {
        {"Yes takes the fallback folder", wxYES, "", true, fallback},
        {"No asks for a folder", wxNO, m_root + "/chosen", true, m_root + "/chosen/"},
        {"No and no folder stops the command", wxNO, "", false, ""},
        {"Cancel stops the command", wxCANCEL, "", false, ""},
    };
    ::mkdir((m_root + "/chosen").fn_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAgain();
        Open("lost1", {.settings = unreachable});
        Open("lost2", {.settings = unreachable});
        m_dialogs.QueueButton(c.button);
        if (c.button == wxNO) {
            LXDialogAnswer folder;
            folder.accepted = !c.chosen.empty();
            folder.path = c.chosen;
            m_dialogs.QueueAnswer(folder);
        }
        Command(10388);
        const auto boxes = Requests(LXDialogKind::Message);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Developed File Folder Error");
        EXPECT_EQ(boxes[0].style & (wxYES_NO | wxCANCEL), wxYES_NO | wxCANCEL);
        wxString expectedText;
        PathNotFoundText(m_root + "/plainfile/lost1.tif", fallback + "lost1.tif", expectedText);
        EXPECT_EQ(boxes[0].text, expectedText);
        const auto choosers = Requests(LXDialogKind::Folder);
        EXPECT_EQ(choosers.size(), c.button == wxNO ? 1u : 0u);
        if (!choosers.empty()) {
            EXPECT_EQ(choosers[0].caption, "Select folder required");
        }
        if (!c.queued) {
            EXPECT_TRUE(Developed().empty());
            continue;
        }
        EXPECT_EQ(Developed(), (Names{"lost2.dng", "lost1.dng"}));
        // The new paths are in the raw files' headers, where the develop thread reads them: the
        // first picture's where the answer put it, the second's in the fallback folder without a
        // second question.
        const struct {
            const char* stem;
            wxString folder;
        } stored[] = {{"lost1", c.folder}, {"lost2", fallback}};
        for (const auto& st : stored) {
            EXPECT_EQ(StoredPaths(st.stem).first, st.folder + st.stem + ".tif");
            LXpicture picture;
            LXNamePicture(picture, m_raw + st.stem + ".dng");
            ReadHeaderOnly(&picture, &picture.m_header);
            EXPECT_EQ(LXLoadNarrow(picture.m_header.m_fileSettings.processedBase), st.folder);
        }
    }
}

TEST_F(DevelopCommandsTest, UndevelopedPicturesAreThoseWithoutTheirFile)
{
    Open("done");
    Open("fresh");
    Open("nowjpeg", {.settings = [](LXfileSettings& fs) { fs.processedFormat = 10; }});
    LXWriteText(m_out + "done.tif", "developed");
    // Its file is named ".tif" in the header: it counts as developed whatever the type now set.
    LXWriteText(m_out + "nowjpeg.tif", "developed as TIFF");
    Command(10387);
    EXPECT_EQ(Developed(), Names{"fresh.dng"});
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_EQ(LXReadText(m_out + "done.tif"), "developed");
}

TEST_F(DevelopCommandsTest, UndevelopedPicturesAskAboutMissingFoldersWithTheirOwnCaptions)
{
    Open("lowlost", {.settings = [this](LXfileSettings& fs) {
                         LXStoreNarrow(fs.lowresPath, m_root + "/plainfile/lowlost_lo.tif");
                     }});
    Open("lowlost2", {.settings = [this](LXfileSettings& fs) {
                          LXStoreNarrow(fs.lowresPath, m_root + "/plainfile/lowlost2_lo.tif");
                      }});
    Command(10387);
    const auto boxes = Requests(LXDialogKind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Lowres Files Folder Error");
    EXPECT_EQ(boxes[0].style & (wxYES_NO | wxCANCEL), wxYES_NO);
    EXPECT_EQ(Developed(), (Names{"lowlost2.dng", "lowlost.dng"}));
    EXPECT_EQ(StoredPaths("lowlost").second, m_home + "/ZUZozorivo/Lowres/lowlost_lo.tif");
}

TEST_F(DevelopCommandsTest, OneFileIsAddedToTheQueueAndItsDevelopedFileKept)
{
    Open("named");
    LXWriteText(m_out + "named.tif", "previous develop");
    wxGetApp().QueueDevelop(m_raw + "waiting.dng");
    Command(10389, m_raw + "named.dng");
    EXPECT_EQ(Developed(), (Names{"named.dng", "waiting.dng"}));
    EXPECT_EQ(LXReadText(m_out + "named.tif"), "previous develop");
    EXPECT_TRUE(m_withFlats);
}

TEST_F(DevelopCommandsTest, CommandsDoNothingWhileDeveloping)
{
    Open("busy");
    wxGetApp().m_developRunning = 1;
    for (int id : {10387, 10388}) {
        wxCommandEvent event(wxEVT_MENU, id);
        m_frame->GetEventHandler()->ProcessEvent(event);
    }
    wxCommandEvent file(wxEVT_MENU, 10389);
    file.SetString(m_raw + "busy.dng");
    m_frame->GetEventHandler()->ProcessEvent(file);
    EXPECT_EQ(wxGetApp().DevelopQueueSize(), 0u);
    EXPECT_EQ(wxGetApp().RegisteredThreadCount(), 0u);
    wxGetApp().m_developRunning = 0;
}

// The real develop through the commands: the selected picture's file appears, and the status
// line shows the end.
class DevelopEndToEndTest : public DevelopCommandsTest {
protected:
    void SetUp() override
    {
        DevelopCommandsTest::SetUp();
        LXDevelop::SetPictureRoutineForTests({});
        wxGetApp().m_colorFolder = m_root + "/";
        wxGetApp().m_toneFolder = m_root + "/";
    }
};

TEST_F(DevelopEndToEndTest, ASelectedPictureIsDevelopedIntoItsFile)
{
    Open("real", {.settings = [](LXfileSettings& fs) { fs.m_lowResMode = 2; }});
    LXWriteText(m_out + "real.tif", "old");
    // The strip shows the folder the developed files go to: the new file joins it.
    wxGetApp().m_workingFolder = m_out;
    m_dialogs.QueueChoice(0);
    Command(10388);
    EXPECT_NE(LXReadText(m_out + "real.tif"), "old");
    EXPECT_TRUE(FileExists(m_low + "real_lo.tif"));
    wxStatusBar* status = m_frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetStatusText(8), "Developing done: 1 picture developed");
    ASSERT_EQ(wxGetApp().PictureCount(), 2);
    // Its thumbnail is made by the contact thread and handed over as an event: a busy machine
    // may take a while.
    for (int i = 0; i < 1000 && wxGetApp().GetPicture(1)->m_thumbnail == nullptr; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(20);
    }
    const LXpicture* joined = wxGetApp().GetPicture(1);
    EXPECT_EQ(LXLoadNarrow(joined->m_path), m_out + "real.tif");
    EXPECT_NE(LXField(joined->m_thumbnail), nullptr) << "its thumbnail was made";

    // The developed file carries no parameter record: it is no undeveloped picture.
    Command(10387);
    EXPECT_EQ(status->GetStatusText(8), "No pictures to develop");
}

// A developed file that cannot be written is told in words, with its path and why (the disk is
// full, the folder's file system is read-only), in a box that does not hold the window, and the
// status line says it too; nothing is left in the folder.
TEST_F(DevelopEndToEndTest, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    const struct {
        const char* name;
        LXTestDisk::Kind kind;
        const char* why;
    } cases[] = {
        {"a full disk", LXTestDisk::Full, "could not be written (No space left on device)"},
        {"a read-only disk", LXTestDisk::ReadOnly, "could not be written (Read-only file system)"},
    };
    Open("real", {.settings = [](LXfileSettings& fs) { fs.m_lowResMode = 2; }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LXTestDisk disk(m_out, c.kind);
        if (!disk.Mounted())
            GTEST_SKIP() << "no file system can be mounted here";
        m_dialogs.Clear();
        m_dialogs.QueueChoice(0);
        Command(10388);
        wxStatusBar* status = m_frame->GetStatusBar();
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->GetStatusText(8),
                  wxString("Developing done: 0 pictures developed, 1 not (last: real.tif ") + c.why + ")");
        LXPumpEventsUntil([this] { return !Requests(LXDialogKind::Message).empty(); }, 5000);
        std::vector<wxString> told;
        for (const LXDialogRequest& r : Requests(LXDialogKind::Message))
            told.push_back(r.caption + ": " + r.text);
        EXPECT_EQ(told, std::vector<wxString>{"Developing: The developed picture\n" + m_out + "real.tif\n" + c.why + "."});
        EXPECT_FALSE(FileExists(m_out + "real.tif"));
        EXPECT_TRUE(LXLeftTemporaryFiles(m_out).empty());
    }
}

// The user's road: five raw pictures of one grey scene in a folder, read as the folder reader
// reads them; the strip's thumbnails are clicked with the real pointer.
class DevelopRoadTest : public DevelopEndToEndTest {
protected:
    static constexpr double kNeutral[3] = {3000, 3000, 3000};
    static constexpr double kTinted[3] = {3000, 1500, 1000};

    // Writes p1 ... p5 (the white point of `neutralIndex` neutral, the others tinted), shows the
    // window and reads the folder until every thumbnail is made.
    void ReadFolderOfFive(int neutralIndex)
    {
        LXApp& app = wxGetApp();
        for (int i = 0; i < 5; ++i) {
            const double* white = i == neutralIndex ? kNeutral : kTinted;
            LXrawRecipe recipe;
            recipe.width = 96;
            recipe.height = 64;
            recipe.scene = [](int, int, int) { return std::uint16_t{1200}; };
            recipe.params = [white](PMTRS_STX& p) {
                for (int k = 0; k < 3; ++k)
                    p.afdWhtPtResetRGB[k] = p.afdWhtPtChangedRGBf[k] = white[k];
            };
            LXWriteTestRaw(m_raw, m_out, m_low, kStems[i], recipe);
        }
        m_frame->Show();
        app.m_workingFolder = m_raw;
        wxCommandEvent read(wxEVT_MENU, 10083);
        m_frame->GetEventHandler()->ProcessEvent(read);
        ASSERT_TRUE(LXPumpEventsUntil(
            [&] {
                if (app.PictureCount() != 5 || app.m_contactRunning)
                    return false;
                for (int i = 0; i < 5; ++i)
                    if (app.GetPicture(i)->m_state != 1)
                        return false;
                return true;
            },
            60000))
            << "the folder's five thumbnails are made";
        m_strip = m_frame->m_sideWindow->Thumbnails();
        ASSERT_NE(m_strip, nullptr);
    }

    wxPoint Centre(int i) const
    {
        m_strip->GetCellRect(i - m_strip->FirstVisibleRow() * m_strip->m_columns);
        return {(m_strip->m_cellLeft + m_strip->m_cellRight) / 2, (m_strip->m_cellTop + m_strip->m_cellBottom) / 2};
    }

    // A plain click on `current`, then Control clicks on `added`.
    void Select(int current, const std::vector<int>& added)
    {
        LXApp& app = wxGetApp();
        ASSERT_TRUE(LXRealClickAt(*m_strip, Centre(current)));
        ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_currentPicture == current; }, 20000));
        for (int i : added) {
            ASSERT_TRUE(LXRealClickAt(*m_strip, Centre(i), true));
            ASSERT_TRUE(LXPumpEventsUntil([&] { return app.GetPicture(i)->m_marked != 0; }, 20000)) << kStems[i];
        }
    }

    static bool DevelopDone() { return wxGetApp().RegisteredThreadCount() == 0 && !wxGetApp().m_developRunning; }

    const wxString kStems[5] = {"p1", "p2", "p3", "p4", "p5"};
    lxSideThumb* m_strip = nullptr;
};

// The user's road through the Pictures menu: the third picture carries a neutral white point,
// the others a tinted one. The user clicks the third in the strip (it is shown, and its balance
// becomes the current one), adds the first, second and fourth with Control held, and picks
// "Assign balance to selected pictures", then "Develop selected pictures" and last "Develop
// undeveloped pictures" from the shown menu bar. The files' records carry the third picture's
// balance, the four developed pictures have its colour as ImageMagick reads them, their
// thumbnails in the strip changed with them, and the fifth, never selected, keeps its tint.
TEST_F(DevelopRoadTest, SelectedPicturesTakeTheBalanceAndAreDevelopedFromTheRealMenu)
{
    LX_REQUIRE_TOOL("convert");
    LXApp& app = wxGetApp();
    const double* neutral = kNeutral;
    const double* tinted = kTinted;
    const wxString* stems = kStems;
    ASSERT_NO_FATAL_FAILURE(ReadFolderOfFive(2));
    ASSERT_NO_FATAL_FAILURE(Select(2, {0, 1, 3}));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_developParams.afdWhtPtResetRGB[1] == 3000.0; }, 20000))
        << "the third picture is shown with its balance";
    EXPECT_EQ(app.GetPicture(4)->m_marked, 0);

    auto thumbnail = [&](int i) {
        const LXpicture* p = app.GetPicture(i);
        return p->m_thumbnail != nullptr ? std::vector<std::uint8_t>(p->m_thumbnail, p->m_thumbnail + p->m_thumbBytes)
                                         : std::vector<std::uint8_t>();
    };
    std::vector<std::vector<std::uint8_t>> before;
    for (int i = 0; i < 5; ++i)
        before.push_back(thumbnail(i));
    ASSERT_FALSE(before[0].empty());
    ASSERT_NE(before[0], before[2]) << "a tinted thumbnail differs from the neutral one";

    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", "Assign balance to selected pictures"}));
    // The strip shows the change: the selected pictures' thumbnails are made again from their
    // new records, the fifth keeps its own.
    for (int i : {0, 1, 3})
        EXPECT_NE(thumbnail(i), before[static_cast<std::size_t>(i)]) << stems[i];
    EXPECT_EQ(thumbnail(4), before[4]);
    EXPECT_TRUE(LXPhotographWindow(*m_strip, m_root + "/develop-balance-strip.png", "develop-balance-strip.png"));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(stems[i]);
        LXpicture stored;
        ASSERT_TRUE(LXNamePicture(stored, m_raw + stems[i] + ".dng"));
        ASSERT_EQ(ReadHeaderOnly(&stored, &stored.m_header), 0);
        ASSERT_NE(LXField(stored.m_header.m_params), nullptr);
        const double* expected = i == 4 ? tinted : neutral;
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(LXField(stored.m_header.m_params->afdWhtPtResetRGB[k]), expected[k]) << k;
    }

    auto developDone = [] { return DevelopDone(); };
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", "Develop selected pictures"}));
    ASSERT_TRUE(LXPumpEventsUntil(developDone, 120000));
    Drain();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(FileExists(m_out + stems[i] + ".tif"), i != 4) << stems[i];
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", "Develop undeveloped pictures"}));
    ASSERT_TRUE(LXPumpEventsUntil(developDone, 120000));
    Drain();
    ASSERT_TRUE(FileExists(m_out + "p5.tif"));

    // ImageMagick's mean of each developed picture, as shares of its three channels.
    auto colour = [&](const wxString& stem, double share[3]) {
        const LXToolResult r = LXRunTool({"convert", (m_out + stem + ".tif").utf8_string(), "-scale", "1x1", "-format",
                                          "%[fx:r] %[fx:g] %[fx:b]", "info:"});
        double c[3] = {0, 0, 0};
        ASSERT_EQ(std::sscanf(r.output.c_str(), "%lf %lf %lf", &c[0], &c[1], &c[2]), 3) << r.output;
        const double sum = c[0] + c[1] + c[2];
        ASSERT_GT(sum, 0.05) << stem << " is black";
        for (int k = 0; k < 3; ++k)
            share[k] = c[k] / sum;
    };
    double reference[3];
    colour("p3", reference);
    for (int i : {0, 1, 3, 4}) {
        SCOPED_TRACE(stems[i]);
        double share[3];
        colour(stems[i], share);
        double apart = 0;
        for (int k = 0; k < 3; ++k)
            apart = std::max(apart, std::abs(share[k] - reference[k]));
        if (i == 4)
            EXPECT_GT(apart, 0.03) << "the picture left out keeps its tint";
        else
            EXPECT_LT(apart, 0.005) << "the colour of the balanced picture";
    }
}

// The strip's own menu on a picture of the selection: the user selects the first four pictures,
// right-clicks the third (not the current one) and picks "Develop selected pictures" from the
// shown popup. The four are developed, the fifth is not: the right-click made the third current
// without dropping the others from the selection.
TEST_F(DevelopRoadTest, TheStripsMenuOnASelectedPictureDevelopsTheWholeSelection)
{
    LXApp& app = wxGetApp();
    ASSERT_NO_FATAL_FAILURE(ReadFolderOfFive(0));
    ASSERT_NO_FATAL_FAILURE(Select(0, {1, 2, 3}));
    ASSERT_TRUE(LXPickPopupItem(
        [&] {
            ASSERT_TRUE(LXRealClickAt(*m_strip, Centre(2), false, 3));
            // The popup shows and is answered inside the right-click; its command is posted.
            ASSERT_TRUE(LXPumpEventsUntil([&] { return FileExists(m_out + "p3.tif") && DevelopDone(); }, 120000));
        },
        {"Develop selected pictures"}));
    ASSERT_TRUE(LXPumpEventsUntil([] { return DevelopDone(); }, 120000));
    Drain();
    EXPECT_EQ(app.m_currentPicture, 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(FileExists(m_out + kStems[i] + ".tif"), i != 4) << kStems[i];
}

}  // namespace
