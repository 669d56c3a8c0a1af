#pragma once

// Batch tests of the balance sample: a set folder of pictures and an empty white balance folder
// in the test's own folder, the calibration settings cleared but for where the whitening file is
// written, and the messages the jobs showed.

#include <cstring>
#include <vector>

#include "BatchTestSupport.h"

class LXBalanceSetTest : public LXBatchTest {
protected:
    void SetUp() override
    {
        LXBatchTest::SetUp();
        LXApp& app = wxGetApp();
        ASSERT_TRUE(MakeDirectories(TempPath("set/")));
        ASSERT_TRUE(MakeDirectories(TempPath("white/")));
        std::memset(&app.m_calibrateSettings, 0, sizeof app.m_calibrateSettings);
        std::strcpy(app.m_calibrateSettings.whiteBalanceFolder, TempPath("white").utf8_str());
        std::strcpy(app.m_calibrateSettings.whiteBalanceFile, "set.txt");
        app.m_sampleSize = 3;
        app.logData = 0;
        app.m_baseFolder = TempPath("base/");
    }

    void TearDown() override
    {
        wxGetApp().m_calibrateSettings = {};
        LXBatchTest::TearDown();
    }

    // The texts of the messages shown, caption first; questions left out.
    std::vector<wxString> Messages() const
    {
        std::vector<wxString> out;
        for (const LXDialogRequest& r : Requests(LXDialogKind::Message))
            if ((r.style & wxYES_NO) == 0)
                out.push_back(r.caption + ": " + r.text);
        return out;
    }
};
