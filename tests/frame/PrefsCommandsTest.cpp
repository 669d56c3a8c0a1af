// The Init, Save and Load Preferences commands of the main window, in a program folder of the
// test's own: which file each item touches, what it asks, what it copies, and that a file of the
// wrong size for its kind is refused with the current file left byte for byte as it was.

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/listbox.h>

#include "FrameTestSupport.h"
#include "ground/records/LXDates.h"
#include "common/LXProgramFolderScope.h"
#include "engine/devices/LXShutterProgram.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXPrefsFiles.h"
#include "engine/settings/LXSetTable.h"
#include "ui/settings/lxErrorDialog.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const wxString& path)
{
    std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const wxString& path, const Bytes& bytes)
{
    std::ofstream out(std::string(path.utf8_str()), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// size bytes of a recognisable pattern.
Bytes Pattern(std::size_t size, std::uint8_t seed)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

// What a report dialog showed before the test ended it.
struct ShownReport {
    bool shown = false;
    wxString title;
    std::vector<wxString> lines;
};

// Ends the next modal report dialog with OK once it is up, recording it.
void EndReportWhenShown(ShownReport& report)
{
    wxTheApp->CallAfter([&report] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<lxErrorDialog*>(w);
            if (dialog == nullptr || !dialog->IsModal())
                continue;
            report.shown = true;
            report.title = dialog->GetTitle();
            for (unsigned i = 0; i < dialog->m_listBox->GetCount(); ++i)
                report.lines.push_back(dialog->m_listBox->GetString(i));
            dialog->EndModal(wxID_OK);
            return;
        }
        EndReportWhenShown(report);
    });
}

}  // namespace

class PrefsCommandsTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        ASSERT_TRUE(m_folders.Enter(m_programFolder));
        wxString err;
        ASSERT_TRUE(app.LoadPrefs(err)) << err;
        ASSERT_TRUE(app.LoadNShotTables());
        ASSERT_TRUE(app.LoadNLightSets());
        ASSERT_TRUE(app.CheckCaptureSets());
        MakeFrame();
        m_dialogs.Clear();
    }

    void TearDown() override
    {
        m_folders.Leave();
        LXFrameTest::TearDown();
    }

    static wxString DataPath(int fileId)
    {
        wxString path;
        wxGetApp().GetDataFilePath(fileId, path);
        return path;
    }

    // Answers the next file chooser with path (empty: cancelled).
    void AnswerChooser(const wxString& path)
    {
        LXDialogAnswer a;
        a.accepted = !path.empty();
        a.path = path;
        m_dialogs.QueueAnswer(a);
    }

    std::vector<LXDialogRequest> Messages() const
    {
        std::vector<LXDialogRequest> out;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.kind == LXDialogKind::Message)
                out.push_back(r);
        return out;
    }

    LXProgramFolderScope m_folders;
};

TEST_F(PrefsCommandsTest, InitRemovesTheFileAndRebuildsTheHeldOnes)
{
    struct Case {
        int id;
        int fileId;
        bool rebuilt;  // the command itself writes the defaults again
    };
    const Case cases[] = {
        {10311, kLXFileOptions, true},     {10312, kLXFileCapture, false}, {10313, kLXFileNShotAlias, true},
        {10314, kLXFileNLight, true},      {10315, kLXFileCustom, false},  {10316, kLXFileIptc, false},
        {10317, kLXFileMeter, false},      {10318, kLXFileSharpen, false}, {10319, kLXFileCrop, false},
        {10320, kLXFileMeasure, false},
    };
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        const wxString path = DataPath(c.fileId);
        const std::size_t unit = LXPrefsRecordSize(c.fileId);
        WriteBytes(path, Pattern(c.fileId == kLXFileNShotAlias ? unit * kNShotTableCount : unit, 9));
        // Held values that differ from the defaults, so the reload shows.
        app.m_iptcPrependAfterRead = 1;
        std::memset(&app.m_nshotTables[0], 0x5A, sizeof(NShotTable));
        PostMenu(c.id);
        EXPECT_TRUE(Messages().empty()) << c.id;
        const Bytes now = ReadBytes(path);
        if (c.rebuilt) {
            EXPECT_TRUE(wxFileName::FileExists(path)) << c.id;
            EXPECT_NE(now, Pattern(now.size(), 9)) << c.id;
        } else {
            EXPECT_FALSE(wxFileName::FileExists(path)) << c.id;
        }
        if (c.fileId == kLXFileOptions) {
            EXPECT_EQ(now.size(), kLXPrefsFileSize);
            EXPECT_EQ(app.m_iptcPrependAfterRead, 0);
        }
        if (c.fileId == kLXFileNShotAlias) {
            EXPECT_EQ(now.size(), sizeof(NShotTable) * kNShotTableCount);
            EXPECT_EQ(0, std::memcmp(&app.m_nshotTables[0], now.data(), sizeof(NShotTable)));
        }
    }

    // The capture sets come back on their next use.
    EXPECT_TRUE(app.CheckCaptureSets());
    EXPECT_TRUE(wxFileName::FileExists(DataPath(kLXFileCapture)));

    // The submenu's own id does nothing.
    const Bytes before = ReadBytes(DataPath(kLXFileOptions));
    PostMenu(10309);
    EXPECT_EQ(ReadBytes(DataPath(kLXFileOptions)), before);
}

TEST_F(PrefsCommandsTest, SaveCopiesTheFileWhereTheUserNamesIt)
{
    struct Case {
        int id;
        int fileId;
        const char* label;
    };
    const Case cases[] = {
        {10323, kLXFileOptions, "Options + Settings"}, {10327, kLXFileCapture, "Capture Controls"},
        {10324, kLXFileNShotAlias, "N-Shot Table"},    {10325, kLXFileNLight, "N-Light Sets"},
        {10326, kLXFileCustom, "Custom Metadata"},     {10328, kLXFileIptc, "IPTC MetaData"},
        {10329, kLXFileMeter, "Meter Range"},          {10330, kLXFileSharpen, "Sharpen"},
        {10331, kLXFileCrop, "Crop"},                  {10332, kLXFileMeasure, "Measurement"},
    };
    LXApp& app = wxGetApp();
    // The settings held now, not those last written, are what a save of the preferences copies.
    app.m_iptcPrependAfterRead = 1;
    const wxString elsewhere = TempPath("elsewhere");
    ASSERT_TRUE(wxFileName::Mkdir(elsewhere, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    for (const Case& c : cases) {
        const wxString source = DataPath(c.fileId);
        if (!wxFileName::FileExists(source))
            WriteBytes(source, Pattern(LXPrefsRecordSize(c.fileId) * 2, static_cast<std::uint8_t>(c.id)));
        const wxString kind = app.KindName(c.fileId);
        const wxString target = elsewhere + "/" + kind + "_copy.bin";
        m_dialogs.Clear();
        AnswerChooser(target);
        PostMenu(c.id);
        ASSERT_GE(m_dialogs.Requests().size(), 2u) << c.id;
        const LXDialogRequest& chooser = m_dialogs.Requests()[0];
        EXPECT_EQ(chooser.kind, LXDialogKind::FileSave) << c.id;
        EXPECT_EQ(chooser.caption, wxString("Save Preferences -> ") + c.label) << c.id;
        EXPECT_EQ(chooser.defaultFile, kind + "_" + DateStamp()) << c.id;
        EXPECT_TRUE(chooser.defaultPath.EndsWith(kind)) << c.id;
        EXPECT_TRUE(chooser.defaultPath.StartsWith(app.m_prefsKeepFolder)) << c.id;
        EXPECT_EQ(chooser.wildcard, "Binary Files (*.bin)|*.bin;*.BIN") << c.id;
        EXPECT_TRUE(chooser.style & wxFD_OVERWRITE_PROMPT) << c.id;
        EXPECT_EQ(ReadBytes(target), ReadBytes(source)) << c.id;
        const LXDialogRequest& result = m_dialogs.Requests()[1];
        EXPECT_EQ(result.text, "Copy successful: \n" + kind + "Data to " + kind + "_copy") << c.id;
        EXPECT_EQ(result.caption, "") << c.id;
    }
    EXPECT_EQ(ReadBytes(elsewhere + "/ZP_Options_V03_copy.bin").at(19), 1);

    // Cancelling the chooser copies nothing and says nothing.
    m_dialogs.Clear();
    AnswerChooser(wxString());
    PostMenu(10327);
    EXPECT_EQ(m_dialogs.Requests().size(), 1u);
}

TEST_F(PrefsCommandsTest, SaveOfThePreferencesStopsWhenTheyCannotBeWritten)
{
    // A folder where the preferences file should be: the settings cannot be written, so the
    // stale file must not be copied out as the current one.
    LXApp& app = wxGetApp();
    const wxString prefs = DataPath(kLXFileOptions);
    ASSERT_TRUE(wxRemoveFile(prefs));
    ASSERT_TRUE(wxFileName::Mkdir(prefs));
    AnswerChooser(TempPath("out.bin"));
    PostMenu(10323);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].caption, "Error Message");
    EXPECT_TRUE(m_dialogs.Requests().size() == 1) << "no chooser after the failed write";
    EXPECT_FALSE(wxFileName::FileExists(TempPath("out.bin")));
    wxFileName::Rmdir(prefs);
    EXPECT_EQ(app.m_prefsFolder + "ZP_Options_V03Data.bin", prefs);
}

TEST_F(PrefsCommandsTest, LoadReplacesTheFileOnlyWhenItFitsItsKind)
{
    struct Case {
        const char* name;
        int id;
        int fileId;
        std::size_t size;
        bool loaded;
    };
    const std::size_t table = sizeof(NShotTable);
    const Case cases[] = {
        {"preferences file", 10335, kLXFileOptions, kLXPrefsFileSize, true},
        {"preferences file one byte short", 10335, kLXFileOptions, kLXPrefsFileSize - 1, false},
        {"preferences file one byte long", 10335, kLXFileOptions, kLXPrefsFileSize + 1, false},
        {"26 N-shot tables", 10337, kLXFileNShotAlias, table * 26, true},
        {"25 N-shot tables", 10337, kLXFileNShotAlias, table * 25, false},
        {"three capture sets", 10336, kLXFileCapture, LXPrefsRecordSize(kLXFileCapture) * 3, true},
        {"capture sets and a part", 10336, kLXFileCapture, LXPrefsRecordSize(kLXFileCapture) * 3 + 10, false},
        {"empty sharpen table", 10342, kLXFileSharpen, 0, false},
        {"two measurement sets", 10344, kLXFileMeasure, LXPrefsRecordSize(kLXFileMeasure) * 2, true},
    };
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        const wxString target = DataPath(c.fileId);
        if (!wxFileName::FileExists(target))
            WriteBytes(target, Pattern(LXPrefsRecordSize(c.fileId), 3));
        const Bytes before = ReadBytes(target);
        Bytes offered = Pattern(c.size, 11);
        // A file that is loaded is read as settings and must hold sound ones: the program's own
        // preferences, and its own N-shot tables with the first moved to the end.
        if (c.loaded && c.fileId == kLXFileOptions && ReadBytes(target).size() == c.size)
            offered = ReadBytes(target);
        if (c.loaded && c.fileId == kLXFileNShotAlias) {
            const auto* tables = reinterpret_cast<const std::uint8_t*>(app.m_nshotTables);
            offered.assign(tables + table, tables + c.size);
            offered.insert(offered.end(), tables, tables + table);
        }
        if (c.fileId == kLXFileOptions && c.size >= 20)
            offered[19] = 1;  // the IPTC reader's option, seen after the reload
        const wxString source = TempPath(wxString::Format("offered-%zu.bin", c.size));
        WriteBytes(source, offered);
        app.m_iptcPrependAfterRead = 0;
        m_dialogs.Clear();
        AnswerChooser(source);
        PostMenu(c.id);
        ASSERT_EQ(m_dialogs.Requests().size(), 2u) << c.name;
        EXPECT_EQ(m_dialogs.Requests()[0].kind, LXDialogKind::FileOpen) << c.name;
        EXPECT_TRUE(m_dialogs.Requests()[0].caption.StartsWith("Load Preferences -> ")) << c.name;
        const wxString message = m_dialogs.Requests()[1].text;
        if (c.loaded) {
            EXPECT_EQ(ReadBytes(target), offered) << c.name;
            EXPECT_TRUE(message.StartsWith("Copy successful: \n")) << c.name;
        } else {
            EXPECT_EQ(ReadBytes(target), before) << c.name;
            EXPECT_TRUE(message.StartsWith("Copy failed:     \n")) << c.name;
        }
        // The preferences are read again from the file now in place, loaded or kept.
        if (c.fileId == kLXFileOptions) {
            EXPECT_EQ(app.m_iptcPrependAfterRead, c.loaded ? 1 : before.at(19)) << c.name;
        }
        if (c.fileId == kLXFileNShotAlias && c.loaded) {
            EXPECT_EQ(0, std::memcmp(&app.m_nshotTables[0], offered.data(), table)) << c.name;
        }
    }
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Load Preferences -> Measure");
}

TEST_F(PrefsCommandsTest, SaveAllAndLoadAllKeepNamedCopiesOfTheWholeFolder)
{
    LXApp& app = wxGetApp();
    WriteBytes(DataPath(kLXFileSharpen), Pattern(LXPrefsRecordSize(kLXFileSharpen) * 4, 1));
    app.m_iptcPrependAfterRead = 1;

    // Save all: the current settings are written, then every file is copied into the named folder.
    LXDialogAnswer name;
    name.accepted = true;
    name.path = "Studio A";
    m_dialogs.QueueAnswer(name);
    ShownReport saved;
    EndReportWhenShown(saved);
    PostMenu(10322);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].kind, LXDialogKind::TextEntry);
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Please enter name of folder");
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Saving all Preferences");
    EXPECT_EQ(m_dialogs.Requests()[0].defaultFile, "ZPdataPrefs_" + DateStamp());
    const wxString set = app.m_prefsSetsFolder + "Studio A/";
    wxArrayString names;
    app.ListFiles(app.m_prefsFolder, "*", names);
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(saved.shown);
    EXPECT_EQ(saved.title, "SAVE All Preferences");
    ASSERT_EQ(saved.lines.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(saved.lines[i], "Successful: " + names[i]);
        EXPECT_EQ(ReadBytes(set + names[i]), ReadBytes(app.m_prefsFolder + names[i])) << names[i];
    }
    EXPECT_EQ(ReadBytes(set + "ZP_Options_V03Data.bin").at(19), 1);

    // Load all from that folder, changed: one good table, an extra file, and a preferences file
    // one byte short, which is refused and leaves the current one as it is.
    WriteBytes(set + "ZP_Sharpen_V00Data.bin", Pattern(LXPrefsRecordSize(kLXFileSharpen) * 2, 77));
    WriteBytes(set + "notes.bin", Pattern(10, 5));
    WriteBytes(set + "ZP_Options_V03Data.bin", Pattern(kLXPrefsFileSize - 1, 2));
    const Bytes prefsBefore = ReadBytes(DataPath(kLXFileOptions));
    m_dialogs.Clear();
    LXDialogAnswer folder;
    folder.accepted = true;
    folder.path = set;
    m_dialogs.QueueAnswer(folder);
    ShownReport loaded;
    EndReportWhenShown(loaded);
    PostMenu(10334);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].kind, LXDialogKind::Folder);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "SELECT FOLDER FROM ZPdataChoicesSets");
    EXPECT_TRUE(loaded.shown);
    EXPECT_EQ(loaded.title, "LOAD All Preferences");
    EXPECT_NE(std::find(loaded.lines.begin(), loaded.lines.end(), "Failed:     ZP_Options_V03Data.bin"),
              loaded.lines.end());
    EXPECT_NE(std::find(loaded.lines.begin(), loaded.lines.end(), "Successful: notes.bin"), loaded.lines.end());
    EXPECT_NE(std::find(loaded.lines.begin(), loaded.lines.end(), "Successful: ZP_Sharpen_V00Data.bin"),
              loaded.lines.end());
    EXPECT_EQ(ReadBytes(DataPath(kLXFileOptions)), prefsBefore);
    EXPECT_EQ(ReadBytes(DataPath(kLXFileSharpen)), Pattern(LXPrefsRecordSize(kLXFileSharpen) * 2, 77));
    EXPECT_EQ(ReadBytes(app.m_prefsFolder + "notes.bin"), Pattern(10, 5));

    // Save all into an existing folder overwrites its files of the same names.
    m_dialogs.Clear();
    m_dialogs.QueueAnswer(name);
    ShownReport again;
    EndReportWhenShown(again);
    PostMenu(10322);
    EXPECT_EQ(ReadBytes(set + "ZP_Options_V03Data.bin"), ReadBytes(DataPath(kLXFileOptions)));
}

TEST_F(PrefsCommandsTest, CancelledAllCommandsChangeNothing)
{
    LXApp& app = wxGetApp();
    wxArrayString before;
    app.ListFiles(app.m_prefsFolder, "*", before);
    wxArrayString setsBefore;
    app.ListSubfolders(app.m_prefsSetsFolder, setsBefore);
    for (int id : {10322, 10334}) {
        m_dialogs.Clear();
        LXDialogAnswer cancel;
        m_dialogs.QueueAnswer(cancel);
        PostMenu(id);
        EXPECT_EQ(m_dialogs.Requests().size(), 1u) << id;
        wxArrayString after;
        app.ListFiles(app.m_prefsFolder, "*", after);
        EXPECT_EQ(after, before) << id;
        wxArrayString setsAfter;
        app.ListSubfolders(app.m_prefsSetsFolder, setsAfter);
        EXPECT_EQ(setsAfter, setsBefore) << id;
    }
}

TEST_F(PrefsCommandsTest, InitAllRebuildsAnEmptiedFolder)
{
    LXApp& app = wxGetApp();
    WriteBytes(DataPath(kLXFileSharpen), Pattern(LXPrefsRecordSize(kLXFileSharpen), 1));
    app.m_iptcPrependAfterRead = 1;
    // The files go for good: without Yes nothing is removed, with it all of them.
    for (const int answer : {wxNO, wxCANCEL, wxYES}) {
        m_dialogs.Clear();
        m_dialogs.QueueButton(answer);
        PostMenu(10310);
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        EXPECT_EQ(m_dialogs.Requests()[0].caption, "Init All Preferences");
        EXPECT_EQ(m_dialogs.Requests()[0].style & wxNO_DEFAULT, wxNO_DEFAULT);
        EXPECT_EQ(wxFileName::FileExists(DataPath(kLXFileSharpen)), answer != wxYES) << answer;
    }
    EXPECT_FALSE(wxFileName::FileExists(DataPath(kLXFileSharpen)));
    EXPECT_EQ(ReadBytes(DataPath(kLXFileOptions)).size(), kLXPrefsFileSize);
    EXPECT_EQ(ReadBytes(DataPath(kLXFileNShotAlias)).size(), sizeof(NShotTable) * kNShotTableCount);
    EXPECT_TRUE(wxFileName::FileExists(DataPath(kLXFileNLight)));
    EXPECT_TRUE(wxFileName::FileExists(DataPath(kLXFileCapture)));
    EXPECT_EQ(app.m_iptcPrependAfterRead, 0);
}

// What the device detection learnt of the attached lens holds after the preferences file is
// rebuilt (Init), replaced by a file saved with another lens (Load) and replaced with the whole
// folder (Load all): the lens's range, names and counters stay as detected.
TEST_F(PrefsCommandsTest, InitAndLoadKeepTheDetectedLens)
{
    LXApp& app = wxGetApp();
    // Another lens's preferences: its range and name, saved beside.
    app.m_lensMinFIndex = 70;
    app.m_lensMaxFIndex = 100;
    LXStoreNarrow(app.m_lensName, "OTHER LENS");
    app.m_apertureCode = 25;
    wxString err;
    ASSERT_TRUE(app.WritePrefs(err)) << err;
    const wxString other = TempPath("other-lens.bin");
    WriteBytes(other, ReadBytes(DataPath(kLXFileOptions)));
    const wxString otherSet = app.m_prefsSetsFolder + "Other lens/";
    ASSERT_TRUE(MakeDirectories(otherSet));
    WriteBytes(otherSet + wxFileName(DataPath(kLXFileOptions)).GetFullName(), ReadBytes(other));

    // The lens attached now, as its detection filled the block.
    auto detect = [&app] {
        app.m_lensMinFIndex = 30;  // f/2.8
        app.m_lensMaxFIndex = 110;
        app.m_lensMinF = 2.8;
        app.m_lensMaxF = 45;
        app.m_lensFocal = 150;
        app.m_irisMin = 0;
        app.m_irisMax = 60;
        app.shutterCount = 1234;
        LXStoreNarrow(app.m_lensName, "SIM LENS 150");
        LXStoreNarrow(app.m_shutterName, "SIM SHUTTER");
    };
    struct Step {
        const char* name;
        int id;
        std::function<void()> answer;
    };
    ShownReport report;
    const Step steps[] = {
        {"Init > Options + Settings", 10311, [] {}},
        {"Load > General Settings", 10335, [&] { AnswerChooser(other); }},
        {"Load > All Preferences", 10334,
         [&] {
             LXDialogAnswer folder;
             folder.accepted = true;
             folder.path = otherSet;
             m_dialogs.QueueAnswer(folder);
             EndReportWhenShown(report);
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        detect();
        app.m_apertureCode = 0;
        m_dialogs.Clear();
        s.answer();
        PostMenu(s.id);
        EXPECT_EQ(+app.m_lensMinFIndex, 30);
        EXPECT_EQ(+app.m_lensMaxFIndex, 110);
        EXPECT_DOUBLE_EQ(LXField(app.m_lensMinF), 2.8);
        EXPECT_DOUBLE_EQ(LXField(app.m_lensFocal), 150.0);
        EXPECT_EQ(+app.shutterCount, 1234);
        EXPECT_EQ(LXLoadNarrow(app.m_lensName), "SIM LENS 150");
        EXPECT_EQ(LXLoadNarrow(app.m_shutterName), "SIM SHUTTER");
        // A stored aperture position this lens does not have is brought within its range, and
        // the aperture value follows the lens.
        EXPECT_LE(+app.m_apertureCode, 110 - 30);
        EXPECT_NEAR(LXField(app.m_apertureValue), LXProgramValue(LXFNumberText(30 + app.m_apertureCode)), 1e-9);
    }
}
