// The main window's develop handlers: starting, stopping and halting the develop thread, its
// end report, and the commands that queue pictures for developing (undeveloped pictures,
// selected pictures, one named file). All run on the GUI thread.
#include <memory>

#include <wx/filename.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXFrameIds.h"
#include "engine/app/LXThread.h"
#include "engine/develop/LXDevelop.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXPictureReplace.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/records/LXFolderListing.h"
#include "ui/viewer/lxSideWindow.h"

namespace {

constexpr int kDevelopStop = LXId::kDevelopStop;
constexpr int kPictureWindow = LXId::kPictureWindow;

// What the folder check of one target path did.
enum class FolderCheck { Kept, Changed, Stop };

// Questions asked so far in one command run, one per kind of path.
struct AskedFolders {
    bool develop = false;
    bool lowres = false;
};

// Checks the folder of a target path. A missing folder that cannot be made is replaced by the
// fallback folder: the first time in a run the user is asked (Yes: the fallback; No: a folder
// of their choice; Cancel: the command stops), later the fallback is taken without a question.
// Stop empties the develop queue.
FolderCheck CheckTargetFolder(wxString& path, const wxString& subFolder, bool& asked, const wxString& caption,
                              long buttons)
{
    LXApp& app = wxGetApp();
    wxString moved = path;
    if (RelocateIfFolderMissing(moved, app.m_baseFolder, subFolder) == 0)
        return FolderCheck::Kept;
    if (asked) {
        path = moved;
        return FolderCheck::Changed;
    }
    asked = true;
    wxString text;
    PathNotFoundText(path, moved, text);
    const int answer = LXMessageBox(text, caption, buttons | wxCENTRE);
    if (answer == wxYES) {
        path = moved;
        return FolderCheck::Changed;
    }
    if (answer == wxNO) {
        const wxString folder = LXChooseFolder("Select folder required", FolderPart(moved));
        if (!folder.empty()) {
            wxString chosen = folder;
            EnsureTrailingBackslash(chosen);
            path = chosen + FileNamePart(path);
            return FolderCheck::Changed;
        }
    }
    app.ClearDevelopQueue();
    return FolderCheck::Stop;
}

// The fallback sub-folders under the drive root.
wxString ProcessedSubFolder()
{
    const LXApp& app = wxGetApp();
    return app.m_picturesFolderName + kLXSep + app.m_processedFolderName + kLXSep;
}

wxString LowresSubFolder()
{
    const LXApp& app = wxGetApp();
    return app.m_picturesFolderName + kLXSep + app.m_lowresFolderName + kLXSep;
}

// The developed and low-resolution paths of a picture with the extensions its settings ask for.
void FixExtensions(LXfileSettings& fs, wxString& developPath, wxString& lowresPath)
{
    developPath = LXLoadNarrow(fs.processedPath);
    lowresPath = LXLoadNarrow(fs.lowresPath);
    ReplaceExtension(developPath, fs.processedFormat ? ".jpg" : ".tif");
    ReplaceExtension(lowresPath, fs.lowresFormat ? ".jpg" : ".tif");
}

// Stores the paths back; true when either stored text changed.
bool StorePaths(LXfileSettings& fs, const wxString& developPath, const wxString& lowresPath)
{
    const bool changed = LXLoadNarrow(fs.processedPath) != developPath || LXLoadNarrow(fs.lowresPath) != lowresPath;
    LXStoreNarrow(fs.processedPath, developPath);
    LXStoreNarrow(fs.lowresPath, lowresPath);
    return changed;
}

// A develop command over the open pictures: under a busy cursor, with the queue emptied first,
// visit(index, picture) runs for each open picture whose file is a picture file, in list order,
// and returns false to end the command there. A command that ran to the end starts the develop
// thread (flats and targets included) when it queued anything. Nothing while developing runs.
template <class Visit>
void RunDevelopCommand(LXFrame& frame, Visit&& visit)
{
    LXApp& app = wxGetApp();
    if (app.m_developRunning)
        return;
    wxBusyCursor busy;
    // A picture window that waits for this develop is told when none starts: it then says why
    // it does not open, instead of waiting for ever with the Tools menu off.
    const auto noneStarted = [&] {
        if (app.m_openWindowsAfterDevelop) {
            app.m_openWindowsAfterDevelop = 0;
            wxCommandEvent open(wxEVT_MENU, kPictureWindow);
            wxPostEvent(&frame, open);
        }
    };
    app.ClearDevelopQueue();
    const int count = app.PictureCount();
    for (int i = 0; i < count; ++i) {
        LXpicture* picture = app.GetPicture(i);
        if (!picture || !IsPictureName(LXLoadNarrow(picture->m_extension)))
            continue;
        if (!visit(i, *picture))
            return noneStarted();
    }
    if (app.DevelopQueueSize() == 0) {
        app.ShowStatus(8, "No pictures to develop");
        return noneStarted();
    }
    wxCommandEvent start(wxEVT_MENU, LXId::kDevelopStart);
    start.SetInt(100);
    frame.StartDevelopThread(start);
}

}  // namespace

void LXFrame::StartDevelopThread(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::StartDevelopThread", event);
    LXApp& app = wxGetApp();
    if (app.m_developRunning || app.DevelopQueueSize() == 0)
        return;
    const bool withFlats = event.GetInt() == 100;
    auto thread = std::make_shared<LXDevelop>(this, withFlats);
    m_developThread = thread.get();
    m_developStopAsked = false;
    m_developWithFlats = withFlats;
    app.m_developRunning = 1;
    if (!LXStartThread(thread)) {
        app.m_developRunning = 0;
        wxCommandEvent stop(wxEVT_MENU, kDevelopStop);
        StopDevelopThread(stop);
        m_developThread = nullptr;
        app.ShowMessage("Threads", "Cannot run developing thread.", 0);
    }
}

void LXFrame::StopDevelopThread(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::StopDevelopThread", event);
    LXApp& app = wxGetApp();
    app.ShowStatus(8, "Developing stopped.");
    m_developStopAsked = true;
    if (!app.m_developRunning)
        return;
    app.m_developRunning = 0;
    std::shared_ptr<LXThread> thread;
    {
        std::lock_guard<std::mutex> lock(app.m_threadsLock);
        for (const auto& t : app.m_threads)
            if (t.get() == m_developThread)
                thread = t;
    }
    if (!thread)
        return;
    // The lock is left before waiting: the thread's end takes it.
    thread->RequestStop();
    thread->Join();
}

void LXFrame::OnHaltDevelop(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnHaltDevelop", event);
    wxGetApp().SetActivePresetFlag(0);
    wxCommandEvent stop(wxEVT_MENU, kDevelopStop);
    StopDevelopThread(stop);
}

void LXFrame::OnDevelopDone(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnDevelopDone", event);
    if (event.GetInt() >= 0)
        return;
    LXApp& app = wxGetApp();
    // A later run has started since this one ended: its own end report decides.
    if (app.m_developRunning)
        return;
    // Paths queued while the thread was ending would wait for the next capture; unless the
    // thread was stopped or the program is shutting down, they are developed now, and a close
    // or picture window that waits for developing waits for this run too.
    if (!m_developStopAsked && !app.m_shuttingDown && app.DevelopQueueSize() > 0) {
        wxCommandEvent start(wxEVT_MENU, LXId::kDevelopStart);
        start.SetInt(m_developWithFlats ? 100 : 0);
        StartDevelopThread(start);
        if (app.m_developRunning)
            return;
    }
    if (app.m_shuttingDown || app.m_quitAfterDevelop) {
        app.m_developRunning = 0;
        app.m_quitAfterDevelop = 0;
        wxCommandEvent quit(wxEVT_MENU, LXId::kQuit);
        OnQuit(quit);
        return;
    }
    if (app.m_openWindowsAfterDevelop) {
        app.m_openWindowsAfterDevelop = 0;
        wxCommandEvent open(wxEVT_MENU, kPictureWindow);
        wxPostEvent(this, open);
    }
    if (m_sideWindow != nullptr)
        m_sideWindow->RefreshThumbnailFrames();
    wxTheApp->Yield(true);
}

void LXFrame::AddDevelopedPicture(const wxString& path)
{
    LXApp& app = wxGetApp();
    if (app.m_shuttingDown || app.m_pictureListLocked || !app.m_pictures)
        return;
    const wxFileName file(path);
    const wxString extension = file.GetExt();
    if (extension.CmpNoCase("tif") != 0 && extension.CmpNoCase("tiff") != 0)
        return;
    wxFileName working = wxFileName::DirName(app.m_workingFolder);
    if (!wxFileName::DirName(file.GetPath()).SameAs(working))
        return;
    const std::int32_t count = app.PictureCount();
    std::int32_t position = count;
    for (std::int32_t i = 0; i < count; ++i) {
        const LXpicture* p = app.GetPicture(i);
        const wxString name = LXLoadNarrow(p->m_fileName);
        // Written again (a second develop): the record is there already, whichever way the
        // develop spelled the file's path (a folder ending in a separator, "." or ".." in it).
        if (LXSameFile(LXLoadNarrow(p->m_path), path))
            return;
        if (position == count && CompareFileNames(file.GetFullName(), name) < 0)
            position = i;
    }
    LXpicture* picture = app.NewPicture();
    if (picture == nullptr)
        return;
    if (!LXNamePicture(*picture, path)) {
        app.RemovePictureAt(count);
        return;
    }
    if (position < count) {
        app.MovePicture(position, count);
        if (app.m_currentPicture >= position)
            ++app.m_currentPicture;
    }
    // The thumbnail is made by a contact run: at once, or after the one under way.
    if (app.m_contactRunning) {
        m_contactAgain = true;
        return;
    }
    StartContactForNewPictures();
}

void LXFrame::ResumeDevelopThread()
{
    LXApp& app = wxGetApp();
    std::lock_guard<std::mutex> lock(app.m_threadsLock);
    if (app.m_developRunning)
        app.m_developPauseRequest = 0;
}

void LXFrame::OnDevelopUndeveloped(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnDevelopUndeveloped", event);
    AskedFolders asked;
    RunDevelopCommand(*this, [&](int, LXpicture& picture) {
        // A picture without a parameter record (a developed TIFF) has nothing to develop.
        if (!picture.m_header.m_params || !picture.m_header.m_hasParams)
            return true;
        LXfileSettings& fs = picture.m_header.m_fileSettings;
        if (FileExists(LXLoadNarrow(fs.processedPath)))
            return true;
        wxGetApp().QueueDevelop(LXLoadNarrow(picture.m_path));
        wxString developPath, lowresPath;
        FixExtensions(fs, developPath, lowresPath);
        if (CheckTargetFolder(developPath, ProcessedSubFolder(), asked.develop, "Develop Files Folder Error",
                              wxYES_NO) == FolderCheck::Stop ||
            CheckTargetFolder(lowresPath, LowresSubFolder(), asked.lowres, "Lowres Files Folder Error", wxYES_NO) ==
                FolderCheck::Stop)
            return false;
        // The develop thread reads each picture's settings from its file.
        if (StorePaths(fs, developPath, lowresPath))
            wxGetApp().FileServices().UpdateHeader(&picture);
        return true;
    });
}

void LXFrame::OnDevelopSelected(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnDevelopSelected", event);
    LXApp& app = wxGetApp();
    AskedFolders asked;
    bool yesToAll = false;
    wxArrayString answers;
    answers.Add("Yes");
    answers.Add("Yes to all");
    answers.Add("No");
    answers.Add("No to all");
    RunDevelopCommand(*this, [&](int index, LXpicture& picture) {
        if (picture.m_selected == 0 && index != app.m_currentPicture)
            return true;
        if (!picture.m_header.m_params || !picture.m_header.m_hasParams)
            return true;
        LXfileSettings& fs = picture.m_header.m_fileSettings;
        if (picture.m_header.m_params->sixteenbits) {
            fs.processedFormat = 0;
            fs.lowresFormat = 0;
        }
        wxString developPath, lowresPath;
        FixExtensions(fs, developPath, lowresPath);
        if (FileExists(developPath)) {
            if (app.m_openWindowsAfterDevelop)
                return true;
            if (!yesToAll) {
                const int choice =
                    LXChooseSingle(developPath, "Overwrite existing file?", answers, 0, wxSize(450, 150), this);
                if (choice == 2)
                    return true;
                if (choice != 0 && choice != 1) {
                    app.ClearDevelopQueue();
                    return false;
                }
                yesToAll = choice == 1;
            }
        }
        // The existing developed file is kept: the develop thread replaces it only with a
        // complete new one.
        app.QueueDevelop(LXLoadNarrow(picture.m_path));
        const FolderCheck developed = CheckTargetFolder(developPath, ProcessedSubFolder(), asked.develop,
                                                        "Developed File Folder Error", wxYES_NO | wxCANCEL);
        if (developed == FolderCheck::Stop)
            return false;
        if (developed == FolderCheck::Changed)
            LXStoreNarrow(fs.processedBase, FolderPart(developPath));
        const FolderCheck lowres =
            CheckTargetFolder(lowresPath, LowresSubFolder(), asked.lowres, "Lowres File Folder Error", wxYES_NO);
        if (lowres == FolderCheck::Stop)
            return false;
        StorePaths(fs, developPath, lowresPath);
        if (developed == FolderCheck::Changed || lowres == FolderCheck::Changed)
            wxGetApp().FileServices().UpdateHeader(&picture);
        return true;
    });
}

void LXFrame::OnDevelopFile(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnDevelopFile", event);
    LXApp& app = wxGetApp();
    if (app.m_developRunning)
        return;
    wxBusyCursor busy;
    const wxString path = event.GetString();
    if (path.empty())
        return;
    // The file joins what waits already (the queue is not emptied); its developed file, when
    // one exists, is replaced only by a complete new one.
    app.QueueDevelop(path);
    wxCommandEvent start(wxEVT_MENU, LXId::kDevelopStart);
    start.SetInt(100);
    StartDevelopThread(start);
}
