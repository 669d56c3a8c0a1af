/*
 * Checks the application's lists of open pictures, captures and picture windows: their order, the
 * current index, removal, locking, and what depends on them, such as the tile grid and the
 * separation menu. The lists live in the one application object, so the fixture creates them
 * before a test and destroys them afterwards. Pictures are added through NewPicture under short
 * names, and the order is read back as a list of names. Changes are refused while the picture list
 * is locked, and threads other than the GUI thread have to hand their removals over to it.
 */
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Packed record fields are read by value, never bound to a reference.
#define LXV(x) (static_cast<decltype(x)>(x))

#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "ground/records/PMTRS_STX.h"
#include "ui/frame/LXFrame.h"

namespace {

class PictureLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        app().CreatePictureList();
        app().CreateCaptureList();
        app().CreateWindowList();
    }
    void TearDown() override
    {
        // A test may end with the list locked or the contact sheet marked as running; both flags
        // live in the application and would block the next test.
        app().m_pictureListLocked = 0;
        app().m_contactRunning = 0;
        app().DestroyPictureList();
        app().DestroyCaptureList();
        app().DestroyPictureWindowList();
    }
    static LXApp& app() { return wxGetApp(); }

    // Fills the open-picture list with pictures named after the letters of names.
    static void Fill(const std::vector<std::string>& names)
    {
        for (const std::string& n : names) {
            LXpicture* p = app().NewPicture();
            // NewPicture returns null when the list is locked or the caller is not on the GUI
            // thread. A failed ASSERT leaves only this helper, not the test that called it.
            ASSERT_NE(p, nullptr);
            std::strcpy(p->m_fileName, n.c_str());
            // The path is the name below /pics/; SelectPictureByName looks a picture up by this
            // path, not by the bare name.
            std::strcpy(p->m_path, ("/pics/" + n).c_str());
        }
    }
    static std::vector<std::string> ListedNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < app().PictureCount(); ++i)
            names.emplace_back(app().GetPicture(i)->m_fileName);
        return names;
    }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(PictureLists, MoveAndSwapReorderAsSpecified)
{
    struct Case {
        const char* op;
        int a, b;
        Names expected;
    };
    // MovePicture(a, b) takes the picture at b and puts it in front of the one that stood at a. So
    // 0, 3 puts D before A, and 3, 0 puts A before D, where it ends up at index 2. An index
    // outside the list leaves the order alone.
    const Case cases[] = {
        {"move", 0, 3, {"D", "A", "B", "C"}},
        {"swap", 1, 2, {"A", "C", "B", "D"}},
        {"swap", 2, 1, {"A", "B", "C", "D"}},
        {"swap", 0, 3, {"D", "B", "C", "A"}},
        {"move", 3, 0, {"B", "C", "A", "D"}},
        {"move", 1, 1, {"A", "B", "C", "D"}},
        {"move", 0, 4, {"A", "B", "C", "D"}},   // out of range
        {"swap", -1, 2, {"A", "B", "C", "D"}},  // out of range
    };
    for (const Case& c : cases) {
        // Each case starts from a new list, since the moves of the case before would otherwise add
        // up.
        app().CreatePictureList();
        Fill({"A", "B", "C", "D"});
        if (std::string(c.op) == "move")
            app().MovePicture(c.a, c.b);
        else
            app().SwapPictures(c.a, c.b);
        EXPECT_EQ(ListedNames(), c.expected) << c.op << " " << c.a << " " << c.b;
    }

    // While the list is locked nothing moves.
    app().CreatePictureList();
    Fill({"A", "B", "C", "D"});
    app().m_pictureListLocked = 1;
    app().MovePicture(0, 3);
    app().SwapPictures(0, 3);
    EXPECT_EQ(ListedNames(), (Names{"A", "B", "C", "D"}));
}

TEST_F(PictureLists, SortIsStableAndOnlyByName)
{
    Fill({"b_2.tif", "A_1.tif", "a_1.tif", "B_2.tif", "c.tif"});
    // Command 10024 leaves the order as it is; only 10025 sorts.
    app().SortPictures(10024);
    EXPECT_EQ(ListedNames(), (Names{"b_2.tif", "A_1.tif", "a_1.tif", "B_2.tif", "c.tif"}));
    app().m_contactRunning = 1;  // the contact sheet walks the list: no sorting
    app().SortPictures(10025);
    EXPECT_EQ(ListedNames(), (Names{"b_2.tif", "A_1.tif", "a_1.tif", "B_2.tif", "c.tif"}));
    app().m_contactRunning = 0;
    app().SortPictures(10025);
    // Upper and lower case count as equal, and equal names keep their former order: A_1 before
    // a_1, b_2 before B_2. A case-sensitive sort would have put both capitals first.
    EXPECT_EQ(ListedNames(), (Names{"A_1.tif", "a_1.tif", "b_2.tif", "B_2.tif", "c.tif"}));
}

TEST_F(PictureLists, RemovalKeepsACurrentPicture)
{
    Fill({"A", "B", "C"});
    // An index of -1 removes nothing, and the current index reads -1 afterwards.
    app().RemovePictureAt(-1);
    EXPECT_EQ(app().PictureCount(), 3);
    EXPECT_EQ(app().m_currentPicture, -1);

    app().RemovePictureAt(2);  // the last one, current
    EXPECT_EQ(ListedNames(), (Names{"A", "B"}));
    // Removing the last picture moves the current index to the new last one, from three pictures
    // to index 1.
    EXPECT_EQ(app().m_currentPicture, 1);

    app().RemovePictureAt(0);
    EXPECT_EQ(ListedNames(), (Names{"B"}));
    EXPECT_EQ(app().m_currentPicture, 0);

    app().RemovePictureAt(0);  // the only one
    EXPECT_EQ(app().PictureCount(), 0);
    // The index stays 0 when the list is empty, so it does not prove that a picture exists; the
    // count or a null result from GetPicture does.
    EXPECT_EQ(app().m_currentPicture, 0);

    Fill({"A", "B", "C"});
    app().CloseAllPictures();
    EXPECT_EQ(app().PictureCount(), 0);
    EXPECT_EQ(app().m_pictureListLocked, 0);
}

TEST_F(PictureLists, CurrentPictureAndMarks)
{
    Fill({"A", "B", "C"});
    app().MarkAllPictures();
    EXPECT_EQ(app().GetPicture(2)->m_marked, 1);

    // SetCurrentIndex prepares the starting point. SetCurrentPicture then records it as the
    // previous picture and clears the marks.
    app().SetCurrentIndex(1);
    app().SetCurrentPicture(2);
    EXPECT_EQ(app().m_previousPicture, 1);
    EXPECT_EQ(app().m_currentPicture, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(app().GetPicture(i)->m_marked, 0);

    // Only a negative index is ignored. One past the end is kept, so whoever reads
    // m_currentPicture must be ready for GetPicture to return null.
    app().SetCurrentPicture(7);  // past the end: stored, and the picture there is none
    EXPECT_EQ(app().m_currentPicture, 7);
    EXPECT_EQ(app().GetPicture(app().m_currentPicture), nullptr);
    app().SetCurrentPicture(-1);
    EXPECT_EQ(app().m_currentPicture, 7);

    app().MarkAllPictures();
    app().SelectPictureByName("/pics/b");  // case-sensitive: no match, marks cleared
    EXPECT_EQ(app().m_currentPicture, 7);
    EXPECT_EQ(app().GetPicture(0)->m_marked, 0);
    app().SelectPictureByName("/pics/B");
    EXPECT_EQ(app().m_currentPicture, 1);

    app().m_pictureListLocked = 1;
    EXPECT_EQ(app().NewPicture(), nullptr);
    app().SetCurrentPicture(0);
    EXPECT_EQ(app().m_currentPicture, 1);
}

TEST_F(PictureLists, AddPictureTakesItsCaptureOutOfTheCaptureList)
{
    LXcapture* first = app().NewCapture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_listIndex, 0);
    // The capture number is set apart from the list index, so the test shows that AddPicture finds
    // the capture by its number.
    first->m_settings.m_captureNumber = 5;
    LXcapture* second = app().NewCapture();
    EXPECT_EQ(second->m_listIndex, 1);
    second->m_settings.m_captureNumber = 6;
    std::strcpy(second->m_picture.m_fileName, "shot_0006.dng");
    second->m_picture.m_frameImage = second->m_settings.m_frame;

    Fill({"A"});
    // The numbers -1 and 99 match no capture, so the capture list stays at 2, but each call still
    // adds a picture. With A and the matching call that makes four, the newest being current.
    app().AddPicture(second->m_picture, -1);
    EXPECT_EQ(app().CaptureCount(), 2);
    app().AddPicture(second->m_picture, 99);
    EXPECT_EQ(app().CaptureCount(), 2);
    // Number 6 takes the second capture out of the list, so its pointer must not be used after
    // this line.
    app().AddPicture(second->m_picture, 6);
    EXPECT_EQ(app().CaptureCount(), 1);
    EXPECT_EQ(app().FirstCapture(), first);
    EXPECT_EQ(app().PictureCount(), 4);
    EXPECT_EQ(app().m_currentPicture, 3);
    LXpicture* added = app().GetPicture(3);
    EXPECT_STREQ(added->m_fileName, "shot_0006.dng");
    ASSERT_NE(LXV(added->m_frameImage), nullptr);  // its own copy, alive after the capture left

    // Two more captures make three; removing the last leaves two, removing the first leaves one,
    // and clearing empties the list.
    app().NewCapture();
    app().NewCapture();
    app().RemoveLastCapture();
    EXPECT_EQ(app().CaptureCount(), 2);
    app().RemoveCapture(first);
    EXPECT_EQ(app().CaptureCount(), 1);
    app().ClearCaptures();
    EXPECT_EQ(app().CaptureCount(), 0);
    EXPECT_EQ(app().FirstCapture(), nullptr);
}

TEST_F(PictureLists, OtherThreadsReportRemovalsToTheGuiThread)
{
    Fill({"A", "B", "C"});
    const LXpicture* b = app().GetPicture(1);
    // The pointer starts out as something other than null, so a null after the join proves that
    // NewPicture itself refused.
    LXpicture* refused = reinterpret_cast<LXpicture*>(1);
    std::thread worker([&] {
        app().RemovePictureAt(0);       // refused off the GUI thread
        refused = app().NewPicture();   // likewise
        app().RemovePictureLater(b);    // handed to the GUI thread
    });
    worker.join();
    EXPECT_EQ(refused, nullptr);
    // The count is still 3 after the join: the handed-over removal waits in the event queue until
    // the GUI thread handles its events.
    EXPECT_EQ(app().PictureCount(), 3);
    EXPECT_TRUE(LXPumpEventsUntil([] { return app().PictureCount() == 2; }));
    EXPECT_EQ(ListedNames(), (Names{"A", "C"}));
}

TEST_F(PictureLists, TileGrid)
{
    struct Case {
        int windows, columns, rows;
    };
    // The columns are the square root rounded up, and the rows are as many as are then needed: 10
    // windows give 4 columns, and 10 / 4 rounded up gives 3 rows.
    for (Case c : {Case{1, 1, 1}, Case{2, 2, 1}, Case{3, 2, 2}, Case{4, 2, 2}, Case{5, 3, 2},
                   Case{6, 3, 2}, Case{9, 3, 3}, Case{10, 4, 3}, Case{17, 5, 4}}) {
        const LXtileGrid grid = LXComputeTileGrid(c.windows);
        EXPECT_EQ(grid.columns, c.columns) << c.windows;
        EXPECT_EQ(grid.rows, c.rows) << c.windows;
    }
    app().LayoutTiles(5);
    EXPECT_EQ(app().m_tileColumns, 3);
    EXPECT_EQ(app().m_tileRows, 2);
    EXPECT_EQ(app().m_multipleTiles, 1);
    const wxSize display = wxGetDisplaySize();
    // A margin of 10 is taken off the width and 30 off the height before whole-number division: a
    // display of 1920 by 1080 gives tiles of 636 by 525 for five windows.
    EXPECT_EQ(app().m_tileWidth, (display.GetWidth() - 10) / 3);
    EXPECT_EQ(app().m_tileHeight, (display.GetHeight() - 30) / 2);
    app().LayoutTiles(10);
    EXPECT_EQ(app().m_tileColumns, 4);
    EXPECT_EQ(app().m_tileRows, 3);
    app().LayoutTiles(1);
    EXPECT_EQ(app().m_multipleTiles, 0);
}

TEST_F(PictureLists, WindowEntries)
{
    for (int i = 0; i < 3; ++i) {
        LXpictureWindowEntry* e = app().NewPictureWindowEntry();
        ASSERT_NE(e, nullptr);
        ASSERT_NE(LXV(e->m_image.m_bitmapInfo), nullptr);
        // The number marks the entry, so that after the removals it shows which entry is left at
        // an index.
        e->m_word = static_cast<std::int16_t>(i);
    }
    EXPECT_EQ(app().m_pictureWindowCount, 3);
    app().RemovePictureWindowEntry(2);
    EXPECT_EQ(app().PictureWindowCount(), 2);
    EXPECT_EQ(app().m_pictureWindowCount, 2);
    EXPECT_EQ(app().m_currentPictureWindow, 1);
    // An index past the end is ignored; the entries and the count stay as they were.
    app().RemovePictureWindowEntry(5);
    EXPECT_EQ(app().PictureWindowCount(), 2);
    EXPECT_EQ(app().GetPictureWindowEntry(1)->m_word, 1);
    app().m_pictureWindowKind = 10033;
    // Index 0 is removed twice because the second entry moves down after the first removal. With
    // the last window gone, the grid goes back to 1 by 1 and the window kind to 0.
    app().RemovePictureWindow(0);
    app().RemovePictureWindow(0);
    EXPECT_EQ(app().PictureWindowCount(), 0);
    EXPECT_EQ(app().m_tileColumns, 1);
    EXPECT_EQ(app().m_tileRows, 1);
    EXPECT_EQ(app().m_pictureWindowKind, 0);
}

TEST_F(PictureLists, CurrentPictureSetsTheSeparationCommands)
{
    auto* frame = new LXFrame(nullptr, wxID_ANY, "sep", wxDefaultPosition, wxSize(400, 300));
    ASSERT_NE(frame->m_separationsMenu, nullptr);
    app().m_frame = frame;
    Fill({"mono", "colour", "triple", "plain"});
    // Gives a picture a develop settings block. The fourth picture is left without one on purpose,
    // to test that case.
    auto params = [](LXpicture* p) {
        p->m_header.m_params = LXNewParams();
        return p->m_header.m_params;
    };
    params(app().GetPicture(0))->siCameraMono = 1;
    params(app().GetPicture(1));
    PMTRS_STX* triple = params(app().GetPicture(2));
    // This picture is developed as mono but carries a complete triple shot, 3 of 3, and so must
    // still offer separations, unlike the plain mono picture.
    triple->siDevelopMono = 1;
    triple->shotCount = 3;
    triple->shotTotal = 3;
    triple->tripleShot = 1;
    const auto enabled = [&] {
        int on = 0;
        for (int id : {10245, 10246, 10247, 10248, 10249})
            on += frame->m_separationsMenu->FindItem(id) && frame->m_separationsMenu->IsEnabled(id);
        return on;
    };
    const int items = enabled();
    // With a starting count of 0 the later checks could not tell enabled commands from disabled
    // ones.
    ASSERT_GT(items, 0);
    app().SetCurrentPicture(0);
    EXPECT_EQ(enabled(), 0);
    app().SetCurrentPicture(1);
    EXPECT_EQ(enabled(), items);
    // The mono picture comes first to switch the commands off, so that a count of 0 after the next
    // step shows the state was kept. The same is done before the index past the end.
    app().SetCurrentPicture(0);
    app().SetCurrentPicture(3);  // no develop settings: the commands keep their state
    EXPECT_EQ(enabled(), 0);
    app().SetCurrentPicture(2);
    EXPECT_EQ(enabled(), items);
    app().SetCurrentPicture(0);
    app().SetCurrentPicture(9);  // past the end: stored, state kept
    EXPECT_EQ(app().m_currentPicture, 9);
    EXPECT_EQ(enabled(), 0);
    // The application must let go of the frame before it is destroyed. wxWidgets deletes a
    // top-level window only later, from the event loop, hence the events pumped afterwards with a
    // condition that is never met.
    app().m_frame = nullptr;
    frame->Destroy();
    LXPumpEventsUntil([] { return false; }, 50);
}
