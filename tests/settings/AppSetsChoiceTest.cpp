// The set choices of the windows, filled from the application's set tables.

#include <wx/choice.h>
#include <wx/frame.h>

#include "ui/settings/LXSetChoices.h"
#include "tests/settings/AppSetsTestSupport.h"

// One control serves all the fillers in turn, so each count also shows that the entries of the
// filler before it were cleared.
TEST_F(AppSetsTest, ChoiceFillers)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "sets");
    auto* choice = new wxChoice(frame, wxID_ANY);
    ASSERT_TRUE(LXFillCaptureSetChoice(*m_sets, choice));
    EXPECT_EQ(choice->GetCount(), 6u);
    EXPECT_EQ(choice->GetString(5), "Multispectral");
    EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
    ASSERT_TRUE(LXFillDeveloperSetChoice(*m_sets, choice, true, "None"));
    // The 30 developer sets and the extra first entry "None".
    EXPECT_EQ(choice->GetCount(), 31u);
    EXPECT_EQ(choice->GetString(0), "None");
    ASSERT_TRUE(LXFillCustomFieldChoice(*m_sets, choice, false, ""));
    EXPECT_EQ(choice->GetCount(), 28u);
    ASSERT_TRUE(LXFillIptcSetChoice(*m_sets, choice));
    EXPECT_EQ(choice->GetString(0), "Current");
    ASSERT_TRUE(m_sets->LoadNShotTables());
    ASSERT_TRUE(LXFillNShotChoice(*m_sets, choice));
    EXPECT_EQ(choice->GetCount(), 26u);
    EXPECT_EQ(choice->GetString(0), "Set  1");
    // The folder filler appends without clearing.
    ASSERT_TRUE(m_sets->AddFolderHistory("/x", kLXFileFolders));
    int current = -1;
    ASSERT_TRUE(LXFillFolderChoice(*m_sets, choice, &current, kLXFileFolders));
    // The 26 N-shot entries stay, and the default pictures folder and "/x/" follow. The index in
    // current counts within the history, so it is 1 although "/x/" stands at 27 in the control.
    EXPECT_EQ(choice->GetCount(), 28u);
    EXPECT_EQ(choice->GetString(27), "/x/");
    EXPECT_EQ(current, 1);
    frame->Destroy();
}
