// Carrying the change dialog's folders, formats and develop settings from the current picture to
// the others (commands 10140 and 10141): which pictures change, how their files are written, and
// the pictures a failure leaves unchanged, named in the report.

#include <wx/filefn.h>
#include <wx/filename.h>

#include "JobCloseSupport.h"
#include "ChangePropsTestSupport.h"
#include "TestDisks.h"
#include "ui/batch/lxChangeDialog.h"
#include "common/LXTypeKeys.h"
#include "formats/processing/LXToneCurves.h"

namespace {

class ChangeJobTest : public LXChangeTest {
protected:
    LXPictureRecipe Pic(const wxString& name, const wxString& processedFolder, const wxString& lowFolder = "low")
    {
        LXPictureRecipe s;
        s.file = "raw/" + name + ".dng";
        s.processed = processedFolder + "/" + name + ".tif";
        s.lowres = lowFolder + "/" + name + ".jpg";
        return s;
    }

    // Runs the command; act works the dialog and ends it.
    LXShownReport Run(int id, const std::function<void(lxChangeDialog&)>& act)
    {
        LXShownReport report;
        EndReportWhenShown(report);
        ActWhenModal<lxChangeDialog>([act](lxChangeDialog& d) { act(d); });
        Command(id);
        return report;
    }

    wxString Processed(int i) { return LXLoadNarrow(Picture(i).m_header.m_fileSettings.processedPath); }
    wxString Lowres(int i) { return LXLoadNarrow(Picture(i).m_header.m_fileSettings.lowresPath); }

    // The picture's records in memory are what its file holds.
    void ExpectFileMatchesMemory(int i, const wxString& file)
    {
        SCOPED_TRACE(file);
        const auto h = FileHeader(file);
        EXPECT_EQ(std::memcmp(h->m_params, Picture(i).m_header.m_params, sizeof(PMTRS_STX)), 0);
        EXPECT_EQ(std::memcmp(&h->m_fileSettings, &Picture(i).m_header.m_fileSettings, sizeof(LXfileSettings)), 0);
    }

    std::vector<wxString> ProgressTexts() const
    {
        std::vector<wxString> texts;
        for (const LXDialogRequest& r : Requests(LXDialogKind::Progress))
            texts.push_back(r.text);
        return texts;
    }
};

// Folder properties: a picture in another folder moves its derived files into the reference
// folders with its own name and extension, and its folder base becomes the drive root; one
// already there, and one not taking part, keep theirs. Every file is updated in place.
TEST_F(ChangeJobTest, FolderModeGivesOtherPicturesTheReferenceFolders)
{
    AddRecipe(Pic("A", "dev"), false, 1);                  // current
    AddRecipe(Pic("B", "other", "otherlow"), true, 2);     // moves
    LXPictureRecipe c = Pic("C", "new");
    c.processed = "new/C.TIFF";
    AddRecipe(c, true, 3);                                 // already in the new folder
    AddRecipe(Pic("D", "other"), false, 4);                // not selected
    std::map<wxString, ino_t> inodes;
    for (const char* f : {"raw/A.dng", "raw/B.dng", "raw/C.dng", "raw/D.dng"})
        inodes[f] = Inode(f);
    const std::vector<std::uint8_t> dBytes = LXFileBytes(TempPath("raw/D.dng"));

    m_chooser = TempPath("new");
    const LXShownReport report = Run(10140, [](lxChangeDialog& d) {
        EXPECT_EQ(d.GetTitle(), "Change Folder Properties");
        Press(d.m_pictureButton);
        Press(d.FindWindow(lxChangeDialog::kChangeSelected));
    });
    EXPECT_FALSE(report.shown);
    EXPECT_EQ(Processed(0), TempPath("new/A.tif"));
    EXPECT_EQ(Processed(1), TempPath("new/B.tif"));
    EXPECT_EQ(Lowres(1), TempPath("low/B.jpg"));
    wxString home = m_home;
    EXPECT_EQ(LXLoadNarrow(Picture(1).m_header.m_fileSettings.processedBase), EnsureTrailingBackslash(home));
    EXPECT_EQ(Processed(2), TempPath("new/C.TIFF"));
    EXPECT_EQ(LXLoadNarrow(Picture(2).m_header.m_fileSettings.processedBase), "");
    EXPECT_EQ(Processed(3), TempPath("other/D.tif"));
    EXPECT_EQ(LXFileBytes(TempPath("raw/D.dng")), dBytes);
    for (int i = 0; i < 3; ++i)
        ExpectFileMatchesMemory(i, wxString::Format("raw/%c.dng", 'A' + i));
    for (const auto& [file, inode] : inodes)
        EXPECT_EQ(Inode(file), inode) << file;
    // The status line keeps the last picture read; the progress ends with "Completed." once.
    EXPECT_EQ(Status(8), "Reading: C.dng");
    const std::vector<wxString> progress = ProgressTexts();
    EXPECT_EQ(std::count(progress.begin(), progress.end(), "Completed."), 1);
    LXExpectOutsideReadersAccept(TempPath("raw/B.dng"));
}

// Folder properties through the real dialog and keyboard: the short dialog shows only the
// folder and file-type rows; unchecking "Create Lows Res File" with the space bar and pressing
// "Change Selected" stores that one byte in the current picture's file and nothing else; a
// selected picture in another folder moves its files' paths in place; one the change leaves as
// it is is not written at all.
TEST_F(ChangeJobTest, FolderModeThroughTheKeyboardWritesOnlyWhatChanged)
{
    AddRecipe(Pic("A", "dev"), false, 1);              // current; its low-res companion is on (3)
    AddRecipe(Pic("B", "other", "otherlow"), true, 2); // selected, in other folders
    AddRecipe(Pic("C", "dev"), true, 3);               // selected, already in the reference folders
    const std::vector<std::uint8_t> aBytes = LXFileBytes(TempPath("raw/A.dng"));
    const auto aBefore = FileHeader("raw/A.dng");
    const std::vector<std::uint8_t> cBytes = LXFileBytes(TempPath("raw/C.dng"));
    const ino_t a = Inode("raw/A.dng"), b = Inode("raw/B.dng");
    const std::vector<std::uint8_t> bParams(reinterpret_cast<const std::uint8_t*>(Picture(1).m_header.m_params),
                                            reinterpret_cast<const std::uint8_t*>(Picture(1).m_header.m_params) +
                                                sizeof(PMTRS_STX));
    // An old modification time, which any write would replace.
    const wxDateTime old(1, wxDateTime::Jan, 2020, 12, 0, 0);
    ASSERT_TRUE(wxFileName(TempPath("raw/C.dng")).SetTimes(&old, &old, nullptr));

    const LXShownReport report = Run(10140, [&](lxChangeDialog& d) {
        EXPECT_EQ(d.GetTitle(), "Change Folder Properties");
        ShootDialog(d, m_root, "change-folder-properties-keys");
        EXPECT_EQ(d.GetSize(), wxSize(590, 200));
        const wxRect client(wxPoint(0, 0), d.GetClientSize());
        for (wxWindow* w : {d.FindWindow(lxChangeDialog::kChangeSelected), d.FindWindow(lxChangeDialog::kChangeAll),
                            d.FindWindow(lxChangeDialog::kCancel), static_cast<wxWindow*>(d.m_pictureText),
                            static_cast<wxWindow*>(d.m_formatChoice), static_cast<wxWindow*>(d.m_lowResCheck),
                            static_cast<wxWindow*>(d.m_lowResText), static_cast<wxWindow*>(d.m_lowFormatChoice)}) {
            EXPECT_TRUE(w->IsShown()) << w->GetLabel();
            EXPECT_TRUE(client.Contains(w->GetRect())) << w->GetLabel() << " lies outside the dialog";
        }
        for (wxWindow* w : {static_cast<wxWindow*>(d.m_monoCheck), static_cast<wxWindow*>(d.m_chipChoice),
                            static_cast<wxWindow*>(d.m_colourChoice), static_cast<wxWindow*>(d.m_contrastChoice),
                            static_cast<wxWindow*>(d.m_pushChoice), static_cast<wxWindow*>(d.m_toneText),
                            static_cast<wxWindow*>(d.m_renderChoice)})
            EXPECT_FALSE(w->IsShown()) << "a develop row in the folder mode";
        EXPECT_EQ(d.m_lowResCheck->GetLabel(), "Create Lows Res File");
        ASSERT_TRUE(d.m_lowResCheck->GetValue());
        ASSERT_TRUE(LXFocusOn(d.m_lowResCheck));
        LXPressKey(WXK_SPACE);
        ASSERT_TRUE(LXPumpEventsUntil([&] { return !d.m_lowResCheck->GetValue(); }, 5000));
        wxWindow* change = d.FindWindow(lxChangeDialog::kChangeSelected);
        ASSERT_TRUE(LXFocusOn(change));
        LXPressKey(WXK_SPACE);
        LXPumpEventsUntil([&] { return !d.IsModal(); }, 5000);
    });
    EXPECT_FALSE(report.shown);

    // A: the low-res mode byte 3 became 1, in place.
    EXPECT_EQ(Picture(0).m_header.m_fileSettings.m_lowResMode, 1);
    ExpectFileMatchesMemory(0, "raw/A.dng");
    // The records as read back: the develop record byte for byte, the settings but for that byte.
    const auto aAfter = FileHeader("raw/A.dng");
    EXPECT_EQ(std::memcmp(aBefore->m_params, aAfter->m_params, sizeof(PMTRS_STX)), 0);
    LXfileSettings expected;
    std::memcpy(&expected, &aBefore->m_fileSettings, sizeof expected);
    expected.m_lowResMode = 1;
    EXPECT_EQ(std::memcmp(&expected, &aAfter->m_fileSettings, sizeof expected), 0);
    // Every other byte of the file is as it was: the settings record goes back over its slot
    // with the file's own bytes but for that one.
    const std::vector<std::uint8_t> aAfterBytes = LXFileBytes(TempPath("raw/A.dng"));
    ASSERT_EQ(aAfterBytes.size(), aBytes.size());
    const auto* record = reinterpret_cast<const std::uint8_t*>(&aBefore->m_fileSettings);
    const auto slot = std::search(aBytes.begin(), aBytes.end(), record, record + offsetof(LXfileSettings, m_lowResMode));
    ASSERT_NE(slot, aBytes.end()) << "the settings record in the file";
    const std::size_t lowResAt = static_cast<std::size_t>(slot - aBytes.begin()) + offsetof(LXfileSettings, m_lowResMode);
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < aBytes.size(); ++i)
        if (aAfterBytes[i] != aBytes[i])
            changed.push_back(i);
    EXPECT_EQ(changed, std::vector<std::size_t>{lowResAt}) << "the bytes the update changed";
    EXPECT_EQ(aAfterBytes[lowResAt], 1);
    EXPECT_EQ(Inode("raw/A.dng"), a);
    // B: its derived files move to the reference folders; its develop settings stay byte for byte.
    EXPECT_EQ(Processed(1), TempPath("dev/B.tif"));
    EXPECT_EQ(Lowres(1), TempPath("low/B.jpg"));
    EXPECT_EQ(Picture(1).m_header.m_fileSettings.m_lowResMode, 3) << "the folder mode carries folders only";
    const auto bFile = FileHeader("raw/B.dng");
    EXPECT_EQ(std::memcmp(bFile->m_params, bParams.data(), bParams.size()), 0);
    ExpectFileMatchesMemory(1, "raw/B.dng");
    EXPECT_EQ(Inode("raw/B.dng"), b);
    // C: nothing to change, nothing written.
    EXPECT_EQ(LXFileBytes(TempPath("raw/C.dng")), cBytes);
    EXPECT_EQ(wxFileName(TempPath("raw/C.dng")).GetModificationTime(), old) << "the unchanged file was written";
}

// Developer properties, contrast only: every picture taking part gets the density and its tone
// table, tone-curve name and sectors rebuilt; the files keep their inodes.
TEST_F(ChangeJobTest, ContrastChangeRebuildsTheToneOfEveryPictureInPlace)
{
    AddRecipe(Pic("A", "dev"), false, 1);
    AddRecipe(Pic("B", "other"), true, 2);
    AddRecipe(Pic("C", "dev"), false, 3);
    const ino_t a = Inode("raw/A.dng"), b = Inode("raw/B.dng");
    const std::vector<std::uint8_t> cBytes = LXFileBytes(TempPath("raw/C.dng"));
    std::vector<std::uint16_t> oldTone(Picture(1).m_header.m_params->asiToneLut,
                                       Picture(1).m_header.m_params->asiToneLut + kPmtrsToneLutSize);
    const LXShownReport report = Run(10141, [](lxChangeDialog& d) {
        Choose(d.m_contrastChoice, EntryOf(d.m_contrastChoice, "2.0"));
        Press(d.FindWindow(lxChangeDialog::kChangeSelected));
    });
    EXPECT_FALSE(report.shown);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const PMTRS_STX& p = *Picture(i).m_header.m_params;
        EXPECT_DOUBLE_EQ(p.parDens, 2.0);
        EXPECT_DOUBLE_EQ(p.fdGammaMntr, p.parGamma);
        EXPECT_STREQ(p.parName, "Nn2010");
    }
    // Both pictures now develop with one and the same tone table, unlike the old one.
    EXPECT_EQ(std::memcmp(Picture(0).m_header.m_params->asiToneLut, Picture(1).m_header.m_params->asiToneLut,
                          2 * kPmtrsToneLutSize),
              0);
    EXPECT_NE(std::vector<std::uint16_t>(Picture(1).m_header.m_params->asiToneLut,
                                         Picture(1).m_header.m_params->asiToneLut + kPmtrsToneLutSize),
              oldTone);
    EXPECT_EQ(Processed(1), TempPath("dev/B.tif"));
    ExpectFileMatchesMemory(0, "raw/A.dng");
    ExpectFileMatchesMemory(1, "raw/B.dng");
    EXPECT_EQ(Inode("raw/A.dng"), a);
    EXPECT_EQ(Inode("raw/B.dng"), b);
    EXPECT_EQ(LXFileBytes(TempPath("raw/C.dng")), cBytes);
}

// A new colour-filter layout rewrites every file taking part whole, in one step, with its old
// samples, as our reader and LibRaw read them.
TEST_F(ChangeJobTest, ChipChangeRewritesEveryFileWhole)
{
    AddRecipe(Pic("A", "dev"), false, 1);
    AddRecipe(Pic("B", "dev"), true, 2);
    AddRecipe(Pic("C", "other"), true, 3);
    std::map<wxString, ino_t> inodes;
    for (const char* f : {"raw/A.dng", "raw/B.dng", "raw/C.dng"})
        inodes[f] = Inode(f);
    const LXShownReport report = Run(10141, [](lxChangeDialog& d) {
        Choose(d.m_chipChoice, 1);
        Press(d.FindWindow(lxChangeDialog::kChangeSelected));
    });
    EXPECT_FALSE(report.shown);
    for (int i = 0; i < 3; ++i) {
        const wxString file = wxString::Format("raw/%c.dng", 'A' + i);
        SCOPED_TRACE(file);
        EXPECT_EQ(Picture(i).m_header.m_params->siYOfstMosaic, 1);
        ExpectFileMatchesMemory(i, file);
        EXPECT_NE(Inode(file), inodes[file]);
        EXPECT_EQ(LXReadSamples(TempPath(file)), m_samples[file]);
        LXExpectOutsideReadersAccept(TempPath(file));
        if (LXHaveTool("unprocessed_raw")) {
            int w = 0, h = 0;
            EXPECT_EQ(LXLibRawSamples(TempPath(file), w, h), m_samples[file]);
        }
    }
    EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("raw")).empty());
}

// In developer mode every picture's extension follows the reference's format byte, whether it
// moves or stays in the reference folder.
TEST_F(ChangeJobTest, ExtensionsFollowTheReferenceFormat)
{
    AddRecipe(Pic("A", "dev"), false, 1);
    AddRecipe(Pic("B", "dev"), true, 2);
    AddRecipe(Pic("E", "other"), true, 3);
    Run(10141, [](lxChangeDialog& d) {
        Choose(d.m_formatChoice, 1);
        Press(d.FindWindow(lxChangeDialog::kChangeSelected));
    });
    const char* names[] = {"A", "B", "E"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(Processed(i), TempPath(wxString("dev/") + names[i] + ".jpg"));
        EXPECT_EQ(Picture(i).m_header.m_fileSettings.processedFormat, 10);
    }
}

// "Change All" takes every picture; one whose file cannot be read, and one whose new path does
// not fit its field, keep their records and are named in one report.
TEST_F(ChangeJobTest, PicturesThatCannotChangeAreNamedAndKeepTheirRecords)
{
    // The reference folder (chosen, not made: its name is longer than a folder name may be)
    // leaves room for A's path but not for C's longer name.
    const wxString root = TempPath("");
    const wxString folder = root + wxString('f', 2047 - root.length() - 1 - 5 - 10);
    AddRecipe(Pic("A", "dev"), false, 1);
    AddRecipe(Pic("B", "other"), false, 2);
    AddRecipe(Pic("C" + wxString('c', 20), "other"), false, 3);
    AddRecipe(Pic("D", "other"), false, 4);
    LXheader b, c;
    b.CopyFrom(Picture(1).m_header);
    c.CopyFrom(Picture(2).m_header);
    ASSERT_TRUE(wxRemoveFile(TempPath("raw/B.dng")));
    m_chooser = folder;
    const LXShownReport report = Run(10140, [](lxChangeDialog& d) {
        Press(d.m_pictureButton);
        Press(d.FindWindow(lxChangeDialog::kChangeAll));
    });
    ASSERT_TRUE(report.shown);
    EXPECT_EQ(report.title, "Pictures not changed");
    ASSERT_EQ(report.lines.size(), 2u);
    EXPECT_TRUE(report.lines[0].StartsWith("B.dng: ")) << report.lines[0];
    EXPECT_TRUE(report.lines[1].StartsWith("C" + wxString('c', 20) + ".dng: ")) << report.lines[1];
    EXPECT_TRUE(report.lines[1].Contains("too long")) << report.lines[1];
    EXPECT_EQ(std::memcmp(&b.m_fileSettings, &Picture(1).m_header.m_fileSettings, sizeof(LXfileSettings)), 0);
    EXPECT_EQ(std::memcmp(&c.m_fileSettings, &Picture(2).m_header.m_fileSettings, sizeof(LXfileSettings)), 0);
    ExpectFileMatchesMemory(2, "raw/C" + wxString('c', 20) + ".dng");
    EXPECT_EQ(Processed(3), folder + "/D.tif");
    ExpectFileMatchesMemory(3, "raw/D.dng");
}

TEST_F(ChangeJobTest, CancelChangesNoPicture)
{
    AddRecipe(Pic("A", "dev"), false, 1);
    AddRecipe(Pic("B", "other"), true, 2);
    const std::vector<std::uint8_t> a = LXFileBytes(TempPath("raw/A.dng")), b = LXFileBytes(TempPath("raw/B.dng"));
    m_chooser = TempPath("new");
    Run(10141, [](lxChangeDialog& d) {
        Press(d.m_pictureButton);
        Choose(d.m_chipChoice, 3);
        Press(d.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(LXFileBytes(TempPath("raw/A.dng")), a);
    EXPECT_EQ(LXFileBytes(TempPath("raw/B.dng")), b);
    EXPECT_TRUE(Requests(LXDialogKind::Progress).empty());
}

// A picture whose file cannot be written is named in the report with its file's path and why, in
// the words every failed write is told in: a whole rewrite (a new filter layout) on a read-only or
// a full disk, an update in place (a new contrast) on a read-only disk or of a file the user made
// read-only. The file and the picture's records stay as they were, nothing is left beside it.
TEST_F(ChangeJobTest, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    enum class Stop { ReadOnlyDisk, FullDisk, ReadOnlyFile };
    struct Case {
        const char* name;
        Stop stop;
        bool whole;
        const char* why;
    };
    const Case cases[] = {
        {"a whole rewrite on a read-only disk", Stop::ReadOnlyDisk, true, "could not be written (Read-only file system)"},
        {"a whole rewrite on a full disk", Stop::FullDisk, true, "could not be written (No space left on device)"},
        {"an update in place on a read-only disk", Stop::ReadOnlyDisk, false,
         "could not be written (Read-only file system)"},
        {"an update in place of a read-only file", Stop::ReadOnlyFile, false, "could not be written (Permission denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxGetApp().DestroyPictureList();
        wxGetApp().CreatePictureList();
        // The current picture, the change's reference, is written by the dialog and lies elsewhere.
        AddRecipe(Pic("A", "dev"), false, 1);
        LXTestDisk disk(TempPath("disk"), LXTestDisk::Writable);
        if (!disk.Mounted())
            GTEST_SKIP() << "no file system can be mounted here";
        LXPictureRecipe b = Pic("B", "dev");
        b.file = "disk/B.dng";
        AddRecipe(b, true, 2);
        const wxString path = TempPath("disk/B.dng");
        if (c.stop == Stop::ReadOnlyDisk) {
            ASSERT_TRUE(disk.MakeReadOnly());
        } else if (c.stop == Stop::FullDisk) {
            disk.Fill();
        } else {
            ASSERT_EQ(::chmod(path.fn_str(), 0444), 0);
        }
        const std::vector<std::uint8_t> bytes = LXFileBytes(path);
        const auto record = std::make_unique<PMTRS_STX>(*Picture(1).m_header.m_params);
        const LXShownReport report = Run(10141, [&c](lxChangeDialog& d) {
            if (c.whole)
                Choose(d.m_chipChoice, 1);
            else
                Choose(d.m_contrastChoice, EntryOf(d.m_contrastChoice, "2.0"));
            Press(d.FindWindow(lxChangeDialog::kChangeSelected));
        });
        ASSERT_TRUE(report.shown);
        EXPECT_EQ(report.title, "Pictures not changed");
        EXPECT_EQ(report.lines, std::vector<wxString>{"B.dng: " + path + " " + c.why});
        EXPECT_EQ(LXFileBytes(path), bytes);
        EXPECT_EQ(std::memcmp(record.get(), Picture(1).m_header.m_params, sizeof(PMTRS_STX)), 0);
        EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("disk")).empty());
        ::chmod(path.fn_str(), 0644);
    }
}

// The current picture is written by the dialog itself, before the others: when its file cannot
// take the new layout the dialog says so with the file's path and why, and nothing changes.
TEST_F(ChangeJobTest, ACurrentPictureThatCannotBeWrittenIsToldWithTheReason)
{
    LXTestDisk disk(TempPath("disk"), LXTestDisk::Writable);
    if (!disk.Mounted())
        GTEST_SKIP() << "no file system can be mounted here";
    LXPictureRecipe a = Pic("A", "dev");
    a.file = "disk/A.dng";
    AddRecipe(a, false, 1);
    AddRecipe(Pic("B", "dev"), true, 2);
    ASSERT_TRUE(disk.MakeReadOnly());
    const std::vector<std::uint8_t> b = LXFileBytes(TempPath("raw/B.dng"));
    const LXShownReport report = Run(10141, [](lxChangeDialog& d) {
        Choose(d.m_chipChoice, 1);
        Press(d.FindWindow(lxChangeDialog::kChangeSelected));
    });
    EXPECT_FALSE(report.shown);
    std::vector<wxString> boxes;
    for (const LXDialogRequest& r : Requests(LXDialogKind::Message))
        boxes.push_back(r.text);
    EXPECT_EQ(boxes, std::vector<wxString>{"The picture A.dng was not changed:\n" + TempPath("disk/A.dng") +
                                           " could not be written (Read-only file system)"});
    EXPECT_NE(Picture(0).m_header.m_params->siYOfstMosaic, 1);
    EXPECT_EQ(LXFileBytes(TempPath("raw/B.dng")), b);
}

// A termination request (a logout) while the properties change ends the job as a confirmed
// cancel does: the pictures after the one in hand keep their files and records, nothing is left
// half-written, no question is asked; the close goes on once the job has returned.
TEST_F(ChangeJobTest, ATerminationRequestEndsTheJobAsItsCancelAndThenCloses)
{
    AddRecipe(Pic("A", "dev"), false, 1);
    AddRecipe(Pic("B", "dev"), true, 2);
    AddRecipe(Pic("C", "other"), true, 3);
    const std::vector<std::uint8_t> b = LXFileBytes(TempPath("raw/B.dng")), c = LXFileBytes(TempPath("raw/C.dng"));
    LXCloseRequestDuringJob close(*m_frame);
    m_onProgress = [&](const LXDialogRequest& r) {
        if (r.value == 1)
            close.Send();
    };
    Run(10141, [](lxChangeDialog& d) {
        Choose(d.m_chipChoice, 1);
        Press(d.FindWindow(lxChangeDialog::kChangeSelected));
    });
    m_onProgress = nullptr;
    EXPECT_TRUE(close.QuitAfterTheJob());
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(Picture(0).m_header.m_params->siYOfstMosaic, 1);
    ExpectFileMatchesMemory(0, "raw/A.dng");
    EXPECT_EQ(LXFileBytes(TempPath("raw/B.dng")), b);
    EXPECT_EQ(LXFileBytes(TempPath("raw/C.dng")), c);
    EXPECT_NE(Picture(1).m_header.m_params->siYOfstMosaic, 1);
    EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("raw")).empty());
}

}  // namespace
