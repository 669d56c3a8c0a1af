// The saving thread flattens a capture that asks for it: the flattened file beside the capture,
// the status texts from the thread in field 7, and a failed flattening that saves the capture
// all the same.

#include <algorithm>

#include "FlattenJobSupport.h"
#include "MainWindowFixture.h"
#include "SavingTestSupport.h"

namespace {

class SavingFlattenTest : public FlattenJobs<OnMainWindow<SavingTest>> {
protected:
    bool StatusShown(const wxString& text) const
    {
        return std::find(m_status.begin(), m_status.end(), text) != m_status.end();
    }
};

TEST_F(SavingFlattenTest, TheCaptureIsFlattenedIntoItsOwnFileAndSavedUnchanged)
{
    WriteFlats(64, 48);
    m_reports.clear();
    Push(FlattenedJob(64, 48));
    StopThread(StartThread(Setup()));
    ASSERT_GE(m_reports.size(), 1u);
    ASSERT_EQ(m_reports[0].code, kLXSavedPicture);
    const wxString capturePath = m_reports[0].text;

    // A flats picture of one level divides to the capture's own samples.
    LXheader capture;
    const std::vector<std::uint16_t> saved = LXReadSamples(capturePath, &capture);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(LXReadSamples(TempPath("flattened/cap_001_F.tif")), saved);
    EXPECT_EQ(capture.m_fileSettings.flats.m_flattenDone, 1);
    EXPECT_EQ(capture.m_fileSettings.flats.shiftedSamples, 0);
    LXExpectOutsideReadersAccept(TempPath("flattened/cap_001_F.tif"));

    // The thread's texts reached field 7, in order.
    const auto flattening = std::find(m_status.begin(), m_status.end(), "Flattening: Flat_1.tif");
    const auto saving = std::find(m_status.begin(), m_status.end(), "Saving: cap_001_F.tif");
    ASSERT_NE(flattening, m_status.end());
    ASSERT_NE(saving, m_status.end());
    EXPECT_LT(flattening - m_status.begin(), saving - m_status.begin());
    // The flattening's texts and the saving thread's own are shown in the order the thread gave
    // them, into the window's status line: the last is the job's own end, which clears the field
    // (no flattening text is left standing after the job).
    EXPECT_GT(m_status.end() - saving, 1);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(7), m_status.back());
    EXPECT_EQ(m_status.back(), wxString());
}

TEST_F(SavingFlattenTest, AFailedFlatteningIsShownAndTheCaptureSavedAllTheSame)
{
    WriteFlats(40, 48);
    m_reports.clear();
    Push(FlattenedJob(64, 48));
    StopThread(StartThread(Setup()));
    ASSERT_GE(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].code, kLXSavedPicture);
    EXPECT_FALSE(LXReadSamples(m_reports[0].text).empty());
    EXPECT_FALSE(wxFileName::Exists(TempPath("flattened/cap_001_F.tif")));
    EXPECT_TRUE(StatusShown(wxString::Format("File: %32s \n%s", "cap_001_F.tif", "error in file sizes.")));
}

}  // namespace
