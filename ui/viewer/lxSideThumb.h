#pragma once
// The thumbnail strip of the side pane: every open picture as a square thumbnail in a grid of
// whole rows, with frames for the current, the marked and the undeveloped raw pictures, file
// names under the thumbnails when asked, a vertical scroll bar, the keys and mouse of picture
// selection, marking and Alt-drag reordering, and the "Picture Functions" popup.
//
// The grid is laid out again at every paint; only the visible rows are drawn, into one
// off-screen bitmap that is blitted whole. Rows already drawn with the same thumbnails and
// captions are moved within the bitmap rather than drawn again, so a scroll draws only the rows
// it uncovers. GUI thread only.

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include <wx/bitmap.h>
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
    // Layout with the rows whose thumbnails or captions changed drawn anew (the others as they
    // were drawn), and an immediate blit.
    void RedrawNow();
    // The next layout draws every row anew, none kept from the last one.
    void ForgetDrawnRows() { m_redrawAll = true; }
    // Thumbnails drawn into the strip's picture so far (a row kept draws none).
    std::uint64_t ThumbnailsDrawn() const { return m_thumbnailsDrawn; }
    // The strip's keys (also those the central view hands on).
    void OnKeyDown(wxKeyEvent& event);

    // The off-screen picture of the strip as last drawn.
    const wxBitmap& StripBitmap() const { return m_paint.Bitmap(); }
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
    // The captions of the rows drawn since the last composition.
    void DrawLabels(wxDC& dc);
    // Draws one thumbnail, scaled to the displayed edge, into the strip's picture at (x, y).
    void PasteThumbnail(int index, int x, int y);
    void DrawFrame(int left, int top, int right, int bottom, int a, const wxColour& colour);
    // Ends the writing of the pixels and draws the captions of the rows drawn since.
    void ComposeBitmap();
    int DisplayedEdge() const;
    // Opens the bitmap's pixels and draws the visible rows; rows drawn before with the same grid,
    // thumbnails and captions are moved to their new place instead (a scroll draws only the rows
    // it uncovers). The pixels stay open for the frames until ComposeBitmap.
    bool DrawRows();
    // What a row of thumbnails was drawn from: the grid and each cell's picture, thumbnail and
    // caption.
    std::uint64_t GridKey() const;
    std::uint64_t CellKey(int index) const;
    // The pictures about the visible rows, gathered by one walk of the list (a lookup by index
    // walks it from its start); Shown gives one of them, or looks up any other.
    void GatherShown();
    const LXpicture* Shown(int index) const;
    // The list's picture at index, walked to from the nearest of its start, its end and the place
    // the last gathering began at (a scroll moves that by a few rows), which it then becomes.
    std::list<LXpicture>::iterator PlaceInList(std::list<LXpicture>& list, int index);

    LXPaintBitmap m_paint;  // the strip's picture and its pixels
    bool m_writing = false;  // the pixels are open (DrawRows to ComposeBitmap)
    std::vector<bool> m_rowsDrawn;  // visible rows drawn since the last composition
    // The rows last drawn: the first visible row, the grid's key and the cells' keys from the
    // first visible picture on. m_redrawAll: no row is kept at the next layout.
    int m_drawnFirstRow = -1;
    std::uint64_t m_drawnGrid = 0;
    std::vector<std::uint64_t> m_drawnCells;
    bool m_redrawAll = true;
    std::uint64_t m_thumbnailsDrawn = 0;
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
