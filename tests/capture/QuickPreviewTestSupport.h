#pragma once
// Fixture of the tests that build a capture's quick preview without a window: the simulated back
// opened, fresh picture and capture lists, the corrections a reception may apply switched off,
// every message box recorded; TearDown closes the back and puts the preferences and the develop
// settings back. With it, a frame of the simulated back's size filled with random 12-bit samples,
// and a capture of such a frame described as a reception describes it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXZpdevSim.h"
#include "ground/records/LXPictureRecords.h"

constexpr int kPreviewFrameW = 1600, kPreviewFrameH = 1200;  // the simulated back's frame

// A frame of the simulated back's size, random samples below 4096 drawn from the seed.
inline std::vector<std::uint16_t> RandomPreviewFrame(std::uint32_t seed)
{
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(kPreviewFrameW) * kPreviewFrameH);
    std::mt19937 random(seed);
    for (auto& s : frame)
        s = static_cast<std::uint16_t>(random() % 4096);
    return frame;
}

// A capture of the samples as a reception describes it: one plane of 16-bit samples of the
// simulated back's size, the develop settings of the record, named at the path. The picture's
// frame image, a copy of the samples, is the caller's to own or hand on: the capture does not.
inline std::unique_ptr<LXcapture> PreviewCapture(const std::vector<std::uint16_t>& samples, const PMTRS_STX& rec,
                                                 const wxString& path)
{
    auto capture = std::make_unique<LXcapture>();
    LXpicture& picture = capture->m_picture;
    LXheader& h = picture.m_header;
    h.m_width = kPreviewFrameW;
    h.m_height = kPreviewFrameH;
    h.m_samplesPerPixel = 1;
    h.m_bitsPerPixel = 16;
    h.m_bytesPerSample = 2;
    h.m_kind = 1;
    h.m_cropWidth = kPreviewFrameW;
    h.m_cropHeight = kPreviewFrameH;
    h.m_params = LXNewParams(&rec);
    LXStoreNarrow(picture.m_path, path);
    auto* frame = new LXimage(true);
    frame->m_samplesPerPixel = 1;
    frame->m_bits = 16;
    frame->m_bytesPerSample = 2;
    frame->m_width = kPreviewFrameW;
    frame->m_height = kPreviewFrameH;
    frame->m_pixelBytes = static_cast<std::int32_t>(samples.size() * 2);
    frame->m_pixels = new std::uint8_t[samples.size() * 2];
    std::memcpy(frame->m_pixels, samples.data(), samples.size() * 2);
    picture.m_frameImage = frame;
    return capture;
}

class QuickPreviewTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        m_prefs = static_cast<lxStatePrefs&>(app);
        m_params = app.m_developParams;
        app.m_toneFolder = m_root + "/tone/";
        app.CreatePictureList();
        app.CreateCaptureList();
        app.dynamicDark = 0;
        app.clampOnCapture = 0;
        app.m_diagnosticBits = 0;
        app.m_separationMode = 0;
        app.m_thumbMaxSize = 128;
        LXZpSimReset();
        ASSERT_GE(LXZpSimAttach("R8068", "SIM0001", 3), 0);
        ASSERT_EQ(zpOpenCamera(), 0);
        zpParamCamera();
        ASSERT_NE(zpCurrentParams(), nullptr);
        m_dialogs.Clear();  // "Parameter file not found - new file created."
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        zpCloseFirewire();
        LXZpSimReset();
        app.DestroyCaptureList();
        app.DestroyPictureList();
        app.m_developImage.Clear();
        app.m_displayImage.Clear();
        app.m_developParams = m_params;
        static_cast<lxStatePrefs&>(app) = m_prefs;
        m_dialogs.Uninstall();
        LXTempDirTest::TearDown();
    }

    lxStatePrefs m_prefs{};
    PMTRS_STX m_params{};
};
