// The Files and Folders dialog filling its client list from an imported list file of 10,000
// lines, under its progress dialog (the file read, the list filled, the progress shown), against
// a plain append of the same 10,000 entries to the same combo box.
//
//   xvfb-run -a build/bench/dialogs_importlist

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <wx/combobox.h>
#include <wx/filename.h>

#include "BenchHarness.h"
#include "ui/dialogs/lxSFFDialog.h"
#include "ui/dialogs/lxSFFTabs.h"

namespace {

constexpr int kEntries = 10000;
lxSFFDialog* g_dialog = nullptr;
wxArrayString g_entries;

bool Prepare()
{
    LXApp& app = wxGetApp();
    LXAppPrefs::FillFixedDefaults(app, app);
    wxString err;
    app.SetupNames(err);
    const wxString folder = LXBenchRunFolder("importlist");
    if (!wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return false;
    const wxString list = folder + "clients.txt";
    {
        std::ofstream out(list.utf8_string(), std::ios::binary | std::ios::trunc);
        out << "CLIENT LIST\r\n";
        for (int i = 0; i < kEntries; ++i) {
            char line[48];
            std::snprintf(line, sizeof line, "Client%05d-D%04d\r\n", i, i % 7);
            out << line;
            g_entries.Add(wxString(line).Trim());
        }
    }
    g_dialog = new lxSFFDialog(nullptr, "Setup Files + Folders", 0, 0);
    if (!g_dialog->CreateControls())
        return false;
    g_dialog->m_clientFolderMode = 2;
    g_dialog->m_importListFile = list;
    g_dialog->Show();
    wxYield();
    g_dialog->FillImportList();
    // The file's entries and the one the list always ends with.
    return g_dialog->m_tabs->m_clientCombo->GetCount() == static_cast<unsigned>(kEntries + 1);
}

void BM_PlainAppend(benchmark::State& state)
{
    wxComboBox* combo = g_dialog->m_tabs->m_clientCombo;
    for (auto _ : state) {
        combo->Clear();
        combo->Append(g_entries);
        if (combo->GetCount() != static_cast<unsigned>(kEntries))
            state.SkipWithError("not every entry was appended");
    }
}
BENCHMARK(BM_PlainAppend)->Unit(benchmark::kMillisecond);


void BM_FillImportList(benchmark::State& state)
{
    wxComboBox* combo = g_dialog->m_tabs->m_clientCombo;
    for (auto _ : state) {
        g_dialog->FillImportList();
        if (combo->GetCount() != static_cast<unsigned>(kEntries + 1))
            state.SkipWithError("not every entry was listed");
    }
}
BENCHMARK(BM_FillImportList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    LXBenchProgram program;
    program.prepare = Prepare;
    program.failure = "The client list could not be filled.";
    program.finish = [] { g_dialog->Destroy(); };
    return LXBenchMain(argc, argv, program);
}
