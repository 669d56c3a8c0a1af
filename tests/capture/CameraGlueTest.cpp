// The camera glue's device table and captures against the simulated backs: listing and opening,
// the records it fills, selection and accessors, captures that reach the GUI thread, failures,
// cancels, removals, live focus, the shut-down and the status texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>

#include <tuple>

#include "CameraTestSupport.h"
#include "CaptureTestFiles.h"
#include "engine/app/LXLogs.h"
#include "engine/capture/LXCameraTable.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/QHYCamera.h"
#include "common/LXQhyTestCamera.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXQhySdk.h"
#include "ground/platform/LXZpdevLibrary.h"

namespace {

// The frame's samples against the back's reference frame of its last capture.
void ExpectReferenceFrame(const LXimage& frame, int handle)
{
    LXZpSimFrameShape shape;
    ASSERT_TRUE(LXZpSimLastFrame(handle, shape));
    const std::vector<std::uint16_t> reference = LXZpSimRenderFrame(shape);
    int w = 0, h = 0;
    ASSERT_TRUE(LXZpSimFrameSize(shape, w, h));
    EXPECT_EQ(frame.m_width, w);
    EXPECT_EQ(frame.m_height, h);
    ASSERT_GE(static_cast<std::size_t>(+frame.m_pixelBytes), reference.size() * 2);
    const std::uint8_t* pixels = frame.m_pixels;
    EXPECT_EQ(std::memcmp(pixels, reference.data(), reference.size() * 2), 0);
}

using CameraTable = CameraGlueTest;

TEST_F(CameraTable, OpeningFillsEachModelsRecord)
{
    struct Case {
        const char* model;
        const char* code;        // sensor code
        const char* modelName;
        int typeCode, width, height, largeWidth, largeHeight;
        int tapsX, packed, large, isoCount, lastIso, liveMin, liveMax;
        int xOffset, yOffset, dark;
        float headFactor2;
    };
    const Case cases[] = {
        {"R6", "", "R6", 9566, 2048, 2048, 0, 0, 1, 0, 0, 0, 0, 1, 2, 0, 0, 96, 1.0f},
        {"R8068", "", "R8068 85M", 98086, 1600, 1200, 0, 0, 1, 0, 0, 3, 400, 1, 2, 1, 0, 120, 1.0f},
        {"R746", "K746", "R746", 9764, 4008, 2672, 4096, 2703, 1, 0, 0, 4, 800, 2, 4, 0, 1, 296, 1.0f},
        {"K0", "K0", "R0 85M", 94637, 7216, 5412, 7359, 5519, 2, 1, 1, 3, 400, 4, 4, 0, 0, 160, 1.0f},
        {"K4", "K4", "", 92906, 8176, 6132, 8320, 6224, 2, 0, 1, 3, 400, 4, 8, 1, 1, 320, 1.1f},
    };
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        LXZpSimReset();
        app.focusBinning = 1;
        ASSERT_EQ(LXZpSimAttach(c.model, "SERIAL42"), 0);
        ASSERT_EQ(zpOpenCamera(), 0);
        EXPECT_TRUE(zpLibraryOpen());
        CameraDevices* devices = nullptr;
        CameraRecord* r = nullptr;
        PMTRS_STX* params = nullptr;
        ASSERT_EQ(zpGetDeviceRecords(&devices, &r, &params, false), 0);
        EXPECT_EQ(devices->count, 1);
        EXPECT_EQ(devices->current, 0);
        EXPECT_EQ(params, &r->params);
        EXPECT_EQ(r->deviceStatus, 0);
        EXPECT_EQ(r->deviceHandle, 0);
        EXPECT_EQ(r->openStatus, 0);
        EXPECT_EQ(r->paramStatus, 0);
        EXPECT_STREQ(r->make, "Zephra");
        EXPECT_STREQ(r->model, c.model);
        EXPECT_STREQ(r->serial, "SERIAL42");
        EXPECT_STREQ(r->modelName, c.modelName);
        EXPECT_EQ(r->typeCode, c.typeCode);
        EXPECT_EQ(r->width, c.width);
        EXPECT_EQ(r->height, c.height);
        EXPECT_EQ(r->largeWidth, c.largeWidth);
        EXPECT_EQ(r->largeHeight, c.largeHeight);
        EXPECT_EQ(r->frameBytes, c.width * c.height * 2);
        EXPECT_EQ(r->tapsX, c.tapsX);
        EXPECT_EQ(r->tapsY, 1);
        EXPECT_EQ(r->packedSensor, c.packed);
        EXPECT_EQ(r->largeSensor, c.large);
        EXPECT_EQ(r->isoCount, c.isoCount);
        if (c.isoCount > 0) {
            EXPECT_EQ(r->isoValues[c.isoCount - 1], c.lastIso);
        }
        EXPECT_EQ(r->liveBinMin, c.liveMin);
        EXPECT_EQ(r->liveBinMax, c.liveMax);
        EXPECT_EQ(LXField(app.focusBinning), c.liveMin);  // raised into the camera's range
        EXPECT_STREQ(r->versionText, "3.12");
        EXPECT_STREQ(r->dateText, "2023-06-02");
        EXPECT_EQ(r->flagAutoShutter, 1);
        EXPECT_EQ(r->flagLiveFocus, 1);
        EXPECT_EQ(r->flagTapGainsData, c.tapsX == 2 ? 1 : 0);
        std::string code;
        zpSensorCode(code);
        EXPECT_EQ(code, c.code);
        // The head's own data: pattern, dark level, matrix, head factors, flaws.
        const PMTRS_STX& h = r->headRecord;
        EXPECT_EQ(h.siXOfstMosaic, c.xOffset);
        EXPECT_EQ(h.siYOfstMosaic, c.yOffset);
        std::int32_t cells[2][2];
        GetUnitMosaic(h.siXOfstMosaic, h.siYOfstMosaic, cells);
        EXPECT_EQ(std::memcmp(cells, h.a2ptypeUnitMosaic, sizeof cells), 0);
        EXPECT_EQ(h.siLit4095LvlDark, c.dark);
        EXPECT_NE(+h.a2fdMatRGBmFromRGBf_Basic[0][0], 0.0);
        EXPECT_FLOAT_EQ(+h.afHeadParam[0], 1.0f);
        EXPECT_FLOAT_EQ(+h.afHeadParam[1], c.headFactor2);
        EXPECT_FLOAT_EQ(+h.afHeadParam[15], 1.0f);
        EXPECT_EQ(h.siCntFlaws, 3);
        EXPECT_EQ(h.asiFlawType[2], 2);
        EXPECT_EQ(h.asiFlawYBeg[2], c.height * 2 / 3);
        EXPECT_EQ(zpCloseFirewire(), 0);
        EXPECT_FALSE(LXZpLibraryThreadRunning());
    }
    // The connect steps are in the hardware log.
    wxString logs;
    ASSERT_TRUE(GetDailyLogsFolder(logs, app.m_baseFolder));
    const std::string log = ReadBytes(logs + "ZPhardware.txt");
    EXPECT_NE(log.find("zpOpenFirewire ZpdevInitLibrary deviceResult=0\n"), std::string::npos);
    EXPECT_NE(log.find("zpOpenFirewire ZpdevRegisterNotification deviceResult=0\n"), std::string::npos);
    EXPECT_NE(log.find("zpConnectDevice zpReadDevInfo deviceResult=0\n"), std::string::npos);
    EXPECT_NE(log.find("zpConnectDevice zpOpenDevInfo deviceResult=0  number=0\n"), std::string::npos);
}

TEST_F(CameraTable, NoDeviceEmptyEntriesAndAThirdDevice)
{
    // No device: nothing listed, nothing current, and the guard says so when asked.
    EXPECT_EQ(zpOpenCamera(), 2);
    EXPECT_FALSE(zpLibraryOpen());
    EXPECT_EQ(zpOpenDevInfo(0), 2);
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    EXPECT_EQ(zpGetDeviceRecords(&devices, &record, nullptr, true), 2);
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->count, 0);
    EXPECT_EQ(record, nullptr);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Camera Data Error");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "No devices attached");
    EXPECT_EQ(zpCurrentParams(), nullptr);
    std::string code = "x";
    zpSensorCode(code);
    EXPECT_EQ(code, "");
    EXPECT_EQ(wxGetApp().GetCurrentCamera().first, nullptr);
    EXPECT_EQ(zpCloseFirewire(), 100);

    // An entry without a device takes no record; of three devices the first two are listed.
    LXZpSimSetEmptyEntries(1);
    LXZpSimAttach("R6", "A1");
    LXZpSimAttach("R8068", "B2");
    LXZpSimAttach("R746", "C3");
    ASSERT_EQ(zpOpenCamera(), 0);
    ASSERT_EQ(zpGetDeviceRecords(&devices, &record, nullptr, false), 0);
    EXPECT_EQ(devices->count, 2);
    EXPECT_STREQ(zpDeviceRecord(0)->serial, "A1");
    EXPECT_STREQ(zpDeviceRecord(1)->serial, "B2");
    EXPECT_STREQ(zpDeviceRecord(1)->deviceTypeName, "HN_XK8068_85M");
    EXPECT_STREQ(zpDeviceRecord(1)->boxName, "GL 85M");
    EXPECT_STREQ(zpDeviceRecord(1)->subtypeName, "HN_XK8068_85M");
    EXPECT_EQ(zpDeviceRecord(0)->libraryVersion.major, 7);
}

TEST_F(CameraTable, SelectionAndAccessors)
{
    LXApp& app = wxGetApp();
    LXZpSimAttach("R6", "A1");  // ISO not programmable
    LXZpSimAttach("R746", "B2");
    ASSERT_EQ(zpOpenCamera(), 0);
    EXPECT_EQ(zpCurrentDevice(), 0);
    zpSelectDevice(1);
    EXPECT_EQ(zpCurrentDevice(), 1);
    EXPECT_EQ(app.m_cameraHasIso, 1);
    zpSelectDevice(0);
    EXPECT_EQ(app.m_cameraHasIso, 0);
    for (int bad : {2, -1, 7})
        zpSelectDevice(bad);
    EXPECT_EQ(zpCurrentDevice(), 0);
    EXPECT_EQ(zpCurrentParams(), &zpDeviceRecord(0)->params);
    EXPECT_EQ(zpCameraParams(1), &zpDeviceRecord(1)->params);
    EXPECT_EQ(zpCameraParams(2), nullptr);
    EXPECT_EQ(zpCameraParams(-1), nullptr);
    EXPECT_EQ(zpResetDevice(), -1);

    // The active camera: the current back, named by its sensor code...
    zpSelectDevice(1);
    wxString name;
    auto [record, params] = app.GetCurrentCamera(&name);
    EXPECT_EQ(record, zpDeviceRecord(1));
    EXPECT_EQ(params, &zpDeviceRecord(1)->params);
    EXPECT_EQ(name, "K746");
    // ...and a registered QHYCCD camera before it, named by its model.
    LXQhyDevice qhy;
    qhy.id = "QHY600M-77";
    qhy.width = 100;
    qhy.height = 80;
    qhy.binningModes = {1, 2};
    LXQhyAddDevice(qhy);
    app.SetQHYCamera(LXOpenSimulatedQhy("QHY600M-77"));
    std::tie(record, params) = app.GetCurrentCamera(&name);
    EXPECT_EQ(record, &app.m_qhyCamera->record);
    EXPECT_EQ(params, &app.m_qhyCamera->record.params);
    EXPECT_EQ(name, "Q6");  // the model key of its id
    app.SetQHYCamera(nullptr);
    app.m_cameraHasBinning = 0;
    LXQhyClearDevices();
}

TEST_F(CameraTable, ShutDownWritesEachBlockOnceAndEndsTheThread)
{
    LXZpSimAttach("R6", "A1");
    LXZpSimAttach("R8068", "B2");
    ASSERT_EQ(zpOpenCamera(), 0);
    for (int i = 0; i < 2; ++i) {
        CameraRecord& r = *zpDeviceRecord(i);
        const wxString folder = m_root + "/" + LXLoadNarrow(r.serial);
        ASSERT_EQ(mkdir(folder.utf8_str(), 0700), 0);
        LXStoreNarrow(r.paramFolder, folder);
        LXStoreNarrow(r.paramBlockName, LXLoadNarrow(r.serial) + "p.prm");
        r.params.siCntPxlsX = static_cast<std::int16_t>(100 + i);
    }
    // An outstanding capture is cancelled first (no report of it reaches the window).
    LXcapture* c = NewCapture(1);
    ASSERT_EQ(zpCapture(c->m_settings, false), 0);
    EXPECT_EQ(LXRecordCaptureQueued(*zpDeviceRecord(0)).load(), 1);
    EXPECT_EQ(zpCloseFirewire(), 0);
    EXPECT_FALSE(LXZpLibraryThreadRunning());
    EXPECT_FALSE(zpLibraryOpen());
    for (int i = 0; i < 2; ++i) {
        const std::string bytes = ReadBytes(m_root + (i == 0 ? "/A1/A1p.prm" : "/B2/B2p.prm"));
        ASSERT_EQ(bytes.size(), 12664u);
        std::int16_t width = 0;
        std::memcpy(&width, bytes.data() + 4, 2);
        EXPECT_EQ(width, 100 + i);
    }
    EXPECT_EQ(zpDeviceRecord(0)->deviceHandle, kCameraNoDevice);
    EXPECT_EQ(zpCloseFirewire(), 100);  // nothing left to close
    // The library's thread has ended: whatever it queued arrives now.
    ASSERT_TRUE(LXPumpPendingEvents());
    EXPECT_TRUE(m_received.empty());
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

TEST_F(CameraTable, TheApplicationsShutDownEndsTheLibrary)
{
    LXApp& app = wxGetApp();
    LXZpSimAttach("R746", "A1");
    ASSERT_EQ(zpOpenCamera(), 0);
    const wxString folder = m_root + "/A1";
    ASSERT_EQ(mkdir(folder.utf8_str(), 0700), 0);
    LXStoreNarrow(zpDeviceRecord(0)->paramFolder, folder);
    LXStoreNarrow(zpDeviceRecord(0)->paramBlockName, "A1p.prm");
    ASSERT_TRUE(LXZpLibraryThreadRunning());
    app.ShutdownDevices();
    EXPECT_FALSE(LXZpLibraryThreadRunning());
    EXPECT_EQ(ReadBytes(folder + "/A1p.prm").size(), sizeof(PMTRS_STX));
    app.CreateCaptureList();  // the shut-down released it
}

TEST_F(CameraTable, NameTablesAndStatusTexts)
{
    std::int32_t code = 5;
    EXPECT_STREQ(zpModelName(5, &code), "R9");
    EXPECT_EQ(code, 9581);
    EXPECT_STREQ(zpModelName(-1, &code), "Unknown");
    EXPECT_EQ(code, -1);
    EXPECT_STREQ(zpModelName(13, &code), "");
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(zpSubtypeName(13), "HN_7564_67M");
    EXPECT_STREQ(zpSubtypeName(14), "");
    EXPECT_STREQ(zpDeviceTypeName(-1), "Unknown");
    EXPECT_STREQ(zpDeviceTypeName(12), "HN_4637_65M");
    EXPECT_STREQ(zpBoxName(2), "GL 85M");
    EXPECT_STREQ(zpBoxName(3), "");
    EXPECT_STREQ(zpBoxName(-2), "");

    // With the library closed, then open.
    struct Case {
        int code;
        const char* closed;
        const char* open;
    };
    const Case cases[] = {
        {0, "Success", "Success"},
        {7, "Undefined", "Cancelled"},
        {14, "Undefined", "Insufficient memory. Check versions"},
        {27, "Undefined", "Parameter file not found"},
        {38, "Fatal adaptive dark error", "Fatal adaptive dark error"},
        {39, "Undefined", "Undefined"},
        {-1, "Undefined", "Undefined"},
        {100, "Device unassigned", "Device unassigned"},
        {101, "Undefined", "Undefined"},
        {102, "Parameter file not found", "Parameter file not found"},
        {112, "Not enough memory", "Not enough memory"},
        {113, "Undefined", "Undefined"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zpParamStatusText(c.code), c.closed) << c.code;
    LXZpSimAttach("R6", "A1");
    ASSERT_EQ(zpOpenCamera(), 0);
    for (const Case& c : cases)
        EXPECT_EQ(zpParamStatusText(c.code), c.open) << c.code;
    wxString text = "kept";
    zpResultText(45, text);
    EXPECT_EQ(text, "kept");
    zpResultText(26, text);
    EXPECT_EQ(text, "Live focus buffer error");
}

using CameraCaptures = CameraGlueTest;

TEST_F(CameraCaptures, ACaptureReachesTheGuiThreadWithItsSettingsFilled)
{
    // The smallest back: what the capture fills does not depend on the frame's size.
    const int handle = LXZpSimAttach("R8068", "A1", 5);
    ASSERT_EQ(zpOpenCamera(), 0);
    LXcapture* c = NewCapture(17, 0, 200);
    ASSERT_EQ(zpCapture(c->m_settings, true), 0);
    EXPECT_NE(+c->m_settings.m_request, nullptr);
    EXPECT_NE(+c->m_settings.m_completion, nullptr);
    ASSERT_TRUE(WaitReceived(1));
    EXPECT_EQ(m_received, std::vector<int>{17});
    const LXcaptureSettings& s = c->m_settings;
    EXPECT_EQ(s.m_received, 1);
    EXPECT_EQ(s.m_result, 0);
    EXPECT_EQ(s.m_iso, 200);
    EXPECT_EQ(s.m_binX, 1);
    EXPECT_EQ(s.m_binY, 1);
    EXPECT_EQ(+s.m_exposure, 100);
    EXPECT_EQ(LXRecordExposure(*zpDeviceRecord(0)).load(), 100);
    EXPECT_GT(+s.m_receivedTime, 1600000000);
    EXPECT_EQ(LXRecordCaptureQueued(*zpDeviceRecord(0)).load(), 0);
    EXPECT_EQ(s.m_frame->m_samplesPerPixel, 1);
    EXPECT_EQ(s.m_frame->m_bits, 16);
    ExpectReferenceFrame(*s.m_frame, handle);

    // Without the auto shutter the capture waits for the camera's release.
    LXcapture* d = NewCapture(18);
    ASSERT_EQ(zpCapture(d->m_settings, false), 0);
    LXPumpEventsUntil([] { return false; }, 50);
    EXPECT_EQ(m_received.size(), 1u);
    ASSERT_EQ(LXZpSimRelease(handle, 700), kZpdevOk);
    ASSERT_TRUE(WaitReceived(2));
    EXPECT_EQ(m_received[1], 18);
    EXPECT_EQ(+d->m_settings.m_exposure, 700);
    ExpectReferenceFrame(*d->m_settings.m_frame, handle);
}

TEST_F(CameraCaptures, K0FramesTravelPackedUnbinnedAndPlainBinned)
{
    const int handle = LXZpSimAttach("K0", "K0SN", 9);
    ASSERT_EQ(zpOpenCamera(), 0);
    // ISO 400 goes to the library as 300 and comes back as 400.
    LXcapture* unbinned = NewCapture(1, 0, 400, 1);
    ASSERT_EQ(zpCapture(unbinned->m_settings, true), 0);
    const auto* request = static_cast<const zpCaptureRequest*>(unbinned->m_settings.m_request);
    EXPECT_EQ(request->iso, 300);
    EXPECT_TRUE(request->flags & kZpdevFlagPacked);
    ASSERT_TRUE(WaitReceived(1));
    EXPECT_EQ(unbinned->m_settings.m_iso, 400);
    EXPECT_EQ(unbinned->m_settings.m_result, 0);
    EXPECT_EQ(+unbinned->m_settings.m_frame->m_pixelBytes, 7216 * 5412 * 2);
    ExpectReferenceFrame(*unbinned->m_settings.m_frame, handle);
    LXZpSimFrameShape shape;
    ASSERT_TRUE(LXZpSimLastFrame(handle, shape));
    EXPECT_EQ(shape.iso, 300);  // a gain of 4

    LXcapture* binned = NewCapture(2, 0, 100, 2);
    ASSERT_EQ(zpCapture(binned->m_settings, true), 0);
    EXPECT_FALSE(static_cast<const zpCaptureRequest*>(binned->m_settings.m_request)->flags & kZpdevFlagPacked);
    ASSERT_TRUE(WaitReceived(2));
    EXPECT_EQ(binned->m_settings.m_binX, 2);
    EXPECT_EQ(binned->m_settings.m_frame->m_width, 3608);
    ExpectReferenceFrame(*binned->m_settings.m_frame, handle);
}

TEST_F(CameraCaptures, ResultsOfTheCaptureCallback)
{
    struct Case {
        int fail;
        bool received;
        const char* box;  // the "Camera Error" text, or null
    };
    const Case cases[] = {
        {6, true, nullptr},                // a double exposure is a usable frame
        {7, false, nullptr},               // cancelled: silent
        {8, false, nullptr},               // device gone: silent
        {9, false, "Hardware failure"},
        {22, false, "Transfer error"},
    };
    const int handle = LXZpSimAttach("R8068", "A1");
    ASSERT_EQ(zpOpenCamera(), 0);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        m_received.clear();
        m_dialogs.Clear();
        wxGetApp().ClearCaptures();
        LXcapture* older = NewCapture(++number);
        LXcapture* capture = NewCapture(++number);
        LXZpSimFailNextCapture(handle, c.fail);
        ASSERT_EQ(zpCapture(capture->m_settings, true), 0);
        CameraRecord& record = *zpDeviceRecord(0);
        LXPumpEventsUntil(
            [&] {
                return !m_received.empty() || !m_dialogs.Requests().empty() ||
                       (!c.received && !c.box && LXRecordCaptureQueued(record).load() == 0);
            },
            10000);
        LXPumpEventsUntil([] { return false; }, 30);
        EXPECT_EQ(LXRecordCaptureQueued(*zpDeviceRecord(0)).load(), 0);
        EXPECT_EQ(!m_received.empty(), c.received);
        if (c.received) {
            EXPECT_EQ(capture->m_settings.m_result, c.fail);
            ExpectReferenceFrame(*capture->m_settings.m_frame, handle);
        }
        if (c.box) {
            ASSERT_EQ(m_dialogs.Requests().size(), 1u);
            EXPECT_EQ(m_dialogs.Requests()[0].caption, "Camera Error");
            EXPECT_EQ(m_dialogs.Requests()[0].text, c.box);
            // The newest capture left the list, the older one stayed.
            ASSERT_EQ(wxGetApp().CaptureCount(), 1);
            EXPECT_EQ(wxGetApp().FirstCapture(), older);
        } else {
            EXPECT_TRUE(m_dialogs.Requests().empty());
            EXPECT_EQ(wxGetApp().CaptureCount(), 2);
        }
    }
}

TEST_F(CameraCaptures, RequestsFollowTheCameraAndTheSettings)
{
    const int a = LXZpSimAttach("R8068", "A1");
    const int b = LXZpSimAttach("R746", "B2");
    ASSERT_EQ(zpOpenCamera(), 0);
    zpSelectDevice(1);

    // Camera 0 means the current device for the checks; the request goes to record 0.
    LXcapture* c = NewCapture(1, 0, 100, 3);  // binning 3 is not a mode: unbinned
    ASSERT_EQ(zpCapture(c->m_settings, true), 0);
    const auto* request = static_cast<const zpCaptureRequest*>(c->m_settings.m_request);
    EXPECT_EQ(request->binX, 0);
    EXPECT_EQ(request->binY, 0);
    ASSERT_TRUE(WaitReceived(1));
    EXPECT_EQ(LXZpSimFramesMade(a), 1u);
    EXPECT_EQ(LXZpSimFramesMade(b), 0u);
    EXPECT_EQ(c->m_settings.m_binX, 1);
    EXPECT_EQ(c->m_settings.m_binY, 1);
    ExpectReferenceFrame(*c->m_settings.m_frame, a);

    // A timed shutter of an interline back needs the releasing flag; a full readout the
    // adaptive-dark or clamping switch.
    LXSession().runState.releasing = 1;
    LXcapture* t = NewCapture(2, 1);
    t->m_settings.m_timedShutter = 1;
    t->m_settings.m_shutterMs = 333;
    t->m_settings.m_altDarkMode = 1;
    ASSERT_EQ(zpCapture(t->m_settings, false), 0);
    request = static_cast<const zpCaptureRequest*>(t->m_settings.m_request);
    EXPECT_EQ(request->shutterMs, 333);
    EXPECT_TRUE(request->flags & kZpdevFlagFullFrame);
    ASSERT_TRUE(WaitReceived(2));
    EXPECT_EQ(+t->m_settings.m_exposure, 333);
    EXPECT_EQ(t->m_settings.m_frame->m_width, 4096);
    EXPECT_EQ(t->m_settings.m_frame->m_height, 2703);
    ExpectReferenceFrame(*t->m_settings.m_frame, b);

    // The checking wrapper's guards.
    LXcapture* g = NewCapture(3, 1);
    zpDeviceRecord(1)->deviceHandle = kCameraNoDevice;
    EXPECT_EQ(zpCapture(g->m_settings, true), 101);
    EXPECT_EQ(zpQueueCapture(&g->m_settings, true, true), 10);
    EXPECT_EQ(zpQueueCapture(nullptr, true, true), -1);
    g->m_settings.m_camera = -1;
    EXPECT_EQ(zpCapture(g->m_settings, true), 100);
}

TEST_F(CameraCaptures, AFailedUnpackKeepsThePackedData)
{
    LXZpSimAttach("K0", "K0SN");
    ASSERT_EQ(zpOpenCamera(), 0);
    LXZpSimCorruptNextUnpack();
    LXcapture* c = NewCapture(4);
    ASSERT_EQ(zpCapture(c->m_settings, true), 0);
    ASSERT_TRUE(WaitReceived(1));
    EXPECT_EQ(c->m_settings.m_result, kZpdevTransferError);
    // The frame keeps the buffer it was queued with: at least the packed size.
    EXPECT_GE(+c->m_settings.m_frame->m_pixelBytes, 7216 * 5412 * 2);
}

TEST_F(CameraCaptures, ACancelledCaptureIsNeverReported)
{
    LXZpSimAttach("R8068", "A1");
    ASSERT_EQ(zpOpenCamera(), 0);
    EXPECT_EQ(zpCancelIo(), 0);  // nothing queued
    LXcapture* c = NewCapture(1);
    ASSERT_EQ(zpCapture(c->m_settings, false), 0);
    EXPECT_EQ(zpCancelIo(), 0);
    EXPECT_EQ(LXRecordCaptureQueued(*zpDeviceRecord(0)).load(), 0);
    // Its settings, request and completion can go at once.
    wxGetApp().ClearCaptures();
    LXPumpEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(m_received.empty());
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

// The wait of an N-shot shot for the exposure its release started: it ends with that capture,
// whatever other capture waits for a later release beside it (the second capture a first
// start's connection queued made every shot wait out the 30 s), and gives up after the
// exposure and 30 s only on a back that hangs while it exposes. A released capture exposes from
// its release however late the library's thread comes to it (on a loaded machine it may get no
// processor for a while): the wait does not take it for one that still waits for its release,
// which it would give up on after a second.
TEST_F(CameraCaptures, TheWaitForAShotsExposureEndsWithTheCaptureItsReleaseStarted)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        bool laterCapture;  // a capture queued for a later shot, waiting for its release
        bool hangs;         // the back hangs once the exposure runs
        bool comesLate;     // the library's thread comes to the release 2 s of device time late
    };
    const Case cases[] = {
        {"one capture", false, false, false},
        {"a capture for a later shot beside it", true, false, false},
        {"a back that hangs while it exposes", false, true, false},
        {"a release the library's thread comes to late", false, false, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int a = LXZpSimAttach("R8068", "A1");
        ASSERT_GE(a, 0);
        ASSERT_EQ(zpOpenCamera(), 0);
        // At five times real speed: a 100 ms exposure still lasts 20 ms, so a wait that returned
        // at once would find it running; the hanging back's 10 s exposure is seen running before
        // the clock is sped up for its 30 s.
        LXSetDeviceClockSpeed(5);
        const int exposureMs = c.hangs ? 10000 : 100;
        LXcapture* shot = NewCapture(++number);
        ASSERT_EQ(zpCapture(shot->m_settings, false), 0);
        const int shotId = zpTable().captureId;
        if (c.laterCapture) {
            LXcapture* later = NewCapture(++number);
            ASSERT_EQ(zpCapture(later->m_settings, false), 0);
        }
        // While the back hangs, the library's thread passes its captures by: here it stands for
        // a thread that gets no processor until the hang ends.
        if (c.comesLate)
            LXZpSimSetHang(a, true);
        // The release takes the oldest capture that waits for one, as a shutter's does.
        ASSERT_EQ(LXZpSimRelease(a, exposureMs), kZpdevOk);
        const LXDeviceTimePoint released = LXDeviceNow();
        const auto comeToIt = [&] {
            if (c.comesLate && LXDeviceNow() - released >= std::chrono::seconds(2))
                LXZpSimSetHang(a, false);
        };
        std::int32_t state[8];
        if (c.hangs) {
            ASSERT_TRUE(LXPumpEventsUntil(
                [&] { return ZpdevGetCaptureState(0, shotId, state) == kZpdevOk && state[0] == 1; }, 10000));
            LXZpSimSetHang(a, true);
            LXSetDeviceClockSpeed(2000);
        }
        const std::size_t received = m_received.size();
        const LXDeviceTimePoint start = LXDeviceNow();
        EXPECT_EQ(zpWaitCaptureState(comeToIt), 0);
        if (c.comesLate)
            LXZpSimSetHang(a, false);  // also after a wait that ended too soon
        const double waitedMs = std::chrono::duration<double, std::milli>(LXDeviceNow() - start).count();
        ASSERT_EQ(ZpdevGetCaptureState(0, shotId, state), kZpdevOk);
        wxString logs;
        ASSERT_TRUE(GetDailyLogsFolder(logs, app.m_baseFolder));
        const bool gaveUp = ReadBytes(logs + "ZPhardware.txt").find("zpWaitCaptureState gave up after ") != std::string::npos;
        if (c.hangs) {
            EXPECT_EQ(state[0], 1) << "the hanging back is still exposing";
            EXPECT_GE(waitedMs, exposureMs + 30000);
            EXPECT_TRUE(gaveUp);
        } else {
            EXPECT_EQ(state[0], 3) << "the wait ends with the capture";
            EXPECT_LT(waitedMs, 30000) << "no wait for the capture queued for a later shot";
            EXPECT_FALSE(gaveUp);
            EXPECT_TRUE(WaitReceived(received + 1));
        }
        EXPECT_EQ(zpCancelIo(), 0);
        zpCloseFirewire();
        EXPECT_TRUE(LXPumpPendingEvents());
        app.ClearCaptures();
        LXZpSimReset();
        std::remove((logs + "ZPhardware.txt").fn_str());
    }
}

TEST_F(CameraCaptures, LiveFocusRunsUntilTheLiveViewIsCleared)
{
    LXApp& app = wxGetApp();
    const int a = LXZpSimAttach("R746", "A1");
    ASSERT_EQ(zpOpenCamera(), 0);
    LXcaptureSettings settings;
    settings.m_camera = 0;
    settings.m_binX = settings.m_binY = 4;
    const int bytes = zpSizeLive(settings);
    ASSERT_EQ(bytes, 1002 * 668 * 2);
    settings.m_frame->m_pixels = new std::uint8_t[3 * static_cast<std::size_t>(bytes)];
    settings.m_frame->m_pixelBytes = bytes;

    // The live view is stopped after a few frames; the indices of the newest buffer cycle, and
    // the cancel that answers the stop counts as success.
    std::vector<int> indices;
    app.m_cameraRoute.liveFrame = [&] {
        indices.push_back(std::atomic_ref<std::int16_t>(settings.m_liveIndex).load());
        if (indices.size() == 5) {
            app.m_liveStopping = 1;
            app.m_livePreview = 0;
        }
    };
    app.m_livePreview = 1;
    EXPECT_EQ(zpLiveFocus(settings), 0);
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(app.m_liveStopping, 0);
    // The GUI thread reads the newest index when it gets round to it, so a busy machine may skip
    // buffers; the index must stay within the three buffers and move on.
    ASSERT_GE(indices.size(), 5u);
    for (int index : indices) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 3);
    }
    EXPECT_GT(std::set<int>(indices.begin(), indices.end()).size(), 1u);
    app.m_cameraRoute.liveFrame = {};
    LXPumpEventsUntil([] { return false; }, 30);

    // Ended without a stop under way, the cancel is reported.
    int polls = 0;
    wxTimer stop;
    bool stopping = false;
    stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (++polls == 5) {
            app.m_liveStopping = stopping ? 1 : 0;
            app.m_livePreview = 0;
        }
    });
    app.m_livePreview = 1;
    stop.Start(10);
    EXPECT_EQ(zpLiveFocus(settings), kZpdevLiveCancelled);
    stop.Stop();

    // Without a valid live frame the result is 26: stopped once two frames have been made.
    settings.m_result = 0;
    stopping = true;
    LXZpSimSetLiveInvalid(a, true);
    const std::uint32_t made = LXZpSimFramesMade(a);
    wxTimer stopLater;
    stopLater.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (LXZpSimFramesMade(a) >= made + 2) {
            app.m_liveStopping = 1;
            app.m_livePreview = 0;
        }
    });
    app.m_livePreview = 1;
    stopLater.Start(10);
    EXPECT_EQ(zpLiveFocus(settings), 26);
    stopLater.Stop();

    EXPECT_EQ(zpSizeLive(settings), bytes);
    settings.m_binX = 3;
    EXPECT_EQ(zpSizeLive(settings), 0);  // not a binning of the camera
}

}  // namespace
