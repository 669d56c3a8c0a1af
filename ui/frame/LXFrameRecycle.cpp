/*
 * Lets the recycle code work on the running program through the LXRecycleHost interface. A host
 * object answers its questions about pictures from the application's list and passes its changes
 * and window updates on to the application or the main frame. It keeps no state of its own, so an
 * index is valid only until the list next changes. Deleting the current picture goes through the
 * same host, wrapped in a local one that reports no picture as marked.
 */
#include "ui/frame/LXFrameRecycle.h"

#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "formats/files/LXFile.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// A derived file is named only when it is a file: a settings text that still holds a folder
// (a picture never developed) must never send a folder to the recycle folder.
wxString ExistingFile(const wxString& path)
{
    return !path.empty() && wxFileName::FileExists(path) ? path : wxString();
}

// Collects the names of the files that belong to one picture. The slots of derived are fixed: 0
// processed, 1 low resolution, 2 flattened, 3 extra. A slot whose file is not on disk stays empty,
// while path is taken from the record without that check.
LXPictureFiles FilesOf(const LXpicture& p)
{
    LXPictureFiles files;
    files.path = LXLoadNarrow(p.m_path);
    files.linked = ExistingFile(LXLoadNarrow(p.m_linkedPath));
    const LXfileSettings& s = p.m_header.m_fileSettings;
    files.derived[0] = ExistingFile(LXLoadNarrow(s.processedPath));
    files.derived[1] = ExistingFile(LXLoadNarrow(s.lowresPath));
    const wxString flattenedName = LXLoadNarrow(s.flats.flattenedFileName);
    // The flattened picture is stored as folder and name apart; without a name there is nothing to
    // join and slot 2 stays empty.
    if (!flattenedName.empty()) {
        wxString folder = LXLoadNarrow(s.flats.flattenedFolderPath);
        files.derived[2] = ExistingFile(EnsureTrailingBackslash(folder) + flattenedName);
    }
    files.derived[3] = ExistingFile(LXLoadNarrow(s.extraFilePath));
    return files;
}

class ProgramHost : public LXRecycleHost {
public:
    bool HasList() const override { return static_cast<bool>(wxGetApp().m_pictures); }
    int Count() const override { return wxGetApp().PictureCount(); }
    // The names are returned by value, so the caller can still use them after the record has left
    // the list. An index without a record gives an empty set.
    LXPictureFiles FilesAt(int index) const override
    {
        const LXpicture* p = wxGetApp().GetPicture(index);
        return p != nullptr ? FilesOf(*p) : LXPictureFiles{};
    }
    bool IsMarked(int index) const override
    {
        const LXpicture* p = wxGetApp().GetPicture(index);
        return p != nullptr && p->m_marked != 0;
    }
    wxString CurrentPath() const override
    {
        LXApp& app = wxGetApp();
        const LXpicture* p = app.GetPicture(app.m_currentPicture);
        return p != nullptr ? LXLoadNarrow(p->m_path) : wxString();
    }
    void RemoveAt(int index) override
    {
        LXApp& app = wxGetApp();
        const std::int32_t current = app.m_currentPicture;
        app.RemovePictureAt(index);
        const std::int32_t count = app.PictureCount();
        // Keeps the current index on the same picture when an earlier one goes: current 5,
        // removing 2, gives 4. Removing the current one leaves the index on its successor, or on
        // the new last picture if it was last: current 5 of 6 becomes 4. An emptied list gives 0.
        app.m_currentPicture = current > index ? current - 1 : std::min(current, std::max(count - 1, 0));
    }
    bool AddPicture(const wxString& path) override
    {
        LXApp& app = wxGetApp();
        LXpicture* p = app.NewPicture();
        if (p == nullptr)
            return false;
        if (!LXNamePicture(*p, path)) {
            // The record is already in the list when naming fails, so it is taken out again; a
            // failed call leaves no unnamed entry behind.
            RemoveLast();
            return false;
        }
        return true;
    }
    void RemoveLast() override
    {
        LXApp& app = wxGetApp();
        if (app.PictureCount() > 0)
            RemoveAt(app.PictureCount() - 1);
    }
    // Fills files from the header of the last listed picture, the place where AddPicture's new
    // record stands. On failure files is untouched; on success linked and derived[2] still hold
    // what the caller passed in.
    bool ReadLastHeader(LXPictureFiles& files) override
    {
        LXApp& app = wxGetApp();
        LXpicture* p = app.GetPicture(app.PictureCount() - 1);
        if (p == nullptr)
            return false;
        LXFile file = wxGetApp().FileServices();
        if (file.ReadHeader(p) != LXFE_OK)
            return false;
        // The derived files are in the recycle folder now: their names are what counts.
        files.path = LXLoadNarrow(p->m_path);
        const LXfileSettings& s = p->m_header.m_fileSettings;
        files.derived[0] = LXLoadNarrow(s.processedPath);
        files.derived[1] = LXLoadNarrow(s.lowresPath);
        files.derived[3] = LXLoadNarrow(s.extraFilePath);
        return true;
    }
    void SortByName() override { wxGetApp().SortPictures(10025); }
    void ResetNameSuffix() override { wxGetApp().ResetNameSuffix(); }
    void RefreshPanes() override
    {
        if (wxGetApp().m_frame != nullptr)
            wxGetApp().m_frame->RefreshPanes();
    }
    void EnableTopMenus(bool enable) override
    {
        if (LXFrame* frame = LXAppFrame())
            frame->EnableTopMenus(enable, false);
    }
    void ShowDiskSpace() override {}
    void StartContactThread() override
    {
        if (LXFrame* frame = LXAppFrame())
            frame->StartContactThread();
    }
};

}  // namespace

LXRecycleHost& LXProgramRecycleHost()
{
    // Built on the first call and shared by all callers afterwards.
    static ProgramHost host;
    return host;
}

void LXDeleteCurrentPicture()
{
    LXApp& app = wxGetApp();
    // Nothing is deleted without a current picture or while m_contactRunning is set.
    if (app.GetPicture(app.m_currentPicture) == nullptr || app.m_contactRunning)
        return;
    // The selected-pictures deletion with no picture marked deletes the current one alone.
    struct CurrentOnly : LXRecycleHost {
        LXRecycleHost& base = LXProgramRecycleHost();
        bool HasList() const override { return base.HasList(); }
        int Count() const override { return base.Count(); }
        LXPictureFiles FilesAt(int i) const override { return base.FilesAt(i); }
        // Hides the user's marks: with pictures 1 and 2 marked and 4 current, only 4 goes, and the
        // marks themselves are not changed.
        bool IsMarked(int) const override { return false; }
        wxString CurrentPath() const override { return base.CurrentPath(); }
        void RemoveAt(int i) override { base.RemoveAt(i); }
        bool AddPicture(const wxString& path) override { return base.AddPicture(path); }
        void RemoveLast() override { base.RemoveLast(); }
        bool ReadLastHeader(LXPictureFiles& files) override { return base.ReadLastHeader(files); }
        void SortByName() override { base.SortByName(); }
        void ResetNameSuffix() override { base.ResetNameSuffix(); }
        void RefreshPanes() override { base.RefreshPanes(); }
        void EnableTopMenus(bool enable) override { base.EnableTopMenus(enable); }
        void ShowDiskSpace() override { base.ShowDiskSpace(); }
        void StartContactThread() override { base.StartContactThread(); }
    } host;
    app.DeleteSelectedPictures(host);
}
