// The File Properties META page rebuilding its summary over 1,000 open pictures (all files, camera,
// files and process data: a file-exists test and the listing of each picture, then one fill of
// the list box), against the least the page must do for the same pictures: a plain stat of each
// path and one wxListBox::Set of the same lines.
//
//   xvfb-run -a build/bench/metadata_fillmeta

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/filename.h>
#include <wx/listbox.h>

#include "BenchHarness.h"
#include "formats/files/LXFile.h"
#include "engine/metadata/LXPropListings.h"
#include "ui/metadata/lxPropDialog.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/records/PMTRS_STX.h"

namespace {

constexpr int kPictures = 1000;
lxPropDialog* g_dialog = nullptr;
wxArrayString g_lines;
std::vector<std::string> g_paths;

// One small raw picture of ours with a parameter record, file settings and EXIF items.
bool WritePicture(const wxString& path)
{
    LXheader h;
    h.Init(64, 4);
    h.m_compression = 1;
    h.m_params = LXNewParams();
    h.m_params->siCameraHbin = h.m_params->siCameraVbin = 1;
    h.m_params->siCntPxlsX = 64;
    h.m_params->siCntPxlsY = 4;
    h.m_params->shotCount = 1;
    LXStoreNarrow(h.m_params->achFileCorDark, "dark.tif");
    h.m_settingsSize = sizeof(LXfileSettings);
    LXStoreNarrow(h.m_fileSettings.processedPath, "/tmp/developed/A_0001.tif");
    std::strcpy(h.m_exif.m_exifDateTimeOriginal, "2024:05:06 07:08:09");
    h.m_exif.m_exifIso = 200;
    h.m_exifSize = sizeof(LXheader::ExifBlock);
    LXimage image(true);
    if (image.SetupFromHeader(h, false, true) != 0)
        return false;
    for (int i = 0; i < 64 * 4; ++i)
        image.Samples16()[i] = static_cast<std::uint16_t>(i * 16);
    return WriteDng(path, &image, &h) == LXFE_OK;
}

bool Prepare()
{
    LXApp& app = wxGetApp();
    LXAppPrefs::FillFixedDefaults(app, app);
    wxString err;
    app.SetupNames(err);
    const wxString folder = LXBenchRunFolder("fillmeta");
    if (!wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return false;
    const wxString first = folder + "P_0000.dng";
    if (!WritePicture(first))
        return false;
    for (int i = 1; i < kPictures; ++i) {
        std::error_code ec;
        std::filesystem::copy_file(first.utf8_string(), (folder + wxString::Format("P_%04d.dng", i)).utf8_string(),
                                   ec);
        if (ec)
            return false;
    }
    // The pictures as the folder read opens them: listed, every header read.
    app.CreatePictureList();
    app.m_workingFolder = folder;
    if (app.ListPictureFiles() != kPictures)
        return false;
    LXFile file = app.FileServices();
    for (int i = 0; i < app.PictureCount(); ++i) {
        if (file.ReadHeader(app.GetPicture(i)) != LXFE_OK)
            return false;
        g_paths.push_back(LXLoadNarrow(app.GetPicture(i)->m_path).utf8_string());
    }
    app.m_currentPicture = 0;

    g_dialog = new lxPropDialog(nullptr);
    g_dialog->Init();
    lxPropTabs& tabs = *g_dialog->m_tabs;
    if (tabs.m_metaList == nullptr)
        return false;
    tabs.m_currentFile = tabs.m_selectedFiles = 0;
    tabs.m_allFiles = 1;
    tabs.m_cameraData = tabs.m_filesData = tabs.m_processData = 1;
    tabs.SetSelection(4);
    g_dialog->Show();
    wxYield();
    tabs.FillMeta();
    g_lines = tabs.m_metaList->GetStrings();
    // Every picture is listed, with more than its path and separator.
    return g_lines.size() > static_cast<std::size_t>(kPictures) * 3;
}

void BM_StatAndSet(benchmark::State& state)
{
    wxListBox* list = g_dialog->m_tabs->m_metaList;
    for (auto _ : state) {
        int found = 0;
        for (const std::string& path : g_paths) {
            struct stat st {};
            found += ::stat(path.c_str(), &st) == 0 ? 1 : 0;
        }
        list->Set(g_lines);
        LXBenchSync();
        if (found != kPictures || list->GetCount() != g_lines.size())
            state.SkipWithError("not every picture was found or listed");
    }
}
BENCHMARK(BM_StatAndSet)->Unit(benchmark::kMillisecond);

void BM_FillMeta(benchmark::State& state)
{
    wxListBox* list = g_dialog->m_tabs->m_metaList;
    for (auto _ : state) {
        g_dialog->m_tabs->FillMeta();
        LXBenchSync();
        if (list->GetCount() != g_lines.size())
            state.SkipWithError("the summary lost lines");
    }
}
BENCHMARK(BM_FillMeta)->Unit(benchmark::kMillisecond);

// The summary alone, without the list box: how much of the fill is the listing itself.
void BM_SummaryLines(benchmark::State& state)
{
    LXApp& app = wxGetApp();
    std::vector<const LXpicture*> pictures;
    for (int i = 0; i < app.PictureCount(); ++i)
        pictures.push_back(app.GetPicture(i));
    LXMetaChoice choice;
    choice.currentFile = false;
    choice.allFiles = choice.cameraData = choice.filesData = choice.processData = true;
    for (auto _ : state) {
        const wxArrayString lines = LXMetaSummary(pictures, 0, choice);
        if (lines.size() != g_lines.size())
            state.SkipWithError("the summary lost lines");
    }
}
BENCHMARK(BM_SummaryLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    LXBenchProgram program;
    program.prepare = Prepare;
    program.failure = "The pictures could not be written, read or summarised.";
    program.finish = [] {
        g_dialog->Destroy();
        wxGetApp().DestroyPictureList();
    };
    return LXBenchMain(argc, argv, program);
}
