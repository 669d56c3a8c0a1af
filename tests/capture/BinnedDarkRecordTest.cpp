// The whole capture road on a simulated back with standard darks: a full-resolution capture is
// corrected with its dark and its saved record names it; a 2 x 2 binned capture that follows,
// while no binned dark exists (the dark capture offered is declined), no longer names the
// full-resolution dark in the camera's record, and its saved record names no dark. Judged by
// the program's reader and by the record's bytes as exiftool extracts them.

#include <cstring>

#include <wx/filename.h>

#include "CaptureTestFiles.h"
#include "ReceptionTestSupport.h"
#include "common/LXRawFixtures.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"

namespace {

class BinnedDarkRecordTest : public ReceptionTest {
protected:
    // The dark name exiftool finds in the record tag of a file, from its run.
    static std::string DarkByExiftool(const LXToolResult& run)
    {
        const std::string& bytes = run.output;
        EXPECT_EQ(bytes.size(), sizeof(PMTRS_STX));
        if (bytes.size() != sizeof(PMTRS_STX))
            return "(no record)";
        const char* name = bytes.data() + offsetof(PMTRS_STX, achFileCorDark);
        return std::string(name, strnlen(name, sizeof(PMTRS_STX{}.achFileCorDark)));
    }
};

}  // namespace

TEST_F(BinnedDarkRecordTest, ABinnedCaptureAfterAFullResolutionDarkNamesNoDark)
{
    LXApp& app = wxGetApp();
    Connect("R8068", "SIMBIN1");
    app.dynamicDark = 0;
    app.clampOnCapture = 0;
    app.autoDark = 1;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = zpCurrentParams();
    ASSERT_NE(params, nullptr);
    {
        CameraDevices* devices = nullptr;
        ASSERT_EQ(zpGetDeviceRecords(&devices, &record, &params, false), 0);
    }
    params->siCameraHbin = params->siCameraVbin = 1;

    // A first capture fixes the exposure; no dark exists yet, and the dark capture offered is
    // declined (the lens is not capped).
    m_dialogs.QueueButton(wxNO);
    CaptureOne();
    const int exposure = LXRecordExposure(*record).load();
    ASSERT_GT(exposure, 0);

    // The full-resolution dark of this exposure: a level of 40 with its level block.
    const wxString darkName = LXStandardDarkName(LXLoadNarrow(params->achCameraSN), 1, params->siCameraIso, exposure,
                                                 false);
    {
        LXGreyFrame dark;
        dark.width = static_cast<std::uint32_t>(record->width);
        dark.height = static_cast<std::uint32_t>(record->height);
        dark.samples.assign(static_cast<std::size_t>(record->width) * record->height, 40);
        LXDarkBlock block{};
        block.blackLevel = 40;
        std::memcpy(block.zeph, "ZEPH", 4);
        block.darkTime = 1765000000;
        LXStoreNarrow(block.name, darkName);
        std::memcpy(dark.samples.data(), &block, sizeof block);
        wxString error;
        ASSERT_TRUE(LXTiffFrameIO().WriteFrame(LXLoadNarrow(record->paramFolder) + "/" + darkName, dark, error))
            << error;
    }

    struct Shot {
        const char* name;
        int binning;
        bool darkApplied;
    };
    const Shot shots[] = {
        {"full resolution: its dark is taken off", 1, true},
        {"binned 2 x 2: the full-resolution dark does not fit", 2, false},
    };
    // Exiftool reads each saved file while the next shot is taken; it is judged at the end.
    std::vector<std::future<LXToolResult>> byExiftool;
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        params->siCameraHbin = params->siCameraVbin = static_cast<std::uint8_t>(s.binning);
        m_dialogs.Clear();
        m_dialogs.QueueButton(wxNO);  // a binned dark is offered: declined
        CaptureOne();
        // The camera's record follows the binning: a dark of another binning is not named.
        EXPECT_EQ(LXLoadNarrow(params->achFileCorDark), s.darkApplied ? darkName : wxString());
        const wxString path = NewestPicturePath();
        LXKeepTestFile(path, wxString::Format("binned-dark-record-bin%d.dng", s.binning));
        if (LXHaveTool("exiftool"))
            byExiftool.push_back(RunToolAside({"exiftool", "-b", "-u", "-IFD0:Exif_0x921f", std::string(path.utf8_str())}));
        const PMTRS_STX saved = SavedPictureRecord(path);
        EXPECT_EQ(saved.darkDone, s.darkApplied ? 1 : 0);
        EXPECT_EQ(LXLoadNarrow(saved.achFileCorDark), s.darkApplied ? darkName : wxString());
        // The picture in the list holds the record as saved.
        const LXpicture& listed = *app.GetPicture(app.PictureCount() - 1);
        ASSERT_NE(LXField(listed.m_header.m_params), nullptr);
        EXPECT_EQ(LXLoadNarrow(listed.m_header.m_params->achFileCorDark), s.darkApplied ? darkName : wxString());
    }

    // The same record as an outside reader finds it in each file.
    for (std::size_t i = 0; i < byExiftool.size(); ++i) {
        const Shot& s = shots[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(DarkByExiftool(byExiftool[i].get()), s.darkApplied ? std::string(darkName.utf8_str()) : std::string());
    }
}
