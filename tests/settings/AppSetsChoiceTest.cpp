// The application object's set methods that fill the set choices of the windows.

#include <wx/choice.h>
#include <wx/frame.h>

#include "tests/settings/AppSetsTestSupport.h"

TEST_F(AppSetsTest, ChoiceFillers)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "sets");
    auto* choice = new wxChoice(frame, wxID_ANY);
    ASSERT_TRUE(m_sets->FillCaptureSetChoice(choice));
    EXPECT_EQ(choice->GetCount(), 6u);
    EXPECT_EQ(choice->GetString(5), "Multispectral");
    EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
    ASSERT_TRUE(m_sets->FillDeveloperSetChoice(choice, 0, true, "None"));
    EXPECT_EQ(choice->GetCount(), 31u);
    EXPECT_EQ(choice->GetString(0), "None");
    ASSERT_TRUE(m_sets->FillCustomFieldChoice(choice, false, ""));
    EXPECT_EQ(choice->GetCount(), 28u);
    ASSERT_TRUE(m_sets->FillIptcSetChoice(choice));
    EXPECT_EQ(choice->GetString(0), "Current");
    ASSERT_TRUE(m_sets->LoadNShotTables());
    ASSERT_TRUE(m_sets->FillNShotChoice(choice));
    EXPECT_EQ(choice->GetCount(), 26u);
    EXPECT_EQ(choice->GetString(0), "Set  1");
    // The folder filler appends without clearing.
    ASSERT_TRUE(m_sets->AddFolderHistory("/x", kLXFileFolders));
    int current = -1;
    ASSERT_TRUE(m_sets->FillFolderChoice(choice, &current, kLXFileFolders));
    EXPECT_EQ(choice->GetCount(), 28u);
    EXPECT_EQ(choice->GetString(27), "/x/");
    EXPECT_EQ(current, 1);
    frame->Destroy();
}
