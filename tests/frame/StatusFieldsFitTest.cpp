// The status line's message fields show their texts whole: the line drawn by the toolkit in its
// own font on the shown main window reports no field cut to "...", for the messages the program
// writes there, alone and side by side. A field drawn alone looks as in the line drawn whole.
#include <cstring>

#include <wx/statusbr.h>

#include "FrameTestSupport.h"
#include "common/LXScreenShots.h"
#include "ui/frame/LXStatusFit.h"

namespace {

class StatusFieldsFitTest : public LXFrameTest {
protected:
    // Shows the texts through the program's own path and lets the line draw them.
    void Show(const wxString& field7, const wxString& field8)
    {
        m_frame->SetStatusField(7, field7);
        m_frame->SetStatusField(8, field8);
        wxStatusBar* status = m_frame->GetStatusBar();
        status->Refresh();
        status->Update();
        LXPumpEventsUntil([] { return false; }, 100);
        status->Update();
    }
    bool Cut(int field) const { return m_frame->GetStatusBar()->GetField(field).IsEllipsized(); }
};

}  // namespace

TEST(StatusFieldWidthTest, FieldSevenMovesOnlyAsFarAsTheTextsAsk)
{
    struct Case {
        const char* name;
        int need7, need8, expected;
    };
    // Field 7 at rest 295 pixels; the two fields share 520.
    const Case cases[] = {
        {"both fit at rest", 200, 200, 295},
        {"a longer field 7 text takes room from field 8", 330, 150, 330},
        {"a longer field 8 text takes room from field 7", 150, 300, 220},
        {"just both: field 7 gives what field 8 needs", 240, 280, 240},
        {"field 7 whole, field 8 cut", 250, 400, 250},
        {"field 8 whole, field 7 cut", 400, 250, 270},
        {"two long texts share the room", 400, 400, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LXMessageFieldWidth(295, 520, c.need7, c.need8), c.expected);
    }
    EXPECT_EQ(LXMessageFieldWidth(295, 0, 400, 400), 295) << "a line without room keeps the width at rest";
}

TEST_F(StatusFieldsFitTest, MessagesAreShownWholeInTheWindowsFirstSize)
{
    // The program starts with its window maximized: the screen's work area.
    MakeFrame(true, true);
    m_frame->SetSize(wxGetClientDisplayRect());
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_frame->GetStatusBar()->IsShownOnScreen(); }, 10000));
    struct Case {
        const char* field7;
        const char* field8;
    };
    // The capture and file messages beside the working folder or the develop report, as the
    // capture, calibration, N-shot and develop code write them.
    const Case cases[] = {
        {"N-shot stopped after 3 of 20 shots; 3 saved", "/root/ZUZozorivo/"},
        {"N-shot run done: 20 shots taken, 20 saved", "/root/ZUZozorivo/"},
        {"Dark frame written: SIM0001_1_1_00033.dng", "/root/ZUZozorivo/"},
        {"/root/ZUZozorivo/ (12)", "Developing done: 6 pictures developed"},
        {"Capture Queued (2 waiting)", "Developing done: 6 pictures developed"},
        {"", "Developing done: 6 pictures developed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString(c.field7) + " | " + c.field8);
        Show(c.field7, c.field8);
        wxStatusBar* line = m_frame->GetStatusBar();
        EXPECT_FALSE(Cut(7)) << "field 7 is " << line->GetStatusWidth(7) << " pixels, its text needs "
                             << LXStatusFieldNeed(*line, c.field7);
        EXPECT_FALSE(Cut(8));
    }
    // A short text again gives field 7 its width at rest back.
    Show("/root/ZUZozorivo/ (12)", "");
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusWidth(7), m_frame->m_statusWidths[7]);

    // For a person to look at: the line with the N-shot report beside the working folder.
    Show(cases[0].field7, cases[0].field8);
    EXPECT_TRUE(
        LXPhotographWindow(*m_frame->GetStatusBar(), TempPath("frame-status-line.png"), "frame-status-line.png"));
}

// The live preview's frame rate, which the simulated and the QHYCCD cameras give above 100 fps,
// is shown whole in its field.
TEST_F(StatusFieldsFitTest, TheFrameRateIsShownWhole)
{
    MakeFrame(true, true);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_frame->GetStatusBar()->IsShownOnScreen(); }, 10000));
    m_frame->StartFpsMeter();
    for (const char* rate : {"9.5 fps", "188.9 fps", "999.9 fps"}) {
        SCOPED_TRACE(rate);
        m_frame->SetStatusField(1, rate);
        wxStatusBar* status = m_frame->GetStatusBar();
        status->Refresh();
        status->Update();
        LXPumpEventsUntil([] { return false; }, 100);
        EXPECT_FALSE(Cut(1)) << "field 1 is " << status->GetStatusWidth(1) << " pixels, its text needs "
                             << LXStatusFieldNeed(*status, rate);
    }
    m_frame->StopFpsMeter();
}

// A field changed alone is drawn alone (the zoom at every zoom step, the readout's fields at
// every mouse move): the line then looks exactly as when it is drawn whole.
TEST_F(StatusFieldsFitTest, AFieldDrawnAloneLooksAsInTheLineDrawnWhole)
{
    MakeFrame(true, true);
    m_frame->SetSize(wxGetClientDisplayRect());
    wxStatusBar* line = m_frame->GetStatusBar();
    ASSERT_TRUE(LXPumpEventsUntil([&] { return line->IsShownOnScreen(); }, 10000));
    const auto shoot = [line] {
        const wxImage screen = LXShootSettled([line] { return line->GetScreenRect(); });
        return screen.IsOk() ? screen.GetSubImage(line->GetScreenRect()) : wxImage();
    };
    const auto differing = [](const wxImage& a, const wxImage& b) {
        if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
            return -1;
        int count = 0;
        const std::size_t pixels = static_cast<std::size_t>(a.GetWidth()) * a.GetHeight();
        for (std::size_t i = 0; i < pixels; ++i)
            count += std::memcmp(a.GetData() + 3 * i, b.GetData() + 3 * i, 3) != 0 ? 1 : 0;
        return count;
    };
    const char* const texts[] = {"Z: 100%", "", "XY:  4344 2896", "R: 120", "G: 98", "B: 61", "L: 101",
                                 "/root/ZUZozorivo/ (12)", ""};
    for (int field = 0; field < 9; ++field)
        m_frame->SetStatusField(field, texts[field]);
    line->Refresh();
    line->Update();
    wxImage before = shoot();
    ASSERT_TRUE(before.IsOk());

    struct Step {
        int field;
        const char* text;
        bool batched;  // set in a batch of fields, as the readout and the zoom do
    };
    const Step steps[] = {{0, "Z: 800%", false}, {0, "Z: 25%", false}, {3, "R: 7", true},
                          {6, "L: 255", true},   {2, "XY:  12 8", true}, {0, "", false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        if (step.batched) {
            const LXStatusFieldsBatch batch(line);
            m_frame->SetStatusField(step.field, step.text);
        } else {
            m_frame->SetStatusField(step.field, step.text);
        }
        const wxImage alone = shoot();
        line->Refresh();
        line->Update();
        const wxImage whole = shoot();
        EXPECT_GT(differing(before, whole), 0) << "the new text shows";
        EXPECT_EQ(differing(alone, whole), 0) << "the field drawn alone differs from the line drawn whole";
        before = whole;
    }
}
