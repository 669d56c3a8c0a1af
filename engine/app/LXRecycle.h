#pragma once
// What the recycle-folder commands need from the open-picture list and the main window.
//
// The commands (LXApp::DeleteSelectedPictures, DeleteAllPictures, UndeletePicture) work through
// this interface, so that the list and the frame they act on can be the program's or a test's.

#include <wx/string.h>

// The files of one picture: its main file, its linked file, and the derived files named by its
// files settings (processed, low-resolution, flattened and extra file), any of them empty.
struct LXPictureFiles {
    wxString path;
    wxString linked;
    wxString derived[4];
};

class LXRecycleHost {
public:
    virtual ~LXRecycleHost() = default;

    // The open-picture list.
    virtual bool HasList() const = 0;
    virtual int Count() const = 0;
    virtual LXPictureFiles FilesAt(int index) const = 0;
    virtual bool IsMarked(int index) const = 0;
    // Path of the current picture; empty when there is none.
    virtual wxString CurrentPath() const = 0;
    virtual void RemoveAt(int index) = 0;
    // Appends a picture for path (folder, name and extension taken from it); false when none
    // could be made.
    virtual bool AddPicture(const wxString& path) = 0;
    virtual void RemoveLast() = 0;
    // Reads the header of the last picture's file into it and gives its derived files; false
    // when the header cannot be read.
    virtual bool ReadLastHeader(LXPictureFiles& files) = 0;
    virtual void SortByName() = 0;
    // Capture naming: start the file-number suffix again.
    virtual void ResetNameSuffix() = 0;

    // The main window.
    virtual void RefreshPanes() = 0;
    virtual void EnableTopMenus(bool enable) = 0;
    virtual void ShowDiskSpace() = 0;
    virtual void StartContactThread() = 0;
};
