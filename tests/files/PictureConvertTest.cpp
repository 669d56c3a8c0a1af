// Conversion of a raw capture to a DNG with its stored view, the develop read of a picture, and
// the level block of a standard dark file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "LXFileTestUtil.h"
#include "ground/records/LXPaths.h"
#include "common/LXRawFixtures.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_View.h"
#include "formats/files/LXPictureConvert.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXNarrowText.h"
#include "processing/DevelopFixtures.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXlutBlock.h"

namespace {

// The conversion, the viewer's file services and the expected view geometry all take this one
// side. If they differed, the viewer would look for a view of another size than the one stored.
constexpr std::int16_t kViewSide = 64;

// MakeRaw pairs a picture with a raw fixture whose header is the same, and Convert then takes the
// target path and settings from the picture and the samples from the fixture. MakeRaw therefore
// has to run first, on the same pair.
class PictureConvertTest : public LXTempDirTest {
protected:
    void TearDown() override
    {
        // The rename provider is set through a free function and so outlives the fixture. Clearing
        // it here keeps a test that ends early from making renames fail in the tests after it.
        LXSetRenameProvider({});
        LXTempDirTest::TearDown();
    }

    // A raw picture of w x h whose path names the DNG to write, with develop settings the view
    // takes as they are.
    std::unique_ptr<LXRawFixture> MakeRaw(LXpicture& picture, const wxString& path, int w, int h, int spp = 1)
    {
        // A three-shot capture keeps its planes in strips.
        auto raw = std::make_unique<LXRawFixture>(w, h, LXRampSamples(w, h, spp), spp == 3 ? 1 : 7, spp);
        const PMTRS_STX camera = MakeCameraRecord();
        PMTRS_STX& rec = *raw->header.m_params;
        // A copy by value, since rec refers to the fixture's own record and the next line
        // overwrites it. The size, shot and mosaic fields put back from it describe the fixture's
        // samples, which the general camera record does not know.
        const PMTRS_STX keep = rec;
        rec = camera;
        rec.siCameraHbin = rec.siCameraVbin = 1;
        rec.siCntPxlsX = keep.siCntPxlsX;
        rec.siCntPxlsY = keep.siCntPxlsY;
        rec.shotCount = keep.shotCount;
        rec.shotTotal = keep.shotTotal;
        rec.tripleShot = keep.tripleShot;
        std::memcpy(rec.a2ptypeUnitMosaic, keep.a2ptypeUnitMosaic, sizeof rec.a2ptypeUnitMosaic);
        picture.m_header.CopyFrom(raw->header);
        EXPECT_TRUE(LXNamePicture(picture, path));
        SanitizeDevelopSettings(picture);
        // Sanitizing may change the settings, so the header is copied back afterwards. A file
        // written with raw->Write then carries the same settings as the picture.
        raw->header.CopyFrom(picture.m_header);
        return raw;
    }

    LXFileError Convert(LXpicture& picture, LXRawFixture& raw)
    {
        return ConvertZepToDng(&picture, &raw.image, m_root, m_root, 64, kViewSide, 0);
    }
};

TEST_F(PictureConvertTest, ConvertedDngHoldsTheSamplesAndAViewTheViewerTakesAsItIs)
{
    LXpicture picture;
    const wxString path = TempPath("A.dng");
    auto raw = MakeRaw(picture, path, 96, 64);
    ASSERT_EQ(Convert(picture, *raw), LXFE_OK);
    EXPECT_NE(LXField(picture.m_thumbnail), nullptr);
    const LXstoredViewGeometry g = StoredViewGeometry(96, 64, kViewSide, false);
    // The geometry is asked for with grey false, so this also fixes that a mosaic picture gets a
    // colour view.
    EXPECT_EQ(LXField(picture.m_reducedBytes), g.bytes);

    const std::size_t n = 96 * 64;
    const std::vector<std::uint16_t> expected(raw->image.Samples16(), raw->image.Samples16() + n);
    EXPECT_EQ(LXReadSamples(path), expected);
    EXPECT_TRUE(LXLeftTemporaryFiles(m_root).empty());
    LXExpectOutsideReadersAccept(path);
    LXKeepTestFile(path, "converted.dng");

    // The viewer finds the stored view where it looks and leaves the file as it is.
    struct stat before {};
    // Time and bytes are both taken before the viewer runs. The time shows a rewrite with equal
    // bytes, which the comparison of contents alone would miss.
    ASSERT_EQ(::stat(path.fn_str(), &before), 0);
    const std::vector<std::uint8_t> bytes = LXReadWholeFile(path);
    LXpicture shown;
    ASSERT_TRUE(LXNamePicture(shown, path));
    LXimage preview(true), display, full(true);
    LXFile services(m_root, m_root, m_root, 64, kViewSide, 0);
    EXPECT_EQ(services.UpdateView(&shown, &preview, &display, &full, nullptr, 0), LXFE_OK);
    // The full image is handed over empty and gets pixels only when the viewer has to read the
    // whole picture, so a null pointer shows that the stored view was enough.
    EXPECT_EQ(LXField(full.m_pixels), nullptr) << "the full picture was read: the stored view was not found";
    struct stat after {};
    ASSERT_EQ(::stat(path.fn_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(LXReadWholeFile(path), bytes);
}

TEST_F(PictureConvertTest, LibRawDecodesTheConvertedSamples)
{
    LX_REQUIRE_TOOL("unprocessed_raw");
    LXpicture picture;
    const wxString path = TempPath("judged.dng");
    auto raw = MakeRaw(picture, path, 96, 64);
    ASSERT_EQ(Convert(picture, *raw), LXFE_OK);
    const LXToolResult r = LXRunTool({"unprocessed_raw", std::string(path.utf8_str())});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int w = 0, h = 0;
    std::vector<std::uint16_t> decoded;
    // The tool writes its result beside the input with .pgm added to the whole name, here
    // judged.dng.pgm. It does no demosaicing, so the values can be compared one to one with the
    // samples converted.
    ASSERT_TRUE(LXReadPgm16(path + ".pgm", w, h, decoded));
    ASSERT_EQ(w, 96);
    ASSERT_EQ(h, 64);
    EXPECT_EQ(decoded, std::vector<std::uint16_t>(raw->image.Samples16(), raw->image.Samples16() + 96 * 64));
}

TEST_F(PictureConvertTest, ConversionFailuresAndTheViewKind)
{
    LXpicture picture;
    auto raw = MakeRaw(picture, TempPath("B.dng"), 32, 16);
    EXPECT_EQ(ConvertZepToDng(nullptr, &raw->image, m_root, m_root, 64, kViewSide, 0), LXFE_FILE_BUFFER);
    LXpicture bare;
    ASSERT_TRUE(LXNamePicture(bare, TempPath("C.dng")));
    // This header gets a size and nothing more, while MakeRaw also supplies a camera record and
    // settings. The conversion must refuse it before it creates the target, as the check for C.dng
    // shows.
    bare.m_header.Init(32, 16);
    EXPECT_EQ(ConvertZepToDng(&bare, &raw->image, m_root, m_root, 64, kViewSide, 0), LXFE_FILE_ZEPH);
    EXPECT_FALSE(wxFileName::Exists(TempPath("C.dng")));

    // A monochrome camera's three-shot picture is viewed in colour; a monochrome single shot grey.
    struct Case {
        const char* what;
        int planes;
        bool grey;
    };
    for (const Case& c : {Case{"three-shot", 3, false}, Case{"single shot", 1, true}}) {
        LXpicture mono;
        auto shots = MakeRaw(mono, TempPath(wxString::Format("mono%d.dng", c.planes)), 32, 16, c.planes);
        // Set after MakeRaw and on the picture alone, so the view's kind has to follow from the
        // picture's header. With this flag in both cases, only the number of planes separates
        // colour from grey.
        mono.m_header.m_params->siCameraMono = 1;
        ASSERT_EQ(Convert(mono, *shots), LXFE_OK) << c.what;
        EXPECT_EQ(LXField(mono.m_reducedBytes), StoredViewGeometry(32, 16, kViewSide, c.grey).bytes) << c.what;
    }
}

TEST_F(PictureConvertTest, AFailedConversionLeavesTheTargetAsItWas)
{
    LXpicture picture;
    const wxString path = TempPath("own.dng");
    auto raw = MakeRaw(picture, path, 64, 32);
    ASSERT_EQ(raw->Write(path), LXFE_OK);
    const std::vector<std::uint8_t> before = LXReadWholeFile(path);
    {
        // Half the size of the existing file makes the writing itself fail part-way. The inner
        // block lifts the limit before the file is read back.
        LXFileSizeLimit limit(before.size() / 2);
        EXPECT_NE(Convert(picture, *raw), LXFE_OK);
    }
    EXPECT_EQ(LXReadWholeFile(path), before);
    EXPECT_TRUE(LXLeftTemporaryFiles(m_root).empty());

    // Here the writing can finish and only the final rename fails, the other point at which the
    // old file could be lost or a temporary one left behind.
    LXSetRenameProvider([](const wxString&, const wxString&) { return EIO; });
    EXPECT_NE(Convert(picture, *raw), LXFE_OK);
    LXSetRenameProvider({});
    EXPECT_EQ(LXReadWholeFile(path), before);
    EXPECT_TRUE(LXLeftTemporaryFiles(m_root).empty());

    // The picture's own file replaced through the temporary file, whole.
    ASSERT_EQ(Convert(picture, *raw), LXFE_OK);
    EXPECT_EQ(LXReadSamples(path), std::vector<std::uint16_t>(raw->image.Samples16(), raw->image.Samples16() + 64 * 32));
}

// A standard dark file of 16 x 8 samples whose first 64 samples hold a level block.
void WriteDark(const wxString& path, bool signature)
{
    LXGreyFrame frame;
    frame.width = 16;
    frame.height = 8;
    // 16 x 8 gives 128 samples, so the block copied over the first 64 leaves the other half at
    // 200.
    frame.samples.assign(128, 200);
    // Zeroed, so without the signature the four bytes compared are zeros while the levels are
    // still filled in. Only the signature can then make the reader take or leave them.
    LXDarkBlock block{};
    block.blackLevel = 211;
    for (int k = 0; k < 16; ++k)
        block.tapLevels[k] = static_cast<std::int16_t>(190 + k);
    if (signature)
        std::memcpy(block.zeph, "ZEPH", 4);
    block.darkTime = 4000;
    std::memcpy(frame.samples.data(), &block, sizeof block);
    LXTiffFrameIO io;
    wxString error;
    ASSERT_TRUE(io.WriteFrame(path, frame, error)) << error;
}

TEST_F(PictureConvertTest, DarkLevelsAreTakenOnlyWithTheSignature)
{
    WriteDark(TempPath("signed_d.tif"), true);
    WriteDark(TempPath("plain_d.tif"), false);
    PMTRS_STX rec{};
    rec.siLit4095LvlDark = 7;
    rec.darkTime = 9;
    // Starts as true so that the false expected below must have been written by the call.
    bool missing = true;
    ASSERT_EQ(CheckZephSignature(TempPath("signed_d.tif"), &rec, missing), LXFE_OK);
    EXPECT_FALSE(missing);
    EXPECT_EQ(rec.siLit4095LvlDark, 211);
    EXPECT_EQ(rec.siLit4095LvlDarkQ[0], 190);
    // The last of the sixteen tap levels: 190 + 15.
    EXPECT_EQ(rec.siLit4095LvlDarkQ[15], 205);
    EXPECT_EQ(rec.darkTime, 4000);

    PMTRS_STX untouched{};
    // These values differ from the block's 211, 193 and 4000, so a level taken by mistake would
    // show.
    untouched.siLit4095LvlDark = 7;
    untouched.siLit4095LvlDarkQ[3] = 5;
    untouched.darkTime = 9;
    // A file without the signature is no error: the code is OK and only the flag, left false by
    // the call before, tells the caller.
    ASSERT_EQ(CheckZephSignature(TempPath("plain_d.tif"), &untouched, missing), LXFE_OK);
    EXPECT_TRUE(missing);
    EXPECT_EQ(untouched.siLit4095LvlDark, 7);
    EXPECT_EQ(untouched.siLit4095LvlDarkQ[3], 5);
    EXPECT_EQ(untouched.darkTime, 9);

    missing = true;
    // A file that cannot be read gives an error code and clears the flag, so a failed read is not
    // mistaken for an absent signature.
    EXPECT_NE(CheckZephSignature(TempPath("none_d.tif"), &untouched, missing), LXFE_OK);
    EXPECT_FALSE(missing);
    EXPECT_EQ(untouched.siLit4095LvlDark, 7);
}

TEST_F(PictureConvertTest, DevelopReadReadsOnlyWhatIsMissing)
{
    LXpicture picture;
    const wxString path = TempPath("P.dng");
    auto raw = MakeRaw(picture, path, 32, 16);
    ASSERT_EQ(raw->Write(path), LXFE_OK);
    auto settings = std::make_unique<PMTRS_STX>();
    auto luts = std::make_unique<LXlutBlock>();

    // A raw picture is read; the settings become the picture's and its tables are built.
    LXimage image(true);
    EXPECT_EQ(ReadDevelopPicture(&picture, &image, settings.get(), luts.get()), LXFE_OK);
    EXPECT_EQ(LXLoadNarrow(image.m_name), path);
    ASSERT_NE(LXField(image.m_pixels), nullptr);
    EXPECT_EQ(image.Samples16()[5], raw->image.Samples16()[5]);
    EXPECT_TRUE(DevelopSettingsEqual(*settings, *picture.m_header.m_params));

    // A failed read leaves the image empty, so that the next call reads it again.
    LXpicture gone;
    // The header is a good one and only the path leads nowhere, so it is the read that fails. The
    // image still holds the pixels of P.dng, which must not survive under the new picture.
    gone.m_header.CopyFrom(picture.m_header);
    ASSERT_TRUE(LXNamePicture(gone, TempPath("gone.dng")));
    EXPECT_NE(ReadDevelopPicture(&gone, &image, settings.get(), luts.get()), LXFE_OK);
    EXPECT_EQ(LXField(image.m_pixels), nullptr);
    EXPECT_EQ(LXField(image.m_pixelBytes), 0);
    EXPECT_EQ(image.m_name[0], 0);
    EXPECT_EQ(ReadDevelopPicture(nullptr, &image, settings.get(), luts.get()), LXFE_FILE_ZEPH);
}

TEST_F(PictureConvertTest, APlainTiffAlreadyHeldIsNeitherReadNorRebuilt)
{
    LXpicture picture;
    const wxString path = TempPath("plain.tif");
    auto raw = MakeRaw(picture, path, 32, 16);
    // MakeRaw's single-shot fixture uses compression 7; 1 writes the samples uncompressed.
    raw->header.m_compression = 1;
    ASSERT_EQ(raw->Write(path), LXFE_OK);
    LXimage image(true);
    ASSERT_EQ(ReadPictureFile(path, &image, &picture.m_header), LXFE_OK);
    // The precondition of the test: an image that did not match the picture would rightly be read
    // again.
    ASSERT_TRUE(image.MatchesPicture(picture));
    image.Samples16()[0] = 4321;  // a read would bring the file's sample back
    // Settings equal to the picture's own give no reason to build the tables anew, so the value
    // planted in them below has to stay.
    auto settings = std::make_unique<PMTRS_STX>(*picture.m_header.m_params);
    auto luts = std::make_unique<LXlutBlock>();
    luts->toneGamma8[100] = 77;  // a rebuild would change it
    EXPECT_EQ(ReadDevelopPicture(&picture, &image, settings.get(), luts.get()), LXFE_OK);
    EXPECT_EQ(image.Samples16()[0], 4321);
    EXPECT_EQ(luts->toneGamma8[100], 77);
}

}  // namespace
