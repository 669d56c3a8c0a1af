#pragma once
// The folder tree of the control pane: the drives (home folder, the file-system root and the
// mounted disks and network shares), their folders and, when switched on, the picture files in
// them, read lazily one level per expansion. Double-clicking a folder makes it the working folder;
// the tree also deletes, renames, copies and moves files and folders (popup menu, keys, label
// editing, the properties dialog and drag and drop). Nothing the tree does destroys a picture
// before its replacement exists: deleted files go to the recycle folder, replaced files and
// folders are kept aside until the new ones are complete, and links are never followed.
//
// GUI thread only.

#include <wx/dnd.h>
#include <wx/treectrl.h>

class wxImageList;

class LXFileTree : public wxTreeCtrl {
public:
    // Item images; an item's kind is its normal image.
    enum Image {
        kMyComputer = 0, kDrive = 1, kDriveNetwork = 2, kDriveCd = 3, kDriveRemovable = 4,
        kMyNetwork = 5, kEntireNetwork = 6, kNetwork = 7, kNetworkDomain = 8, kNetworkServer = 9,
        kNetworkShare = 10, kFile = 11, kFolder = 12, kFolderMarked = 13, kFolderOpen = 14,
        kImageCount = 20
    };
    static constexpr int kTreeId = 10009;
    static constexpr int kDeleteMenuId = 10007;
    static constexpr int kPropertiesMenuId = 10011;

    LXFileTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
               const wxString& filter, bool withNetwork);
    ~LXFileTree() override;

    // Expands the tree down to a path (from the drive with the longest matching mount point) and
    // selects its last item; the item reached is read afresh.
    void ExpandPath(const wxString& path);
    // Re-reads the tree, keeping the expanded branches.
    void Refresh();
    // The file-system path of an item ("" for the top items), with an optional name appended.
    wxString GetItemPath(const wxTreeItemId& item, const wxString& suffix = wxString()) const;
    int Kind(const wxTreeItemId& item) const { return item.IsOk() ? GetItemImage(item) : -1; }

    void CreateImageList(int size);
    void SetExtensions(const wxString& filter);
    void FillDrives();
    void FillNetwork(const wxTreeItemId& item, const wxString& path);
    void FillFolder(const wxTreeItemId& item, const wxString& path);
    void ExpandToPath(const wxTreeItemId& start, const wxString& path);
    void CollectExpandedPaths(const wxTreeItemId& item, wxArrayString& paths);
    void ReExpandPaths(const wxTreeItemId& root, const wxArrayString& paths);

    // What a double-click on an item does (after the hit test): a file makes its open picture
    // current, a drive or folder becomes the working folder (command 10083 follows).
    void ActivateItem(const wxTreeItemId& item);

    // File operations.
    void DeleteItem(const wxTreeItemId& item);
    bool DeleteFolder(const wxString& path);
    bool CopyFolder(const wxString& source, const wxString& destination);
    bool DropFile(const wxString& path, wxDragResult result);
    void ShowProperties(const wxTreeItemId& item);
    // Renames an item's file or folder to newName in its folder. askReplace: an existing name is
    // replaced after the user agrees; otherwise it is refused. False when nothing was renamed.
    bool RenameItemOnDisk(const wxTreeItemId& item, const wxString& newName, bool askReplace);
    // True (with the message shown) while the working folder is being loaded and path is it, lies
    // above it or inside it.
    bool RefuseWhileLoading(const wxString& path);

    wxTreeItemId m_myComputer;
    wxTreeItemId m_networkPlaces;
    wxTreeItemId m_dragItem;
    wxTreeItemId m_menuItem;
    wxArrayString m_extensions;

private:
    void OnSelChanged(wxTreeEvent& event);
    void OnItemExpanding(wxTreeEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnKeyDown(wxTreeEvent& event);
    void OnItemRightClick(wxTreeEvent& event);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void OnEndLabelEdit(wxTreeEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnDeleteMenu(wxCommandEvent& event);
    void OnPropertiesMenu(wxCommandEvent& event);

    wxTreeItemId FindChildByKey(const wxTreeItemId& parent, const wxString& key) const;
    wxTreeItemId DriveForPath(const wxString& path, wxString* rest);
    // Expands start, the drive that holds path and each folder of path below it that the tree
    // holds; the deepest item reached (invalid when no drive holds the path).
    wxTreeItemId ExpandAlong(const wxTreeItemId& start, const wxString& path);
    void LayoutOwner();

    wxWindow* m_parent;
    wxImageList* m_imageList = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// Drop target of the tree: the selection follows the pointer during a drag, and each dropped
// file or folder is copied or moved into the selected folder.
class LXFileTreeDragAndDrop : public wxFileDropTarget {
public:
    explicit LXFileTreeDragAndDrop(LXFileTree* tree) : m_tree(tree) {}

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

    LXFileTree* m_tree;
    int m_overButtonCount = 0;
    wxDragResult m_result = wxDragNone;
};

// The nine characters a file name may not hold, as the rename message lists them.
bool LXValidFileName(const wxString& name);
