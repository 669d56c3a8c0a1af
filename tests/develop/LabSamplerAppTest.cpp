// The application's sampler from the start-up to the shut-down.
#include <gtest/gtest.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"
#include "common/LXTestSupport.h"
#include "engine/develop/LabSampler.h"

namespace {

class LabSamplerApp : public LXTempDirTest {
protected:
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_setupStepObserver = {};
        app.m_programFolder.clear();
        SetDiagnosticLogPath(wxString());
        LXTempDirTest::TearDown();
    }
};

}  // namespace

TEST_F(LabSamplerApp, MadeEmptyBySetupAndDeletedAtShutdown)
{
    LXApp& app = wxGetApp();
    app.m_programFolder = m_programFolder;  // the folder tree goes into the test's folder
    app.m_sampler.reset();
    int stoppedAt = 0;
    app.m_setupStepObserver = [&](int step, wxString& err) {
        // Step 6 makes the sampler; the set-up is stopped right after it.
        if (step == 6) {
            stoppedAt = step;
            err = "stop";
        }
    };
    // The set-up makes its folders in this test's program folder, never in "/".
    app.m_programFolder = m_programFolder;
    app.m_versionTag = "7_1";
    wxString err;
    app.Setup(err);
    ASSERT_EQ(stoppedAt, 6);
    ASSERT_NE(app.m_sampler, nullptr);
    EXPECT_EQ(app.m_sampler->SampleCount(), 0u);
    const std::uint32_t x[2] = {0, 1}, y[2] = {0, 0};
    EXPECT_EQ(app.m_sampler->SetLineSamples(x, y, 0, 1, 1, 1), 1);  // no image size yet
    app.ReleaseResources();
    EXPECT_EQ(app.m_sampler, nullptr);
}
