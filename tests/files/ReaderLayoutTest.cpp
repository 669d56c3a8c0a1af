// Layouts both TIFF readers meet beyond their own current files: other programs' DNGs and
// TIFFs, the files of this system's earlier writer, and files that declare more picture than
// they hold. Every fixture is made here from bytes or from our own writer's output.

#include <gtest/gtest.h>
#include <wx/log.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "LXFileTestUtil.h"
#include "ground/records/LXDates.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXJpegFile.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffStripWriter.h"
#include "formats/files/LXTiffUpdate.h"
#include "formats/files/LXTiffWriter.h"

namespace {

class ReaderLayoutTest : public LXTempDirTest {
protected:
    wxString Write(const char* name, const std::vector<std::uint8_t>& bytes)
    {
        const wxString path = TempPath(name);
        LXWriteWholeFile(path, bytes);
        return path;
    }
    // The older reader's header of a named file.
    static LXFileError OlderHeader(LXtiffFile& f, const wxString& path, LXheader& h)
    {
        LXpicture picture;
        LXNamePicture(picture, path);
        return f.ReadHeader(picture, h);
    }
    // The file services' whole read (header, buffer, samples).
    static LXFileError ServiceRead(const wxString& path, LXimage& image)
    {
        LXpicture picture;
        LXNamePicture(picture, path);
        return LXFile(wxEmptyString, wxEmptyString, wxEmptyString, 0, 0, 0).ReadPicture(&picture, &image);
    }
};

// One of our CFA DNGs (tiled unless compression says otherwise).
struct OwnDng {
    LXheader header;
    std::vector<std::uint16_t> samples;
    OwnDng(int w, int h, int compression = 7)
    {
        header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
        header.m_compression = static_cast<std::int16_t>(compression);
        header.m_params = LXNewParams();
        header.m_params->a2fdMatRGBmFromRGBf_Basic[0][0] = 1;
        header.m_params->a2fdMatRGBmFromRGBf_Basic[1][1] = 1;
        header.m_params->a2fdMatRGBmFromRGBf_Basic[2][2] = 1;
        samples.resize(static_cast<std::size_t>(w) * h);
        std::mt19937 rng(5);
        for (auto& s : samples)
            s = static_cast<std::uint16_t>(rng() & 0x0FFF);
    }
    std::vector<std::uint8_t> Bytes(const wxString& path)
    {
        LXtiffWriter w(header, samples.data(), false);
        EXPECT_EQ(w.WriteHeader(path), LXFE_OK);
        EXPECT_EQ(w.WritePicture(path, nullptr, false), LXFE_OK);
        return LXReadWholeFile(path);
    }
};

// Index of a tag's entry in the first directory of a little-endian file, and its position.
std::size_t EntryAt(const std::vector<std::uint8_t>& b, std::uint16_t tag)
{
    LXTestTiff t;
    EXPECT_TRUE(t.Parse(b));
    for (std::size_t i = 0; i < t.tags.size(); ++i)
        if (t.tags[i].tag == tag)
            return 10 + 12 * i;
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

void PutLittle16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLittle32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Our developed 8 x 8 RGB TIFF of mid grey (the older strip writer's), with the exposure time
// given (none when 0); the written file's bytes.
std::vector<std::uint8_t> WriteDevelopedRgbTiff(const wxString& path, double exposureTime = 0)
{
    LXheader h;
    h.Init(8, 8);
    h.m_kind = 2;
    h.m_samplesPerPixel = 3;
    h.m_bitsPerPixel = 24;
    h.m_bytesPerSample = 1;
    h.m_exif.m_exifExposureTime = exposureTime;
    const std::vector<std::uint8_t> rgb(8 * 8 * 3, 128);
    LXtiffFile w;
    EXPECT_EQ(WriteTiffHeader(w, path, h, "", nullptr), LXFE_OK);
    EXPECT_EQ(WriteTiffBuffer(w, path, rgb.data(), static_cast<std::int64_t>(rgb.size()), 1, false, false), LXFE_OK);
    return LXReadWholeFile(path);
}

TEST_F(ReaderLayoutTest, PreviewFirstDngIsRefused)
{
    // The layout most cameras' DNGs have: a reduced-resolution RGB preview in the first
    // directory, the raw in a sub-directory.
    TiffBuilder t;
    Baseline(t, 125, 75, 3, 8);
    t.Long(254, 1);
    t.Long(330, 8);  // SubIFDs; never followed
    t.Raw(50706, 1, 4, {1, 4, 0, 0});
    const std::vector<std::uint8_t> bytes = t.Build();
    for (const char* name : {"camera.dng", "camera.tif"}) {
        SCOPED_TRACE(name);
        const wxString path = Write(name, bytes);
        LXheader h;
        EXPECT_EQ(LXtiffReader(path).ReadHeader(h), LXFE_FILE_FORMAT);
        LXimage image;
        EXPECT_EQ(ServiceRead(path, image), LXFE_FILE_FORMAT);
        EXPECT_EQ(LXField(image.m_pixels), nullptr);
    }
    // The older reader refuses the TIFF too (a DNG without our record it never takes).
    LXheader h;
    LXtiffFile f;
    EXPECT_EQ(OlderHeader(f, TempPath("camera.tif"), h), LXFE_FILE_FORMAT);
    EXPECT_EQ(OlderHeader(f, TempPath("camera.dng"), h), LXFE_FILE_TYPE);
}

TEST_F(ReaderLayoutTest, PicturesLargerThanTheirDataAreRefusedBeforeAnyBuffer)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        LXFileError code;
        LXFileError olderCode;
    };
    std::vector<Case> cases;
    {
        // 186 bytes claiming 32,767 x 32,767 16-bit samples.
        TiffBuilder t;
        Baseline(t, 4, 4, 1, 16);
        t.Short(256, 32767);
        t.Short(257, 32767);
        t.Long(279, 0x7FFE0002u);
        cases.push_back({"huge.tif", t.Build(), LXFE_FILE_SIZE, LXFE_FILE_SIZE});
    }
    {
        // Strips that declare less than the picture, in a file that is large enough.
        TiffBuilder t;
        Baseline(t, 16, 16, 1, 16);
        t.Long(279, 100);
        cases.push_back({"counts.tif", t.Build(), LXFE_FILE_SIZE, LXFE_FILE_SIZE});
    }
    {
        // Samples and bits that cannot belong together.
        TiffBuilder t;
        Baseline(t, 4, 4, 1, 8);
        t.Short(277, 32512);
        cases.push_back({"samples.tif", t.Build(), LXFE_FILE_FORMAT, LXFE_FILE_FORMAT});
        t.Short(277, 3);
        t.Shorts(258, {8, 8});
        cases.push_back({"bits count.tif", t.Build(), LXFE_FILE_FORMAT, LXFE_FILE_FORMAT});
        t.Shorts(258, {8, 8, 64});
        cases.push_back({"bits value.tif", t.Build(), LXFE_FILE_FORMAT, LXFE_FILE_FORMAT});
    }
    {
        // Our tiled DNG with its samples per pixel flipped to 32,512, and one whose tiles
        // claim a picture of 32,000 x 32,000 samples.
        OwnDng dng(300, 100);
        std::vector<std::uint8_t> b = dng.Bytes(TempPath("own.dng"));
        std::vector<std::uint8_t> flipped = b;
        PutLittle16(flipped, EntryAt(b, 277) + 8, 32512);
        cases.push_back({"samples.dng", flipped, LXFE_FILE_FORMAT, LXFE_FILE_FORMAT});
        std::vector<std::uint8_t> wide = b;
        PutLittle16(wide, EntryAt(b, 256) + 8, 32000);
        PutLittle16(wide, EntryAt(b, 257) + 8, 32000);
        PutLittle32(wide, EntryAt(b, 322) + 8, 32000);
        PutLittle32(wide, EntryAt(b, 323) + 8, 32000);
        cases.push_back({"tiles.dng", wide, LXFE_FILE_SIZE, LXFE_FILE_SIZE});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = Write(c.name, c.bytes);
        LXAllocationWatch watch;
        LXheader h;
        EXPECT_EQ(LXtiffReader(path).ReadHeader(h), c.code);
        LXheader ho;
        LXtiffFile older;
        EXPECT_EQ(OlderHeader(older, path, ho), c.olderCode);
        LXimage image;
        EXPECT_EQ(ServiceRead(path, image), c.code);
        EXPECT_LT(watch.Largest(), std::size_t{1} << 20) << "an allocation as large as the claimed picture";
    }
}

// A strip, tile or record that shares bytes with another part of the file (the header, the
// directory, a record, another strip) marks a damaged file: the reader refuses it, and the
// updates in place write nothing into it. A parameter record whose slot lay over the picture's
// strip was once rewritten there, over the samples, with success reported.
TEST_F(ReaderLayoutTest, PartsThatShareBytesAreRefusedAndNeverUpdatedInPlace)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool shared;
    };
    std::vector<Case> cases;
    {
        TiffBuilder t;
        Baseline(t, 4, 4, 1, 16);
        t.Short(278, 2);
        t.Longs(279, {16, 16});
        t.StripOffsets({0, 16});
        cases.push_back({"two strips.tif", t.Build(), false});
        t.StripOffsets({0, 8});
        cases.push_back({"strips sharing bytes.tif", t.Build(), true});
    }
    {
        // Our uncompressed DNG: one strip, the two private records.
        OwnDng dng(16, 8, 1);
        const std::vector<std::uint8_t> b = dng.Bytes(TempPath("own.dng"));
        const std::size_t strip = EntryAt(b, 273) + 8;
        const std::size_t params = EntryAt(b, 37407) + 8;
        const std::uint32_t stripAt = b[strip] | b[strip + 1] << 8 | b[strip + 2] << 16 | b[strip + 3] << 24;
        const std::uint32_t paramsAt = b[params] | b[params + 1] << 8 | b[params + 2] << 16 | b[params + 3] << 24;
        const std::uint32_t directory = b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24;
        cases.push_back({"sound.dng", b, false});
        for (const auto& [name, at, value] : {std::tuple<const char*, std::size_t, std::uint32_t>{
                                                  "strip over the header.dng", strip, 4},
                                              {"strip over the directory.dng", strip, directory + 20},
                                              {"strip over the parameter record.dng", strip, paramsAt + 100},
                                              // Its slot ends half-way into the strip.
                                              {"parameter record over the strip.dng", params,
                                               stripAt + 128 - static_cast<std::uint32_t>(kPmtrsRecordSize)}}) {
            std::vector<std::uint8_t> bad = b;
            PutLittle32(bad, at, value);
            cases.push_back({name, bad, true});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = Write(c.name, c.bytes);
        LXheader h;
        LXtiffReader reader(path);
        const LXFileError rc = reader.ReadHeader(h);
        EXPECT_EQ(rc == LXFE_FILE_FORMAT && !reader.Overlap().empty(), c.shared) << rc << " " << reader.Overlap();
        if (!c.shared) {
            EXPECT_EQ(rc, LXFE_OK);
        }
        // Nothing is written into a damaged file; a sound one takes both updates.
        LXpicture picture;
        LXNamePicture(picture, path);
        picture.m_header.m_params = LXNewParams();
        picture.m_header.m_params->siDevelopFlip = 2;
        LXtiffFile file;
        EXPECT_EQ(UpdateZephParam(file, &picture) == LXFE_FILE_FORMAT, c.shared);
        EXPECT_EQ(SetTiffOrientation(path, 6) == 3, c.shared);
        if (c.shared) {
            EXPECT_EQ(LXReadWholeFile(path), c.bytes) << "a damaged file was written into";
        } else {
            EXPECT_NE(LXReadWholeFile(path), c.bytes);
        }
    }
}

namespace {

// The toolkit's log messages while it lives (the updaters' refusals go there).
class LoggedMessages : public wxLog {
public:
    LoggedMessages() : m_before(wxLog::SetActiveTarget(this)) {}
    ~LoggedMessages() override { wxLog::SetActiveTarget(m_before); }
    std::vector<wxString> texts;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { texts.push_back(text); }

private:
    wxLog* m_before;
};

// A part of a file as its writer laid it out: where it lies (a byte inside it that is no value of
// another part) and, for a value stored outside its entry, where the entry holds its offset.
struct LaidOutPart {
    std::string name;
    std::uint32_t inside = 0;
    std::size_t offsetField = 0;  // 0: the part is not moved by an entry
};

// The parts of one of our little-endian files: the header, the first directory and the EXIF
// directory, every value either stores outside its entries, and the first strip or tile.
std::vector<LaidOutPart> PartsOf(const std::vector<std::uint8_t>& b)
{
    std::vector<LaidOutPart> parts = {{"header", 2, 0}};
    LXTestTiff t;
    EXPECT_TRUE(t.Parse(b));
    const std::uint32_t first = t.U32(4);
    parts.push_back({"directory", first + 2 + 12 + 4, 0});
    auto values = [&](const LXTestTiff& dir, std::size_t offset, const std::string& prefix) {
        for (std::size_t i = 0; i < dir.tags.size(); ++i) {
            const LXTestTag& tag = dir.tags[i];
            if (LXTiffTypeSize(tag.type) * tag.count > 4)
                parts.push_back({prefix + std::to_string(tag.tag), tag.valueField, offset + 2 + 12 * i + 8});
        }
    };
    values(t, first, "value of tag ");
    const std::uint32_t exif = t.Value(34665);
    LXTestTiff e;
    EXPECT_TRUE(exif != 0 && e.Parse(b, exif)) << "no EXIF directory";
    parts.push_back({"EXIF directory", exif + 2 + 4, 0});
    values(e, exif, "EXIF value of tag ");
    const bool tiled = t.Find(324) != nullptr;
    parts.push_back({tiled ? "tile" : "strip", t.Value(tiled ? 324 : 273) + 4, 0});
    return parts;
}

}  // namespace

// Every in-place updater (the header update of renaming, the develop handlers and the crop tool;
// the update of the private records; the orientation of a plain TIFF) reads the whole layout of
// the file first and refuses a file two of whose parts share bytes: each value stored outside
// its entry, the private records among them, placed over the header, the directory, the EXIF
// directory, each other value, and the strips or tiles. The file stays byte for byte as it was,
// and the refusal is logged with the two parts. The sound files take all three updates. (The
// header update wrote into such files and reported success: a rational placed over the TIFF
// magic left the file unreadable.)
TEST_F(ReaderLayoutTest, EveryInPlaceUpdaterRefusesAFileWhosePartsShareBytes)
{
    struct Sound {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Sound> sound;
    for (const int compression : {1, 7}) {
        // Our DNGs, of strips and of tiles, with an exposure time (an EXIF value outside its entry).
        OwnDng dng(32, 16, compression);
        dng.header.m_exif.m_exifExposureTime = 0.01;
        const char* name = compression == 1 ? "strips.dng" : "tiles.dng";
        sound.push_back({name, dng.Bytes(TempPath(name))});
    }
    sound.push_back({"developed.tif", WriteDevelopedRgbTiff(TempPath("developed.tif"), 0.01)});

    // The three updates of one file; each result is 0 for done.
    auto update = [](const wxString& path, const LXheader& read) {
        std::vector<int> results;
        LXheader h;
        h.CopyFrom(read);
        h.m_orientation = 2;
        h.m_xResolution = h.m_xResolution * 2 + 1;
        results.push_back(LXtiffReader(path).UpdateHeader(path, h));
        LXpicture picture;
        LXNamePicture(picture, path);
        picture.m_header.m_params = LXNewParams();
        picture.m_header.m_params->siDevelopFlip = 2;
        LXtiffFile file;
        results.push_back(UpdateZephParam(file, &picture));
        results.push_back(SetTiffOrientation(path, 6));
        return results;
    };
    int crafted = 0;
    for (const Sound& s : sound) {
        SCOPED_TRACE(s.name);
        const wxString path = Write(s.name, s.bytes);
        LXheader read;
        const LXFileError readCode = LXtiffReader(path).ReadHeader(read);
        ASSERT_TRUE(readCode == LXFE_OK || readCode == LXFE_FOREIGN_DNG) << readCode;
        const std::vector<LaidOutPart> parts = PartsOf(s.bytes);
        for (const LaidOutPart& mover : parts) {
            if (mover.offsetField == 0)
                continue;
            for (const LaidOutPart& target : parts) {
                if (&target == &mover)
                    continue;
                SCOPED_TRACE(mover.name + " over the " + target.name);
                std::vector<std::uint8_t> bytes = s.bytes;
                PutLittle32(bytes, mover.offsetField, target.inside);
                LXWriteWholeFile(path, bytes);
                LoggedMessages log;
                EXPECT_EQ(update(path, read), (std::vector<int>{LXFE_FILE_FORMAT, LXFE_FILE_FORMAT, 3}));
                EXPECT_EQ(LXReadWholeFile(path), bytes) << "written into";
                ASSERT_EQ(log.texts.size(), 3u);
                EXPECT_TRUE(log.texts[0].Contains(path) && log.texts[0].Contains(" share bytes")) << log.texts[0];
                ++crafted;
            }
        }
        LXWriteWholeFile(path, s.bytes);
        EXPECT_EQ(update(path, read), (std::vector<int>{0, 0, 0})) << "a sound file was refused";
    }
    EXPECT_GT(crafted, 0);
    std::printf("%d crafted files, each refused by the three updaters\n", crafted);
}

TEST_F(ReaderLayoutTest, AllocationThatFailsIsCodeSix)
{
    // A 16-bit picture of 32,767 x 20,000 that the file really holds (a sparse file of 1.3 GB):
    // its buffer cannot be had in an address space of 1 GiB, which is code 6, never an abort.
    if (!LXAllocationWatch::Active())
        GTEST_SKIP() << "the sanitizers admit neither an address-space limit nor an allocation watch";
    TiffBuilder t;
    Baseline(t, 4, 4, 1, 16);
    t.Short(256, 32767);
    t.Short(257, 20000);
    t.Long(279, 32767u * 20000u * 2u);
    t.pixels.clear();
    const wxString path = Write("big.tif", t.Build());
    ASSERT_EQ(truncate(path.fn_str(), static_cast<off_t>(t.pixelStart) + 32767LL * 20000 * 2), 0);
    LXheader h;
    ASSERT_EQ(LXtiffReader(path).ReadHeader(h), LXFE_OK);
    const int outcome = LXRunWithAddressLimit(kLXtestAddressLimit, [&] {
        // Where no address-space limit can be set, a watch refuses what the limit would.
        LXAllocationWatch watch(kLXtestAddressLimit);
        LXimage image;
        return static_cast<int>(ServiceRead(path, image));
    });
    EXPECT_EQ(outcome, LXFE_FILE_BUFFER);
}

TEST_F(ReaderLayoutTest, TiledUncompressedFilesAreRefused)
{
    TiffBuilder t;
    Baseline(t, 32, 32, 1, 16);
    t.Remove(273);
    t.Remove(278);
    t.Remove(279);
    t.Long(322, 16);
    t.Long(323, 16);
    t.Longs(324, {8, 8, 8, 8});
    t.Longs(325, {512, 512, 512, 512});
    const wxString path = Write("tiled.tif", t.Build());
    LXheader h;
    EXPECT_EQ(LXtiffReader(path).ReadHeader(h), LXFE_FILE_FORMAT);
    LXtiffFile f;
    EXPECT_EQ(OlderHeader(f, path, h), LXFE_FILE_FORMAT);
}

TEST_F(ReaderLayoutTest, ForeignCfaDngKeepsItsMakeModelAndCrop)
{
    // Our CFA DNG with the private tags renamed: a DNG of another program, without DefaultScale.
    OwnDng dng(300, 100);
    std::strcpy(dng.header.m_make, "Outside");
    std::strcpy(dng.header.m_model, "Cam 9");
    dng.header.m_cropX = 8;
    dng.header.m_cropY = 6;
    dng.header.m_cropWidth = 320;  // runs past the picture
    dng.header.m_cropHeight = 90;
    std::vector<std::uint8_t> b = dng.Bytes(TempPath("ours.dng"));
    PutLittle16(b, EntryAt(b, 37407), 37500);
    PutLittle16(b, EntryAt(b, 37408), 37501);
    const wxString path = Write("foreign.dng", b);

    LXheader h;
    LXtiffReader reader(path);
    ASSERT_EQ(reader.ReadHeader(h), LXFE_FOREIGN_DNG);
    EXPECT_STREQ(h.m_make, "Outside");
    EXPECT_STREQ(h.m_model, "Cam 9");
    EXPECT_EQ(LXField(h.m_hasParams), 0);
    EXPECT_EQ(LXField(h.m_params->siCntPxlsX), 0);
    EXPECT_EQ(LXField(h.m_cropX), 8);
    EXPECT_EQ(LXField(h.m_cropY), 6);
    EXPECT_EQ(LXField(h.m_cropWidth), 292);  // kept within the picture
    EXPECT_EQ(LXField(h.m_cropHeight), 90);
    std::vector<std::uint16_t> s(dng.samples.size());
    ASSERT_EQ(reader.ReadSamples(s.data(), s.size() * 2), LXFE_OK);
    EXPECT_EQ(s, dng.samples);

    // Through the services, which assign the model too.
    LXpicture picture;
    LXNamePicture(picture, path);
    LXimage image;
    EXPECT_EQ(LXFile(wxEmptyString, wxEmptyString, wxEmptyString, 0, 0, 0).ReadPicture(&picture, &image),
              LXFE_FOREIGN_DNG);
    EXPECT_STREQ(picture.m_header.m_make, "Outside");
    EXPECT_STREQ(picture.m_header.m_model, "Cam 9");
}

TEST_F(ReaderLayoutTest, ReadHeaderAssignsMakeAndModel)
{
    // A picture whose record names a small sensor (64 x 48 binned 10 x 10): make and model come
    // from the sensor size on a direct header read too.
    OwnDng dng(64, 48);
    std::strcpy(dng.header.m_make, "Someone");
    std::strcpy(dng.header.m_model, "Something");
    PMTRS_STX& p = *dng.header.m_params;
    p.siCntPxlsX = 640;
    p.siCntPxlsY = 480;
    p.siCameraHbin = 10;
    p.siCameraVbin = 10;
    const wxString path = TempPath("small.dng");
    dng.Bytes(path);
    LXheader h;
    ASSERT_EQ(LXtiffReader(path).ReadHeader(h), LXFE_OK);
    EXPECT_STREQ(h.m_make, "Zephra");
    EXPECT_STREQ(h.m_model, kLXSmallSensorModel);
}

TEST_F(ReaderLayoutTest, EarlierWritersLayoutsAndForeignTwins)
{
    // Three-shot RGB strips of 16 bits: the earlier writer gave BitsPerSample one value, the
    // bits of the whole pixel (48); another program's single value is the bits of each sample.
    struct Case {
        const char* name;
        bool ours;
        std::uint32_t bits;
        int bitsPerPixel;
    };
    const Case cases[] = {{"earlier.tif", true, 48, 48}, {"foreign.tif", false, 16, 48}, {"foreign48.tif", false, 48, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffBuilder t;
        Baseline(t, 6, 4, 3, 16);
        t.Short(258, c.bits);
        if (c.ours)
            t.Raw(37407, 7, 8, std::vector<std::uint8_t>(8, 0));
        const std::vector<std::uint8_t> pixels = t.pixels;
        const wxString path = Write(c.name, t.Build());
        LXheader h;
        LXtiffReader reader(path);
        const LXFileError rc = reader.ReadHeader(h);
        LXheader ho;
        LXtiffFile older;
        const LXFileError rco = OlderHeader(older, path, ho);
        if (c.bitsPerPixel == 0) {
            // 48 bits for each of three samples: no layout of this layer.
            EXPECT_EQ(rc, LXFE_FILE_FORMAT);
            EXPECT_EQ(rco, LXFE_FILE_FORMAT);
            continue;
        }
        ASSERT_EQ(rc, LXFE_OK);
        ASSERT_EQ(rco, LXFE_OK);
        for (const LXheader* x : {&h, &ho}) {
            EXPECT_EQ(LXField(x->m_bitsPerPixel), c.bitsPerPixel);
            EXPECT_EQ(LXField(x->m_bytesPerSample), 2);
            EXPECT_EQ(LXField(x->m_imageBytes), 6 * 4 * 6);
        }
        std::vector<std::uint16_t> s(6 * 4 * 3);
        ASSERT_EQ(reader.ReadSamples(s.data(), s.size() * 2), LXFE_OK);
        EXPECT_EQ(std::memcmp(s.data(), pixels.data(), pixels.size()), 0);
    }

    // Texts of one to three characters: the earlier writer stored them at an offset, other
    // programs in the entry.
    for (bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "earlier" : "foreign");
        TiffBuilder t;
        Baseline(t, 4, 4, 1, 8);
        if (ours) {
            t.Raw(272, 2, 4, {'A', 'B', 0, 0}, {0, 0});  // the block lands at an offset
            t.Raw(37408, 7, 8, std::vector<std::uint8_t>(8, 0));
        } else {
            t.Ascii(272, "AB");
        }
        t.Ascii(271, "XYZ");
        const wxString path = Write(ours ? "text-ours.tif" : "text-foreign.tif", t.Build());
        LXheader h, ho;
        ASSERT_EQ(LXtiffReader(path).ReadHeader(h), LXFE_OK);
        LXtiffFile older;
        ASSERT_EQ(OlderHeader(older, path, ho), LXFE_OK);
        EXPECT_STREQ(h.m_model, "AB");
        EXPECT_STREQ(ho.m_model, "AB");
        EXPECT_STREQ(h.m_make, "XYZ");
        EXPECT_STREQ(ho.m_make, "XYZ");
    }

    // A picture of a single tile: the earlier writer put its one-value tile table at an offset.
    OwnDng dng(256, 64);
    std::vector<std::uint8_t> b = dng.Bytes(TempPath("one-tile.dng"));
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(b));
    ASSERT_EQ(t.Find(324)->count, 1u);
    const std::uint32_t tileOffset = t.Value(324), tileCount = t.Value(325);
    const std::uint32_t table = static_cast<std::uint32_t>(b.size());
    b.resize(b.size() + 8);
    PutLittle32(b, table, tileOffset);
    PutLittle32(b, table + 4, tileCount);
    PutLittle32(b, EntryAt(b, 324) + 8, table);
    PutLittle32(b, EntryAt(b, 325) + 8, table + 4);
    const wxString path = Write("one-tile-earlier.dng", b);
    LXheader h;
    LXtiffReader reader(path);
    ASSERT_EQ(reader.ReadHeader(h), LXFE_OK);
    EXPECT_EQ(LXField(h.m_dataOffset), static_cast<std::int32_t>(tileOffset));
    std::vector<std::uint16_t> s(dng.samples.size());
    ASSERT_EQ(reader.ReadSamples(s.data(), s.size() * 2), LXFE_OK);
    EXPECT_EQ(s, dng.samples);
}

TEST_F(ReaderLayoutTest, UnsortedTagsAndGappedStripsThroughBothReaders)
{
    // An 8-bit grey 4 x 4 picture in two strips with 3 bytes between them, StripByteCounts
    // before StripOffsets in the directory.
    TiffBuilder t;
    t.sorted = false;
    t.Longs(279, {8, 8});
    t.Short(256, 4);
    t.Short(257, 4);
    t.Short(258, 8);
    t.Short(259, 1);
    t.Short(262, 1);
    t.Short(277, 1);
    t.Short(278, 2);
    t.StripOffsets({0, 11});
    std::vector<std::uint8_t> picture(16);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(10 + i);
    t.pixels.assign(picture.begin(), picture.begin() + 8);
    t.pixels.insert(t.pixels.end(), {0xEE, 0xEE, 0xEE});
    t.pixels.insert(t.pixels.end(), picture.begin() + 8, picture.end());
    const wxString path = Write("gaps.tif", t.Build());

    LXheader h;
    LXtiffReader reader(path);
    ASSERT_EQ(reader.ReadHeader(h), LXFE_OK);
    std::vector<std::uint8_t> s(16);
    ASSERT_EQ(reader.ReadSamples(reinterpret_cast<std::uint16_t*>(s.data()), s.size()), LXFE_OK);
    EXPECT_EQ(s, picture);

    LXpicture p;
    LXNamePicture(p, path);
    LXtiffFile older;
    ASSERT_EQ(older.ReadHeader(p, p.m_header), LXFE_OK);
    LXimage strips;
    std::strncpy(strips.m_name, path.utf8_str(), sizeof strips.m_name - 1);
    ASSERT_EQ(older.ReadStrips(p, p.m_header, strips), LXFE_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(strips.m_pixels, strips.m_pixels + 16), picture);

    // A developed picture read with padded rows: every row in place.
    LXpicture d;
    LXNamePicture(d, path);
    LXimage developed(true);
    ASSERT_EQ(LXFile(wxEmptyString, wxEmptyString, wxEmptyString, 0, 0, 0).ReadDeveloped(&d, &developed, true),
              LXFE_OK);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(developed.m_pixels + y * 768, &picture[static_cast<std::size_t>(y) * 4], 4), 0) << y;
}

TEST_F(ReaderLayoutTest, FlashIsNeitherInventedNorLost)
{
    LX_REQUIRE_TOOL("exiftool");
    auto flashOf = [](const wxString& file) {
        const LXToolResult r = LXRunTool({"exiftool", "-s3", "-n", "-EXIF:Flash", std::string(file.utf8_str())});
        std::string out = r.output;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    };
    // A developed RGB picture written as TIFF without a Flash value, then through the readers
    // and the JPEG writer, then once more through the JPEG reader and writer: no tag appears.
    // A JPEG that says "did not fire" (0) keeps it.
    const wxString tif = TempPath("none.tif");
    WriteDevelopedRgbTiff(tif);
    EXPECT_EQ(flashOf(tif), "");

    for (int flash : {-1, 0}) {
        SCOPED_TRACE(flash);
        LXpicture p;
        LXNamePicture(p, tif);
        LXimage image(true);
        ASSERT_EQ(LXFile(wxEmptyString, wxEmptyString, wxEmptyString, 0, 0, 0).ReadDeveloped(&p, &image, false), LXFE_OK);
        if (flash >= 0)
            p.m_header.m_exif.m_exifFlash = static_cast<std::int16_t>(flash);
        const wxString first = TempPath("first.jpg");
        LXjpegFile jw;
        ASSERT_EQ(jw.WriteJpegPicture(first, p.m_header, image, "", 10, false, true), LXFE_OK);
        EXPECT_EQ(flashOf(first), flash < 0 ? "" : "0");

        LXheader back;
        LXjpegFile jr;
        ASSERT_EQ(jr.ReadJpegHeader(first, back), LXFE_OK);
        LXimage again(true);
        again.m_samplesPerPixel = 3;
        again.m_colourBytes = 8 * 8 * 3;
        again.m_colourPixels = new std::uint8_t[8 * 8 * 3];
        ASSERT_EQ(jr.ReadJpegPicture(first, back, again), LXFE_OK);
        const wxString second = TempPath("second.jpg");
        LXjpegFile jw2;
        ASSERT_EQ(jw2.WriteJpegPicture(second, back, again, "", 10, false, false), LXFE_OK);
        EXPECT_EQ(flashOf(second), flash < 0 ? "" : "0");
    }
}

TEST_F(ReaderLayoutTest, HeaderDifferenceIsShownUnderItsCaption)
{
    EXPECT_EQ(HeaderDifferenceText(7, "16", "48"), "Header: 7 =>Data differences 16,48");
    EXPECT_EQ(HeaderDifferenceText(50, "one", ""), "IPTC:50 =>Data differences one,");
    EXPECT_EQ(HeaderDifferenceText(70, "9", "1"), "EXIF:70 =>Data differences 9,1");
    EXPECT_EQ(HeaderDifferenceText(0, "", ""), "");

    // What the check warns of is a field that the update left reading otherwise than before and
    // otherwise than the picture holds it. A picture holding the header its file was written from
    // (a fresh capture: kind 1 where the reader takes the file's CFA code) once warned
    // "Header: 1 =>Data differences 1,-32733" though the update wrote only its records.
    OwnDng dng(64, 32);
    const wxString path = TempPath("check.dng");
    dng.Bytes(path);
    struct Case {
        const char* what;
        std::function<void(LXheader&)> change;
        int field;
        const char* text;
    };
    const Case cases[] = {
        {"the header it was written from", [](LXheader&) {}, 0, ""},
        {"a model the file does not hold, which the update does not write",
         [](LXheader& h) { std::strcpy(h.m_model, "Another model"); }, 0, ""},
        {"an orientation its own record contradicts: the file then reads neither",
         [](LXheader& h) {
             h.m_orientation = 1;
             h.m_params->siDevelopFlip = 2;
         },
         24, "Header: 24 =>Data differences 1,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dng.Bytes(path);
        m_dialogs.Clear();
        LXpicture picture;
        LXNamePicture(picture, path);
        picture.m_header.CopyFrom(dng.header);
        c.change(picture.m_header);
        EXPECT_EQ(CheckHeaderDifferencesAndWarn(&picture), c.field);
        ASSERT_EQ(m_dialogs.Requests().size(), c.field == 0 ? 0u : 1u);
        if (c.field != 0) {
            EXPECT_EQ(m_dialogs.Requests()[0].caption, "Header Update Warning");
            EXPECT_EQ(m_dialogs.Requests()[0].text, c.text);
        }
    }

    // A failed check shows nothing.
    m_dialogs.Clear();
    LXpicture plain;
    LXNamePicture(plain, TempPath("plain.tif"));
    EXPECT_EQ(CheckHeaderDifferencesAndWarn(&plain), LXFE_FILE_TYPE);
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

}  // namespace
