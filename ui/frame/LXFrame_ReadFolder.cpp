// The read-folder command (10083): the pictures of the working folder become the open-picture
// list, the folder's capture and naming settings are brought up to date, and the contact-sheet
// thread makes the thumbnails. A large folder's records are made a slice at a time, so that the
// window answers while they are made.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <wx/filename.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "formats/files/LXFile.h"
#include "ui/frame/LXFrame.h"
#include "engine/app/LXFrameIds.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/viewer/lxControlWindow.h"

namespace {

// Memory a folder of n pictures needs while it is shown: 140 KB for each, and five more.
std::uint64_t FolderMemoryNeed(int n)
{
    return static_cast<std::uint64_t>((static_cast<double>(n) + 5.0) * 140.0 * 1024.0);
}

wxString FolderWithSeparator(wxString folder)
{
    return EnsureTrailingBackslash(folder);
}

// The records made in one event of a folder's listing. A record costs about 40 us to make (5,000
// took 0.2 s in one event, and four times that on a loaded machine), so a slice keeps within a
// frame's time; a folder of no more pictures is listed within the read command, as it always
// was. A larger one makes its first slice after the toolkit has handled what waits: collecting
// and sorting 5,000 files is a slice's time of its own.
constexpr std::size_t kFolderSlice = 128;

}  // namespace

void LXFrame::OnReadFolder(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnReadFolder", event);
    LXApp& app = wxGetApp();
    // A read still queued when the window closes finds its panes and lists gone. The develop
    // thread reads pictures of the list.
    if (IsBeingDeleted() || app.m_shuttingDown || app.m_developRunning)
        return;
    wxBusyCursor busy;
    // The listing of an earlier read still under way gives way to this one.
    m_folderSliceTimer.Stop();
    m_folderListing.reset();
    if (app.m_contactRunning)
        StopContactThread();
    app.m_contactRunning = 0;

    app.CloseAllPictures();
    // Redrawing lets waiting events run; a close among them ends the reading here.
    const wxWeakRef<LXFrame> self(this);
    RefreshPanes();
    if (!self || app.m_shuttingDown)
        return;
    // A picture that joined the list meanwhile (a develop's written file, reported by a queued
    // call) is a file of the folder: the listing below finds it, so it must not be there twice.
    if (app.PictureCount() > 0)
        app.CloseAllPictures();

    // A folder too short to name anything, or one that has gone, gives the pictures root; a
    // folder that has gone also has its settings reset.
    if (app.m_workingFolder.length() < 2)
        app.m_workingFolder = app.m_picturesRoot;
    if (!wxFileName::DirExists(app.m_workingFolder)) {
        app.m_workingFolder = app.m_picturesRoot;
        app.ResetFolderSettings(false, nullptr);
    }
    LXStoreNarrow(app.m_workingPath, app.m_workingFolder);

    auto listing = std::make_unique<FolderListing>();
    app.StartPictureListing();
    listing->paths = app.m_fileList;
    const bool large = listing->paths.size() > kFolderSlice;
    m_folderListing = std::move(listing);
    if (large)
        m_folderSliceTimer.StartOnce(1);
    else
        ListFolderSlice();
}

void LXFrame::ListFolderSlice()
{
    LXApp& app = wxGetApp();
    if (!m_folderListing)
        return;
    // A listing that meets the window's close ends there, and what it made goes with it.
    if (IsBeingDeleted() || app.m_shuttingDown) {
        m_folderListing.reset();
        return;
    }
    FolderListing& listing = *m_folderListing;
    listing.count += LXAppPictures::ListPictureSlice(listing.paths, listing.next, kFolderSlice, listing.listed,
                                                     listing.unlisted);
    if (listing.next < listing.paths.size()) {
        m_folderSliceTimer.StartOnce(1);
        return;
    }
    const std::unique_ptr<FolderListing> done = std::move(m_folderListing);
    // A picture that joined the list while the slices were made (a develop's written file) is a
    // file of the folder, listed here, or one the next reading finds.
    if (app.PictureCount() > 0)
        app.CloseAllPictures();
    app.m_unlistedPaths = done->unlisted;
    FinishReadFolder(app.AdoptPictures(done->listed) ? done->count : 0);
}

void LXFrame::FinishReadFolder(int n)
{
    LXApp& app = wxGetApp();
    if (app.m_folderTreeShown != 0 && m_controlWindow != nullptr)
        m_controlWindow->RefreshTreeToFolder();
    ShowFolderCount();

    LXpicture* last = nullptr;
    const LXfileSettings* lastSettings = nullptr;
    if (n > 0) {
        // An unknown amount of free memory (0) is no reason to refuse a folder.
        const std::uint64_t available = LXFreeMemoryBytes();
        const std::uint64_t need = FolderMemoryNeed(n);
        if (available != 0 && need > available) {
            wxString text = "Not enough memory.\n\n";
            text += wxString::Format("Memory available: %16.8f\n", static_cast<double>(available / 1048576));
            text += wxString::Format("Memory required:  %16.8f", static_cast<double>(need / 1048576));
            text += "\n\n";
            text += wxString::Format("Reading halted for %d pictures in path\n%s", n, app.m_workingFolder);
            LXMessageBox(text, "Memory error", wxOK | wxCENTRE);
            return;
        }
        last = app.GetPicture(n - 1);
        LXFile file = wxGetApp().FileServices();
        if (last != nullptr && file.ReadHeader(last) == LXFE_OK && last->m_header.m_settingsSize != 0)
            lastSettings = &last->m_header.m_fileSettings;
    }

    // The folder of the last capture gets that capture's naming back; any other folder starts
    // from its own settings and continues the number of its last picture.
    const wxString working = FolderWithSeparator(LXLoadNarrow(app.m_workingPath));
    const wxString lastCapture = FolderWithSeparator(LXLoadNarrow(app.m_lastFileSettings.captureFolder));
    if (working == lastCapture) {
        app.RestoreCaptureSettings(true);
    } else {
        app.ResetFolderSettings(true, lastSettings);
        if (last != nullptr)
            app.ContinueNameSuffix(*last);
    }
    SetStatusField(8, app.m_workingFolder);
    app.SetCurrentIndex(0);
    StartContactThread();
    // Pictures whose path is too long to be held are named at the run's end with those the
    // readers refuse.
    for (const wxString& path : app.m_unlistedPaths)
        NoteNotReadAsPicture(path, "its path or name is longer than a picture record holds");
}
