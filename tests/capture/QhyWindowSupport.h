#pragma once
// The QHYCCD tests' main-window fixture: a fresh home, the program's main window (its QHYCCD
// capture is the window's), and the QHYCCD session state of QhyTestSupport.h.

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "QhyTestSupport.h"
#include "SavingTestSupport.h"

// The main window with a registered simulated QHYCCD camera.
class QhyWindowTest : public QhySessionTest<OnMainWindow<SavingTest>> {
protected:
    void TearDown() override
    {
        // The worker ends before the camera goes.
        m_frame->m_qhyCapture.reset();
        EXPECT_TRUE(LXPumpPendingEvents());
        QhySessionTest<OnMainWindow<SavingTest>>::TearDown();
    }
};
