#pragma once

// Renaming tests over a folder of pictures: an empty open-picture list whose current picture is
// the first, no recycled files, and an empty folder "pics/" in the test's own folder.

#include <wx/filefn.h>
#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "common/LXTestSupport.h"
#include "ground/platform/LXNarrowText.h"

class LXPicturesFolderTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        app().CreatePictureList();
        app().m_currentPicture = 0;
        app().m_recycledFiles.Clear();
        m_pics = TempPath("pics/");
        ASSERT_TRUE(wxFileName::Mkdir(m_pics, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    }
    void TearDown() override
    {
        app().DestroyPictureList();
        LXTempDirTest::TearDown();
    }
    static LXApp& app() { return wxGetApp(); }

    wxString m_pics;
};
