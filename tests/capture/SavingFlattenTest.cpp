// The saving thread flattens a capture that asks for it: the flattened file beside the capture,
// the status texts from the thread in field 7, and a failed flattening that saves the capture
// all the same.

#include <algorithm>

#include "MainWindowFixture.h"
#include "SavingTestSupport.h"
#include "common/LXRawFixtures.h"

namespace {

class SavingFlattenTest : public OnMainWindow<SavingTest> {
protected:
    // A w x h capture "cap_001.dng" that asks for flattening by flats/Flat_1.tif.
    std::unique_ptr<LXSavingJob> FlattenedJob(int w, int h)
    {
        auto job = MakeJob("pictures/cap_001.dng", w, h, MakeSavingRecord(w, h), MakeSavingFrame(w, h, 3));
        LXfileSettings& fs = job->picture.m_header.m_fileSettings;
        fs.m_flattenOnCapture = 1;
        LXStoreNarrow(fs.flats.flatsFolderPath, TempPath("flats"));
        LXStoreNarrow(fs.flats.m_flatsFile, "Flat_1.tif");
        LXStoreNarrow(fs.flats.flattenedFolderPath, TempPath("flattened/"));
        LXStoreNarrow(fs.flats.flattenedFileName, "cap_001_F.tif");
        return job;
    }

    void WriteFlats(int w, int h)
    {
        ASSERT_TRUE(MakeDirectories(TempPath("flats")));
        LXRawFixture flats(w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w) * h, 100), 1);
        ASSERT_EQ(flats.Write(TempPath("flats/Flat_1.tif")), LXFE_OK);
    }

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
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(7).empty(), false);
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
