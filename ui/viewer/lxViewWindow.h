#pragma once
// The central image view of the main window (window id 10007): the current picture, or the
// newest live frame while a live preview runs, fitted to the window or zoomed on the ladder of
// twelve rungs (25 % to 900 %), with the light-meter box, the crop box, the grid, the grey
// palette with its range marks, colour management of colour pictures, the key and mouse
// commands and the position and level readout in the status line.
//
// A render draws the whole view into an off-screen bitmap in one pass (one nearest-neighbour
// stretch of the picture's display buffer, then the overlays); a paint blits that bitmap whole
// and renders anew only when what it shows has changed: its pixels (RefreshView), or the
// picture, zoom, scroll, overlays or settings it was drawn with (a fingerprint taken after each
// render). The background is never erased separately. The zoomed view renders only the loupe, a
// square of m_applPane pixels on a side, from the full-resolution picture; a pan moves what the
// loupe and the bitmap already show and draws only what comes in.
//
// Coordinates: the zoom centre (LXApp::m_zephZoomX, Y) is in full-resolution pixels of the
// picture as stored; the picture is shown turned by its orientation code (1 and 2 the quarter
// turns, 4 the half turn). GUI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/laywin.h>
#include <wx/pen.h>

#include "ui/viewer/LXPaintBitmap.h"

class LXFrame;
class LXDisplayColour;
struct LXimage;
struct LXpicture;
struct PMTRS_STX;

// What the view needs of the crop tool panel while it is shown: the crop box in preview pixels,
// moving it by window pixels, and whether the outside of the box is masked.
class LXCropBoxTool {
public:
    virtual ~LXCropBoxTool() = default;
    virtual bool GetCropBox(int& x, int& y, int& width, int& height) = 0;
    virtual void MoveCropBox(int moveX, int moveY, int changeWidth, int changeHeight) = 0;
    virtual bool MaskOutside() const = 0;
};

// A rectangle's hit areas in window pixels: its corners and the handles' middles.
struct LXboxHits {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int xMid = 0, yMid = 0;
};

// Which parts of a box a press hit.
struct LXboxGrip {
    bool inside = false, left = false, right = false, top = false, bottom = false;
    bool Any() const { return inside || left || right || top || bottom; }
};

class lxViewWindow : public wxSashLayoutWindow {
public:
    lxViewWindow(LXFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    ~lxViewWindow() override;

    // ---- Geometry and zoom ------------------------------------------------------------------
    void ComputeGeometry();
    void SyncScrollbars();
    void ZoomStep(bool in);
    // One zoom step about the window's middle, then the picture is redisplayed (the main
    // window's zoom commands).
    void ZoomAtCentre(int in);
    // Back to the fitted view (when a tool panel is shown).
    void ResetZoom();
    // Shows the picture again after a change of the view's zoom or place alone: the side pane
    // keeps its thumbnails (none changes with the view). refreshPanes: the panes are refreshed
    // as they are, else the current picture is redisplayed (read for the zoom when it must be).
    void ShowViewChange(bool refreshPanes = false);
    // True while ShowViewChange refreshes the panes: what does not change with the view (the
    // horizontal pane) need not be drawn again.
    bool InViewChange() const { return m_inViewChange; }
    // Maps a window position to the drawn image (m_screenXcrd, m_screenYcrd); false when no
    // picture is shown. A null event only refreshes the step and the loupe factor.
    bool MapMouseToPicture(bool setCursor, const wxMouseEvent* event);
    bool ToStoredOrientation(double& x, double& y);
    void ScaleToWindow();
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);

    // ---- Rendering --------------------------------------------------------------------------
    void OnPaint(wxPaintEvent& event);
    // Renders the view into the off-screen bitmap; true when there is something to show.
    bool RenderView();
    // What a paint draws: the bitmap of the last render while nothing it shows has changed,
    // else a new render. True when there is a bitmap to draw.
    bool PrepareBitmap();
    void RenderFit();
    bool RenderZoomed();
    bool RenderLive();
    bool RenderLiveZoom();
    bool RenderQHYZoom();
    // The grey palette of an 8-bit image, with the range marks while they are on.
    bool PreparePalette(LXimage& image);
    // Chooses the colour conversion of a colour picture (the monitor profile of start-up).
    void SelectPictureProfile();
    void DrawCropOverlay(LXCropBoxTool* tool, int x, int y, int width, int height, bool grey);
    void DrawStoredCrop();
    // Repaints the whole window, rendered anew: the pixels it shows have changed (a picture read
    // or developed, a live frame, a tool's change).
    void RefreshView();
    // Copies the preferences' colour-management switch.
    void SyncColorManagement();

    // ---- Keys, mouse, readout ---------------------------------------------------------------
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMiddleDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    // Also called by the main window and the application object to hand keys to the view.
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    // Keys released while another window holds the focus never reach the view: it forgets the
    // modifiers it remembers when it loses the focus.
    void OnFocusLost(wxFocusEvent& event);
    void UpdateCursor();
    // Redoes the readout at the last mouse position as if the mouse had moved there.
    void RedoReadout();
    // The remembered Alt key; the main window's accelerators clear it. A control that takes a
    // click with Alt held while another pane has the focus hands the key on to the view.
    void ClearKeyState() { m_altDown = 0; }
    void RememberAlt() { m_altDown = 1; }
    std::uint8_t KeyState() const { return m_altDown; }

    // The crop tool panel while it is shown (it registers itself), else null.
    void SetCropTool(LXCropBoxTool* tool) { m_cropTool = tool; }
    LXCropBoxTool* CropTool() const { return m_cropTool; }
    // The rendered view (for the tests and the benchmark).
    wxBitmap Rendered() const { return m_paint.Picture(); }
    // Renders made so far (a paint that blits the kept bitmap makes none).
    std::uint64_t RenderCount() const { return m_renderCount; }
    // The stretches that wrote the picture into the canvas (a pan's writes only what came in);
    // a render after a change of the height alone that finds the picture where it was writes none.
    std::uint64_t Stretches() const { return m_stretches; }
    // How many renders took a kept loupe instead of drawing it.
    std::uint64_t KeptLoupesTaken() const { return m_keptLoupesTaken; }

    // ---- State ------------------------------------------------------------------------------
    LXFrame* m_frame;
    std::uint8_t m_applyIcm = 0;
    int m_currentIndex = 0;
    LXpicture* m_picture = nullptr;
    std::uint8_t m_cropMode = 0;
    int m_xClient = 1, m_yClient = 1;
    int m_xPicture = 1, m_yPicture = 1;
    int m_xUsable = 1, m_yUsable = 1;
    int m_xLoupe = 1, m_yLoupe = 1;
    int m_xDisplay = 1, m_yDisplay = 1;
    int m_xWindow = 1, m_yWindow = 1;
    int m_cameraPixelsX = 1, m_cameraPixelsY = 1;
    int m_xBeg = 0, m_yBeg = 0;
    double m_overviewReduction = 1.0;
    double m_srcXoff = 0, m_srcYoff = 0, m_srcXlen = 0, m_srcYlen = 0;
    int m_dstXlen = 0, m_dstYlen = 0, m_dstXoff = 0, m_dstYoff = 0;
    int m_zephXoff = 0, m_zephYoff = 0;
    int m_zephFlip = 0;
    double m_zephLoupeF = 1.0;
    int m_zephXmin = 1, m_zephYmin = 1, m_zephXmax = 1, m_zephYmax = 1;
    int m_zephXwin = 1, m_zephYwin = 1;
    int m_lineStepX = 64, m_lineStepY = 64;
    double m_fullXpos = 0, m_fullYpos = 0;  // picture position of the last readout
    double m_screenXcrd = -1.0, m_screenYcrd = -1.0;
    int m_mouseX = 0, m_mouseY = 0;          // last mouse position
    int m_prevMouseX = 0, m_prevMouseY = 0;  // the one before, as handled
    wxString m_statusText;
    std::uint8_t m_altDown = 0, m_shiftDown = 0, m_ctrlDown = 0, m_spaceDown = 0, m_rightDrag = 0;
    int m_viewScaleIndex = 0;
    double m_viewWidth = 1.0, m_viewHeight = 1.0;
    double m_fullWidth = 1.0, m_fullHeight = 1.0;
    int m_viewStep = 1;
    int m_liveStep = 1;
    int m_scrollXpos = 0, m_scrollYpos = 0, m_scrollXlen = 0, m_scrollYlen = 0, m_scrollXwin = 0, m_scrollYwin = 0;
    int m_panState = 0, m_panX = 0, m_panY = 0;
    int m_cropDrag = 4, m_cropX = 0, m_cropY = 0;
    LXboxGrip m_cropGrip;
    LXboxHits m_cropHits;
    int m_meterDrag = 10, m_meterX = 0, m_meterY = 0;
    LXboxGrip m_meterGrip;
    LXboxHits m_meterHits;
    int m_gridXinc = 10, m_gridYinc = 10, m_gridXmid = 10, m_gridYmid = 10;

private:
    // The picture shown: the open picture at the current index, or the live picture while a
    // live preview runs (null while it has no frame).
    LXpicture* TakePicture();
    void FitGeometry(double viewWidth, double viewHeight, bool evenSource);
    // The scroll bars' positions for the zoom centre (m_scrollXpos, m_scrollYpos), not yet
    // given to the bars; false when no picture is shown.
    bool PlaceScrollThumbs();
    void LoupeRegion();
    bool LiveLoupeRegion(bool qhy);
    void LoupeDestination(int regionWidth, int regionHeight);
    // Stretches the source rectangle of an 8-bit (palette) or 24-bit buffer onto the
    // destination rectangle of the canvas.
    void StretchGrey(const LXimage& image, const std::uint8_t* buffer, std::size_t stride, int width, int height);
    void StretchColour(const std::uint8_t* buffer, std::size_t stride, int width, int height);
    // The part of the canvas a stretch writes and the source pixel of each of its columns and rows.
    struct StretchMap {
        int dx0 = 0, dy0 = 0, dw = 0, dh = 0;
        std::vector<int> columns;
        std::vector<int> rows;
        bool operator==(const StretchMap&) const = default;
    };
    bool MakeStretchMap(int width, int height, StretchMap& map) const;
    // span(map, row, out, first column, end column) writes those canvas pixels (out) of a row of
    // the map.
    using StretchSpan = std::function<void(const StretchMap& map, int row, std::uint32_t* out, int c0, int c1)>;
    // A stretch: the map and the span of its source, and how the canvas drawn last moves along
    // (after a pan the pixels drawn last move and only what came in is written).
    struct StretchRun {
        StretchMap map;
        StretchSpan span;
        bool moves = false;
        int tx = 0, ty = 0;
    };
    // A stretch in its parts: the canvas pixels drawn last moved along (GUI thread), then the
    // canvas rows [first, end) of the map written, from any thread, each row by one of them, then
    // the map noted as drawn.
    void BeginStretch(StretchRun& run);
    void StretchRows(const StretchRun& run, int first, int end);
    void EndStretch(const StretchRun& run);
    // The whole stretch, its rows over the band workers.
    void Stretch(StretchRun& run);
    // A stretch of the colour buffer or of the grey buffer with its palette, made ready; false
    // when there is nothing to draw. A colour source is read through the monitor's profile
    // (its converted pixels in m_scratch); with convertLater the rows of a fresh source are left
    // unconverted for ConvertStretchRows, as each band of the source is drawn.
    bool PrepareColourStretch(const std::uint8_t* buffer, std::size_t stride, int width, int height,
                              bool convertLater, StretchRun& run);
    bool PrepareGreyStretch(const LXimage& image, const std::uint8_t* buffer, std::size_t stride, int width,
                            int height, StretchRun& run);
    // Converts the source rows [first, end) that the colour stretch prepared last reads (any
    // thread, each row by one).
    void ConvertStretchRows(int first, int end);
    // What the colour stretch prepared last converts: its source and the part it reads, and
    // whether its rows are still to convert.
    struct ColourRows {
        const std::uint8_t* buffer = nullptr;
        std::size_t stride = 0;
        int firstColumn = 0, firstRow = 0, width = 0, height = 0;
        bool later = false;
    };
    ColourRows m_colourRows;
    // Fills the canvas outside what the stretch wrote with the background.
    void FillBackground();    void DrawOverlays();
    void DrawMeterBox(wxDC& dc);
    void DrawGrid(wxDC& dc);
    void CopyMeterBox();
    bool SampleLoupe(const LXimage& source, LXimage& loupe);
    void SendCommand(int id);
    void ForwardToSide(wxKeyEvent& event);
    void Readout(wxMouseEvent& event);
    bool Drag(wxMouseEvent& event);
    void MoveZoomCentre(int dx, int dy, double factor);
    void SetViewCursor(const wxCursor& cursor);

    // Everything a render reads besides the pixels of the pictures' buffers: client size,
    // picture and record, zoom and scroll, overlays, the tools' boxes and the preferences.
    // withCentre false: all but the zoom centre (what the loupe drawn last may be moved for).
    // withHeight false: all but the client's height (what a pane made shorter or taller keeps).
    std::uint64_t RenderFingerprint(bool withCentre, bool withHeight = true);

    LXPaintBitmap m_paint;  // the bitmap of the last render and its pixels (the canvas)
    std::uint64_t m_renderCount = 0;
    bool m_inViewChange = false;
    std::uint64_t m_renderedPrint = 0;  // the fingerprint the bitmap was rendered with
    std::uint64_t m_renderedPrintAnyHeight = 0;  // the same without the client's height
    // The render under way differs from the last one in the client's height alone: where the
    // stretch has the same map and the canvas kept its rows, the pixels are left as they are.
    bool m_heightOnly = false;
    std::uint64_t m_stretches = 0;
    bool m_renderStale = true;          // RefreshView since the last render
    // The loupe drawn last: its region's corner and whether a paint may move it for a new
    // region (a fresh render through RenderView alone draws it whole).
    std::uint64_t m_loupePrint = 0;
    int m_loupeLeft = 0, m_loupeTop = 0;
    bool m_loupeKept = false;
    bool m_mayReuse = false;
    // What the last render's stretch wrote (dw 0: none), and whether overlays were drawn over it.
    StretchMap m_drawnMap;
    std::array<int, 4> m_filledAround{-1, -1, -1, -1};  // the rectangle the background was filled around
    bool m_stretched = false;
    bool m_overlaysDrawn = false;
    std::vector<std::uint8_t> m_scratch;  // colour-managed source pixels
    // What m_scratch holds: the source buffer, its row length, the first column and row and the
    // size converted, through which conversion.
    struct ScratchOf {
        const std::uint8_t* buffer = nullptr;
        std::size_t stride = 0;
        int column = 0, row = 0, width = 0, height = 0;
        const LXDisplayColour* colour = nullptr;
        bool operator==(const ScratchOf&) const = default;
    };
    ScratchOf m_scratchOf;
    // Loupes a paint rendered on a rung it came to from another (a zoom step), kept for the
    // rungs shown again (a zoom back out): each is found by everything its render read (the
    // fingerprint without the zoom centre, the region, the develop tables and the samples its
    // sites read), so a loupe is taken again only where a render would draw the same pixels. Its
    // colour-managed pixels go with it. Only the renders of a mosaic in bands are kept, at most
    // kKeptLoupes of them. A render on the rung of the render before (new pixels, a scroll) looks
    // for none and keeps none: it would hardly find its pixels again.
    // Nothing is copied: a loupe to keep stays in the loupe's own buffers (m_loupeHolds) until
    // the next render of the loupe would draw over them; then its buffers, and the converted
    // pixels made from them, change places with a slot's, and the render draws into the slot's
    // old ones. A loupe taken again changes places the same way.
    struct KeptLoupe {
        std::uint64_t key = 0;  // 0: a free slot (its buffers are only room)
        std::uint64_t used = 0;
        std::unique_ptr<std::uint8_t[]> grey, colour;
        std::int32_t greyBytes = 0, colourBytes = 0;
        std::vector<std::uint8_t> converted;
        ScratchOf convertedOf;  // what `converted` holds; empty when nothing
    };
    static constexpr std::size_t kKeptLoupes = 12;
    std::array<KeptLoupe, kKeptLoupes> m_keptLoupes;
    std::uint64_t m_keptLoupeUses = 0;
    std::uint64_t m_keptLoupesTaken = 0;
    const LXpicture* m_keptLoupesOf = nullptr;  // the picture the kept loupes show
    int m_loupeRung = -1;                        // the zoom level of the last zoomed render
    // The key of the loupe the loupe's buffers hold now and that is to be kept, or 0; with the
    // buffers it was drawn in, so that buffers set up anew since are never kept under it.
    std::uint64_t m_loupeHolds = 0;
    const std::uint8_t* m_heldGrey = nullptr;
    const std::uint8_t* m_heldColour = nullptr;
    // The scratch holds the converted pixels of the loupe just taken again (set and cleared
    // within RenderZoomed): the next colour stretch of that loupe takes them as they are.
    bool m_scratchRestored = false;
    std::uint64_t KeptLoupeKey(const LXimage& full, int left, int top, int width, int height, int black);
    // The loupe's held pixels into a slot (not `spare`, the slot this render takes again), ahead
    // of a render that draws over them.
    void StashHeldLoupe(LXimage& loupe, const KeptLoupe* spare);
    // The kept loupe into the loupe's buffers; its slot becomes free.
    void TakeKeptLoupe(KeptLoupe& kept, LXimage& loupe);
    void HoldLoupe(std::uint64_t key, const LXimage& loupe);
    // The next stretch's source is the last one moved by this many pixels (a loupe moved for a
    // pan): converted pixels and the canvas move along; otherwise the whole source is drawn.
    bool m_sourceMoves = false;
    int m_sourceShiftX = 0, m_sourceShiftY = 0;
    wxSize m_lastClient{0, 0};
    bool m_fittedLast = false;  // the last render was the fitted one (its source is the preview)
    bool m_wheelBusy = false;
    bool m_haveStoredCrop = false;
    LXCropBoxTool* m_cropTool = nullptr;
    LXDisplayColour* m_colour = nullptr;  // the conversion of the colour picture being drawn
    bool m_sashDrag = false;
    LXboxHits m_storedCropHits;
    wxPen m_pens[10];
    wxBrush m_brushes[2];
    wxCursor m_zoomUp, m_zoomDown, m_balance;

    wxDECLARE_EVENT_TABLE();
};

// Loads a cursor from the program's resources (its PNG, hot spot at the middle); the stock
// arrow when the resource is missing.
wxCursor LXLoadCursorResource(const wxString& name);
