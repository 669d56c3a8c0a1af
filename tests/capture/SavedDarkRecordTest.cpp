// The dark a saved picture's record names is the dark that was taken off its samples: a dark of
// another size than the frame (the full-resolution dark still selected for a 2 x 2 binned
// capture) or one that cannot be read is not applied, and the saved record then names no dark.
// Judged by the program's reader and by the record's bytes as exiftool extracts them.

#include <cstring>

#include "CaptureTestFiles.h"
#include "SavingTestSupport.h"
#include "common/LXRawFixtures.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"

namespace {

// The binned frame: the camera's sensor is 896 x 640, large enough not to be taken for the small
// diagnostic sensor whose pictures are read as calibrated.
constexpr int kW = 448;
constexpr int kH = 320;
constexpr std::uint16_t kDarkLevel = 100;
constexpr std::int32_t kDarkTime = 1765000000;

class SavedDarkRecordTest : public SavingTest {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        m_calibration = TempPath("ZP Data Files/SIM0001");
        MakeDirectories(m_calibration);
    }

    // A dark of one level with its level block, w x h.
    void WriteDark(const wxString& name, int w, int h)
    {
        LXGreyFrame frame;
        frame.width = static_cast<std::uint32_t>(w);
        frame.height = static_cast<std::uint32_t>(h);
        frame.samples.assign(static_cast<std::size_t>(w) * h, kDarkLevel);
        LXDarkBlock block{};
        block.blackLevel = static_cast<std::int16_t>(kDarkLevel);
        std::memcpy(block.zeph, "ZEPH", 4);
        block.darkTime = kDarkTime;
        LXStoreNarrow(block.name, name);
        std::memcpy(frame.samples.data(), &block, sizeof block);
        wxString error;
        ASSERT_TRUE(LXTiffFrameIO().WriteFrame(m_calibration + "/" + name, frame, error)) << error;
    }

    // The bytes of the record's tag (37407) as exiftool extracts them (started beside the test).
    static std::future<LXToolResult> RecordBytesByExiftool(const wxString& path)
    {
        return RunToolAside({"exiftool", "-b", "-u", "-IFD0:Exif_0x921f", std::string(path.utf8_str())});
    }

    wxString m_calibration;
};

}  // namespace

TEST_F(SavedDarkRecordTest, TheSavedRecordNamesOnlyADarkThatWasTakenOff)
{
    // The camera's darks: one of the binned frame's size, the full-resolution one of the same
    // camera (four times the samples), and a name whose file is not there.
    WriteDark("SIM0001_2_1_00100d.tif", kW, kH);
    WriteDark("SIM0001_1_1_00100d.tif", 2 * kW, 2 * kH);
    struct Case {
        const char* name;
        const char* dark;
        bool applied;
    };
    const Case cases[] = {
        {"the binned dark", "SIM0001_2_1_00100d.tif", true},
        {"the full-resolution dark", "SIM0001_1_1_00100d.tif", false},
        {"a dark that is not there", "SIM0001_2_1_00200d.tif", false},
    };
    const auto frame = MakeSavingFrame(kW, kH, 3);
    // Exiftool reads each saved file while the next case is saved; it is judged at the end.
    std::vector<std::future<LXToolResult>> byExiftool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_reports.clear();
        PMTRS_STX rec = MakeSavingRecord(kW, kH);
        rec.siCameraHbin = rec.siCameraVbin = 2;
        LXStoreNarrow(rec.achFileCorDark, c.dark);
        rec.darkTime = kDarkTime;
        const wxString path = TempPath(wxString("pictures/") + (c.applied ? "on" : "off") + "_" +
                                       wxString(c.dark).Mid(8, 6) + ".dng");
        Push(MakeJob(path, kW, kH, rec, frame, m_calibration));
        const auto thread = StartThread(Setup());
        ASSERT_TRUE(WaitReports(1));
        StopThread(thread);
        ASSERT_EQ(m_reports[0].code, kLXSavedPicture) << m_reports[0].text;
        LXKeepTestFile(path);

        // The program's reader: record and samples agree.
        LXheader header;
        const std::vector<std::uint16_t> samples = LXReadSamples(path, &header);
        ASSERT_EQ(samples.size(), frame.size());
        ASSERT_NE(LXField(header.m_params), nullptr);
        const PMTRS_STX& saved = *header.m_params;
        EXPECT_EQ(saved.darkDone, c.applied ? 1 : 0);
        EXPECT_EQ(LXLoadNarrow(saved.achFileCorDark), c.applied ? wxString(c.dark) : wxString());
        EXPECT_EQ(LXField(saved.darkTime), c.applied ? kDarkTime : 0);
        for (const std::size_t i : {std::size_t{200}, std::size_t{kW * kH / 2 + 7}, frame.size() - 1})
            EXPECT_EQ(samples[i], c.applied ? std::max(frame[i] - kDarkLevel, 0) : frame[i]) << i;

        if (LXHaveTool("exiftool"))
            byExiftool.push_back(RecordBytesByExiftool(path));
    }

    // The same record as an outside reader finds it in each file.
    for (std::size_t i = 0; i < byExiftool.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string bytes = byExiftool[i].get().output;
        ASSERT_EQ(bytes.size(), sizeof(PMTRS_STX));
        const char* name = bytes.data() + offsetof(PMTRS_STX, achFileCorDark);
        EXPECT_EQ(std::string(name, strnlen(name, sizeof(PMTRS_STX{}.achFileCorDark))),
                  c.applied ? std::string(c.dark) : std::string());
    }
}
