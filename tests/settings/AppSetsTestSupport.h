#pragma once
// The fixture of the application object's set methods: a set holder whose tables live in the
// test's preferences folder.

#include <memory>
#include <vector>

#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXAppSets.h"
#include "engine/settings/LXFolderSet.h"
#include "tests/settings/SetTestSupport.h"

class AppSetsTest : public SetFilesTest {
protected:
    void SetUp() override
    {
        SetFilesTest::SetUp();
        m_sets = std::make_unique<LXAppSets>();
        m_sets->m_setsEnv.folder = m_prefs;
        m_sets->m_setsEnv.colorFolder = TempPath("color");
    }

    // The folder entries of a history file in order, and the index of the current one.
    std::vector<wxString> History(int fileId, int* current = nullptr)
    {
        LXFolderSetList t(m_prefs);
        EXPECT_TRUE(t.Load(fileId));
        std::vector<wxString> folders;
        for (std::int16_t i = 0; i < t.Count(); ++i) {
            folders.push_back(LXLoadNarrow(t.Item(i)->folder));
            if (current && t.Item(i)->current)
                *current = i;
        }
        return folders;
    }

    std::unique_ptr<LXAppSets> m_sets;
    // The N-shot run plan the sets make.
    LXNShotPlan m_plan;
};
