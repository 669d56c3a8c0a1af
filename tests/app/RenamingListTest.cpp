// Renaming and renumbering a raw picture whose developed TIFF lies beside it in the same folder:
// the TIFF is a picture of the open list too. It moves with its raw picture, and its own list
// entry must follow it, or the strip shows it as "not saved" and opening it finds no file.

#include <gtest/gtest.h>

#include <fstream>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "common/LXRawFixtures.h"
#include "RenamingTestSupport.h"
#include "common/LXTestSupport.h"
#include "ground/platform/LXNarrowText.h"

namespace {

std::string Str(const wxString& text)
{
    return std::string(text.utf8_str());
}

class RenamingListTest : public LXPicturesFolderTest {
protected:

    static void Name(LXpicture& p, const wxString& path)
    {
        LXStoreNarrow(p.m_path, path);
        LXStoreNarrow(p.m_folder, wxFileName(path).GetPath() + "/");
        LXStoreNarrow(p.m_fileName, wxFileName(path).GetFullName());
        LXStoreNarrow(p.m_extension, wxFileName(path).GetExt());
    }

    // The list as a folder read gives it: the raw picture untitled_006.dng, whose files settings
    // name its developed file, then that developed TIFF (no parameter record).
    void AddRawAndDeveloped(bool tiffMarked)
    {
        const wxString raw = m_pics + "untitled_006.dng";
        const wxString tiff = m_pics + "untitled_006.tif";
        LXRawFixture fixture(8, 4, std::vector<std::uint16_t>(32, 500));
        LXStoreNarrow(fixture.header.m_fileSettings.processedPath, tiff);
        fixture.header.m_fileSettings.digitCount = 3;
        ASSERT_EQ(fixture.Write(raw), LXFE_OK);
        std::ofstream(std::string(tiff.utf8_str()), std::ios::binary) << "developed";

        LXpicture* p = app().NewPicture();
        Name(*p, raw);
        LXheader& h = p->m_header;
        h.Init(8, 4);
        h.m_params = LXNewParams();
        *h.m_params = *fixture.header.m_params;
        h.m_hasParams = 1;
        h.m_settingsSize = fixture.header.m_settingsSize;
        h.m_fileSettings = fixture.header.m_fileSettings;
        LXpicture* t = app().NewPicture();
        Name(*t, tiff);
        t->m_header.Init(8, 4);
        t->m_marked = tiffMarked ? 1 : 0;
        m_raw = p;
        m_tiff = t;
    }

    LXpicture* m_raw = nullptr;
    LXpicture* m_tiff = nullptr;
};

TEST_F(RenamingListTest, TheDevelopedPictureInTheListFollowsItsMovedFile)
{
    struct Case {
        const char* name;
        bool tiffMarked;
        bool renumber;
        const char* raw;
        const char* tiff;
    };
    const Case cases[] = {
        {"rename, developed picture not selected", false, false, "chart_006.dng", "chart_006.tif"},
        {"rename, developed picture selected too", true, false, "chart_006.dng", "chart_006.tif"},
        {"renumber, developed picture not selected", false, true, "untitled_041.dng", "untitled_041.tif"},
        // Renumbering it again as a picture of its own would take the next number away from
        // the name its raw picture records.
        {"renumber, developed picture selected too", true, true, "untitled_041.dng", "untitled_041.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app().DestroyPictureList();
        app().CreatePictureList();
        for (const char* left : {"untitled_006.dng", "untitled_006.tif", c.raw, c.tiff})
            wxRemoveFile(m_pics + left);
        AddRawAndDeveloped(c.tiffMarked);
        app().m_currentPicture = 0;
        if (c.renumber)
            app().RenumberPictureFiles("41");
        else
            app().RenamePictureFiles("chart");

        EXPECT_TRUE(m_dialogs.Requests().empty());
        EXPECT_EQ(app().PictureCount(), 2);
        EXPECT_EQ(Str(LXLoadNarrow(m_raw->m_path)), Str(m_pics + c.raw));
        EXPECT_EQ(Str(LXLoadNarrow(m_raw->m_header.m_fileSettings.processedPath)), Str(m_pics + c.tiff));
        // The developed picture's entry names its file under the new name.
        EXPECT_EQ(Str(LXLoadNarrow(m_tiff->m_path)), Str(m_pics + c.tiff));
        EXPECT_EQ(Str(LXLoadNarrow(m_tiff->m_fileName)), Str(c.tiff));
        EXPECT_EQ(Str(LXLoadNarrow(m_tiff->m_folder)), Str(m_pics));
        EXPECT_EQ(Str(LXLoadNarrow(m_tiff->m_extension)), Str("tif"));
        EXPECT_TRUE(wxFileExists(m_pics + c.raw));
        EXPECT_TRUE(wxFileExists(m_pics + c.tiff));
        EXPECT_FALSE(wxFileExists(m_pics + "untitled_006.tif"));
        EXPECT_FALSE(wxFileExists(m_pics + "untitled_042.tif"));
        // The header stored in the raw file names the developed file where it now is.
        LXheader stored;
        ASSERT_FALSE(LXReadSamples(m_pics + c.raw, &stored).empty());
        EXPECT_EQ(Str(LXLoadNarrow(stored.m_fileSettings.processedPath)), Str(m_pics + c.tiff));
        m_dialogs.Clear();
    }
}

}  // namespace
