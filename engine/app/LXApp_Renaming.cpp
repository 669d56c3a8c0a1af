// Renaming and renumbering the selected pictures' files, making a folder the working folder, and
// the picture windows laid out as tiles.
//
// A picture's files move together: its main file, its linked file, and its processed file with
// the low-resolution companion named by its files settings. No move ever replaces a file. All
// new paths of a picture are built and checked against their record fields before anything of
// it moves; the main file must move, or the command stops there. A derived file moves only to a
// free name; its path field follows only a file that moved (or, when neither the old nor the new
// file exists, takes the new name). So whatever fails part-way, every file is under its old or
// its new name and the records say which.

#include <functional>
#include <set>

#include <wx/frame.h>
#include <wx/utils.h>

#include "engine/app/LXFrameIds.h"
#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXDialogOpeners.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

// The texts of one command.
struct CommandTexts {
    const char* existsCaption;
    const char* failedCaption;
    const char* tooLongCaption;
    const char* keptCaption;
    bool failedNamesOldPath;  // the failure message shows "old to new"
};

constexpr CommandTexts kRenameTexts = {
    "Warning: Renaming destination file already exists - halting process",
    "Warning: Renaming function failed - halting process",
    "Warning: Renaming destination name too long - halting process",
    "Warning: Renaming left files under their old names",
    false,
};

constexpr CommandTexts kRenumberTexts = {
    "Warning: Renumbering destination file already exists - halting process",
    "Warning: Renumbering function failed - halting process",
    "Warning: Renumbering destination name too long - halting process",
    "Warning: Renumbering left files under their old names",
    true,
};

// The new paths of one picture; a derived path is empty when its field is empty.
struct NewPaths {
    wxString main;
    wxString linked;
    wxString processed;
    wxString lowres;
};

bool Exists(const wxString& path)
{
    return !path.empty() && (wxFileExists(path) || wxDirExists(path));
}

// True when text fits a field of size bytes with its terminating zero.
bool FitsField(const wxString& text, std::size_t size)
{
    return std::string(text.utf8_str()).size() < size;
}

// Moves a derived file to its new path and returns what its field should name: the new path
// when the file moved or when neither file exists, else the old one (noted).
wxString MoveDerived(const wxString& oldPath, const wxString& newPath, const wxString& what,
                     wxArrayString& notes)
{
    if (oldPath.empty() || newPath.empty() || newPath == oldPath)
        return oldPath;
    const bool oldThere = Exists(oldPath);
    const bool newThere = Exists(newPath);
    if (!oldThere)
        return newThere ? oldPath : newPath;
    if (newThere) {
        notes.Add(wxString::Format("%s kept its name (%s is taken): %s", what, FileNamePart(newPath), oldPath));
        return oldPath;
    }
    if (!LXMoveFile(oldPath, newPath, false)) {
        notes.Add(wxString::Format("%s could not be moved: %s", what, oldPath));
        return oldPath;
    }
    return newPath;
}

// True when every name field of a picture can hold path.
bool FitsPicture(const LXpicture& picture, const wxString& path)
{
    const wxString fileName = FileNamePart(path);
    return FitsField(path, sizeof picture.m_path) && FitsField(fileName, sizeof picture.m_fileName) &&
           FitsField(FolderPart(path), sizeof picture.m_folder) &&
           FitsField(GetExtension(fileName), sizeof picture.m_extension);
}

// A picture's path, folder, file name and extension become those of path.
void StorePicturePath(LXpicture& picture, const wxString& path)
{
    const wxString fileName = FileNamePart(path);
    LXStoreNarrow(picture.m_path, path);
    LXStoreNarrow(picture.m_folder, FolderPart(path));
    LXStoreNarrow(picture.m_fileName, fileName);
    LXStoreNarrow(picture.m_extension, GetExtension(fileName));
}

// Points every list entry on the file at oldPath to its new path. An entry whose fields cannot
// hold the new path keeps the old one and shows as not saved, which is true of it.
void FollowMovedFile(LXApp& app, const wxString& oldPath, const wxString& newPath)
{
    for (std::int32_t i = 0; i < app.PictureCount(); ++i) {
        LXpicture* other = app.GetPicture(i);
        if (other != nullptr && LXLoadNarrow(other->m_path) == oldPath && FitsPicture(*other, newPath))
            StorePicturePath(*other, newPath);
    }
}

// The selected pictures of a command: the current one and every marked one, whose main file
// exists.
bool IsSelected(LXApp& app, std::int32_t position, const LXpicture& picture)
{
    if (position != app.m_currentPicture && picture.m_marked == 0)
        return false;
    return wxFileExists(LXLoadNarrow(picture.m_path));
}

// Moves the files of every selected picture to the paths plan gives; plan returns false to
// skip a picture. Stops at an existing destination, a path that does not fit, a refused recycle
// question or a failed main move. Clears every mark at the end.
void MoveSelected(LXApp& app, const CommandTexts& texts,
                  const std::function<bool(LXpicture&, NewPaths&)>& plan)
{
    wxArrayString notes;
    std::set<wxString> movedAlong;
    const std::int32_t count = app.PictureCount();
    for (std::int32_t i = 0; i < count; ++i) {
        LXpicture* picture = app.GetPicture(i);
        if (picture == nullptr || !IsSelected(app, i, *picture))
            continue;
        // A file that already moved with the picture it belongs to moves once only.
        if (movedAlong.count(LXLoadNarrow(picture->m_path)) != 0)
            continue;
        NewPaths to;
        if (!plan(*picture, to))
            continue;
        const wxString from = LXLoadNarrow(picture->m_path);
        LXfileSettings& settings = picture->m_header.m_fileSettings;

        // Every new name must fit its field before anything moves.
        const bool fits = FitsPicture(*picture, to.main) && FitsField(to.linked, sizeof picture->m_linkedPath) &&
                          FitsField(to.processed, sizeof settings.processedPath) &&
                          FitsField(to.lowres, sizeof settings.lowresPath);
        if (!fits) {
            LXMessageBox(to.main, texts.tooLongCaption, wxOK | wxICON_INFORMATION | wxCENTRE);
            break;
        }
        if (Exists(to.main)) {
            LXMessageBox(to.main, texts.existsCaption, wxOK | wxICON_INFORMATION | wxCENTRE);
            break;
        }
        if (app.IsDeletedInRecycle(to.main) &&
            LXMessageBox("Do you want to rename file to: " + FileNamePart(to.main),
                         "Warning: DEVevudor holds a file with the same (new) name",
                         wxYES_NO | wxICON_QUESTION | wxCENTRE) != wxYES)
            break;
        if (!LXMoveFile(from, to.main, false)) {
            LXMessageBox(texts.failedNamesOldPath ? from + " to " + to.main : to.main, texts.failedCaption,
                         wxOK | wxICON_INFORMATION | wxCENTRE);
            break;
        }
        StorePicturePath(*picture, to.main);

        // A derived file that is open in the list too (a developed TIFF beside its raw picture)
        // keeps its list entry on the file under its new name.
        auto derived = [&](char* field, std::size_t size, const wxString& newPath, const char* what) {
            const wxString oldPath = LXLoadNarrow(field, size);
            const wxString kept = MoveDerived(oldPath, newPath, what, notes);
            if (kept != oldPath && !Exists(oldPath) && Exists(kept)) {
                FollowMovedFile(app, oldPath, kept);
                movedAlong.insert(kept);
            }
            LXStoreNarrow(field, size, kept);
        };
        derived(picture->m_linkedPath, sizeof picture->m_linkedPath, to.linked, "Linked file");
        derived(settings.processedPath, sizeof settings.processedPath, to.processed, "Processed file");
        derived(settings.lowresPath, sizeof settings.lowresPath, to.lowres, "Low-resolution file");

        // The header stored in the file names the derived files; rewrite it.
        LXFile files = wxGetApp().FileServices();
        if (files.UpdateHeader(picture) != LXFE_OK)
            notes.Add("The header could not be rewritten: " + to.main);
    }
    for (std::int32_t i = 0; i < count; ++i)
        if (LXpicture* picture = app.GetPicture(i))
            picture->m_marked = 0;
    if (!notes.empty()) {
        wxString text;
        for (const wxString& note : notes)
            text += note + "\n";
        text.RemoveLast();
        LXMessageBox(text, texts.keptCaption, wxOK | wxICON_WARNING | wxCENTRE);
    }
}

// The folder part of a path, ending with a separator.
wxString FolderOf(const wxString& path)
{
    wxString folder = FolderPart(path);
    EnsureTrailingBackslash(folder);
    return folder;
}

}  // namespace

void LXApp::RenamePictureFiles(const wxString& newBase)
{
    if (PictureCount() == 0 || m_contactRunning || m_pictureListLocked)
        return;
    // The name becomes part of file names: no separator, no "." or "..".
    const wxString base = CleanNamePart(newBase);
    if (base.empty())
        return;
    LXBusyScope busy;
    const wxString lowresBase = base + "_lo";
    // folder + name + the path's rename tail
    auto renamed = [this](const wxString& path, const wxString& name, bool fold) {
        if (path.empty())
            return wxString();
        wxString oldName, tail, out;
        SplitRenameTail(path, oldName, tail, fold);
        MakeRenamePath(FolderOf(path), name, tail, out);
        return out;
    };
    MoveSelected(*this, kRenameTexts, [&](LXpicture& picture, NewPaths& to) {
        const LXfileSettings& settings = picture.m_header.m_fileSettings;
        to.main = renamed(LXLoadNarrow(picture.m_path), base, false);
        to.linked = renamed(LXLoadNarrow(picture.m_linkedPath), base, false);
        to.processed = renamed(LXLoadNarrow(settings.processedPath), base, false);
        to.lowres = renamed(LXLoadNarrow(settings.lowresPath), lowresBase, true);
        return true;
    });
}

void LXApp::RenumberPictureFiles(const wxString& start)
{
    if (PictureCount() == 0 || m_contactRunning || m_pictureListLocked || start.empty())
        return;
    LXpicture* current = GetPicture(m_currentPicture);
    if (current == nullptr || !wxDirExists(LXLoadNarrow(current->m_folder)))
        return;
    LXBusyScope busy;
    LXfileSettings& numbering = current->m_header.m_fileSettings;
    if (numbering.digitCount == 0) {
        const wxString name = LXLoadNarrow(current->m_fileName);
        const std::size_t underscore = name.rfind('_');
        const std::size_t dot = name.find('.', underscore == wxString::npos ? 0 : underscore);
        std::int16_t digits = 0;
        if (underscore != wxString::npos && dot != wxString::npos)
            digits = static_cast<std::int16_t>(dot - underscore - 1);
        numbering.digitCount = digits > 0 ? digits : 3;
    }
    // Every picture takes the current picture's digit count and letter or number mode.
    const LXfileSettings settings = numbering;
    wxString running = start;
    // folder + base + "_" + suffix + "." + extension
    auto renumbered = [this](const wxString& path, const wxString& suffix) {
        if (path.empty())
            return wxString();
        wxString base, number, extension, out;
        SplitPictureFileName(path, base, number, extension);
        MakeRenumberPath(base, FolderOf(path), suffix, extension, out);
        return out;
    };
    MoveSelected(*this, kRenumberTexts, [&](LXpicture& picture, NewPaths& to) {
        const wxString suffix = CleanNamePart(FormatRenumberSuffix(settings, running));
        NextRenumberSuffix(settings, running);
        const LXfileSettings& own = picture.m_header.m_fileSettings;
        to.main = renumbered(LXLoadNarrow(picture.m_path), suffix);
        to.linked = renumbered(LXLoadNarrow(picture.m_linkedPath), suffix);
        to.processed = renumbered(LXLoadNarrow(own.processedPath), suffix);
        to.lowres = renumbered(LXLoadNarrow(own.lowresPath), suffix);
        return true;
    });
}

void LXApp::SetWorkingFolderAndNotify(const wxString& folder)
{
    // The exact text is compared: the folder tree's paths carry no final separator, so opening
    // the working folder's own item there reads the folder again.
    if (folder == m_workingFolder)
        return;
    wxString wanted = folder;
    EnsureTrailingBackslash(wanted);
    if (!SetWorkingFolder(wanted))
        return;
    if (m_frame != nullptr) {
        wxCommandEvent read(wxEVT_MENU, LXId::kReadFolder);
        MainWindow()->Frame().GetEventHandler()->AddPendingEvent(read);
    }
}
