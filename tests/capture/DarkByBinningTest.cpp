// The standard dark of each capture follows its binning: a dark captured with clamping on capture
// at binning 4 corrects the binning-4 captures (dark and captures have one size), and back at
// binning 1 the record no longer names it; that no dark of binning 1 exists is said once in the
// status line, not in boxes at every capture.

#include <algorithm>
#include <string>

#include <wx/filename.h>

#include "MainWindowFixture.h"
#include "CaptureTestFiles.h"
#include "ReceptionTestSupport.h"
#include "common/LXLogRecorder.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"

namespace {

class DarkByBinningTest : public OnMainWindow<ReceptionTest> {
protected:
    // Boxes and log boxes that speak of a dark frame.
    static int DarkWords(const std::vector<std::string>& texts)
    {
        return static_cast<int>(std::count_if(texts.begin(), texts.end(), [](const std::string& t) {
            return t.find("Dark frame") != std::string::npos;
        }));
    }

    int StatusSaying(const wxString& words) const
    {
        return static_cast<int>(
            std::count_if(m_status.begin(), m_status.end(), [&](const wxString& s) { return s.Contains(words); }));
    }
};

}  // namespace

TEST_F(DarkByBinningTest, ADarkOfBinningFourCorrectsItsCapturesAndIsNotNamedBackAtBinningOne)
{
    LXApp& app = wxGetApp();
    Connect("R746", "1234");
    app.dynamicDark = 0;
    app.clampOnCapture = 1;
    app.autoDark = 0;  // "Manual": the dark is chosen by the user's Capture Dark
    app.darkAccumulation = 1;
    PMTRS_STX* params = zpCurrentParams();
    ASSERT_NE(params, nullptr);
    CameraRecord* record = zpDeviceRecord(0);
    ASSERT_NE(record, nullptr);
    params->siCameraIso = 100;
    params->siCameraHbin = params->siCameraVbin = 4;
    LXRecordExposure(*record).store(33);

    // Capture > Capture Dark at binning 4: its OK, then Yes to "Is the lens capped?".
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxOK);
    m_dialogs.QueueButton(wxYES);
    wxCommandEvent captureDark(wxEVT_MENU, 10160);
    m_frame->OnCaptureDark(captureDark);
    const wxString darkName = LXLoadNarrow(params->achFileCorDark);
    ASSERT_TRUE(darkName.StartsWith("1234_4_1_")) << darkName;
    ASSERT_TRUE(darkName.EndsWith("c.tif")) << darkName;
    LXGreyFrame dark;
    wxString error;
    ASSERT_TRUE(LXTiffFrameIO().ReadFrame(LXLoadNarrow(record->paramFolder) + "/" + darkName, dark, error)) << error;
    // The binning-4 picture's size: the captures it corrects are cut to it before the dark.
    EXPECT_EQ(dark.width, static_cast<std::uint32_t>(record->width / 4));
    EXPECT_EQ(dark.height, static_cast<std::uint32_t>(record->height / 4));

    struct Shot {
        const char* name;
        int binning;
        bool darkApplied;
    };
    const Shot shots[] = {
        {"binning 4: its own dark is taken off", 4, true},
        {"back at binning 1: no dark of that binning", 1, false},
        {"binning 1 again: nothing new to say", 1, false},
    };
    LXLogRecorder log;
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        params->siCameraHbin = params->siCameraVbin = static_cast<std::uint8_t>(s.binning);
        m_dialogs.Clear();
        CaptureOne();
        LXPumpEventsUntil([] { return false; }, 200);  // the saving thread's log reaches the window
        const PMTRS_STX saved = SavedPictureRecord(NewestPicturePath());
        EXPECT_EQ(saved.darkDone, s.darkApplied ? 1 : 0);
        EXPECT_EQ(LXLoadNarrow(saved.achFileCorDark), s.darkApplied ? darkName : wxString());
        EXPECT_EQ(LXLoadNarrow(params->achFileCorDark), s.darkApplied ? darkName : wxString())
            << "the camera's record follows the binning";
        std::vector<std::string> boxes = log.BoxTexts();
        for (const auto& request : m_dialogs.Requests())
            boxes.push_back(request.text.utf8_string());
        EXPECT_EQ(DarkWords(boxes), 0) << (boxes.empty() ? std::string() : boxes.front());
    }
    EXPECT_EQ(StatusSaying("No dark frame for binning 1 x 1 at ISO 100"), 1);
}
