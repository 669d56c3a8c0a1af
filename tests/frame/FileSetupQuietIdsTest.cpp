// Commands 10025 and 10104 reach the main window's files-setup handler through its event table,
// and that handler does nothing for them: no dialog, no reordering of the pictures, no file written.

#include <fstream>

#include <wx/dir.h>
#include <wx/filename.h>

#include "FrameTestSupport.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"

namespace {

class FileSetupQuietIdsTest : public LXPictureListFrameTest {
protected:
    void SetUp() override
    {
        LXPictureListFrameTest::SetUp();
        OpenPictureList();
        MakeAppFrame();
    }

    void TearDown() override
    {
        StopContactSheet();
        ClosePictureList();
        LXPictureListFrameTest::TearDown();
    }

    static std::vector<wxString> Names()
    {
        std::vector<wxString> names;
        LXApp& app = wxGetApp();
        for (int i = 0; i < app.PictureCount(); ++i)
            names.push_back(LXLoadNarrow(app.GetPicture(i)->m_fileName));
        return names;
    }

    // Every file under the temporary root, with its size.
    std::vector<std::pair<wxString, wxULongLong>> Files() const
    {
        wxArrayString paths;
        wxDir::GetAllFiles(m_root, &paths, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        paths.Sort();
        std::vector<std::pair<wxString, wxULongLong>> files;
        for (const wxString& p : paths)
            files.emplace_back(p, wxFileName::GetSize(p));
        return files;
    }
};

}  // namespace

TEST_F(FileSetupQuietIdsTest, ReachTheFilesSetupHandlerAndChangeNothing)
{
    LXApp& app = wxGetApp();
    const wxString folder = m_root + "/shots/";
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // Out of name order, so that a sort by name would show.
    for (const char* name : {"c_003.dng", "a_001.dng", "B_002.dng"}) {
        std::ofstream(wxString(folder + name).fn_str(), std::ios::binary) << name;
        ASSERT_TRUE(LXNamePicture(*app.NewPicture(), folder + name));
    }
    app.m_currentPicture = 1;
    const std::vector<wxString> order = Names();
    const auto files = Files();

    for (const int id : {10025, 10104}) {
        SCOPED_TRACE(id);
        Record(false);  // the handlers run their whole body
        m_dialogs.Clear();
        PostMenu(id);
        EXPECT_EQ(HandlersFor(wxEVT_MENU, id), std::vector<std::string>{"LXFrame::OnFileSetup"});
        EXPECT_EQ(Names(), order);
        EXPECT_EQ(app.m_currentPicture, 1);
        EXPECT_TRUE(m_dialogs.Requests().empty()) << m_dialogs.Requests().front().caption;
        EXPECT_EQ(Files(), files);
        LXHandlerTrace::Uninstall();
    }
}
