// The DNG folder sampler of a picture window under a close: a termination request during its run
// ends it as its confirmed Cancel does (the cube of the pictures sampled so far, written whole),
// and the program closes once the sampler has returned.

#include <fstream>
#include <optional>
#include <string>

#include <wx/filename.h>

#include "BatchTestSupport.h"
#include "JobCloseSupport.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/LXSamplerProgress.h"
#include "ui/viewer/lxPictFrame.h"

wxFrame* LXCreatePictureWindow(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture,
                               int reduced);

namespace {

class SamplerCloseTest : public LXBatchTest {
protected:
    void SetUp() override
    {
        LXBatchTest::SetUp();
        LXApp& app = wxGetApp();
        app.CreateWindowList();
        app.m_pictureWindowList.m_mode = 0;
        app.m_frame = m_frame;
        m_savedSettings = app.m_measureSettings;
        // The sampler rests half a second after each picture, on the devices' clock.
        LXSetDeviceClockSpeed(1000.0);
        // The program's own progress dialog, its updates answered by the recording sink.
        LXSetSamplerProgressFactory({});
        LXmeasureSettings& s = app.m_measureSettings;
        LXStoreNarrow(s.inputFolder, TempPath("in"));
        LXStoreNarrow(s.outputFolder, TempPath("out"));
        LXStoreNarrow(s.outputName, wxString("cube"));
        s.appendDateTime = 0;
        s.displayResults = 0;
        s.imageWidth = 32;
        s.imageHeight = 24;
        s.areaLeft = 4;
        s.areaTop = 2;
        s.areaRight = 19;
        s.areaBottom = 11;
        LXpictureWindowEntry* entry = app.NewPictureWindowEntry();
        entry->m_image.m_width = entry->m_image.m_height = 8;
        m_window = static_cast<lxPictFrame*>(LXCreatePictureWindow(m_frame, 0, "measure", &m_picture, 0));
        entry->m_window = m_window;
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        if (m_window != nullptr)
            m_window->Destroy();
        LXPumpPendingEvents(500);
        LXSetDeviceClockSpeed(1.0);
        app.m_measureSettings = m_savedSettings;
        app.m_frame = nullptr;
        LXBatchTest::TearDown();
    }

    void WriteDng(const wxString& name, int seed)
    {
        ASSERT_TRUE(MakeDirectories(TempPath("in")));
        LXRawFixture raw(32, 24, LXRampSamples(32, 24, 1, seed), 1);
        ASSERT_EQ(raw.Write(TempPath("in/" + name)), LXFE_OK);
    }

    void RunDngSampler()
    {
        wxCommandEvent command(wxEVT_MENU, 506);
        m_window->GetEventHandler()->ProcessEvent(command);
    }

    // The "bands = " line of the cube's ENVI header; -1 when there is none.
    int HeaderBands()
    {
        std::ifstream in(TempPath("out/cube.hdr").fn_str());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("bands = ", 0) == 0)
                return std::stoi(line.substr(8));
        return -1;
    }

    lxPictFrame* m_window = nullptr;
    LXpicture m_picture;
    LXmeasureSettings m_savedSettings;
};

// The sampler's Cancel, confirmed, and a termination request after the first of three pictures
// both stop it there: the cube holds that one band and nothing half-written lies beside it. Only
// the Cancel asks; the request closes the program after the sampler has returned.
TEST_F(SamplerCloseTest, ATerminationRequestEndsTheSamplerAsItsCancelAndThenCloses)
{
    for (const bool terminate : {false, true}) {
        SCOPED_TRACE(terminate ? "termination request" : "cancel");
        LXRemoveTree(TempPath("in"));
        LXRemoveTree(TempPath("out"));
        for (const int seed : {1, 2, 3})
            WriteDng(wxString::Format("p%d.dng", seed), seed);
        m_requests.clear();
        std::optional<LXCloseRequestDuringJob> close;
        if (terminate) {
            close.emplace(*m_frame);
            m_onProgress = [&](const LXDialogRequest& r) {
                if (r.value == 1)
                    close->Send();
            };
        } else {
            m_onProgress = nullptr;
            m_cancelAt = {1};
            m_yesNo = {wxYES};
        }
        RunDngSampler();
        if (close) {
            EXPECT_TRUE(close->QuitAfterTheJob());
        }
        const std::vector<LXDialogRequest> questions = Questions();
        if (terminate) {
            EXPECT_TRUE(questions.empty()) << questions.front().text;
        } else {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0].caption, "Conversion in progress");
        }
        const std::vector<LXDialogRequest> updates = Requests(LXDialogKind::Progress);
        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(updates.front().maximum, 4);
        EXPECT_LT(updates.back().value, 4) << "a stopped sampler does not reach its maximum";
        EXPECT_EQ(LXNamesIn(TempPath("out")), (std::vector<wxString>{"cube.hdr", "cube.raw"}));
        EXPECT_EQ(HeaderBands(), 1);
        EXPECT_EQ(wxFileName::GetSize(TempPath("out/cube.raw")), wxULongLong(16 * 10 * 2));
        m_onProgress = nullptr;
    }
}

}  // namespace
