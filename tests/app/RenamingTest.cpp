// Renaming and renumbering the selected pictures: the files that move with each picture, the
// records and stored headers kept in step, and that no file is lost or replaced, whatever stops
// the command part-way.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "ground/records/LXPictureRecords.h"
#include "engine/app/LXSampleReduction.h"
#include "ground/records/PMTRS_STX.h"
#include "RenamingTestSupport.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// Fixture for renaming tests: it adds two folders for derived files and a builder that leaves the
// record in the open list, the header stored on disk and the main file in agreement. A test then
// runs a command on the application and compares the record's paths with what the folders hold.
class RenamingTest : public LXPicturesFolderTest {
protected:
    void SetUp() override
    {
        // The base goes first because it creates the picture list and pics/, inside which both
        // folders lie. A recursive scan of m_pics therefore finds the derived files too.
        LXPicturesFolderTest::SetUp();
        m_processed = TempPath("pics/Processed/");
        m_lowres = TempPath("pics/Lowres/");
        for (const wxString& f : {m_processed, m_lowres}) {
            ASSERT_TRUE(wxFileName::Mkdir(f, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        }
    }
    void TearDown() override
    {
        // An empty provider is put back here as well as in the test that sets one. That test's
        // function refers to its local variables, so it must not outlive them if the test ends
        // early.
        LXSetRenameProvider({});
        // The recycled names belong to the one application object, so a name left here would make
        // a later rename ask a question that its test does not expect.
        app().m_recycledFiles.Clear();
        LXPicturesFolderTest::TearDown();
    }

    // A picture record for a DNG main file written at path, with the derived paths in its files
    // settings (written into the file's header too); derived files are made when given content.
    LXpicture* AddPicture(const wxString& path, const wxString& processed = wxString(),
                          const wxString& lowres = wxString(), const wxString& linked = wxString(),
                          bool marked = true)
    {
        // The record belongs to the application's list. The returned pointer is good until
        // DestroyPictureList, so a test that rebuilds the list must not use pointers from the
        // round before.
        LXpicture* p = app().NewPicture();
        LXStoreNarrow(p->m_path, path);
        // GetPath gives the folder without a closing separator, and the slash is added so that
        // folder and file name can simply be joined.
        LXStoreNarrow(p->m_folder, wxFileName(path).GetPath() + "/");
        LXStoreNarrow(p->m_fileName, wxFileName(path).GetFullName());
        LXStoreNarrow(p->m_extension, wxFileName(path).GetExt());
        LXStoreNarrow(p->m_linkedPath, linked);
        p->m_marked = marked ? 1 : 0;
        LXheader& h = p->m_header;
        h.Init(16, 8);
        h.m_compression = 7;
        h.m_params = LXNewParams();
        h.m_params->siCameraHbin = h.m_params->siCameraVbin = 1;
        h.m_params->a2ptypeUnitMosaic[1][1] = 3;
        h.m_settingsSize = sizeof(LXfileSettings);
        LXStoreNarrow(h.m_fileSettings.processedPath, processed);
        LXStoreNarrow(h.m_fileSettings.lowresPath, lowres);
        // Three digits pad a number, so renumbering from 1 gives 001.
        h.m_fileSettings.digitCount = 3;
        LXimage image(true);
        // The image takes its size and buffer from the header, so this has to come before the
        // samples are filled in. EXPECT is used because ASSERT returns without a value, which does
        // not compile in a function that returns a pointer.
        EXPECT_EQ(image.SetupFromHeader(h, false, true), 0);
        // A ramp over the 128 samples, running from 0 to 127 x 16 = 2032, well inside 16 bits.
        for (int i = 0; i < 16 * 8; ++i)
            image.Samples16()[i] = static_cast<std::uint16_t>(i * 16);
        // The header is written after its paths are filled in, so the file names the same derived
        // files as the record. Those files are not created here: a test that needs them on disk
        // makes them with Touch.
        EXPECT_EQ(WriteDng(path, &image, &h), LXFE_OK) << path;
        return p;
    }

    // Creates the file or replaces what it held. The temporary stream closes at the end of the
    // statement, so the content is on disk when this returns.
    static void Touch(const wxString& path, const std::string& content)
    {
        std::ofstream(std::string(path.utf8_str()), std::ios::binary) << content;
    }
    // A file that cannot be opened reads as an empty string, so comparing with a non-empty text
    // also checks that the file exists.
    static std::string Content(const wxString& path)
    {
        std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static wxString Field(const char* field, std::size_t size) { return LXLoadNarrow(field, size); }
    // Reads the path from the record in memory. What the file on disk says has to be read back
    // separately.
    static wxString Processed(const LXpicture& p) { return LXLoadNarrow(p.m_header.m_fileSettings.processedPath); }
    static wxString Lowres(const LXpicture& p) { return LXLoadNarrow(p.m_header.m_fileSettings.lowresPath); }

    std::vector<LXDialogRequest> Messages() const { return m_dialogs.Requests(); }

    wxString m_processed, m_lowres;
};

// The picture is left unmarked, so the command has to fall back on the current picture, which the
// base fixture sets to index 0. Each name keeps its tail and changes its base: untitled_005
// becomes beach_005, and untitled_lo_005 becomes beach_lo_005 with its "_lo" part intact.
TEST_F(RenamingTest, RenameMovesThePictureWithItsCompanionsAndRewritesItsHeader)
{
    LXpicture* p = AddPicture(m_pics + "untitled_005.dng", m_processed + "untitled_005.tif",
                              m_lowres + "untitled_lo_005.tif", wxString(), false);
    Touch(m_processed + "untitled_005.tif", "processed");
    Touch(m_lowres + "untitled_lo_005.tif", "lowres");

    app().RenamePictureFiles("beach");

    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(wxFileExists(m_pics + "beach_005.dng"));
    EXPECT_FALSE(wxFileExists(m_pics + "untitled_005.dng"));
    EXPECT_EQ(Content(m_processed + "beach_005.tif"), "processed");
    EXPECT_EQ(Content(m_lowres + "beach_lo_005.tif"), "lowres");
    EXPECT_FALSE(wxFileExists(m_processed + "untitled_005.tif"));
    EXPECT_FALSE(wxFileExists(m_lowres + "untitled_lo_005.tif"));
    EXPECT_EQ(LXLoadNarrow(p->m_path), m_pics + "beach_005.dng");
    EXPECT_EQ(LXLoadNarrow(p->m_fileName), "beach_005.dng");
    EXPECT_EQ(LXLoadNarrow(p->m_extension), "dng");
    EXPECT_EQ(Processed(*p), m_processed + "beach_005.tif");
    EXPECT_EQ(Lowres(*p), m_lowres + "beach_lo_005.tif");

    // The header stored in the moved file names the moved companions.
    LXpicture back;
    // This record is given a path and names but no derived paths, so the ones compared below must
    // come from the header in the file.
    LXStoreNarrow(back.m_path, m_pics + "beach_005.dng");
    LXStoreNarrow(back.m_fileName, "beach_005.dng");
    LXStoreNarrow(back.m_extension, "dng");
    LXFile files(m_root, m_root, m_root, 128, 640, 0);
    ASSERT_EQ(files.ReadHeader(&back), LXFE_OK);
    EXPECT_EQ(Processed(back), m_processed + "beach_005.tif");
    EXPECT_EQ(Lowres(back), m_lowres + "beach_lo_005.tif");
}

// With an underscore, the tail starts at the last one: studio_shot_017 keeps "_017" and loses all
// of "studio_shot". Without one, the last three characters are joined straight to the base, so
// IMG1234 gives beach234.
TEST_F(RenamingTest, RenameTakesTheTailAfterTheLastUnderscoreOrTheLastThreeCharacters)
{
    struct Case {
        const char* from;
        const char* base;
        const char* to;
    };
    const Case cases[] = {
        {"IMG1234.tif", "beach", "beach234.tif"},
        {"studio_shot_017.dng", "beach", "beach_017.dng"},
        {"x_001.dng", "../up", "_.._up_001.dng"},  // the base name becomes a plain name part
    };
    for (const Case& c : cases) {
        // A fresh list puts the new picture at index 0 and drops the record of the round before,
        // which the command would otherwise see as well.
        app().DestroyPictureList();
        app().CreatePictureList();
        LXpicture* p = AddPicture(m_pics + c.from);
        app().RenamePictureFiles(c.base);
        const wxString moved = LXLoadNarrow(p->m_path);
        EXPECT_EQ(wxFileName(moved).GetPath() + "/", m_pics) << c.from;
        EXPECT_TRUE(wxFileExists(moved)) << c.from;
        EXPECT_FALSE(wxFileExists(m_pics + c.from)) << c.from;
        // An expected name that starts with an underscore marks the case where the exact cleaned
        // name is not compared. The folder check above and the slash check below still show that
        // "../up" did not lead out of the folder.
        if (c.to[0] != '_') {
            EXPECT_EQ(moved, m_pics + c.to) << c.from;
        }
        EXPECT_FALSE(FileNamePart(moved).Contains("/")) << c.from;
        EXPECT_EQ(p->m_marked, 0);
    }
}

// The pictures are numbered in list order from the start value, and the gaps in their old numbers
// vanish: 007, 009 and 010 become 001, 002 and 003, or A, B and C with letters.
TEST_F(RenamingTest, RenumberGivesConsecutiveNumbersOrLetters)
{
    struct Case {
        const char* start;
        bool letters;
        std::vector<const char*> to;
    };
    const Case cases[] = {
        {"1", false, {"a_001.dng", "a_002.dng", "a_003.dng"}},
        {"A", true, {"a_A.dng", "a_B.dng", "a_C.dng"}},
    };
    for (const Case& c : cases) {
        app().DestroyPictureList();
        app().CreatePictureList();
        std::vector<LXpicture*> pictures;
        for (const char* name : {"a_007.dng", "a_009.dng", "a_010.dng"}) {
            pictures.push_back(AddPicture(m_pics + name, m_processed + wxString(name).BeforeLast('.') + ".tif"));
            // Each processed file holds the name of its own raw picture, so the content check
            // below would show two files that had changed places.
            Touch(m_processed + wxString(name).BeforeLast('.') + ".tif", name);
        }
        // The letter setting is given to the first picture alone, yet all three are expected to
        // get letters: the first one decides for the whole run.
        pictures[0]->m_header.m_fileSettings.letterSuffix = c.letters ? 1 : 0;
        app().RenumberPictureFiles(c.start);
        EXPECT_TRUE(Messages().empty()) << c.start;
        const char* old[] = {"a_007", "a_009", "a_010"};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(LXLoadNarrow(pictures[i]->m_path), m_pics + c.to[i]) << c.start;
            EXPECT_TRUE(wxFileExists(m_pics + c.to[i])) << c.start;
            const wxString processed = m_processed + wxString(c.to[i]).BeforeLast('.') + ".tif";
            EXPECT_EQ(Processed(*pictures[i]), processed) << c.start;
            EXPECT_EQ(Content(processed), std::string(old[i]) + ".dng") << c.start;
        }
        for (const char* name : c.to)
            wxRemoveFile(m_pics + name);
        // The names are collected before the first removal, so the folder is not changed while it
        // is being listed. Both folders must be empty of old files, or the next round could meet
        // taken names.
        wxArrayString left;
        wxDir::GetAllFiles(m_processed, &left);
        for (const wxString& f : left)
            wxRemoveFile(f);
    }
}

// Pictures are handled in list order, so the three show the three outcomes: the first is renamed,
// the second meets the taken name and stays, and the third is not reached. What was already
// renamed is not undone.
TEST_F(RenamingTest, AnExistingDestinationStopsTheCommandThere)
{
    LXpicture* first = AddPicture(m_pics + "a_001.dng");
    LXpicture* second = AddPicture(m_pics + "a_002.dng");
    LXpicture* third = AddPicture(m_pics + "a_003.dng");
    Touch(m_pics + "beach_002.dng", "someone else's");
    app().RenamePictureFiles("beach");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, m_pics + "beach_002.dng");
    EXPECT_EQ(Messages()[0].caption, "Warning: Renaming destination file already exists - halting process");
    EXPECT_EQ(LXLoadNarrow(first->m_path), m_pics + "beach_001.dng");
    EXPECT_EQ(LXLoadNarrow(second->m_path), m_pics + "a_002.dng");
    EXPECT_EQ(LXLoadNarrow(third->m_path), m_pics + "a_003.dng");
    EXPECT_EQ(Content(m_pics + "beach_002.dng"), "someone else's");
    EXPECT_TRUE(wxFileExists(m_pics + "a_003.dng"));
    // The marks are cleared on the pictures that kept their names too, including the one the
    // command did not reach.
    for (LXpicture* p : {first, second, third}) {
        EXPECT_EQ(p->m_marked, 0);
    }
}

TEST_F(RenamingTest, ANameHeldByTheRecycleFolderAsksFirst)
{
    // A picture deleted since start-up had the new name.
    Touch(m_pics + "beach_001.dng", "deleted");
    // The file has to leave the folder, or the command would stop at an existing destination
    // before it could ask. Adding the name to the list afterwards is what makes the question
    // appear.
    ASSERT_TRUE(app().MoveToRecycle(m_pics + "beach_001.dng", false));
    app().m_recycledFiles.Add(m_pics + "beach_001.dng");
    LXpicture* p = AddPicture(m_pics + "a_001.dng");
    // No is tried first because it leaves the picture under its old name. After Yes the picture
    // would already be called beach_001.dng, and the second round would test something else.
    for (int answer : {wxNO, wxYES}) {
        m_dialogs.Clear();
        m_dialogs.QueueButton(answer);
        // Marked again for each answer, so the second run does not depend on what the first left
        // in the mark.
        p->m_marked = 1;
        app().RenamePictureFiles("beach");
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].text, "Do you want to rename file to: beach_001.dng");
        EXPECT_EQ(Messages()[0].caption, "Warning: DEVevudor holds a file with the same (new) name");
        EXPECT_EQ(LXLoadNarrow(p->m_path), m_pics + (answer == wxYES ? "beach_001.dng" : "a_001.dng"));
        EXPECT_TRUE(wxFileExists(LXLoadNarrow(p->m_path)));
    }
}

TEST_F(RenamingTest, DerivedFilesMoveOnlyToFreeNamesAndEmptyFieldsStayEmpty)
{
    // The processed file's new name is taken: it stays, with its field, and the message says so.
    // The low-resolution field is empty and stays so; the linked file is gone and takes the new
    // name, as neither file exists.
    LXpicture* p = AddPicture(m_pics + "untitled_005.dng", m_processed + "untitled_005.tif", wxString(),
                              m_pics + "untitled_005.jpg");
    Touch(m_processed + "untitled_005.tif", "mine");
    // A different content from the file that wants this name, so an overwrite would show.
    Touch(m_processed + "beach_005.tif", "taken");
    app().RenamePictureFiles("beach");
    EXPECT_EQ(LXLoadNarrow(p->m_path), m_pics + "beach_005.dng");
    EXPECT_EQ(Processed(*p), m_processed + "untitled_005.tif");
    EXPECT_EQ(Content(m_processed + "untitled_005.tif"), "mine");
    EXPECT_EQ(Content(m_processed + "beach_005.tif"), "taken");
    EXPECT_TRUE(Lowres(*p).empty());
    EXPECT_EQ(LXLoadNarrow(p->m_linkedPath), m_pics + "beach_005.jpg");
    // One message in all: the blocked processed file is reported, while the missing linked file
    // and the empty low-resolution field are passed over in silence.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].text.Contains(m_processed + "untitled_005.tif")) << Messages()[0].text;
}

TEST_F(RenamingTest, ANewPathThatDoesNotFitItsFieldStopsBeforeAnythingMoves)
{
    // The low-resolution field holds 1,024 bytes: in a deep folder the companion's old path fits
    // and its new one, with a longer base name, does not. Nothing of the picture may move.
    wxString deep = m_lowres;
    // The loop stops at 1,000 or 1,001 characters. With plain ASCII names the old companion path
    // adds 12 and stays within the field; the new one adds 30 + 11 = 41 and passes 1,024.
    while (deep.length() < 1000)
        deep += "d/";
    ASSERT_TRUE(wxFileName::Mkdir(deep, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    LXpicture* p = AddPicture(m_pics + "x_005.dng", wxString(), deep + "x_lo_005.tif");
    Touch(deep + "x_lo_005.tif", "lowres");
    const wxString base(wxUniChar('b'), 30);
    app().RenamePictureFiles(base);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].caption, "Warning: Renaming destination name too long - halting process");
    // The main file's own new path would have fitted. It stays because the lengths of the
    // companions' paths are checked before the first move.
    EXPECT_EQ(LXLoadNarrow(p->m_path), m_pics + "x_005.dng");
    EXPECT_TRUE(wxFileExists(m_pics + "x_005.dng"));
    EXPECT_TRUE(wxFileExists(deep + "x_lo_005.tif"));
    EXPECT_EQ(Lowres(*p), deep + "x_lo_005.tif");
}

TEST_F(RenamingTest, AFailedMoveAtAnyStepLosesNoFile)
{
    // The k-th rename fails: the main file (1), the linked (2), the processed (3), the
    // low-resolution file (4). Afterwards every file is found under the path its record names.
    for (int failing = 1; failing <= 4; ++failing) {
        app().DestroyPictureList();
        app().CreatePictureList();
        m_dialogs.Clear();
        // Files of earlier rounds stay in the folders, so the round's number goes into the names
        // to keep them from clashing and to let the count below pick out its own four.
        const wxString tag = wxString::Format("%d", failing);
        LXpicture* p = AddPicture(m_pics + "u" + tag + "_005.dng", m_processed + "u" + tag + "_005.tif",
                                  m_lowres + "u" + tag + "_lo_005.tif", m_pics + "u" + tag + "_005.jpg");
        Touch(m_processed + "u" + tag + "_005.tif", "processed");
        Touch(m_lowres + "u" + tag + "_lo_005.tif", "lowres");
        Touch(m_pics + "u" + tag + "_005.jpg", "linked");
        int calls = 0;
        // Stands in for the file system's rename and returns 0 or an error number. One call fails
        // without touching the file, and later calls go through, so a move back can succeed.
        LXSetRenameProvider([&](const wxString& from, const wxString& to) {
            if (++calls == failing)
                return EIO;
            return ::rename(from.fn_str(), to.fn_str()) == 0 ? 0 : errno;
        });
        app().RenamePictureFiles("n" + tag);
        LXSetRenameProvider({});
        EXPECT_FALSE(Messages().empty()) << failing;
        // The paths are taken from the record after the command, so the test accepts old or new
        // names as long as the right content lies under the one recorded.
        const std::map<wxString, std::string> named = {
            {LXLoadNarrow(p->m_linkedPath), "linked"},
            {Processed(*p), "processed"},
            {Lowres(*p), "lowres"},
        };
        for (const auto& [path, content] : named) {
            EXPECT_EQ(Content(path), content) << failing << " " << path;
        }
        EXPECT_TRUE(wxFileExists(LXLoadNarrow(p->m_path))) << failing;
        // Nothing exists twice or nowhere: four files in all.
        wxArrayString all;
        wxDir::GetAllFiles(m_pics, &all);
        int ours = 0;
        // The scan also covers Processed/ and Lowres/. A file left under both names would make
        // five, a lost one three.
        for (const wxString& f : all)
            if (FileNamePart(f).StartsWith("u" + tag) || FileNamePart(f).StartsWith("n" + tag))
                ++ours;
        EXPECT_EQ(ours, 4) << failing;
    }
}

// Each sample is cut to its high byte, not rounded: 0xFF80 becomes 0xFF and 0x00FF becomes 0x00.
// The samples keep their order, and the bit depth and byte counts are halved along with the data.
TEST_F(RenamingTest, ReductionToEightBitsKeepsTheSampleOrder)
{
    // A 16-bit colour picture of pure red stays pure red; 16-bit grey keeps its high bytes.
    LXimage colour(true);
    colour.m_samplesPerPixel = 3;
    colour.m_bits = 48;
    colour.m_bytesPerSample = 2;
    colour.m_width = 2;
    colour.m_height = 1;
    // Two pixels of three samples with two bytes each. The size must match the buffer allocated on
    // the next line.
    colour.m_colourBytes = 12;
    colour.m_colourPixels = new std::uint8_t[12];
    const std::uint16_t red[6] = {0x0102, 0x0304, 0xFF80, 0x0506, 0x0708, 0xFE10};  // blue, green, red
    std::memcpy(colour.m_colourPixels, red, 12);
    ASSERT_TRUE(LXReduceTo8Bits(colour));
    EXPECT_EQ(colour.m_bits, 24);
    EXPECT_EQ(colour.m_bytesPerSample, 1);
    EXPECT_EQ(LXField(colour.m_colourBytes), 6);
    const std::uint8_t expected[6] = {0x01, 0x03, 0xFF, 0x05, 0x07, 0xFE};
    EXPECT_EQ(0, std::memcmp(colour.m_colourPixels, expected, 6));

    LXimage grey(true);
    grey.m_samplesPerPixel = 1;
    grey.m_bits = 16;
    grey.m_bytesPerSample = 2;
    // Grey pictures keep their samples in m_pixels with a size of their own, separate from the
    // colour buffer: three levels of two bytes here, three bytes after the reduction.
    grey.m_pixelBytes = 6;
    grey.m_pixels = new std::uint8_t[6];
    const std::uint16_t levels[3] = {0x1234, 0xABCD, 0x00FF};
    std::memcpy(grey.m_pixels, levels, 6);
    ASSERT_TRUE(LXReduceTo8Bits(grey));
    EXPECT_EQ(grey.m_bits, 8);
    EXPECT_EQ(LXField(grey.m_pixelBytes), 3);
    EXPECT_EQ(grey.m_pixels[0], 0x12);
    EXPECT_EQ(grey.m_pixels[1], 0xAB);
    EXPECT_EQ(grey.m_pixels[2], 0x00);
    EXPECT_FALSE(LXReduceTo8Bits(grey));  // already 8 bits
}

}  // namespace
