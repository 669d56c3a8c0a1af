// The recycle folder: deleted pictures are moved there with their linked and derived files,
// brought back by undelete and removed for good when the folder is emptied.
//
// The folder remembers where each stored file came from in a small index file
// (".lorvex-recycled": one line per file, stored name, a tab, the original path). A file whose
// name is already taken in the folder is stored as "<stem>.<n>.<ext>", which keeps the picture
// number readable for the capture naming's collision search.
#include <wx/dir.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/app/LXRecycle.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

const char* const kIndexName = ".lorvex-recycled";

struct IndexEntry {
    wxString stored;
    wxString original;
};

std::vector<IndexEntry> LoadIndex(const wxString& folder)
{
    std::vector<IndexEntry> entries;
    std::FILE* f = std::fopen(wxString(folder + kIndexName).fn_str(), "rb");
    if (!f)
        return entries;
    std::string line;
    int c;
    auto flush = [&] {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            entries.push_back({wxString::FromUTF8(line.substr(0, tab)), wxString::FromUTF8(line.substr(tab + 1))});
        line.clear();
    };
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n' || c == '\r')
            flush();
        else
            line.push_back(static_cast<char>(c));
    }
    flush();
    std::fclose(f);
    return entries;
}

void SaveIndex(const wxString& folder, const std::vector<IndexEntry>& entries)
{
    const wxString path = folder + kIndexName;
    if (entries.empty()) {
        RemoveFileIfExists(path);
        return;
    }
    const wxString tmp = path + ".new";
    std::FILE* f = std::fopen(tmp.fn_str(), "wb");
    if (!f)
        return;
    bool ok = true;
    for (const auto& e : entries) {
        const std::string line = std::string(e.stored.utf8_str()) + "\t" + std::string(e.original.utf8_str()) + "\n";
        ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    ok = (std::fclose(f) == 0) && ok;
    if (ok)
        wxRenameFile(tmp, path, true);
    else
        wxRemoveFile(tmp);
}

// The .tif/.jpg twin of a path (file name only), empty when the extension is neither.
wxString Twin(const wxString& path)
{
    const wxString ext = GetExtension(path);
    wxString name = FileNamePart(path);
    if (ext == "tif")
        name.Replace(".tif", ".jpg");
    else if (ext == "jpg")
        name.Replace(".jpg", ".tif");
    else
        return wxString();
    return FolderPart(path) + name;
}

// A name for the file in the folder that neither it nor (when wanted) its twin occupies.
wxString FreeStoredName(const wxString& folder, const wxString& name, bool withTwin)
{
    auto free = [&](const wxString& candidate) {
        if (wxFileExists(folder + candidate))
            return false;
        if (withTwin) {
            const wxString twin = Twin(folder + candidate);
            if (!twin.empty() && wxFileExists(twin))
                return false;
        }
        return true;
    };
    if (free(name))
        return name;
    const wxString ext = GetExtension(name);
    const wxString stem = StripExtension(name);
    for (int n = 2;; ++n) {
        const wxString candidate = ext.empty() ? wxString::Format("%s.%d", stem, n)
                                               : wxString::Format("%s.%d.%s", stem, n, ext);
        if (free(candidate))
            return candidate;
    }
}

// The stored file that holds what was last recycled from original; empty when there is none.
wxString FindStored(const wxString& folder, const wxString& original, const std::vector<IndexEntry>& index)
{
    for (auto it = index.rbegin(); it != index.rend(); ++it)
        if (it->original == original && wxFileExists(folder + it->stored))
            return it->stored;
    // A file recycled without an index entry (by an older program) is found by its name, unless
    // the index says it came from elsewhere.
    const wxString name = FileNamePart(original);
    const bool claimed = std::any_of(index.begin(), index.end(), [&](const IndexEntry& e) {
        return e.stored == name && e.original != original;
    });
    if (!claimed && wxFileExists(folder + name))
        return name;
    return wxString();
}

// Moves one file into the folder under a free name and records it; false when it did not move.
bool StoreFile(const wxString& folder, const wxString& path, const wxString& stored,
               std::vector<IndexEntry>& index)
{
    const wxString target = folder + stored;
    if (!LXMoveFile(path, target, false))
        return false;
    index.push_back({stored, path});
    if (wxFileExists(path) && !wxRemoveFile(path))
        LXMessageBox("Could not remove: " + path, "Warning: Delete file", wxOK | wxICON_INFORMATION);
    return true;
}

}  // namespace

void LXApp::ShowStatus(int field, const wxString& text)
{
    if (m_frame)
        MainWindow()->SetStatusField(field, text);
    if (m_statusObserver)
        m_statusObserver(field, text);
}

wxString LXApp::RecycleFolderOf(const wxString& path) const
{
    wxString folder = path;
    KeepDriveRoot(folder);
    folder += m_recycleFolderName.empty() ? wxString("DEVevudor") : m_recycleFolderName;
    EnsureTrailingBackslash(folder);
    return folder;
}

bool LXApp::MoveToRecycle(const wxString& path, bool withTwin)
{
    if (!FileExists(path))
        return false;
    const wxString folder = RecycleFolderOf(path);
    if (!MakeDirectories(folder))
        return false;
    std::vector<IndexEntry> index = LoadIndex(folder);
    const wxString twinPath = withTwin ? Twin(path) : wxString();
    const bool moveTwin = !twinPath.empty() && FileExists(twinPath);
    const wxString stored = FreeStoredName(folder, FileNamePart(path), moveTwin);
    if (!StoreFile(folder, path, stored, index))
        return false;
    if (moveTwin)
        StoreFile(folder, twinPath, FileNamePart(Twin(folder + stored)), index);
    SaveIndex(folder, index);
    return true;
}

bool LXApp::RestoreFromRecycle(const wxString& path, bool withTwin)
{
    const wxString folder = RecycleFolderOf(path);
    if (!FolderExists(folder) || FileExists(path))
        return false;
    std::vector<IndexEntry> index = LoadIndex(folder);
    const wxString stored = FindStored(folder, path, index);
    if (stored.empty() || !LXMoveFile(folder + stored, path, false))
        return false;
    auto forget = [&index](const wxString& name) {
        index.erase(std::remove_if(index.begin(), index.end(), [&](const IndexEntry& e) { return e.stored == name; }),
                    index.end());
    };
    forget(stored);
    const wxString twinPath = withTwin ? Twin(path) : wxString();
    if (!twinPath.empty() && !FileExists(twinPath)) {
        const wxString twinStored = FileNamePart(Twin(folder + stored));
        if (wxFileExists(folder + twinStored) && LXMoveFile(folder + twinStored, twinPath, false))
            forget(twinStored);
    }
    SaveIndex(folder, index);
    return true;
}

bool LXApp::IsDeletedInRecycle(const wxString& path)
{
    if (m_recycledFiles.Index(path, false) == wxNOT_FOUND)
        return false;
    const wxString folder = RecycleFolderOf(path);
    return !FindStored(folder, path, LoadIndex(folder)).empty();
}

bool LXApp::EmptyRecycleFolder(const wxString& path, LXRecycleHost* host)
{
    const wxString folder = RecycleFolderOf(path);
    if (!FolderExists(folder))
        return false;
    std::vector<wxString> files;
    {
        wxDir dir(folder);
        wxString name;
        for (bool ok = dir.IsOpened() && dir.GetFirst(&name, "*", wxDIR_FILES); ok; ok = dir.GetNext(&name))
            files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    if (files.empty())
        return true;
    if (host)
        host->EnableTopMenus(false);
    for (const wxString& name : files) {
        const wxString file = folder + name;
        if (wxRemoveFile(file)) {
            ShowStatus(7, "Removed ---- " + file);
            wxMilliSleep(5);
        } else {
            LXMessageBox("Could not remove: " + file, "Delete file", wxOK | wxICON_INFORMATION);
        }
    }
    // Keep only what is still there in the index.
    std::vector<IndexEntry> index = LoadIndex(folder);
    index.erase(std::remove_if(index.begin(), index.end(),
                               [&](const IndexEntry& e) { return !wxFileExists(folder + e.stored); }),
                index.end());
    SaveIndex(folder, index);
    ShowStatus(7, wxString());
    if (host) {
        host->EnableTopMenus(true);
        host->ShowDiskSpace();
    }
    return true;
}

bool LXApp::DeletePictureFiles(const LXPictureFiles& files, wxArrayString* movedAlong)
{
    if (!MoveToRecycle(files.path, false))
        return false;
    m_recycledFiles.Add(files.path);
    auto along = [&](const wxString& path, bool withTwin) {
        if (!path.empty() && MoveToRecycle(path, withTwin) && movedAlong != nullptr)
            movedAlong->Add(path);
    };
    along(files.linked, false);
    if (IsPictureName(files.path))
        for (const wxString& derived : files.derived)
            along(derived, true);
    return true;
}

namespace {

// A file that went into the recycle folder with the picture it belongs to (a developed TIFF
// beside its raw picture) may be open in the list itself: its entry goes too, as its file has.
bool HasListEntry(LXRecycleHost& host, const wxString& path)
{
    for (int i = 0; i < host.Count(); ++i)
        if (host.FilesAt(i).path == path)
            return true;
    return false;
}

void DropEntriesOfMovedFiles(LXRecycleHost& host, const wxArrayString& moved)
{
    if (moved.empty())
        return;
    for (int i = host.Count() - 1; i >= 0; --i) {
        const wxString path = host.FilesAt(i).path;
        if (moved.Index(path) != wxNOT_FOUND && !FileExists(path))
            host.RemoveAt(i);
    }
}

}  // namespace

void LXApp::DeleteSelectedPictures(LXRecycleHost& host)
{
    m_pictureListLocked = 1;
    const wxString current = host.CurrentPath();
    wxArrayString moved;
    for (int i = host.Count() - 1; i >= 0; --i) {
        const LXPictureFiles files = host.FilesAt(i);
        const bool isCurrent = !current.empty() && files.path.IsSameAs(current, false);
        if ((host.IsMarked(i) || isCurrent) && DeletePictureFiles(files, &moved))
            host.RemoveAt(i);
    }
    DropEntriesOfMovedFiles(host, moved);
    m_pictureListLocked = 0;
    host.RefreshPanes();
}

void LXApp::DeleteAllPictures(LXRecycleHost& host)
{
    m_pictureListLocked = 1;
    const wxString current = host.CurrentPath();
    wxArrayString moved;
    for (int i = host.Count() - 1; i >= 0; --i)
        if (DeletePictureFiles(host.FilesAt(i), &moved))
            host.RemoveAt(i);
    DropEntriesOfMovedFiles(host, moved);
    m_pictureListLocked = 0;
    host.ResetNameSuffix();
    host.RefreshPanes();
    ProcessPendingEvents();
    const wxString question = wxString("The deleted files have been placed in the DEVevudor folder.     \n\n") +
                              "To ensure that the count numbers restart at 1, the deleted     \n" +
                              "files should be removed by emptying the DEVevudor folder.\n\n" +
                              "Emptying the DEVevudor folder can be done now, or later\n" +
                              "by selecting 'Empty DEVevudor' from the 'File' menu.\n\n" +
                              "Do you wish to empty the DEVevudor folder now?\n\n";
    if (LXMessageBox(question, "Empty Recycle Folder? ", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxYES)
        EmptyRecycleFolder(current, &host);
}

void LXApp::UndeletePicture(LXRecycleHost& host)
{
    if (!host.HasList() || m_contactRunning || m_pictureListLocked || m_recycledFiles.empty())
        return;
    LXBusyScope busy;
    const wxString last = m_recycledFiles.Last();
    for (int i = 0; i < host.Count(); ++i) {
        if (host.FilesAt(i).path.IsSameAs(last, false)) {
            LXMessageBox("Lorvex cannot undelete the image: \n\n" + last +
                             "\n\n An image with the same name is currently open." +
                             "\n\n Rename/renumber currently open file before undeleting.",
                         "Warning: Duplicate filename", wxOK | wxICON_INFORMATION);
            return;
        }
    }
    // A new file at the old place (a capture that reused the number) is never overwritten.
    if (FileExists(last)) {
        LXMessageBox("Lorvex cannot undelete the image: \n\n" + last +
                         "\n\n A file with the same name now exists in its folder." +
                         "\n\n Rename/renumber that file before undeleting.",
                     "Warning: Duplicate filename", wxOK | wxICON_INFORMATION);
        return;
    }
    m_recycledFiles.RemoveAt(m_recycledFiles.size() - 1);
    if (!host.AddPicture(last))
        return;
    if (!RestoreFromRecycle(last, false)) {
        host.RemoveLast();
        return;
    }
    LXPictureFiles files;
    if (IsPictureName(last) && host.ReadLastHeader(files)) {
        // The derived files went into the recycle folder with their twins, and come back with them.
        // One that is a picture of the same folder (a developed TIFF beside its raw picture) left
        // the list when it was deleted, and comes back into it.
        for (const wxString& derived : files.derived) {
            if (derived.empty() || !RestoreFromRecycle(derived, true))
                continue;
            if (!IsPictureName(derived) || FolderPart(derived) != FolderPart(last) || HasListEntry(host, derived))
                continue;
            LXPictureFiles own;
            if (host.AddPicture(derived) && !host.ReadLastHeader(own))
                host.RemoveLast();
        }
    }
    host.SortByName();
    host.StartContactThread();
}
