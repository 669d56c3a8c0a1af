#pragma once
// Fixture of the tests that capture through the main window: a simulated back delivers real
// frames to the capture session, whose reception re-queues, describes, previews and lists each
// picture, and the real saving thread writes it. The main window is the stand-in (no display);
// OnMainWindow<ReceptionTest> (MainWindowFixture.h) puts the real one in its place. Captures
// are named under <root>/shoot/; beeps, status texts, free memory and free disk are recorded or
// injected.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BackTestSupport.h"
#include "TempFoldersInMemory.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "common/LXCaptureFileSettings.h"
#include "common/LXRawFixtures.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXZpdevSim.h"

inline std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

class ReceptionTest : public SimulatedBackTest {
protected:
    void SetUp() override
    {
        {
            // The pictures of the large backs are files of 80 MB and more, each flushed to the
            // disk by the saving thread; an N-shot run writes a dozen.
            const LXTempFoldersInMemory inMemory(4ull << 30);
            SimulatedBackTest::SetUp();
        }
        LXApp& app = wxGetApp();
        LXSetDeviceClockSpeed(50);
        // The real route: a received capture goes to the main window's reception.
        app.m_statusObserver = [this](int field, const wxString& text) {
            if (field == 7) {
                m_status.push_back(text);
                m_events.push_back("status:" + Utf8(text));
            }
        };
        LXSetBeepHook([this](LXBeepKind) { m_events.push_back("beep"); });
        LXSetFreeMemoryProvider([] { return std::uint64_t{64} << 30; });
        LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{500} << 30; });

        // Names: captures go under <root>/shoot/, numbered from 001.
        LXUseCaptureFileSettings(app, Base(), m_root);
        LXStoreNarrow(app.m_workingPath, app.m_workingFolder);
        app.m_zepCaptureFormat = 0;
        app.saveRawOnCapture = 0;
        app.m_useNShotTable = 0;
        LXSession().runState.tripleShot = 0;
        app.m_diskSpaceWarning = 1;
        app.m_diskSpaceThresholdGB = 2.0;
    }

    void TearDown() override
    {
        SimulatedBackTest::TearDown();
        LXApp& app = wxGetApp();
        LXRunState& runState = LXSession().runState;
        app.m_tripleImage.Clear();
        LXSetBeepHook(nullptr);
        LXSetFreeMemoryProvider(nullptr);
        app.m_diagnosticBits = 0;
        app.m_zepCaptureFormat = 0;
        runState.tripleShot = 0;
        runState.nshotStop = 0;
    }

    wxString Base() const { return m_root + "/shoot/"; }

    // Attaches a simulated back of that model and connects it; the saving thread runs.
    void Connect(const std::string& model = "R8068", const std::string& serial = "SIM0001")
    {
        m_handle = LXZpSimAttach(model, serial, 3);
        ASSERT_GE(m_handle, 0);
        ASSERT_EQ(zpOpenCamera(), 0);
        // The camera's parameter file (a default one for a new camera), as the connection loads it.
        zpParamCamera();
        ASSERT_NE(zpCurrentParams(), nullptr);
        m_dialogs.Clear();  // "Parameter file not found - new file created."
        LXSession().StartSavingThread();
        ASSERT_EQ(wxGetApp().m_savingRunning, 1);
    }

    // Counts and queues shot `shot` of a Triple-Shot as the runner does (no serial shutter: the
    // reception queues none) and waits until its frame was taken and handed on.
    void TakeTripleShot(int shot)
    {
        LXApp& app = wxGetApp();
        LXSession().run.step.stepCount = shot;
        LXSession().QueueCapture(true);
        ASSERT_TRUE(LXPumpEventsUntil(
            [&] { return std::count(m_events.begin(), m_events.end(), "beep") == shot && app.CaptureCount() == 0; },
            60000));
    }

    // Releases one capture and waits until its picture is listed and its report arrived.
    void CaptureOne()
    {
        LXApp& app = wxGetApp();
        const int pictures = app.PictureCount();
        const std::size_t saved = SavedReports();
        LXSession().QueueCapture(true);
        ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() > pictures; }, 60000));
        ASSERT_TRUE(LXPumpEventsUntil([&] { return SavedReports() > saved; }, 60000));
    }

    std::size_t SavedReports() const
    {
        return static_cast<std::size_t>(std::count_if(m_reports.begin(), m_reports.end(),
                                                      [](const SavingReportSeen& r) { return r.code == kLXSavedPicture; }));
    }

    // Captures still waiting for their frame.
    int WaitingCaptures() const
    {
        int n = 0;
        for (const LXcapture& c : *wxGetApp().m_captures)
            n += c.m_settings.m_received == 0 ? 1 : 0;
        return n;
    }

    std::vector<LXDialogRequest> Boxes(const wxString& caption) const
    {
        std::vector<LXDialogRequest> out;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.caption == caption)
                out.push_back(r);
        return out;
    }

    // The frame the back delivered last, as the simulator makes it.
    std::vector<std::uint16_t> LastFrame() const
    {
        LXZpSimFrameShape shape;
        EXPECT_TRUE(LXZpSimLastFrame(m_handle, shape));
        return LXZpSimRenderFrame(shape);
    }

    // The record of a saved picture file as the program reads it.
    static PMTRS_STX SavedPictureRecord(const wxString& path)
    {
        LXheader header;
        EXPECT_FALSE(LXReadSamples(path, &header).empty()) << path;
        PMTRS_STX rec{};
        if (header.m_params != nullptr)
            rec = *header.m_params;
        return rec;
    }

    // The path of the picture listed last.
    static wxString NewestPicturePath()
    {
        LXApp& app = wxGetApp();
        return LXLoadNarrow(app.GetPicture(app.PictureCount() - 1)->m_path);
    }

    int m_handle = -1;
    std::vector<std::string> m_events;
};

