// Setup > Init Preferences > N-Shot Table, chosen in the shown main window on the program's
// simulated rig in the darkened studio: the tables rebuilt from their defaults know the attached
// light panels as after a fresh start, so the built-in run is lit again (the frames the back
// delivered saw the panels' light). A run whose shots asked for light that no panel gave says so
// at its end instead of "N-shot run done". (After the Init the panels were unticked in every
// table: six black pictures, and the run said it went well.)
#include <gtest/gtest.h>

#include "NShotRigFixture.h"

class PrefsKeepLightsTest : public NShotDefaultRigTest {
protected:
    void SetUp() override
    {
        NShotDefaultRigTest::SetUp();
        LXApp& app = wxGetApp();
        m_prefsFolderBefore = app.m_prefsFolder;
        m_programFolderBefore = app.m_programFolder;
        if (app.m_programFolder.empty())
            app.m_programFolder = m_programFolder;
        app.m_prefsFolder = TempPath("ZPdataPrefs") + "/";
        ASSERT_TRUE(wxFileName::Mkdir(app.m_prefsFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        if (app.KindName(kLXFileOptions).empty()) {
            wxString names;
            ASSERT_TRUE(app.SetupNames(names)) << names;
        }
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_prefsFolder = m_prefsFolderBefore;
        app.m_programFolder = m_programFolderBefore;
        NShotDefaultRigTest::TearDown();
    }

    wxString m_prefsFolderBefore, m_programFolderBefore;
};

TEST_F(PrefsKeepLightsTest, InitNShotTablesKeepsThePanelsLitAndAnUnlitRunSaysSo)
{
    LXApp& app = wxGetApp();
    StartRig();
    ASSERT_FALSE(HasFatalFailure());
    Connect("R746", "LIGHTS01");
    m_frame->SetupAccelerators();
    m_frame->Show();
    ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));

    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Setup", "Init Preferences", "N-Shot Table"}));
    for (const auto& box : m_dialogs.Requests())
        EXPECT_NE(box.caption, "Initialization Failure") << box.text;
    int current = -1;
    for (int i = 0; i < kNShotTableCount; ++i)
        if (app.m_nshotTables[i].isCurrent != 0)
            current = i;
    ASSERT_GE(current, 0);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(app.m_nshotTables[current].panelChecked[p], 1) << "panel " << p + 1 << " as the scan found it";

    struct Run {
        const char* name;
        bool untick;  // the panels unticked by hand in the table before the run
        bool lit;
    };
    const Run runs[] = {{"the tables after the Init", false, true}, {"every panel unticked", true, false}};
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        std::remove(m_frameLog.c_str());
        if (r.untick)
            for (NShotTable& t : app.m_nshotTables)
                std::fill(std::begin(t.panelChecked), std::end(t.panelChecked), std::uint8_t{0});
        const std::vector<LXZpSimFrameShape> frames = RunSixShots();
        ASSERT_EQ(frames.size(), 6u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (r.lit)
                EXPECT_GT(frames[i].light, kLXSimStrayLight) << "shot " << i + 1 << ": the panels lit it";
            else
                EXPECT_NEAR(frames[i].light, kLXSimStrayLight, 1e-12) << "shot " << i + 1;
        }
        const wxString said = m_frame->GetStatusBar()->GetStatusText(7);
        if (r.lit) {
            EXPECT_TRUE(said.StartsWith("N-shot run done: 6 shots taken, 6 saved")) << said;
            EXPECT_FALSE(said.Contains("NOT LIT")) << said;
        } else {
            EXPECT_FALSE(said.Contains("N-shot run done")) << said;
            EXPECT_TRUE(said.Contains("6 shots NOT LIT")) << said;
        }
    }
}
