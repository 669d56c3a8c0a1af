// The working folder as the current entry of its history, read back through the folder choice
// the main window shows.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>

#include "NamingTestSupport.h"

namespace {

class WorkingFolderHistory : public NamingFixture {};

}  // namespace

TEST_F(WorkingFolderHistory, TheWorkingFolderIsTheCurrentEntryOfItsHistory)
{
    EXPECT_TRUE(app.SetWorkingFolder(m_home + "/pics"));
    EXPECT_TRUE(app.SetWorkingFolder(m_home + "/other"));
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "history");
    auto* choice = new wxChoice(frame, wxID_ANY);
    int current = -1;
    EXPECT_TRUE(app.FillFolderChoice(choice, &current, 10135));
    ASSERT_GE(current, 0);
    EXPECT_EQ(choice->GetString(current), m_home + "/other/");
    EXPECT_NE(choice->FindString(m_home + "/pics/"), wxNOT_FOUND);
    frame->Destroy();
}
