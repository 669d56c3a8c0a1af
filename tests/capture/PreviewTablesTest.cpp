// The tables a capture's preview is developed with are those of the capture's own record as it
// was received, made on the thread that builds the preview: a preset applied right after the
// reception, another capture of another setting received meanwhile, or the working tables rebuilt
// while the preview is being built change nothing of it. Once shown, the picture's tables are
// taken from the ones the preview was made with, without a build on the GUI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QuickPreviewTestSupport.h"
#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/app/LXDevelopTables.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXQuickPreview.h"
#include "engine/settings/LXCaptureSet.h"
#include "formats/processing/LXlutBlock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXZpdevSim.h"
#include "processing/DevelopFixtures.h"

namespace {

// The two develop settings of the captures: the camera's, and another white balance and gamma.
PMTRS_STX SettingRecord(bool other)
{
    PMTRS_STX rec = MakeCameraRecord();
    rec.siXtaps = 1;
    rec.siYtaps = 1;
    rec.siCameraMono = 0;
    rec.diagBytes = 0;
    rec.darkDone = 0;
    rec.siLit4095LvlDark = 180;
    rec.siLit4095LvlDarkQ[0] = 180;
    if (other) {
        rec.afdWhtPtResetRGB[0] = 3400.0;
        rec.afdWhtPtResetRGB[2] = 1700.0;
        rec.fdGammaMntr = 1.8;
    }
    return rec;
}

// What a shown preview left: the view's display image and the listed picture's thumbnail.
struct ShownPreview {
    std::vector<std::uint8_t> display, thumbnail;
};

}  // namespace

class PreviewTablesTest : public QuickPreviewTest {
protected:
    // A capture of the frame with the setting's record, listed as the reception lists it (the
    // current picture), and the first half of its preview.
    std::unique_ptr<LXQuickPreviewWork> Received(const std::vector<std::uint16_t>& samples, bool otherSetting,
                                                 LXpicture*& listed)
    {
        LXApp& app = wxGetApp();
        std::unique_ptr<LXcapture> capture =
            PreviewCapture(samples, SettingRecord(otherSetting), m_root + "/t" + std::to_string(++m_count) + ".dng");
        LXpicture& picture = capture->m_picture;
        std::unique_ptr<LXimage> frame(picture.m_frameImage);
        std::unique_ptr<LXQuickPreviewWork> work = LXPrepareQuickPreview(capture.get());
        for (const LXDialogRequest& r : m_dialogs.Requests())
            ADD_FAILURE() << r.caption << ": " << r.text;
        if (!work)
            return nullptr;
        LXSubtractQuickPreview(*work);  // the frame is then free
        picture.m_frameImage = nullptr;
        app.AddPicture(picture, -1);
        listed = app.GetPicture(app.m_currentPicture);
        work->listed = listed;
        work->path = LXLoadNarrow(listed->m_path);
        m_frames.push_back(std::move(frame));
        return work;
    }

    // Builds the preview on a thread of its own while during runs here, then shows it.
    static ShownPreview BuildAndShow(std::unique_ptr<LXQuickPreviewWork> work, const std::function<void()>& during)
    {
        std::atomic<bool> built{false};
        LXQuickPreviewWork& w = *work;
        std::thread builder([&] {
            LXBuildQuickPreview(w);
            built = true;
        });
        do {
            if (during)
                during();
        } while (!built);
        builder.join();
        EXPECT_EQ(w.code, 0) << w.callResult;
        const LXpicture* listed = w.listed;
        LXShowQuickPreview(std::move(work));
        ShownPreview shown;
        const LXimage& display = wxGetApp().m_displayImage;
        if (display.m_colourPixels != nullptr && display.m_colourBytes > 0)
            shown.display.assign(display.m_colourPixels, display.m_colourPixels + display.m_colourBytes);
        if (listed->m_thumbnail != nullptr && listed->m_thumbBytes > 0)
            shown.thumbnail.assign(listed->m_thumbnail, listed->m_thumbnail + listed->m_thumbBytes);
        return shown;
    }

    int m_count = 0;
    std::vector<std::unique_ptr<LXimage>> m_frames;
};

// The same capture received once with nothing happening after it, and again with each of what may
// follow a reception before its preview is built: the preview shown is the same, byte for byte,
// and the tables it was made with are those its own record builds. The other setting's preview
// differs, so a preview that took the tables in force at its building would show.
TEST_F(PreviewTablesTest, APreviewIsMadeWithItsOwnRecordsTablesWhateverChangesAfterItsReception)
{
    LXApp& app = wxGetApp();
    const std::vector<std::uint16_t> frame = RandomPreviewFrame(23);
    const PMTRS_STX other = SettingRecord(true);
    LXcapturePreset otherPreset;
    std::memset(static_cast<void*>(&otherPreset), 0, sizeof otherPreset);
    otherPreset.developer.gamma = 1.4;
    otherPreset.developer.density = 1.6;
    otherPreset.developer.push = -0.8;

    LXpicture* listed = nullptr;
    std::unique_ptr<LXQuickPreviewWork> plainWork = Received(frame, false, listed);
    ASSERT_TRUE(plainWork);
    const ShownPreview plain = BuildAndShow(std::move(plainWork), {});
    ASSERT_FALSE(plain.display.empty());
    ASSERT_FALSE(plain.thumbnail.empty());

    std::unique_ptr<LXQuickPreviewWork> otherWork = Received(frame, true, listed);
    ASSERT_TRUE(otherWork);
    const ShownPreview otherShown = BuildAndShow(std::move(otherWork), {});
    EXPECT_NE(otherShown.display, plain.display);
    EXPECT_NE(otherShown.thumbnail, plain.thumbnail);

    struct Case {
        const char* name;
        std::function<void()> afterReception;  // on this thread, before the preview is built
        std::function<void()> duringBuild;     // on this thread, again and again while it is built
    };
    const Case cases[] = {
        {"a preset of another setting applied",
         [&] { ASSERT_TRUE(app.ApplyPresetToPicture(&otherPreset, 0, false, false)); }, {}},
        {"the working tables made for another setting",
         [&] { ASSERT_EQ(LXKeptDevelopTables().Fill(other, app.m_developLuts), 0); }, {}},
        {"the working tables rebuilt for another setting while it is built", {},
         [&] { BuildDevelopLuts(&other, &app.m_developLuts); }},
        {"a capture of another setting received meanwhile",
         [&] {
             LXpicture* next = nullptr;
             std::unique_ptr<LXQuickPreviewWork> meanwhile = Received(frame, true, next);
             ASSERT_TRUE(meanwhile);
             LXBuildQuickPreview(*meanwhile);
             EXPECT_EQ(meanwhile->code, 0);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LXQuickPreviewWork> work = Received(frame, false, listed);
        ASSERT_TRUE(work);
        LXpicture* picture = listed;
        if (c.afterReception)
            c.afterReception();
        // The GUI thread keeps no tables of the capture's setting (a capture whose black level
        // is measured at its reception has a setting of its own).
        LXKeptDevelopTables().Clear();
        // The one that goes on is shown in the view: the capture's picture is the current one.
        app.m_currentPicture = app.FindPicture(picture->m_path);
        const ShownPreview shown = BuildAndShow(std::move(work), c.duringBuild);
        EXPECT_TRUE(shown.display == plain.display);
        EXPECT_TRUE(shown.thumbnail == plain.thumbnail);

        // The picture's tables, as the capture bar takes them once it is shown: its record's own,
        // those the preview was made with, not built here.
        const std::size_t builds = LXKeptDevelopTables().Builds();
        ASSERT_EQ(LXKeptDevelopTables().Fill(*picture->m_header.m_params, app.m_developLuts), 0);
        EXPECT_EQ(LXKeptDevelopTables().Builds(), builds);
        auto fresh = NewBlock();
        ASSERT_EQ(BuildDevelopLuts(picture->m_header.m_params, fresh.get()), 0);
        EXPECT_TRUE(SameDevelopTables(app.m_developLuts, *fresh));
    }
    EXPECT_TRUE(m_dialogs.Requests().empty());
}
