// The folder tree expanding a folder of 10,000 entries (5,000 sub-folders and 5,000 picture
// files, files listed) against one std::filesystem::directory_iterator pass over the same folder
// that looks at each entry's kind, the least any listing does. The folder lies in the program's
// folder (BenchFolder.h).
//
//   xvfb-run -a build/bench/viewer_tree

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <wx/frame.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXAppPrefs.h"
#include "ui/viewer/LXFileTree.h"

#include "BenchHarness.h"

namespace {

constexpr int kEntries = 10000;
wxString g_folder;
wxFrame* g_frame = nullptr;
LXFileTree* g_tree = nullptr;

bool Prepare()
{
    LXApp& app = wxGetApp();
    LXAppPrefs::FillFixedDefaults(app, app);
    app.m_treeShowFiles = 1;
    g_folder = wxString::FromUTF8(LXBenchFile("tree"));
    const std::filesystem::path root(g_folder.utf8_string());
    std::filesystem::create_directories(root);
    for (int i = 0; i < kEntries / 2; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "folder%05d", i);
        std::filesystem::create_directory(root / name);
        std::snprintf(name, sizeof name, "pic%05d.jpg", i);
        if (!std::filesystem::exists(root / name))
            std::ofstream(root / name) << "x";
    }
    g_frame = new wxFrame(nullptr, wxID_ANY, "tree", wxPoint(0, 0), wxSize(400, 800));
    g_tree = new LXFileTree(g_frame, LXFileTree::kTreeId, wxDefaultPosition, wxSize(380, 780),
                            wxTR_HAS_BUTTONS | wxTR_NO_LINES, "jpg,dng,tif,zep", true);
    g_frame->Show();
    wxYield();
    g_tree->ExpandPath(g_folder + "/");
    return g_tree->GetSelection().IsOk() && g_tree->GetChildrenCount(g_tree->GetSelection(), false) == kEntries;
}

void BM_DirectoryIterator(benchmark::State& state)
{
    const std::filesystem::path root(g_folder.utf8_string());
    for (auto _ : state) {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(root))
            n += entry.is_directory() ? 1 : 2;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_DirectoryIterator)->Unit(benchmark::kMillisecond);

// The folder's item is reset and expanded again: its 10,000 children are read and appended.
void BM_TreeExpand(benchmark::State& state)
{
    const wxTreeItemId item = g_tree->GetSelection();
    for (auto _ : state) {
        g_tree->Collapse(item);
        g_tree->DeleteChildren(item);
        g_tree->SetItemHasChildren(item, true);
        g_tree->Expand(item);
        if (g_tree->GetChildrenCount(item, false) != kEntries)
            state.SkipWithError("not every entry was listed");
    }
}
BENCHMARK(BM_TreeExpand)->Unit(benchmark::kMillisecond);

void Finish()
{
    g_frame->Destroy();
}

}  // namespace

int main(int argc, char** argv)
{
    return LXBenchMain(argc, argv, {Prepare, "The tree could not list the folder.", Finish});
}
