/*
 * Shows drives, folders and files of the wanted extensions as a tree, and carries out deletes,
 * renames and drops on the disk. Levels are filled on demand: an item starts with just an expand
 * button, and OnItemExpanding lists its contents when it is opened with no children yet. Only
 * drives store a path; GetItemPath builds the others from the labels up to the drive, so a label
 * must stay equal to the name on disk. After a delete, move or rename, an item leaves the tree or
 * takes its new label only when the disk operation reported success. m_menuItem and m_dragItem
 * carry an item from the start of a menu or drag to the handlers that act on it.
 */
#include "ui/viewer/LXFileTree.h"

#include <unistd.h>

#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "ui/frame/LXPaneGrey.h"
#include "ui/frame/LXPngResource.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXMounts.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/viewer/LXFilePropDialog.h"
#include "ui/viewer/LXTreeFileOps.h"

namespace {

const wxColour kTreeText(92, 92, 92);

// CreateImageList adds the icons in this order, and items are made with the kind constants as
// image numbers, so a name's place here must equal its constant's value.
const char* const kIconNames[LXFileTree::kImageCount] = {
    "LXMY_COMPUTER", "LXDRIVE", "LXDRIVE_NETWORK", "LXDRIVE_CD", "LXDRIVE_FLOPPY",
    "LXMY_NETWORK", "LXENTIRE_NETWORK", "LXNETWORK", "LXNETWORK_DOMAIN", "LXNETWORK_SERVER",
    "LXNETWORK_FOLDER", "LXFILE", "LXFOLDER", "LXFOLDER_MARKED", "LXFOLDER_OPEN",
    "LXFOLDER_OPEN_MARKED", "LXFOLDER_INPUT", "LXFOLDER_OPEN_INPUT", "LXFOLDER_OUTPUT",
    "LXFOLDER_OPEN_OUTPUT"};

// The slash matters most for renaming: RenameItemOnDisk joins the new name to the parent folder,
// and a slash in it would lead to another folder.
const char kBadNameCharacters[] = "\\/:*?\"<>|";

// A drive keeps its mount point: its label ("name (mount point)") may itself hold parentheses.
class DriveData : public wxTreeItemData {
public:
    explicit DriveData(const wxString& mountPoint) : m_mountPoint(mountPoint) {}
    wxString m_mountPoint;
};

// These tests compare ranges, so they depend on the order of the kind constants: the drive kinds
// must stay together, and kFile with all the folder kinds must come last.
bool IsDrive(int kind) { return kind >= LXFileTree::kDrive && kind <= LXFileTree::kDriveRemovable; }
bool IsFileOrFolder(int kind) { return kind >= LXFileTree::kFile; }

wxString NamePart(const wxString& path)
{
    const size_t slash = path.rfind('/');
    return slash == wxString::npos ? path : path.substr(slash + 1);
}

// Gives an empty string for a path without a slash, and "/" for an entry directly below the root,
// where cutting at the slash would leave nothing.
wxString ParentPart(const wxString& path)
{
    const size_t slash = path.rfind('/');
    if (slash == wxString::npos)
        return wxString();
    return slash == 0 ? wxString("/") : path.substr(0, slash);
}

wxString WithoutTrailingSeparator(wxString path)
{
    // The size test keeps the root "/" from being reduced to an empty path.
    while (path.size() > 1 && path.EndsWith("/"))
        path.RemoveLast();
    return path;
}

// The parts of a path below a folder ("/a/b/c" below "/a" gives b, c).
wxArrayString PartsBelow(const wxString& path, const wxString& folder)
{
    wxString rest = path.substr(folder.size());
    wxArrayString parts;
    // Empty parts are dropped, so "/b/c" and "b/c" both give b, c. Both forms occur: what is left
    // below a mount point starts with a slash, except below "/". The '\0' turns off wxSplit's
    // escape character, so a backslash in a name stays as it is.
    for (const wxString& part : wxSplit(rest, '/', '\0'))
        if (!part.empty())
            parts.Add(part);
    return parts;
}

}  // namespace

bool LXValidFileName(const wxString& name)
{
    for (const char* c = kBadNameCharacters; *c != '\0'; ++c)
        if (name.Find(*c) != wxNOT_FOUND)
            return false;
    return true;
}

wxBEGIN_EVENT_TABLE(LXFileTree, wxTreeCtrl)
    EVT_TREE_SEL_CHANGED(LXFileTree::kTreeId, LXFileTree::OnSelChanged)
    EVT_TREE_ITEM_EXPANDING(LXFileTree::kTreeId, LXFileTree::OnItemExpanding)
    EVT_TREE_BEGIN_DRAG(LXFileTree::kTreeId, LXFileTree::OnBeginDrag)
    EVT_TREE_KEY_DOWN(LXFileTree::kTreeId, LXFileTree::OnKeyDown)
    EVT_TREE_ITEM_RIGHT_CLICK(LXFileTree::kTreeId, LXFileTree::OnItemRightClick)
    EVT_TREE_BEGIN_LABEL_EDIT(LXFileTree::kTreeId, LXFileTree::OnBeginLabelEdit)
    EVT_TREE_END_LABEL_EDIT(LXFileTree::kTreeId, LXFileTree::OnEndLabelEdit)
    EVT_LEFT_UP(LXFileTree::OnLeftUp)
    EVT_LEFT_DCLICK(LXFileTree::OnLeftDClick)
    EVT_CHAR(LXFileTree::OnChar)
    EVT_MENU(LXFileTree::kDeleteMenuId, LXFileTree::OnDeleteMenu)
    EVT_MENU(LXFileTree::kPropertiesMenuId, LXFileTree::OnPropertiesMenu)
wxEND_EVENT_TABLE()

LXFileTree::LXFileTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                       const wxString& filter, bool withNetwork)
    : wxTreeCtrl(parent, id, pos, size, style | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT, wxDefaultValidator,
                 "treeCtrl"),
      m_parent(parent)
{
    const wxColour pane = wxGetApp().m_paneColour.IsOk() ? wxGetApp().m_paneColour : LXPaneGrey();
    SetBackgroundColour(pane);
    SetForegroundColour(kTreeText);
    SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    CreateImageList(16);
    // The root is hidden by wxTR_HIDE_ROOT, so the places below it appear as the top level.
    const wxTreeItemId root = AddRoot("Root");
    m_myComputer = AppendItem(root, "My Computer", kMyComputer);
    // Gives the item an expand button while it has no children; opening it then fills the level
    // through OnItemExpanding.
    SetItemHasChildren(m_myComputer, true);
    if (withNetwork) {
        m_networkPlaces = AppendItem(root, "My Network Places", kMyNetwork);
        SetItemHasChildren(m_networkPlaces, true);
    }
    SetExtensions(filter);
    // My Computer stands for "no drag from this tree", since it can never be dragged itself;
    // DropFile tests for it.
    m_dragItem = m_myComputer;
    // The window owns its drop target and deletes it.
    SetDropTarget(new LXFileTreeDragAndDrop(this));
}

LXFileTree::~LXFileTree()
{
    Hide();
    // SetImageList leaves ownership with the caller, so the control must let go of the list before
    // it is deleted here.
    SetImageList(nullptr);
    delete m_imageList;
    m_imageList = nullptr;
}

void LXFileTree::CreateImageList(int size)
{
    SetImageList(nullptr);
    delete m_imageList;
    m_imageList = nullptr;
    // A size of -1 leaves the tree without icons; with any other value the icons are 16 by 16.
    if (size == -1)
        return;
    m_imageList = new wxImageList(16, 16, true, 1);
    for (const char* name : kIconNames) {
        wxBitmap bitmap = LXLoadPngResource(wxString(name).Lower());
        // An icon that cannot be loaded still takes its slot, or every later icon would move down
        // one number and show for the wrong kind.
        if (!bitmap.IsOk())
            bitmap = wxBitmap(16, 16);
        else if (bitmap.GetWidth() != 16 || bitmap.GetHeight() != 16)
            bitmap = wxBitmap(bitmap.ConvertToImage().Scale(16, 16, wxIMAGE_QUALITY_NORMAL));
        m_imageList->Add(bitmap);
    }
    SetImageList(m_imageList);
}

void LXFileTree::SetExtensions(const wxString& filter)
{
    m_extensions.clear();
    // Each piece is a copy, so it can be trimmed in place: "tif, jpg" gives tif and jpg. The
    // pieces are written without a dot, because FillFolder compares them with the text after a
    // name's last dot.
    for (wxString piece : wxSplit(filter, ',', '\0')) {
        piece.Trim(true).Trim(false);
        m_extensions.Add(piece);
    }
}

// Works upwards from the item: suffix holds the part of the path already gathered below it. For
// file c in folder b on a drive mounted at /media/usb, the calls carry "c", then "b/c", and the
// drive joins that to its mount point to give /media/usb/b/c. The fixed top items have no path and
// give an empty string.
wxString LXFileTree::GetItemPath(const wxTreeItemId& item, const wxString& suffix) const
{
    if (!item.IsOk() || item == GetRootItem() || item == m_myComputer || item == m_networkPlaces)
        return wxString();
    const int kind = Kind(item);
    if (IsDrive(kind)) {
        auto* data = static_cast<DriveData*>(GetItemData(item));
        const wxString mount = data != nullptr ? data->m_mountPoint : wxString();
        return suffix.empty() ? mount : LXJoinPath(mount, suffix);
    }
    if (kind == kNetwork || kind == kNetworkDomain)
        return GetItemText(item);
    const wxString own = suffix.empty() ? GetItemText(item) : GetItemText(item) + "/" + suffix;
    const wxString parent = GetItemPath(GetItemParent(item), own);
    // An empty result means that no drive or network item stands above, so the labels gathered so
    // far are the whole answer.
    return parent.empty() ? own : parent;
}

void LXFileTree::LayoutOwner()
{
    // The tree can be filled before the main frame exists, when there is nothing to lay out.
    if (wxGetApp().m_frame != nullptr)
        wxGetApp().LayoutFrame();
}

void LXFileTree::OnItemExpanding(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    wxBusyCursor busy;
    // A level with children has been filled already; listing it again would double its items. To
    // read a folder afresh its children must be deleted first, as ExpandToPath and Refresh do.
    if (GetChildrenCount(item, true) > 0)
        return;
    if (item == m_myComputer) {
        FillDrives();
    } else if (item == m_networkPlaces) {
        FillNetwork(item, wxString());
    } else {
        const int kind = Kind(item);
        if (kind == kNetwork || kind == kNetworkDomain || kind == kNetworkServer)
            FillNetwork(item, GetItemPath(item));
        else
            FillFolder(item, GetItemPath(item));
    }
    LayoutOwner();
}

void LXFileTree::FillDrives()
{
    for (const LXDrive& drive : LXListDrives(wxGetHomeDir())) {
        int image = kDrive;
        switch (drive.kind) {
        case LXDriveKind::Network: image = kDriveNetwork; break;
        case LXDriveKind::Optical: image = kDriveCd; break;
        case LXDriveKind::Removable: image = kDriveRemovable; break;
        case LXDriveKind::Fixed: image = kDrive; break;
        }
        // The label is for reading only; paths are made from the mount point kept in DriveData.
        const wxTreeItemId item = AppendItem(m_myComputer, drive.label + " (" + drive.mountPoint + ")", image, -1,
                                             new DriveData(drive.mountPoint));
        SetItemHasChildren(item, true);
    }
}

void LXFileTree::FillNetwork(const wxTreeItemId& item, const wxString& /*path*/)
{
    // Network places are reached as mounted drives; browsing the network itself finds nothing.
    if (GetChildrenCount(item, false) == 0)
        SetItemHasChildren(item, false);
}

void LXFileTree::FillFolder(const wxTreeItemId& item, const wxString& path)
{
    wxArrayString folders, others;
    LXListFolder(path, &folders, &others);
    // One repaint for the whole level, not one per item.
    wxWindowUpdateLocker noUpdates(this);
    // Names that start with a dot are left out, folders here and files below.
    for (const wxString& name : folders) {
        if (name.StartsWith("."))
            continue;
        const wxTreeItemId child = AppendItem(item, name, kFolder, kFolderOpen);
        SetItemHasChildren(child, true);
    }
    if (wxGetApp().m_treeShowFiles != 0) {
        for (const wxString& name : others) {
            // The last dot counts, so "a.b.TIF" has the extension TIF and matches a wanted "tif",
            // case aside. A name without a dot is never listed.
            const size_t dot = name.rfind('.');
            if (name.StartsWith(".") || dot == wxString::npos)
                continue;
            const wxString extension = name.substr(dot + 1);
            for (const wxString& wanted : m_extensions)
                if (extension.CmpNoCase(wanted) == 0) {
                    AppendItem(item, name, kFile);
                    // One match is enough; without the break, an extension given twice in the
                    // filter would list the file twice.
                    break;
                }
        }
    }
    if (GetChildrenCount(item, false) == 0)
        SetItemHasChildren(item, false);
}

wxTreeItemId LXFileTree::FindChildByKey(const wxTreeItemId& parent, const wxString& key) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk(); child = GetNextChild(parent, cookie)) {
        // Drives are matched by mount point, since their labels hold more than that; all others by
        // label. The comparison is exact, case included.
        const wxString own = IsDrive(Kind(child)) ? GetItemPath(child) : GetItemText(child);
        if (own == key)
            return child;
    }
    return wxTreeItemId();
}

// The drive item whose mount point is the longest leading part of path; rest gets the path
// below it.
wxTreeItemId LXFileTree::DriveForPath(const wxString& path, wxString* rest)
{
    // Expanding fills the list of drives through OnItemExpanding; before that there are no drive
    // items to search.
    if (!IsExpanded(m_myComputer))
        Expand(m_myComputer);
    wxTreeItemId best;
    size_t bestLength = 0;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(m_myComputer, cookie); child.IsOk();
         child = GetNextChild(m_myComputer, cookie)) {
        const wxString mount = GetItemPath(child);
        // With "/" and "/media/usb" both mounted, "/media/usb/x" lies in both; the second wins
        // with length 10 against 1, and rest becomes "/x".
        if (!mount.empty() && LXIsSameOrInside(path, mount) && mount.size() > bestLength) {
            best = child;
            bestLength = mount.size();
        }
    }
    if (best.IsOk() && rest != nullptr)
        *rest = path.substr(bestLength);
    return best;
}

void LXFileTree::ExpandPath(const wxString& path)
{
    ExpandToPath(m_myComputer, path);
}

// Opens the drive and then folder after folder along path, and returns the deepest item reached,
// or an invalid item when no drive holds the path. Each item must be expanded before the next part
// is looked up, because that is what creates its children.
wxTreeItemId LXFileTree::ExpandAlong(const wxTreeItemId& start, const wxString& path)
{
    if (!IsExpanded(start))
        Expand(start);
    wxString rest;
    wxTreeItemId current = DriveForPath(path, &rest);
    if (!current.IsOk())
        return current;
    if (!IsExpanded(current))
        Expand(current);
    for (const wxString& part : PartsBelow(rest, wxString())) {
        const wxTreeItemId child = FindChildByKey(current, part);
        if (!child.IsOk())
            continue;
        if (!IsExpanded(child))
            Expand(child);
        current = child;
    }
    return current;
}

void LXFileTree::ExpandToPath(const wxTreeItemId& start, const wxString& path)
{
    // The folder already selected stays as it is (a working folder ends in a separator, an
    // item's path does not).
    const wxString target = WithoutTrailingSeparator(path);
    const wxTreeItemId selected = GetSelection();
    if (selected.IsOk() && WithoutTrailingSeparator(GetItemPath(selected)) == target)
        return;
    const wxTreeItemId current = ExpandAlong(start, target);
    if (!current.IsOk())
        return;
    // The folder may have been listed some time ago, so its children are thrown away and read
    // again. The expand button has to be set back before Expand, since without children or button
    // there is nothing to open.
    if (Kind(current) != kFile) {
        Collapse(current);
        DeleteChildren(current);
        SetItemHasChildren(current, true);
        Expand(current);
    }
    // Selecting runs OnSelChanged, so a path that ends at a file also selects that picture.
    SelectItem(current);
    EnsureVisible(current);
}

// Records only the innermost expanded items, as their parents are opened on the way by
// ExpandAlong. With /a and /a/b open, just /a/b is added. The fixed top items have no path and add
// nothing.
void LXFileTree::CollectExpandedPaths(const wxTreeItemId& item, wxArrayString& paths)
{
    bool anyExpanded = false;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
        if (IsExpanded(child)) {
            anyExpanded = true;
            CollectExpandedPaths(child, paths);
        }
    if (!anyExpanded) {
        const wxString path = GetItemPath(item);
        if (!path.empty())
            paths.Add(path);
    }
}

void LXFileTree::ReExpandPaths(const wxTreeItemId& root, const wxArrayString& paths)
{
    for (const wxString& path : paths)
        ExpandAlong(root, path);
}

void LXFileTree::Refresh()
{
    wxBusyCursor busy;
    // The paths are noted as text before the items are deleted, because item ids do not outlive
    // their items.
    wxArrayString computerPaths, networkPaths;
    CollectExpandedPaths(m_myComputer, computerPaths);
    if (m_networkPlaces.IsOk())
        CollectExpandedPaths(m_networkPlaces, networkPaths);
    // Hidden while the levels are torn down and rebuilt, so that the steps between are not drawn.
    Hide();
    Collapse(m_myComputer);
    DeleteChildren(m_myComputer);
    SetItemHasChildren(m_myComputer, true);
    if (m_networkPlaces.IsOk()) {
        Collapse(m_networkPlaces);
        DeleteChildren(m_networkPlaces);
        SetItemHasChildren(m_networkPlaces, true);
    }
    if (!computerPaths.empty())
        ReExpandPaths(m_myComputer, computerPaths);
    Show();
}

void LXFileTree::OnSelChanged(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // Selecting a folder or drive does nothing here; the working folder changes only on a
    // double-click, through ActivateItem.
    if (item.IsOk() && Kind(item) == kFile)
        wxGetApp().SelectPictureByName(GetItemPath(item));
}

void LXFileTree::ActivateItem(const wxTreeItemId& item)
{
    const int kind = Kind(item);
    if (kind == kFile)
        wxGetApp().SelectPictureByName(GetItemPath(item));
    else if (IsDrive(kind) || kind == kFolder || kind == kFolderMarked)
        wxGetApp().SetWorkingFolderAndNotify(GetItemPath(item));
}

void LXFileTree::OnLeftDClick(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    // The flag covers an item's icon and label, so a double-click on the expand button or on the
    // empty space beside an item activates nothing.
    if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEM) != 0)
        ActivateItem(item);
    // Not passed on: a double-click neither expands nor collapses the folder.
}

// Handling the event without Skip ends it here: the base tree control does not get the button
// release.
void LXFileTree::OnLeftUp(wxMouseEvent& /*event*/) {}

// Typed characters are taken and go nowhere else; a character with Alt or Ctrl is a menu's
// shortcut (Alt+X ends the program) and goes on to the menus, as from every other pane.
void LXFileTree::OnChar(wxKeyEvent& event)
{
    if (event.AltDown() || event.ControlDown())
        event.Skip();
}

// Delete and Alt+Return are the tree's own; every other key goes on, so that the window's keys
// (F8, F7 ...) and the menus' shortcuts act while the tree has the focus.
void LXFileTree::OnKeyDown(wxTreeEvent& event)
{
    const wxTreeItemId item = GetSelection();
    const int code = event.GetKeyCode();
    if (code == WXK_DELETE || code == WXK_NUMPAD_DELETE) {
        if (item.IsOk() && !RefuseWhileLoading(GetItemPath(item)))
            DeleteItem(item);
    } else if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && event.GetKeyEvent().AltDown()) {
        if (item.IsOk() && IsFileOrFolder(Kind(item)))
            ShowProperties(item);
    } else {
        // Without Skip the tree control itself would not get the key either, and moving about with
        // the arrow keys would stop.
        event.Skip();
    }
}

void LXFileTree::OnItemRightClick(wxTreeEvent& event)
{
    // The menu commands arrive as events that name no item, so the clicked one is kept for
    // OnDeleteMenu and OnPropertiesMenu.
    m_menuItem = event.GetItem();
    const int kind = Kind(m_menuItem);
    wxMenu menu;
    if (IsFileOrFolder(kind)) {
        menu.Append(kDeleteMenuId, "Delete");
        menu.Append(kPropertiesMenuId, "Properties");
    } else if (kind == kDrive) {
        menu.Append(kPropertiesMenuId, "Properties");
    }
    // Kinds without any command, such as My Computer, get no empty menu.
    if (menu.GetMenuItemCount() > 0)
        PopupMenu(&menu, event.GetPoint());
}

// Returns true, after telling the user, when path is the working folder, one of its parents or
// something inside it while m_contactRunning is set. Callers must then leave the disk alone.
bool LXFileTree::RefuseWhileLoading(const wxString& path)
{
    LXApp& app = wxGetApp();
    if (app.m_contactRunning == 0 || path.empty())
        return false;
    const wxString working = app.m_workingFolder;
    const wxString bare = WithoutTrailingSeparator(working);
    // With "/p/abc/" as the working folder, "/p/abc" is the folder itself, "/p" a parent and
    // "/p/abc/x" lies inside. The separator added to path keeps a neighbour such as "/p/ab" from
    // passing for a parent.
    const bool touches = path == bare || working.StartsWith(path.EndsWith("/") ? path : path + "/") ||
                         path.StartsWith(working);
    if (touches)
        LXMessageBox("Parent, Folder or Subfolder being loaded.", "Operation cannot be performed",
                     wxOK | wxICON_INFORMATION, this);
    return touches;
}

void LXFileTree::OnDeleteMenu(wxCommandEvent& /*event*/)
{
    if (!m_menuItem.IsOk() || RefuseWhileLoading(GetItemPath(m_menuItem)))
        return;
    DeleteItem(m_menuItem);
}

void LXFileTree::OnPropertiesMenu(wxCommandEvent& /*event*/)
{
    if (m_menuItem.IsOk())
        ShowProperties(m_menuItem);
}

void LXFileTree::DeleteItem(const wxTreeItemId& item)
{
    const int kind = Kind(item);
    // Drives and the fixed or network items cannot be deleted, whichever key or menu asked for it.
    if (!IsFileOrFolder(kind))
        return;
    const wxString path = GetItemPath(item);
    if (LXIsReadOnly(path)) {
        LXMessageBox(path + " is ReadOnly. Cannot delete it.", "Delete", wxOK | wxICON_ERROR, this);
        return;
    }
    if (kind == kFile) {
        // A file goes to the recycle folder, from which undelete brings it back; a link is only
        // a name and is removed as such.
        const bool gone = LXKindOf(path) == LXPathKind::Link ? ::wxRemoveFile(path)
                                                              : wxGetApp().MoveToRecycle(path, false);
        if (gone)
            Delete(item);
        return;
    }
    // The folder captures go to, its parents and everything inside it stay. (Without one
    // there is nothing to protect: a bare separator would match every path.)
    wxString home = LXLoadNarrow(wxGetApp().m_lastFileSettings.captureFolder);
    home.Trim(true);
    if (!home.empty() && !home.EndsWith("/"))
        home += "/";
    // With "/p/cap/" as home, the first test catches "/p" and "/p/cap", the second "/p/cap/x". The
    // separator added above keeps a neighbour such as "/p/cap2" from being refused.
    if (!home.empty() && (home.Contains(path) || path.Contains(home))) {
        LXMessageBox(path, "Cannot delete home folder", wxOK | wxICON_INFORMATION, this);
        return;
    }
    const wxString question = wxString("If you press the YES button ") +
                              "the selected folder and everything in it will be \n" +
                              "REALLY, REALLY deleted immediately and lost forever.\n\n" +
                              "It will NOT be sent to the recycle bin; there is NO way to ever get it back.\n" +
                              "Are you absolutely sure you want delete this folder and everything in it forever?\n\n" +
                              "NO, the ENTER key and the ESCAPE key keep it.\n";
    // Only a Yes deletes: Escape, the close box and Return (No is the default) leave the folder.
    if (LXMessageBox(question, "Delete     " + path, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;
    // If anything inside could not be deleted, the folder is still on disk and its item stays.
    if (DeleteFolder(path)) {
        DeleteChildren(item);
        Delete(item);
    }
}

// Deletes from the innermost level outwards, as a folder must be empty before rmdir can remove it.
// A failure does not stop the rest: everything else that can go is deleted, and the result is
// false.
bool LXFileTree::DeleteFolder(const wxString& path)
{
    if (LXIsReadOnly(path)) {
        LXMessageBox(path + " is ReadOnly. Cannot delete it.", "Delete", wxOK | wxICON_ERROR, this);
        return false;
    }
    wxArrayString folders, others;
    bool ok = LXListFolder(path, &folders, &others);
    for (const wxString& name : folders)
        ok = DeleteFolder(LXJoinPath(path, name)) && ok;
    for (const wxString& name : others) {
        const wxString file = LXJoinPath(path, name);
        if (LXIsReadOnly(file)) {
            LXMessageBox(file + " is ReadOnly. Cannot delete it.", "Delete", wxOK | wxICON_ERROR, this);
            ok = false;
        } else if (::unlink(file.fn_str()) != 0) {
            ok = false;
        }
    }
    // After a failure something is still inside, so the folder is left standing.
    if (ok)
        ::rmdir(path.fn_str());
    return ok;
}

bool LXFileTree::CopyFolder(const wxString& source, const wxString& destination)
{
    if (LXIsReadOnly(destination)) {
        LXMessageBox(destination + " is ReadOnly. Cannot copy into it.", "Copy", wxOK | wxICON_ERROR, this);
        return false;
    }
    // With wxPATH_MKDIR_FULL, missing parents are made too and a folder that exists already is no
    // error.
    if (!wxFileName::Mkdir(destination, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return false;
    wxArrayString folders, others;
    bool ok = LXListFolder(source, &folders, &others);
    for (const wxString& name : folders)
        ok = CopyFolder(LXJoinPath(source, name), LXJoinPath(destination, name)) && ok;
    // As with the folders, one entry that fails does not keep the others from being copied.
    for (const wxString& name : others)
        ok = LXCopyEntryReplacing(LXJoinPath(source, name), LXJoinPath(destination, name)) && ok;
    return ok;
}

// Copies or moves one dropped entry into the selected folder, which OnDragOver has set to the one
// under the pointer. All checks and questions come before the first change on disk, and the tree
// is adjusted last, according to the outcome.
bool LXFileTree::DropFile(const wxString& dropped, wxDragResult result)
{
    wxBusyCursor busy;
    wxTreeItemId target = GetSelection();
    const int targetKind = Kind(target);
    if (!target.IsOk() || targetKind == kMyComputer || (targetKind >= kMyNetwork && targetKind <= kNetworkDomain))
        return false;
    // A drop on a file means the folder that holds it.
    if (targetKind == kFile)
        target = GetItemParent(target);
    const wxString targetPath = GetItemPath(target);
    if (LXKindOf(targetPath) == LXPathKind::Missing || LXIsReadOnly(targetPath)) {
        LXMessageBox("A readonly file cannot be copied over.", "Copy Error", wxOK | wxICON_ERROR, this);
        return false;
    }
    const LXPathKind droppedKind = LXKindOf(dropped);
    if (droppedKind == LXPathKind::Missing)
        return false;
    const bool isFolder = droppedKind == LXPathKind::Folder;
    // A move to another file system is carried out as a copy, which leaves the dropped entry where
    // it was.
    const bool copy = result == wxDragCopy || !LXSameFileSystem(dropped, targetPath);
    const wxString name = NamePart(dropped);
    const wxString destination = LXJoinPath(targetPath, name);

    // Onto its own folder: the file is where it was dropped already.
    if (destination == dropped)
        return true;
    // A folder into itself or one of its sub-folders would copy its own copies or move away
    // from under itself.
    if (isFolder && LXIsSameOrInside(targetPath, dropped)) {
        LXMessageBox(dropped + " cannot be copied or moved into itself.", "Copy Error", wxOK | wxICON_ERROR, this);
        return false;
    }
    const bool existed = LXKindOf(destination) != LXPathKind::Missing;
    if (existed && LXMessageBox("This file exists already. Would you like to overwrite it?", "Confirm File Replace",
                                wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return true;

    // What is replaced waits aside until its replacement is complete.
    wxString aside;
    if (existed) {
        aside = LXFreeSideName(destination, "lxold");
        // If the old entry cannot be moved aside, the drop ends here with both entries untouched.
        if (::rename(destination.fn_str(), aside.fn_str()) != 0)
            return false;
    }
    bool ok;
    if (copy)
        ok = isFolder ? CopyFolder(dropped, destination) : LXCopyTree(dropped, destination);
    else
        ok = LXMovePath(dropped, destination);
    if (existed) {
        if (ok) {
            LXRemoveTreeNoFollow(aside);
        } else {
            // What a failed copy has written so far must go first: a folder cannot be renamed onto
            // one that has contents. The old entry then takes its name back.
            if (copy)
                LXRemoveTreeNoFollow(destination);
            ::rename(aside.fn_str(), destination.fn_str());
        }
    }

    // Entries dropped from another program have no item here that could be removed.
    const bool fromTree = m_dragItem.IsOk() && m_dragItem != m_myComputer;
    if (!copy && fromTree) {
        if (ok) {
            DeleteChildren(m_dragItem);
            Delete(m_dragItem);
            m_dragItem = m_myComputer;
        } else if (isFolder) {
            // A failed move may have changed the folder's contents, so its children are dropped
            // and will be listed again when it is next opened.
            Collapse(m_dragItem);
            DeleteChildren(m_dragItem);
            SetItemHasChildren(m_dragItem, true);
        }
    }
    // The new item is added only to a level that has been filled. In one not opened yet, a single
    // child would make OnItemExpanding take the level as listed, and the other entries would never
    // show. A replaced entry has its item already.
    if (ok && !existed && target.IsOk() && (IsExpanded(target) || GetChildrenCount(target, false) > 0)) {
        if (isFolder)
            SetItemHasChildren(AppendItem(target, name, kFolder, kFolderOpen), true);
        else
            AppendItem(target, name, kFile);
    }
    return true;
}

// Returns true only when the entry has its new name on disk; on false the caller must keep the old
// label. With askReplace the user may agree to overwrite an existing entry, otherwise a taken name
// is refused.
bool LXFileTree::RenameItemOnDisk(const wxTreeItemId& item, const wxString& newName, bool askReplace)
{
    const wxString path = GetItemPath(item);
    // Joining an empty name would point at the parent folder, and an unchanged one would be found
    // as an existing entry.
    if (newName.empty() || newName == NamePart(path))
        return false;
    if (!LXValidFileName(newName)) {
        LXMessageBox("A filename cannot contain any of the following characters: \\ / : * ? \" < > |", "Rename",
                     wxOK | wxICON_ERROR, this);
        return false;
    }
    if (RefuseWhileLoading(path))
        return false;
    const wxString newPath = LXJoinPath(ParentPart(path), newName);
    bool replace = false;
    if (LXKindOf(newPath) != LXPathKind::Missing) {
        if (!askReplace) {
            LXMessageBox(newName + " exists already.", "Rename", wxOK | wxICON_ERROR, this);
            return false;
        }
        if (LXMessageBox("This file exists already. Would you like to overwrite it?", "Confirm File Replace",
                         wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
            return false;
        replace = true;
    }
    return LXRenamePath(path, newPath, replace) == 0;
}

void LXFileTree::ShowProperties(const wxTreeItemId& item)
{
    const wxString path = GetItemPath(item);
    LXFilePropDialog dialog(this, path);
    if (dialog.ShowModal() == wxID_CANCEL)
        return;
    const wxString newName = dialog.m_nameCtrl->GetValue();
    // The dialog also opens for a drive, but a name typed there is ignored.
    if (IsFileOrFolder(Kind(item)) && RenameItemOnDisk(item, newName, true))
        SetItemText(item, newName);
}

void LXFileTree::OnBeginLabelEdit(wxTreeEvent& event)
{
    if (!IsFileOrFolder(Kind(event.GetItem())))
        event.Veto();
}

void LXFileTree::OnEndLabelEdit(wxTreeEvent& event)
{
    if (event.IsEditCancelled())
        return;
    const wxString newName = event.GetLabel();
    // An unchanged label needs no work on disk and may be accepted as it is.
    if (newName == GetItemText(event.GetItem()))
        return;
    // A veto makes the control keep the old label; without one it takes the new label itself, so
    // no SetItemText is needed here.
    if (!RenameItemOnDisk(event.GetItem(), newName, false))
        event.Veto();
}

void LXFileTree::OnBeginDrag(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!IsFileOrFolder(Kind(item)))
        return;
    // Set before DoDragDrop, which returns only when the drag is over; a drop on this tree runs
    // DropFile in the meantime and finds the item to remove here.
    m_dragItem = item;
    wxFileDataObject data;
    data.AddFile(GetItemPath(item));
    wxDropSource source(data, this);
    source.DoDragDrop(wxDrag_AllowMove);
    // Cleared after every drag, or a later drop from another program would be taken for a move of
    // this item.
    m_dragItem = m_myComputer;
}

wxDragResult LXFileTreeDragAndDrop::OnDragOver(wxCoord x, wxCoord y, wxDragResult def)
{
    int flags = 0;
    wxTreeItemId item = m_tree->HitTest(wxPoint(x, y), flags);
    const int kind = m_tree->Kind(item);
    if (item.IsOk() && ((kind >= LXFileTree::kDrive && kind <= LXFileTree::kDriveRemovable) ||
                        kind >= LXFileTree::kNetworkServer)) {
        // The folder is selected in place of the file: DropFile then has its target, and
        // OnSelChanged does not select a picture while the pointer passes over it.
        if (kind == LXFileTree::kFile)
            item = m_tree->GetItemParent(item);
        m_tree->SelectItem(item);
        // Expansion waits until the pointer has been reported over a button more than 50 times:
        // counted from 0, the 51st report opens the folder, so that merely passing over a button
        // does not.
        if ((flags & wxTREE_HITTEST_ONITEMBUTTON) != 0 && ++m_overButtonCount > 50) {
            m_tree->Expand(item);
            m_overButtonCount = 0;
        }
    }
    return def;
}

wxDragResult LXFileTreeDragAndDrop::OnData(wxCoord x, wxCoord y, wxDragResult def)
{
    // Kept before the base class is called, because that call runs OnDropFiles, which is not told
    // whether the drop is a copy or a move.
    m_result = def;
    return wxFileDropTarget::OnData(x, y, def);
}

bool LXFileTreeDragAndDrop::OnDropFiles(wxCoord /*x*/, wxCoord /*y*/, const wxArrayString& files)
{
    // The other drag results leave the disk as it is. Each file is dropped by itself, so a refused
    // one does not stop those after it.
    if (m_result == wxDragCopy || m_result == wxDragMove)
        for (const wxString& file : files)
            m_tree->DropFile(file, m_result);
    return true;
}
