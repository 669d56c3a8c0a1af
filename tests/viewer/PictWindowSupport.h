#pragma once
// Fixture of the picture window tests: the test frame as the application's main window, a fresh
// window list in the single-window mode, one tile of 900 x 760. TearDown destroys the picture
// windows left open and puts the image tools' factory and the window mode back.

#include <gtest/gtest.h>

#include "engine/app/LXApp.h"
#include "frame/FrameTestSupport.h"
#include "ui/tools/LXImageTools.h"

class LXPictWindowTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        app.CreateWindowList();
        app.m_pictureWindowList.m_mode = 0;
        app.m_multipleTiles = 0;
        app.m_tileColumns = app.m_tileRows = 1;
        app.m_tileWidth = 900;
        app.m_tileHeight = 760;
        MakeFrame();
        app.m_frame = m_frame;
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        for (int i = app.PictureWindowCount() - 1; i >= 0; --i)
            if (LXpictureWindowEntry* e = app.GetPictureWindowEntry(i); e != nullptr && e->m_window != nullptr)
                e->m_window->Destroy();
        Drain();
        LXSetImageToolFactory({});
        app.m_pictureWindowList.m_mode = 0;
        app.m_frame = nullptr;
        LXFrameTest::TearDown();
    }
};
