// The description of a received capture without a window: what a window knows of the capture
// (its capture bar's timer and entry fields) comes in as the description's arguments, and the
// header's file settings and IPTC block follow them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureMetadata.h"
#include "common/LXTestSupport.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXZpdevSim.h"
#include "engine/settings/LXCustomMeta.h"

namespace {

class CaptureDescription : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        m_prefs = static_cast<lxStatePrefs&>(app);
        m_dataFolder = app.m_dataFolder;
        m_prefsFolder = app.m_prefsFolder;
        app.m_prefsFolder = m_root + "/prefs/";
        MakeDirectories(app.m_prefsFolder);
        m_dialogs.Install();
        LXZpSimReset();
        app.m_dataFolder = m_root + "/ZP Data Files/";
        MakeDirectories(app.m_dataFolder);
        ASSERT_GE(LXZpSimAttach("R8068", "SIM0001", 3), 0);
        ASSERT_EQ(zpOpenCamera(), 0);
        zpParamCamera();
        ASSERT_NE(zpCurrentParams(), nullptr);
        app.m_shutterCom = -1;
        app.m_useNShotTable = 0;
        LXSession().runState.tripleShot = 0;
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        zpCloseFirewire();
        LXZpSimReset();
        static_cast<lxStatePrefs&>(app) = m_prefs;
        app.m_dataFolder = m_dataFolder;
        app.m_prefsFolder = m_prefsFolder;
        app.m_cameraOpened = 0;
        app.m_deviceCount = 0;
        m_dialogs.Uninstall();
        LXTempDirTest::TearDown();
    }

    // The current custom information set asks for the elapsed time, or not.
    static void UseCustomSet(bool elapsed)
    {
        LXCustomMetaList sets(wxGetApp().SetsFolder());
        sets.SetPath();
        LXcustomMeta* set = sets.AppendNew();
        set->current = 1;
        LXStoreNarrow(set->Name, "Timed");
        set->elapsedTime = elapsed ? 1 : 0;
        ASSERT_TRUE(sets.Write());
    }

    lxStatePrefs m_prefs{};
    wxString m_dataFolder;
    wxString m_prefsFolder;
};

std::string DayEntered(const LXiptcMeta& iptc)
{
    return std::string(iptc.m_dayEntered, strnlen(iptc.m_dayEntered, sizeof iptc.m_dayEntered));
}

}  // namespace

// The capture bar's timer gives the file settings the elapsed-time start and end, and the IPTC
// "Day Entered" field the time from its start to the capture when the custom set asks for it;
// the bar's entry fields are written over the application's IPTC set, and the elapsed time over
// them.
TEST_F(CaptureDescription, TheCaptureBarsTimerAndEntryFieldsComeInAsArguments)
{
    LXApp& app = wxGetApp();
    // The IPTC set of the capture settings, which the description restores first.
    LXStoreNarrow(app.m_lastIptcMeta.m_city, "Brno");
    std::memcpy(app.m_lastIptcMeta.m_dayEntered, "20260101", sizeof app.m_lastIptcMeta.m_dayEntered);
    constexpr std::int32_t kStart = 1700000000;
    constexpr std::int32_t kReceived = kStart + 125;  // 2 minutes 5 seconds after the start

    struct Case {
        const char* name;
        bool timerRuns;
        bool elapsedAsked;
        bool entryFields;
        std::int32_t startTime, endTime;  // the file settings' elapsed-time start and end
        const char* dayEntered;
        const char* city;
    };
    const Case cases[] = {
        {"no timer, no entry fields", false, true, false, 0, 0, "20260101", "Brno"},
        {"timer, the set asks no elapsed time", true, false, false, kStart, kReceived, "20260101", "Brno"},
        {"timer and elapsed time", true, true, false, kStart, kReceived, "02:05.0", "Brno"},
        {"entry fields over the set", false, true, true, 0, 0, "20261231", "Olomouc"},
        {"the elapsed time over the entry fields", true, true, true, kStart, kReceived, "02:05.0", "Olomouc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseCustomSet(c.elapsedAsked);
        LXcapture capture;
        capture.m_settings.m_captureNumber = 7;
        capture.m_settings.m_binX = 1;
        capture.m_settings.m_binY = 1;
        capture.m_settings.m_receivedTime = kReceived;

        LXCaptureDescription description;
        description.timerRuns = c.timerRuns;
        description.timerStart = kStart;
        std::string cityBefore;
        if (c.entryFields)
            description.applyEntryFields = [&cityBefore](LXiptcMeta& iptc) {
                cityBefore = LXLoadNarrow(iptc.m_city).utf8_string();
                LXStoreNarrow(iptc.m_city, "Olomouc");
                std::memcpy(iptc.m_dayEntered, "20261231", sizeof iptc.m_dayEntered);
            };
        LXDescribeCapture(&capture, description);

        const LXheader& header = capture.m_picture.m_header;
        ASSERT_NE(LXField(header.m_params), nullptr) << "the capture was described";
        EXPECT_EQ(LXField(header.m_fileSettings.m_startTime), c.startTime);
        EXPECT_EQ(LXField(header.m_fileSettings.reserved4354), c.endTime);
        EXPECT_EQ(LXField(header.m_fileSettings.captureTime), kReceived);
        EXPECT_EQ(DayEntered(header.m_iptc), c.dayEntered);
        EXPECT_EQ(LXLoadNarrow(header.m_iptc.m_city), c.city);
        if (c.entryFields) {
            EXPECT_EQ(cityBefore, "Brno") << "the entry fields are written into the copied set";
        }
    }
}

// The crop rectangle follows the binning of each axis on its own (a binning below 1 counts as
// 1); scale, resolution unit and resolution are the camera record's, whatever the binning.
TEST_F(CaptureDescription, TheCropIsBinnedAxisByAxis)
{
    PMTRS_STX& params = *zpCurrentParams();
    params.xCropOff = 101;
    params.xCropLen = 1001;
    params.yCropOff = 61;
    params.yCropLen = 801;
    params.xyScale = 1.5f;
    params.xyResUnit = 3;
    params.xyResValue = 118.25;

    struct Case {
        std::int16_t binX, binY;
        int cropX, cropWidth, cropY, cropHeight;
    };
    const Case cases[] = {
        {1, 1, 101, 1001, 61, 801},
        {2, 1, 50, 500, 61, 801},
        {1, 3, 101, 1001, 20, 267},
        {2, 2, 50, 500, 30, 400},
        {0, 0, 101, 1001, 61, 801},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "binning " << c.binX << " x " << c.binY);
        LXcapture capture;
        capture.m_settings.m_captureNumber = 7;
        capture.m_settings.m_binX = c.binX;
        capture.m_settings.m_binY = c.binY;
        LXDescribeCapture(&capture, LXCaptureDescription{});

        const LXheader& header = capture.m_picture.m_header;
        ASSERT_NE(LXField(header.m_params), nullptr) << "the capture was described";
        EXPECT_EQ(LXField(header.m_cropX), c.cropX);
        EXPECT_EQ(LXField(header.m_cropWidth), c.cropWidth);
        EXPECT_EQ(LXField(header.m_cropY), c.cropY);
        EXPECT_EQ(LXField(header.m_cropHeight), c.cropHeight);
        EXPECT_EQ(LXField(header.m_scale), 1.5f);
        EXPECT_EQ(LXField(header.m_resolutionUnit), 3);
        EXPECT_EQ(LXField(header.m_xResolution), 118.25);
        EXPECT_EQ(LXField(header.m_yResolution), 118.25);
    }
}
