// The main window's part of a camera back's removal: the camera library's thread reports it, and
// the window's handler vacates the back's record on the GUI thread. The rest of the camera glue is
// tested without a display (CameraGlueTest.cpp).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "CameraTestSupport.h"
#include "MainWindowFixture.h"
#include "engine/capture/LXCameraTable.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXZpdevLibrary.h"

// These cases keep their suites' names; here the camera fixture has the real window.
namespace camera_on_window {
using CameraTable = OnMainWindow<::CameraGlueTest>;
using CameraCaptures = OnMainWindow<::CameraGlueTest>;

TEST_F(CameraTable, RemovalIsDoneOnTheGuiThreadAndKeepsHandleZeroApart)
{
    const int a = LXZpSimAttach("R6", "A1");
    const int b = LXZpSimAttach("R8068", "B2");
    ASSERT_EQ(zpOpenCamera(), 0);
    std::strcpy(zpDeviceRecord(0)->paramFolder, (m_root + "/A1").utf8_str());
    std::strcpy(zpDeviceRecord(0)->paramBlockName, "A1p.prm");
    ASSERT_EQ(mkdir((m_root + "/A1").utf8_str(), 0700), 0);

    // The library's thread reports the removal; the main window vacates the record: record 1
    // moves into record 0, and the record left behind holds the reset values, not zeros (a
    // zero handle would name a device).
    ASSERT_TRUE(LXZpSimDetach(a));
    ASSERT_TRUE(LXPumpEventsUntil([] { return zpTable().devices.count == 1; }, 10000));
    EXPECT_STREQ(zpDeviceRecord(0)->serial, "B2");
    EXPECT_EQ(zpDeviceRecord(0)->deviceHandle, b);
    const CameraRecord& vacant = *zpDeviceRecord(1);
    EXPECT_EQ(vacant.deviceHandle, kCameraNoDevice);
    EXPECT_EQ(vacant.deviceStatus, -1);
    EXPECT_EQ(vacant.openStatus, -1);
    EXPECT_EQ(vacant.cameraType, -1);
    EXPECT_EQ(vacant.boxType, -1);
    EXPECT_EQ(vacant.paramStatus, 27);
    EXPECT_EQ(vacant.exposure, 30);
    EXPECT_EQ(vacant.darkFrameCount, 4);
    // Its parameter block was written before the record went.
    struct stat st {};
    ASSERT_EQ(stat((m_root + "/A1/A1p.prm").utf8_str(), &st), 0);
    EXPECT_EQ(st.st_size, 12664);

    // A removal of a handle that is not listed changes nothing.
    EXPECT_EQ(zpRemoveDevice(5), -1);
    EXPECT_EQ(zpRemoveDevice(kCameraNoDevice), -1);
    EXPECT_EQ(zpTable().devices.count, 1);
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

TEST_F(CameraCaptures, TheRemovedBacksOutstandingCaptureEndsSilently)
{
    const int a = LXZpSimAttach("R8068", "A1");
    ASSERT_EQ(zpOpenCamera(), 0);
    LXcapture* c = NewCapture(1);
    ASSERT_EQ(zpCapture(c->m_settings, false), 0);
    ASSERT_TRUE(LXZpSimDetach(a));
    ASSERT_TRUE(LXPumpEventsUntil([] { return zpTable().devices.count == 0; }, 10000));
    EXPECT_EQ(zpDeviceRecord(0)->deviceHandle, kCameraNoDevice);
    EXPECT_TRUE(m_received.empty());
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

}  // namespace camera_on_window
