// The working folder as the current entry of its history, read back as the main window's folder
// choice lists it.
#include <gtest/gtest.h>
#include <wx/arrstr.h>

#include "NamingTestSupport.h"

namespace {

class WorkingFolderHistory : public NamingFixture {};

}  // namespace

TEST_F(WorkingFolderHistory, TheWorkingFolderIsTheCurrentEntryOfItsHistory)
{
    EXPECT_TRUE(app.SetWorkingFolder(m_home + "/pics"));
    EXPECT_TRUE(app.SetWorkingFolder(m_home + "/other"));
    wxArrayString folders;
    int current = -1;
    EXPECT_TRUE(app.FolderHistory(10135, folders, &current));
    ASSERT_GE(current, 0);
    ASSERT_LT(current, static_cast<int>(folders.size()));
    EXPECT_EQ(folders[current], m_home + "/other/");
    EXPECT_NE(folders.Index(m_home + "/pics/"), wxNOT_FOUND);
}
