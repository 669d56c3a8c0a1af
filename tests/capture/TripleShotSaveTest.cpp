// The combined Triple-Shot DNG without a window: the picture of the run's first shot and the
// combined samples are all the save is given.
#include <gtest/gtest.h>

#include <cstring>

#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXQuickPreview.h"
#include "common/LXTestSupport.h"
#include "ground/platform/LXNarrowText.h"
#include "processing/DevelopFixtures.h"

namespace {

class TripleShotSave : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        m_dialogs.Install();
        m_shownName = LXLoadNarrow(wxGetApp().m_displayImage.m_name);
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_tripleImage.Clear();
        LXStoreNarrow(app.m_displayImage.m_name, m_shownName);
        m_dialogs.Uninstall();
        LXTempDirTest::TearDown();
    }

    wxString m_shownName;
};

}  // namespace

// A DNG that cannot be put in place is told as a failure, leaves nothing behind, and the view
// images are not given the picture that was not written; the combined samples are freed all
// the same.
TEST_F(TripleShotSave, ADngThatCannotBeWrittenIsToldAndTheViewKeepsItsPicture)
{
    LXApp& app = wxGetApp();
    constexpr int kWidth = 64, kHeight = 48;
    const PMTRS_STX rec = MakeCameraRecord();
    LXpicture picture;
    picture.m_header.m_params = LXNewParams(&rec);
    picture.m_header.m_width = kWidth;
    picture.m_header.m_height = kHeight;
    const wxString folder = m_root + "/no such folder";
    const wxString path = folder + "/triple.dng";
    LXStoreNarrow(picture.m_path, path);

    LXimage& triple = app.m_tripleImage;
    triple.Clear();
    triple.m_samplesPerPixel = 3;
    triple.m_bits = 48;
    triple.m_bytesPerSample = 2;
    triple.m_width = kWidth;
    triple.m_height = kHeight;
    triple.m_colourBytes = kWidth * kHeight * 6;
    triple.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(kWidth) * kHeight * 6];
    std::memset(triple.m_colourPixels, 0x40, static_cast<std::size_t>(kWidth) * kHeight * 6);
    LXStoreNarrow(app.m_displayImage.m_name, "shown.dng");

    LXSaveTripleShot(&picture);

    int failures = 0;
    for (const LXDialogRequest& r : m_dialogs.Requests())
        if (r.caption == "SAVING FAILED") {
            ++failures;
            EXPECT_EQ(r.text, "The Triple-Shot picture could not be written:\n" + path);
        }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(LXLoadNarrow(app.m_displayImage.m_name), "shown.dng") << "the view keeps the picture it shows";
    EXPECT_EQ(LXField(triple.m_colourPixels), nullptr);
    EXPECT_FALSE(wxFileName::DirExists(folder));
}
