// The caption under a thumbnail whose file is not on the disk says why: "not saved" for a capture
// the program has not written yet, "missing" for a file that was there and was removed outside
// the program.

#include <fstream>

#include "ViewFixtures.h"
#include "ground/records/LXPictureRecords.h"
#include "ui/viewer/lxSideThumb.h"

TEST_F(LXViewTest, ACaptionSaysWhetherAFileIsMissingOrNotSavedYet)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        bool fileThere;
        bool holdsFrame;       // the capture's frame is still in memory
        int captureNumber;     // 0: a picture read from its folder
        bool savingPending;    // the saving thread still has work
        const char* caption;
        bool saved;
    } cases[] = {
        {"a file on the disk", true, false, 0, false, "pict_001", true},
        {"a file removed outside the program", false, false, 0, false, "missing: pict_001", false},
        {"... while other captures are being saved", false, false, 0, true, "missing: pict_001", false},
        {"a capture that could not be handed on", false, true, 7, false, "not saved: pict_001", false},
        {"a capture waiting for the saving thread", false, false, 7, true, "not saved: pict_001", false},
        {"a saved capture removed afterwards", false, false, 7, false, "missing: pict_001", false},
    };
    const auto measure = [](const wxString& t) { return static_cast<int>(t.length()) * 6; };
    const wxString path = TempPath("pict_001.dng");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.m_pictures.reset();
        if (c.fileThere)
            std::ofstream(path.fn_str().data()) << "bytes";
        else if (wxFileExists(path))
            wxRemoveFile(path);
        LXpicture* p = OpenPicture(path);
        ASSERT_NE(p, nullptr);
        p->m_captureNumber = static_cast<std::int16_t>(c.captureNumber);
        if (c.holdsFrame)
            p->m_frameImage = new LXimage(false);
        app.m_savingPending = c.savingPending ? 1 : 0;
        bool saved = !c.saved;
        EXPECT_EQ(LXThumbnailCaption(0, 2000, measure, &saved), c.caption);
        EXPECT_EQ(saved, c.saved);
        // A cell too narrow for more than the word keeps the word.
        if (!c.saved) {
            EXPECT_EQ(LXThumbnailCaption(0, 20, measure, &saved), wxString(c.caption).BeforeFirst(':'));
        }
    }
    app.m_savingPending = 0;
}
