#pragma once
// The folder tree on fixture folders: a main window with its tree shown, a mount table of our
// own (a disk mounted at <root>/mnt/x and one inside the home folder), and helpers to find items.

#include <fstream>

#include <wx/filename.h>

#include "frame/FrameTestSupport.h"
#include "ground/platform/LXMounts.h"
#include "ui/viewer/LXFileTree.h"
#include "ui/viewer/lxControlWindow.h"

class LXFileTreeTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXMountSource source;
        source.mountsFile = TempPath("mounts");
        source.labelsFolder = TempPath("by-label");
        source.blockFolder = TempPath("class");
        std::ofstream(source.mountsFile.fn_str())
            << "proc /proc proc rw 0 0\n/dev/sdx1 " << TempPath("mnt/x").utf8_string() << " ext4 rw 0 0\n"
            << "/dev/sdy1 " << (m_home + "/Disk").utf8_string() << " ext4 rw 0 0\n";
        LXSetMountSource(source);
        MakeDir("mnt/x");
        MakeDir("home/Disk");
        wxGetApp().m_treeShowFiles = 0;
        wxGetApp().m_contactRunning = 0;
    }

    void TearDown() override
    {
        wxGetApp().m_contactRunning = 0;
        wxGetApp().m_frame = nullptr;
        LXSetMountSource(LXMountSource{});
        LXFrameTest::TearDown();
    }

    void MakeDir(const wxString& relative)
    {
        ASSERT_TRUE(wxFileName::Mkdir(TempPath(relative), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) << relative;
    }
    void MakeFile(const wxString& relative, const std::string& bytes = "x")
    {
        std::ofstream(TempPath(relative).fn_str(), std::ios::binary) << bytes;
    }
    static std::string ReadAll(const wxString& path)
    {
        std::ifstream in(path.fn_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The main window with the tree turned on (expanded to the working folder).
    LXFileTree* ShowTree(const wxString& workingFolder)
    {
        LXApp& app = wxGetApp();
        MakeFrame();
        app.m_frame = m_frame;
        app.m_workingFolder = workingFolder;
        m_frame->ToggleFolderTree(10017);
        LXFileTree* tree = m_frame->m_controlWindow->Tree();
        EXPECT_NE(tree, nullptr);
        return tree;
    }

    // The labels of an item's children, in order.
    static wxArrayString Children(LXFileTree* tree, const wxTreeItemId& item)
    {
        wxArrayString out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
            out.Add(tree->GetItemText(c));
        return out;
    }

    // The item of a path (expanding the way to it); invalid when there is none.
    static wxTreeItemId ItemOf(LXFileTree* tree, const wxString& path)
    {
        tree->ExpandPath(path);
        const wxTreeItemId item = tree->GetSelection();
        return item.IsOk() && tree->GetItemPath(item) == path ? item : wxTreeItemId();
    }
};
