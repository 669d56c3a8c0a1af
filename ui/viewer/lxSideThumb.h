#pragma once
// The thumbnail strip of the side pane: every open picture as a square thumbnail in a grid of
// whole rows, with frames for the current, the marked and the undeveloped raw pictures, file
// names under the thumbnails when asked, a vertical scroll bar, the keys and mouse of picture
// selection, marking and Alt-drag reordering, and the "Picture Functions" popup.
//
// The grid is laid out again at every paint; only the visible cells are drawn, into one
// off-screen bitmap that is blitted whole. Each cell owns the pixels of its thumbnail, frames and
// caption up to the middle of the gaps around it. A cell drawn before from the same picture,
// thumbnail, caption and frames stays where it is, or is copied from its old place when it moved
// (a scroll, a picture added or removed before it), so a redraw after a capture or a scroll draws
// only the cells that changed or came into view. GUI thread only.

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include "ui/viewer/LXPaintBitmap.h"

class wxMenu;
struct LXpicture;

// The monochrome rule of the displays: grey for a monochrome camera, a monochrome develop or a
// diagnostic picture, unless it completes a three-shot colour capture.
bool LXShownGrey(const LXpicture& p);

class lxSideThumb : public wxWindow {
public:
    // The pop-up menu's commands ("Picture Functions") and the arrow keys' accelerator commands.
    enum : int {
        kPopupOpenDeveloped = 20000,
        kPopupProperties = 20005,
        kPopupRename = 20006,
        kPopupRenumber = 20007,
        kPopupAssignBalance = 20008,
        kPopupChangeFolder = 20009,
        kPopupChangeDevelop = 20010,
        kPopupDevelopSelected = 20011,
        kPopupDevelopUndeveloped = 20012,
        kPopupHaltDeveloping = 20013,
        kPopupFlatten = 20014,
        kPopupMultispectral = 20015,
        kPopupConvertToDng = 20016,
        kPopupNothing1 = 20017,
        kPopupDeleteSelected = 20018,
        kPopupDeleteAll = 20019,
        kPopupNothing2 = 20020,
        kArrowLeft = 20021,
        kArrowRight = 20022,
        kArrowUp = 20023,
        kArrowDown = 20024,
    };

    lxSideThumb(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                const wxString& name);

    // Copies the thumbnail size, display percentage, name and colour-management settings.
    void SyncSettings();
    // Computes the grid and the scroll range and draws; false when blocked (a picture is read
    // or the list is changed).
    bool Layout() override;
    void DrawFrames();
    // The cell of the picture r places after the first visible one, into the m_cell members.
    bool GetCellRect(int r);
    // The picture under a window point, or -1.
    int HitTest(int x, int y) const;
    void ScrollBy(int d);
    void ScrollToEnd();
    void ScrollToTop();
    // Layout with the cells whose thumbnails, captions or frames changed drawn anew (the others
    // as they were drawn), and an immediate blit. toEnd: the strip is scrolled to its end first,
    // in the same layout, so the picture just added is drawn once, where it is shown.
    void RedrawNow(bool toEnd = false);
    // The next layout draws every cell anew, none kept from the last one.
    void ForgetDrawnRows() { m_redrawAll = true; }
    // Thumbnails drawn into the strip's picture so far (a cell kept or moved draws none).
    std::uint64_t ThumbnailsDrawn() const { return m_thumbnailsDrawn; }
    // What the layouts so far cost: the layouts that drew, the cells drawn anew (background,
    // thumbnail, frames and caption), the cells copied from the place they were drawn at, and the
    // cells' keys computed (one per visible picture and layout, whatever the length of the list).
    struct DrawCounts {
        std::uint64_t layouts = 0;
        std::uint64_t cellsDrawn = 0;
        std::uint64_t cellsMoved = 0;
        std::uint64_t keysComputed = 0;
    };
    const DrawCounts& Counts() const { return m_counts; }
    // The strip's keys (also those the central view hands on).
    void OnKeyDown(wxKeyEvent& event);

    // The off-screen picture of the strip as last drawn.
    wxBitmap StripBitmap() const { return m_paint.Picture(); }
    int FirstVisibleRow() const;

    // Grid state (read by tests and the drag code).
    int m_bitmapWidth = 0;
    int m_bitmapHeight = -1;
    int m_visibleRows = 0;
    int m_columns = 0;
    int m_pictureCount = 0;
    int m_scrollPos = 0;
    int m_lastScrollMax = -1;
    int m_scrollMax = 0;
    int m_rowPitch = 0;
    int m_leftMargin = 8;
    int m_topMargin = 12;
    int m_hGap = 12;
    int m_vGap = 12;
    int m_cellRow = 0;
    int m_cellColumn = 0;
    int m_cellLeft = 0;
    int m_cellTop = 0;
    int m_cellRight = 0;
    int m_cellBottom = 0;
    int m_thumbSize = 192;
    int m_thumbScale = 50;
    std::uint8_t m_showNames = 1;
    std::uint8_t m_applyIcm = 1;
    int m_dragArmed = -1;
    int m_dragSource = -1;
    int m_dragState = 0;
    int m_dragStartX = 0;
    int m_dragStartY = 0;
    int m_dragMouseX = 0;
    int m_dragMouseY = 0;
    int m_dragCellLeft = 0;
    int m_dragCellTop = 0;

    // The popup's enabled state for the entry id as last built (tests); the menu itself.
    wxMenu* BuildPictureFunctionsMenu();

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnArrowCommand(wxCommandEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnPictureFunctionsMenu(wxMouseEvent& event);
    void OnPictureFunction(wxCommandEvent& event);
    void OnRenamePictures(wxCommandEvent& event);
    void OnRenumberPictures(wxCommandEvent& event);

    void Post(int id);
    // The captions of the cells drawn since the last composition.
    void DrawLabels(wxDC& dc);
    // Draws one thumbnail, scaled to the displayed edge, into the strip's picture at (x, y).
    void PasteThumbnail(int index, int x, int y);
    void DrawFrame(int left, int top, int right, int bottom, int a, const wxColour& colour);
    // Ends the writing of the pixels and draws the captions of the rows drawn since.
    void ComposeBitmap();
    int DisplayedEdge() const;
    // Opens the bitmap's pixels and draws the visible cells with their frames; cells drawn
    // before with the same grid and key are left or copied to their new place instead. The
    // pixels stay open until ComposeBitmap, which draws the captions of the cells drawn.
    bool DrawRows();
    // Draws the cell of visible slot s (picture first + s) anew, its background included.
    void DrawCell(int s, int first);
    // What the cells were drawn from: the grid (geometry and colour conversion), and each cell's
    // picture, thumbnail, caption and frames.
    std::uint64_t GridKey() const;
    std::uint64_t CellKey(int index) const;
    // The pixels of visible slot s, up to the middle of the gaps around it (not clipped to the
    // strip's picture): right and bottom are past the last column and row.
    wxRect CellArea(int s) const;
    // The pictures about the visible rows, gathered by one walk of the list (a lookup by index
    // walks it from its start); Shown gives one of them, or looks up any other.
    void GatherShown();
    const LXpicture* Shown(int index) const;
    // The list's picture at index, walked to from the nearest of its start, its end and the place
    // the last gathering began at (a scroll moves that by a few rows), which it then becomes.
    std::list<LXpicture>::iterator PlaceInList(std::list<LXpicture>& list, int index);

    LXPaintBitmap m_paint;  // the strip's picture and its pixels
    bool m_writing = false;  // the pixels are open (DrawRows to ComposeBitmap)
    std::vector<bool> m_cellsDrawn;  // visible slots drawn since the last composition
    // The cells last drawn: the first visible row, the grid's key and the keys of the visible
    // slots (0 for a slot past the list's end). m_redrawAll: no cell is kept at the next layout.
    int m_drawnFirstRow = -1;
    std::uint64_t m_drawnGrid = 0;
    int m_drawnHeight = 0;  // the height of the picture the cells were drawn in
    std::vector<std::uint64_t> m_drawnCells;
    bool m_redrawAll = true;
    std::uint64_t m_thumbnailsDrawn = 0;
    DrawCounts m_counts;
    std::vector<std::uint32_t> m_before;  // the pixels as last drawn, while cells move
    std::vector<const LXpicture*> m_shown;
    int m_shownFirst = 0;
    // The place the last gathering began at. It holds while the list is the same object, with no
    // change counted since (LXAppPictures::PictureListChanges) and the same length and ends.
    struct ListPlace {
        const std::list<LXpicture>* list = nullptr;
        std::uint64_t changes = 0;
        std::size_t size = 0;
        const LXpicture* front = nullptr;
        const LXpicture* back = nullptr;
        int index = -1;
        std::list<LXpicture>::iterator at;
    };
    ListPlace m_place;
    bool m_laying = false;  // inside Layout, which gathers once for rows and frames

    wxDECLARE_EVENT_TABLE();
};

// The label of a file name under a thumbnail of edge d: the whole name when narrower than d,
// else its first and last characters around "..." (width measures the name's pixels).
wxString LXCutThumbnailLabel(const wxString& name, int width, int d);

// The name under the thumbnail of open picture index: its file name without extension, or with
// it when a neighbour in the list has the same base name (a raw picture and its developed TIFF).
wxString LXThumbnailLabel(int index);

// The caption drawn under the thumbnail of open picture index, of edge d (measure gives a text's
// width in pixels): its label cut to fit; for a picture whose file is not on the disk, "not saved"
// (a capture not saved yet, or not at all) or "missing" (a file removed outside the program)
// followed by what of the label fits. saved, when given, tells whether the file is there.
wxString LXThumbnailCaption(int index, int d, const std::function<int(const wxString&)>& measure,
                            bool* saved = nullptr);
