// The calibration questions of the Capture menu, chosen in the shown main window and answered
// without Yes in the real boxes: Escape, the close box of the window manager's frame, or Return
// (No is each question's default). "Capture Flat Field Calibration Image" then arms nothing (the
// next F8 is an ordinary picture), "Capture Dark" after "Is the lens capped?" takes and puts in
// use no dark frame, and "Capture Dynamic Signature" starts no series. (Escape and the close box
// answered Yes: a dark frame of an uncapped lens was put in use, the next capture was taken as a
// flat field, a series of minutes began.)
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/dir.h>

#include "MainWindowFixture.h"
#include "ReceptionTestSupport.h"
#include "common/LXBoxAnswers.h"
#include "common/LXRealMenu.h"
#include "ui/frame/LXFrame.h"

namespace {

const LXBoxAction kNotYes[] = {LXBoxAction::Escape, LXBoxAction::CloseBox, LXBoxAction::Return};

// The calibration files in a camera's folder (the parameter file aside).
std::size_t CalibrationFiles(const wxString& folder)
{
    wxArrayString files;
    if (wxDirExists(folder))
        wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES);
    return static_cast<std::size_t>(std::count_if(files.begin(), files.end(), [](const wxString& f) {
        return f.EndsWith(".tif") || f.EndsWith(".ads") || f.EndsWith(".raw");
    }));
}

}  // namespace

class CalibrationAnswersTest : public OnMainWindow<ReceptionTest> {
protected:
    void ShowWindow()
    {
        wxGetApp().m_cameraOpened = 1;  // as the connection of the back leaves it
        m_frame->SetupAccelerators();
        m_frame->Show();
        ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
    }

    wxString CameraFolder() const
    {
        const CameraRecord* record = zpDeviceRecord(0);
        return record != nullptr ? LXLoadNarrow(record->paramFolder) : wxString();
    }
};

TEST_F(CalibrationAnswersTest, TheFlatFieldQuestionArmsNothingWithoutYes)
{
    LXApp& app = wxGetApp();
    Connect("R746", "FLATQ001");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    const std::size_t files = CalibrationFiles(CameraFolder());
    for (const LXBoxAction action : kNotYes) {
        SCOPED_TRACE(LXBoxActionName(action));
        LXRealBox seen;
        ASSERT_TRUE(LXAnswerRealBox(
            [&] { ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Capture Flat Field Calibration Image"})); },
            action, &seen));
        EXPECT_EQ(seen.caption, "Capture Flat Field Calibration Image");
        EXPECT_TRUE(seen.text.Contains("Do you wish to proceed?")) << seen.text;
        EXPECT_EQ(app.m_calibrationCapture, 0) << "the next capture was armed as a flat field";
    }
    m_dialogs.Clear();
    CaptureOne();
    ASSERT_TRUE(LXPumpPendingEvents());
    for (const LXDialogRequest& r : m_dialogs.Requests())
        EXPECT_FALSE(r.caption.Contains("Flat Field")) << "the capture was taken as a flat field: " << r.caption;
    EXPECT_EQ(CalibrationFiles(CameraFolder()), files) << "a gain file was made";
}

TEST_F(CalibrationAnswersTest, TheLensQuestionTakesNoDarkFrameWithoutYes)
{
    LXApp& app = wxGetApp();
    Connect("R746", "DARKQ001");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    const wxString darkBefore = zpCurrentParams()->achFileCorDark;
    const std::size_t files = CalibrationFiles(CameraFolder());
    for (const LXBoxAction action : kNotYes) {
        SCOPED_TRACE(LXBoxActionName(action));
        m_status.clear();
        std::vector<LXRealBox> seen;
        // "To calibrate the dark level select OK" is answered OK; then the lens question.
        ASSERT_TRUE(LXAnswerRealBoxes(
            [&] { ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Capture Dark                                D"})); },
            {LXBoxAction::Return, action}, &seen));
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].caption, "Dark Correct");
        EXPECT_EQ(seen[1].caption, "Performing dark calibration");
        EXPECT_TRUE(seen[1].text.StartsWith("Is the lens capped?")) << seen[1].text;
        EXPECT_NE(std::find(m_status.begin(), m_status.end(), "Dark capture cancelled: the lens was not capped"),
                  m_status.end());
        EXPECT_EQ(wxString(zpCurrentParams()->achFileCorDark), darkBefore) << "a dark frame was put in use";
        EXPECT_EQ(CalibrationFiles(CameraFolder()), files) << "a dark file was written";
        EXPECT_EQ(app.m_calibrationCapture, 0);
    }
}

TEST_F(CalibrationAnswersTest, TheSignatureQuestionStartsNoSeriesWithoutYes)
{
    LXApp& app = wxGetApp();
    Connect("K4", "SIGQ0001");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    const std::size_t files = CalibrationFiles(CameraFolder());
    for (const LXBoxAction action : kNotYes) {
        SCOPED_TRACE(LXBoxActionName(action));
        m_status.clear();
        const std::uint32_t frames = LXZpSimFramesMade(m_handle);
        LXRealBox seen;
        ASSERT_TRUE(LXAnswerRealBox(
            [&] { ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Capture Dynamic Signature"})); }, action,
            &seen));
        EXPECT_EQ(seen.caption, "Dynamic Dark");
        EXPECT_TRUE(seen.text.EndsWith("Capture Dark Signature file now?\n")) << seen.text;
        EXPECT_EQ(LXZpSimFramesMade(m_handle), frames) << "the series took frames";
        EXPECT_EQ(std::count_if(m_status.begin(), m_status.end(),
                                [](const wxString& s) { return s.StartsWith("Capturing dark signature"); }),
                  0);
        EXPECT_EQ(CalibrationFiles(CameraFolder()), files);
        EXPECT_EQ(app.dynamicDark, 0);
    }
}
