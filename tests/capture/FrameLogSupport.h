#pragma once

// Reception tests that read back what the simulated backs delivered: each delivered frame's shape
// is written to a log in the test's folder, read back in order. The program's run and shutter
// state that a capture leaves behind is reset by one helper.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ReceptionTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/platform/LXZpdevSim.h"

class FrameLogReceptionTest : public ReceptionTest {
protected:
    void SetUp() override
    {
        ReceptionTest::SetUp();
        m_frameLog = TempPath("frames.txt").utf8_string();
        setenv(kLXSimFrameLogVariable, m_frameLog.c_str(), 1);
    }

    void TearDown() override
    {
        unsetenv(kLXSimFrameLogVariable);
        ReceptionTest::TearDown();
    }

    // The shapes of the frames the backs delivered, in order.
    std::vector<LXZpSimFrameShape> DeliveredFrames() const
    {
        std::vector<LXZpSimFrameShape> out;
        std::ifstream in(m_frameLog);
        for (std::string line; std::getline(in, line);) {
            LXZpSimFrameShape shape;
            if (LXZpSimParseShapeLine(line, shape))
                out.push_back(shape);
        }
        return out;
    }

    // Starts a capture run of the current N-shot table with the camera open, as the menu's
    // capture command does.
    void StartTableCapture()
    {
        LXApp& app = wxGetApp();
        app.m_useNShotTable = 1;
        app.m_cameraOpened = 1;
        ASSERT_EQ(LXSession().QueueCapture(false), 0);
        GiveCaptureCommand();
    }

    // Leaves the program with no N-shot table in use, no run or capture going, the camera closed
    // and no serial shutter open.
    static void EndRunAndShutter(LXApp& app)
    {
        app.m_useNShotTable = 0;
        LXSession().runState.nshotActive = 0;
        LXSession().runState.capturing = 0;
        app.m_cameraOpened = 0;
        app.m_shutterPort.reset();
        app.m_shutterCom = -1;
    }

    std::string m_frameLog;
};
