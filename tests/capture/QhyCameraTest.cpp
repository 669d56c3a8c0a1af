// The QHYCCD camera wrapper over the simulated SDK: environment numbers, model keys, the SDK calls
// each model gets in single-frame and live mode, the exact failure texts, binning and exposure,
// and the temperature.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "QhyTestSupport.h"
#include "engine/capture/QHYCamera.h"
#include "common/LXQhyTestCamera.h"
#include "ground/platform/LXQhySdk.h"

namespace {

// The simulated devices are shared by the whole process and QHYCamera::Open takes one by its
// number, so a device left over from another test would shift the numbers. That is why the list is
// emptied both before and after each test.
class QhyCameraTest : public ::testing::Test {
protected:
    void SetUp() override { LXQhyClearDevices(); }
    void TearDown() override { LXQhyClearDevices(); }

    // Registers the device, opens it, then drops the calls the opening made, so that a test's log
    // starts with its own first call. The caller owns the camera. A failure meant for a later call
    // has to be set after this, or the opening itself would run into it.
    std::unique_ptr<QHYCamera> Add(const LXQhyDevice& d)
    {
        LXQhyAddDevice(d);
        auto camera = LXOpenSimulatedQhy(d.id);
        LXQhyClearCallLog(d.id);
        return camera;
    }

    // The calls of the log that set a read mode, the stream mode, a gain or an exposure.
    static std::vector<std::string> ModeAndGainCalls(const std::string& id)
    {
        std::vector<std::string> out;
        // rfind with position 0 is a test for a prefix. The space after 6 and 8 keeps out controls
        // whose numbers merely begin with those digits. The log's order is kept, so comparing the
        // result with a list also checks the order of the calls.
        for (const std::string& c : LXQhyCallLog(id))
            if (c.rfind("SetQHYCCDReadMode", 0) == 0 || c.rfind("SetQHYCCDStreamMode", 0) == 0 ||
                c.rfind("SetQHYCCDParam 6 ", 0) == 0 || c.rfind("SetQHYCCDParam 8 ", 0) == 0)
                out.push_back(c);
        return out;
    }
};

// Expects the call to throw an exception of type E with exactly this text.
template <class E, class F>
void ExpectThrowText(F&& f, const std::string& text)
{
    // The handler for E comes first, so an exception derived from E passes too and only its text
    // tells it apart. Any other std::exception is reported with its own text instead of ending the
    // test.
    try {
        f();
        ADD_FAILURE() << "nothing thrown, expected: " << text;
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()), text);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another exception kind: " << e.what();
    }
}

}  // namespace

TEST(QhyEnvironment, OnlyAPlainDecimalNumberUpTo65535IsTaken)
{
    // "0012" must give 12, so a leading zero does not mean octal. 65535 and 65536 are the two
    // sides of the limit, and 99999999999 does not fit in 32 bits, so a parser that let it wrap
    // round would show here.
    const struct {
        const char* text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"0012", 12u}, {"12", 12u},  {"0", 0u},           {"65535", 65535u}, {"12a", std::nullopt},
        {"+12", std::nullopt}, {" 12", std::nullopt}, {"12 ", std::nullopt}, {"", std::nullopt},
        {"65536", std::nullopt}, {"99999999999", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto& c : cases) {
        ScopedEnv env("LORVEX_QHY_TEST_NUMBER", c.text);
        EXPECT_EQ(GetEnvNumber("LORVEX_QHY_TEST_NUMBER"), c.value) << '"' << c.text << '"';
    }
    // A variable that is not set, unlike the empty text in the table above; both give no number.
    ScopedEnv unset("LORVEX_QHY_TEST_NUMBER", nullptr);
    EXPECT_EQ(GetEnvNumber("LORVEX_QHY_TEST_NUMBER"), std::nullopt);
}

TEST_F(QhyCameraTest, ModelKeysAndSerialNumbersComeFromTheId)
{
    // The id is split at its first hyphen: "QHY811C-x-y" has the serial number "x-y", and an id
    // without a hyphen has an empty one. QHY41 and QHY60 are only the beginnings of QHY4110 and
    // QHY600M, and must keep their own names instead of getting Q15 or Q6.
    const struct {
        const char* id;
        const char* model;
        const char* serial;
    } cases[] = {
        {"QHY600M-0123ab", "Q6", "0123ab"}, {"QHY4110-9", "Q15", "9"},     {"QHY811C-x-y", "Q25", "x-y"},
        {"QHY41", "QHY41", ""},             {"QHY268C", "QHY268C", ""},   {"QHY294M-7", "QHY294M", "7"},
        {"QHY60", "QHY60", ""},
    };
    for (const auto& c : cases) {
        LXQhyClearDevices();
        auto camera = Add(SmallQhy(c.id));
        EXPECT_EQ(camera->GetModel(), c.model) << c.id;
        EXPECT_EQ(camera->GetSerialNumber(), c.serial) << c.id;
    }
    // The settings are looked up by the model key, not by the name in the id: a QHY600M is found
    // as "Q6" only.
    EXPECT_EQ(QHYCamera::FindModelSettings("QHY600M"), nullptr);
    ASSERT_NE(QHYCamera::FindModelSettings("Q15"), nullptr);
    EXPECT_EQ(QHYCamera::FindModelSettings("Q15")->readModeLive, 10u);
    EXPECT_EQ(QHYCamera::FindModelSettings("Q15")->gainLive, 70u);
}

TEST_F(QhyCameraTest, EachModelGetsItsReadModesAndGainsInBothModes)
{
    // The lists are compared whole and in order. The single list has no read mode or stream mode
    // because the opening has already set them and Add dropped those calls. The live list covers
    // both switches: its last two calls are the way back to single frame. The environment's gain
    // and read mode show up for single frame only: with a read mode of "0012", live still gets 0
    // and the return gets 12.
    const struct {
        const char* name;
        const char* id;
        const char* gainEnv;      // LORVEX_QHY_GAIN
        const char* readModeEnv;  // LORVEX_QHY_READMODE
        std::vector<std::string> single;
        std::vector<std::string> live;
    } cases[] = {
        {"Q6 from the table", "QHY600M-1", nullptr, nullptr,
         {"SetQHYCCDParam 6 0", "SetQHYCCDParam 8 250000"},
         {"SetQHYCCDReadMode 1", "SetQHYCCDStreamMode 1", "SetQHYCCDParam 6 42", "SetQHYCCDParam 8 40000",
          "SetQHYCCDReadMode 9", "SetQHYCCDStreamMode 0"}},
        {"Q25 sets no gain", "QHY811M-2", nullptr, nullptr,
         {"SetQHYCCDParam 8 250000"},
         {"SetQHYCCDReadMode 1", "SetQHYCCDStreamMode 1", "SetQHYCCDParam 8 40000", "SetQHYCCDReadMode 0",
          "SetQHYCCDStreamMode 0"}},
        {"Q25 with a gain from the environment", "QHY811M-3", "30", nullptr,
         {"SetQHYCCDParam 6 30", "SetQHYCCDParam 8 250000"},
         {"SetQHYCCDReadMode 1", "SetQHYCCDStreamMode 1", "SetQHYCCDParam 8 40000", "SetQHYCCDReadMode 0",
          "SetQHYCCDStreamMode 0"}},
        {"an unknown model with a read mode from the environment", "QHY294M-4", nullptr, "0012",
         {"SetQHYCCDParam 8 250000"},
         {"SetQHYCCDReadMode 0", "SetQHYCCDStreamMode 1", "SetQHYCCDParam 8 40000", "SetQHYCCDReadMode 12",
          "SetQHYCCDStreamMode 0"}},
    };
    QhyClockSpeed fast(50);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LXQhyClearDevices();
        // Both variables are set before the camera is opened and last until the end of the turn,
        // so the opening, the capture and both switches see the same values.
        ScopedEnv gain("LORVEX_QHY_GAIN", c.gainEnv);
        ScopedEnv readMode("LORVEX_QHY_READMODE", c.readModeEnv);
        auto camera = Add(SmallQhy(c.id));
        LXcaptureSettings settings;
        settings.m_iso = 100;
        settings.m_exposure = 250;
        camera->Capture(settings);
        EXPECT_EQ(ModeAndGainCalls(c.id), c.single);
        // Without this the live list would begin with the capture's gain and exposure calls.
        LXQhyClearCallLog(c.id);
        camera->StartLive(1, 40);
        EXPECT_EQ(camera->GetMode(), QHYCamera::Live);
        camera->StopLive();
        EXPECT_EQ(camera->GetMode(), QHYCamera::SingleFrame);
        EXPECT_EQ(ModeAndGainCalls(c.id), c.live);
    }
}

TEST_F(QhyCameraTest, OpeningSwitchesToSingleFrameWithTheCoolerTarget)
{
    auto camera = Add(SmallQhy("QHY600M-5"));
    // The first camera is closed before its device is removed. The second is opened without Add,
    // which would have dropped the very calls this test compares.
    camera.reset();
    LXQhyClearDevices();
    LXQhyAddDevice(SmallQhy("QHY600M-5"));
    auto again = LXOpenSimulatedQhy("QHY600M-5");
    EXPECT_EQ(again->GetMode(), QHYCamera::SingleFrame);
    // The read mode and the stream mode are set before the camera is initialised, and the read
    // mode is read back afterwards. Control 18 is set only after the camera has been asked whether
    // it has it.
    const std::vector<std::string> expected = {"OpenQHYCCD",
                                               "SetQHYCCDReadMode 9",
                                               "SetQHYCCDStreamMode 0",
                                               "InitQHYCCD",
                                               "GetQHYCCDReadMode",
                                               "IsQHYCCDControlAvailable 18",
                                               "SetQHYCCDParam 18 10"};
    EXPECT_EQ(LXQhyCallLog("QHY600M-5"), expected);
    // Destroying the wrapper is what closes the camera; the device stays registered, so its log
    // can still be read.
    again.reset();
    EXPECT_EQ(LXQhyCallLog("QHY600M-5").back(), "CloseQHYCCD");
}

TEST_F(QhyCameraTest, FailuresCarryTheirExactTexts)
{
    QhyClockSpeed fast(50);
    // A refused open.
    LXQhyDevice refusing = SmallQhy("QHY294M-77");
    refusing.failCall = "OpenQHYCCD";
    refusing.failCode = 1;
    LXQhyAddDevice(refusing);
    // The error carries -1 and not the 1 the simulated call was told to fail with.
    ExpectThrowText<QHYCamera::Exception>([] { QHYCamera::Open(0); }, "QHY error opening camera QHY294M-77: -1");
    try {
        QHYCamera::Open(0);
    } catch (const QHYCamera::Exception& e) {
        EXPECT_EQ(e.Code(), -1);
    }
    // Only one device is registered, so number 5 has no id, and the text can name only the number.
    ExpectThrowText<QHYCamera::Exception>([] { QHYCamera::Open(5); }, "QHY error getting camera #5 ID: -1");

    // A failed stream-mode switch leaves the camera invalid until a switch works again.
    LXQhyClearDevices();
    auto camera = Add(SmallQhy("QHY294M-78"));
    // The failure is set once the camera is open, because the opening sets the stream mode as
    // well. It strikes once, so the later switch back to single frame succeeds.
    LXQhyUpdateDevice("QHY294M-78", [](LXQhyDevice& d) {
        d.failCall = "SetQHYCCDStreamMode";
        d.failCode = 7;
        d.failTimes = 1;
    });
    ExpectThrowText<QHYCamera::Exception>([&] { camera->StartLive(1, 10); },
                                          "QHY error setting live mode for camera QHY294M-78: 7");
    EXPECT_EQ(camera->GetMode(), QHYCamera::Invalid);
    LXcaptureSettings settings;
    settings.m_iso = 100;
    settings.m_exposure = 10;
    ExpectThrowText<std::logic_error>([&] { camera->Capture(settings); }, "can't get number of bits for invalid mode");
    // Invalid is a state the camera can fall into, but not one that can be asked for.
    ExpectThrowText<std::logic_error>([&] { camera->SetMode(QHYCamera::Invalid); }, "can't set invalid stream mode");
    camera->SetMode(QHYCamera::SingleFrame);
    EXPECT_NO_THROW(camera->Capture(settings));
    // The second switch of a camera names the reinitialisation.
    LXQhyUpdateDevice("QHY294M-78", [](LXQhyDevice& d) {
        d.failCall = "InitQHYCCD";
        d.failCode = 3;
        d.failTimes = 1;
    });
    ExpectThrowText<QHYCamera::Exception>([&] { camera->SetMode(QHYCamera::Live); },
                                          "QHY error reinitializing camera QHY294M-78 after switching to live mode: 3");

    // Another depth or read mode in force.
    camera->SetMode(QHYCamera::SingleFrame);
    LXQhyUpdateDevice("QHY294M-78", [](LXQhyDevice& d) { d.bitsInForce = 12; });
    LXQhyClearCallLog("QHY294M-78");
    ExpectThrowText<std::runtime_error>([&] { camera->Capture(settings); },
                                        "camera QHY294M-78 uses 12 instead of 16 bits per sample in single frame mode");
    const auto calls = LXQhyCallLog("QHY294M-78");
    // The depth is checked before the exposure starts, so a mismatch costs no frame.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ExpQHYCCDSingleFrame"), 0) << "no frame is taken";
    LXQhyUpdateDevice("QHY294M-78", [](LXQhyDevice& d) {
        d.bitsInForce = 0;
        d.readModeInForce = 3;
    });
    ExpectThrowText<std::runtime_error>([&] { camera->SetMode(QHYCamera::SingleFrame); },
                                        "camera QHY294M-78 uses read mode 3 instead of the requested 0");
    // Here -1 means that no other read mode is forced, since 0 is a real read mode; for the depth,
    // 0 does that.
    LXQhyUpdateDevice("QHY294M-78", [](LXQhyDevice& d) { d.readModeInForce = -1; });
    camera->SetMode(QHYCamera::SingleFrame);

    // Bad arguments and a frame of another format leave the settings' frame alone.
    settings.m_received = 0;
    LXimage* before = settings.m_frame;
    settings.m_iso = 250;
    // The ISO value selects the binning in whole hundreds, 300 giving 3 by 3 in the next test; 250
    // falls between two steps.
    ExpectThrowText<std::invalid_argument>([&] { camera->Capture(settings); }, "invalid ISO value: 250");
    ExpectThrowText<std::invalid_argument>([&] { camera->SetFormat(0, 10); }, "invalid binning: 0");
    settings.m_iso = 200;
    // ISO 200 bins the 96x64 sensor by 2, hence the expected 48x32; the simulated camera delivers
    // a frame one column narrower.
    LXQhyUpdateDevice("QHY294M-78", [](LXQhyDevice& d) { d.wrongFrameFormat = true; });
    ExpectThrowText<std::runtime_error>([&] { camera->Capture(settings); },
                                        "unexpected image format: 47x32x1 16bpp (expected 48x32x1 16bpp)");
    EXPECT_EQ(static_cast<LXimage*>(settings.m_frame), before);
    EXPECT_EQ(settings.m_received, 0);

    // A refused exposure names its length.
    LXQhyUpdateDevice("QHY294M-78", [](LXQhyDevice& d) {
        d.wrongFrameFormat = false;
        d.failCall = "ExpQHYCCDSingleFrame";
        d.failCode = 9;
        d.failTimes = -1;
    });
    ExpectThrowText<QHYCamera::Exception>([&] { camera->Capture(settings); },
                                          "QHY error starting exposure of 10ms: 9");
}

TEST_F(QhyCameraTest, BinningDividesTheSensorAndTheExposureIsSentInMicroseconds)
{
    QhyClockSpeed fast(100);
    // The height is chosen so that it does not divide evenly: 4001 / 3 is rounded down to 1333
    // rows, while 6000 / 3 gives exactly 2000 columns. The exposure of 2500 ms goes out as
    // 2500000.
    auto camera = Add(SmallQhy("QHY294M-9", 6000, 4001));
    LXcaptureSettings settings;
    settings.m_iso = 300;
    settings.m_exposure = 2500;
    camera->Capture(settings);
    EXPECT_EQ(settings.m_binX, 3);
    EXPECT_EQ(settings.m_binY, 3);
    EXPECT_EQ(settings.m_received, 1);
    EXPECT_NE(+settings.m_receivedTime, 0);
    const LXimage& frame = *settings.m_frame;
    EXPECT_EQ(frame.m_width, 2000);
    EXPECT_EQ(frame.m_height, 1333);
    EXPECT_EQ(frame.m_bits, 16);
    EXPECT_EQ(frame.m_samplesPerPixel, 1);
    EXPECT_EQ(+frame.m_pixelBytes, 2000 * 1333 * 2);
    EXPECT_EQ(static_cast<LXbitmapInfo*>(frame.m_bitmapInfo), nullptr);
    const auto calls = LXQhyCallLog("QHY294M-9");
    // Only the presence of these calls is checked, not their order or what else is sent.
    for (const char* expected : {"SetQHYCCDBinMode 3 3", "SetQHYCCDResolution 0 0 2000 1333",
                                 "SetQHYCCDParam 8 2500000", "SetQHYCCDParam 12 50", "SetQHYCCDParam 7 10"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end()) << expected;
    // The samples are the ones the camera wrote.
    const std::vector<std::uint8_t> written = LXQhyLastSingleFrame("QHY294M-9");
    // The sizes must agree before the comparison, which reads as many bytes from the frame as the
    // camera wrote.
    ASSERT_EQ(written.size(), static_cast<std::size_t>(+frame.m_pixelBytes));
    EXPECT_TRUE(std::equal(written.begin(), written.end(), frame.m_pixels));

    // A live stream of the same camera runs at 8 bits and no USB traffic.
    LXQhyClearCallLog("QHY294M-9");
    // Binning by 2 rounds down again, 4001 rows giving 2000. The 80000 looked for below comes from
    // the SetExposure(80) made while the stream runs, not from the 40 ms it starts with.
    const QHYCamera::ImageFormat live = camera->StartLive(2, 40);
    EXPECT_EQ(live.width, 3000);
    EXPECT_EQ(live.height, 2000);
    EXPECT_EQ(live.bits, 8);
    camera->SetExposure(80);
    camera->StopLive();
    const auto liveCalls = LXQhyCallLog("QHY294M-9");
    for (const char* expected : {"SetQHYCCDParam 10 8", "SetQHYCCDParam 12 0", "BeginQHYCCDLive",
                                 "SetQHYCCDParam 8 80000", "StopQHYCCDLive"})
        EXPECT_NE(std::find(liveCalls.begin(), liveCalls.end(), expected), liveCalls.end()) << expected;
}

TEST_F(QhyCameraTest, AColourSensorGivesThreeChannelFramesInTheColourBuffer)
{
    QhyClockSpeed fast(100);
    LXQhyDevice colour = SmallQhy("QHY268C-3", 40, 30);
    colour.channels = 3;
    auto camera = Add(colour);
    EXPECT_EQ(camera->GetImageFormat().channels, 3);
    LXcaptureSettings settings;
    settings.m_iso = 100;
    settings.m_exposure = 1;
    camera->Capture(settings);
    EXPECT_EQ(settings.m_frame->m_samplesPerPixel, 3);
    // The one-channel buffer stays null; the samples are counted in the colour buffer instead, 40
    // * 30 pixels of 3 channels at 2 bytes, 7200 bytes.
    EXPECT_EQ(static_cast<std::uint8_t*>(settings.m_frame->m_pixels), nullptr);
    EXPECT_EQ(+settings.m_frame->m_colourBytes, 40 * 30 * 3 * 2);
}

TEST_F(QhyCameraTest, TemperatureAndBinningModesFollowTheControls)
{
    LXQhyDevice d = SmallQhy("QHY294M-10");
    d.binningModes = {1, 3};
    d.temperature = -12.5;
    auto camera = Add(d);
    EXPECT_EQ(camera->GetBinningModes(), (std::vector<int>{1, 3}));
    EXPECT_EQ(camera->GetTemperature(), -12.5);
    // The control disappears while the camera is open: the temperature is asked for anew, so the
    // -12.5 read before is not given again.
    LXQhyUpdateDevice("QHY294M-10", [](LXQhyDevice& dev) { dev.hasTemperature = false; });
    EXPECT_EQ(camera->GetTemperature(), std::nullopt);
    const QHYCamera::ImageFormat full = camera->GetImageFormat();
    EXPECT_EQ(full.width, 96);
    EXPECT_EQ(full.height, 64);
    EXPECT_EQ(full.bits, 16);
    EXPECT_EQ(full.channels, 1);
}

// The log level is set once per process, when the SDK is first initialised: each case runs in a
// process of its own.
TEST(QhyLibraryDeathTest, TheLogLevelIsTakenAsTheCLibraryReadsIt)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Leading digits count and the rest is ignored, so "7x" gives 7, and a text without digits
    // gives 0. That differs from a variable that is not set, where no level is set at all.
    const struct {
        const char* value;
        int level;  // the exit code: the level set, 200 when none was
    } cases[] = {{"5", 5}, {"7x", 7}, {"loud", 0}, {nullptr, 200}};
    for (const auto& c : cases) {
        // The child process reports through its exit code. Scanning twice must initialise the SDK
        // once; otherwise it exits with 201, which no case expects. A negative level means that
        // none was set and becomes 200, as an exit code cannot carry a negative number.
        EXPECT_EXIT(
            {
                if (c.value)
                    ::setenv("LORVEX_QHY_LOGLEVEL", c.value, 1);
                else
                    ::unsetenv("LORVEX_QHY_LOGLEVEL");
                QHYCamera::Scan();
                QHYCamera::Scan();
                const int level = LXQhyLogLevel();
                std::_Exit(LXQhyInitCount() != 1 ? 201 : level < 0 ? 200 : level);
            },
            ::testing::ExitedWithCode(c.level), "")
            << (c.value ? c.value : "unset");
    }
}
