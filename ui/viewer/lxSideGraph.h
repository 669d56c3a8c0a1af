#pragma once
// The histogram pane above the thumbnail strip: the histogram of the light-meter box (or of the
// zoomed view's square) with the light meter's seven ranges, the mean and the standard
// deviation; during a live preview the overview of the live frame; while the view is zoomed an
// overview of the whole picture, in which a click chooses the part the zoomed view shows.

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/window.h>

struct LXimage;

// The counts of one region of an 8-bit buffer.
struct LXhistogram {
    int counts[256] = {};
    int largest = 0;
    double n = 0.0;
    double mean = 0.0;
    double deviation = 0.0;
};

// Counts the pixels of the rectangle (x, y, width, height) of an 8-bit buffer of bufferBytes
// bytes with rows of stride bytes. The rectangle is clipped to the rows and columns the buffer
// holds, so a box left from a larger picture is never read past the buffer. The variance is
// taken over n - 1 (n counted as 2 when the region is empty).
LXhistogram LXCountHistogram(const std::uint8_t* pixels, std::int64_t bufferBytes, std::int64_t stride,
                             int imageWidth, int x, int y, int width, int height);

class lxSideGraph : public wxWindow {
public:
    lxSideGraph(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                const wxString& name);
    ~lxSideGraph() override;

    void SyncSettings();
    bool DrawHistogram();
    bool DrawLiveOverview();
    bool DrawPictureOverview();
    // Draws the pane into its bitmap as a paint does (without the blit); false when nothing was
    // drawn (quitting, a picture being read or the list changed).
    bool Render();
    const wxBitmap* PaneBitmap() const { return m_bitmap; }
    // The last histogram drawn (tests and the navigator read the pane's state).
    const LXhistogram& LastHistogram() const { return m_last; }
    wxString LastText() const { return m_lastText; }

    std::uint8_t m_applyIcm = 1;
    int m_width = 1;
    int m_height = 1;
    double m_viewFactor = 1.0;
    double m_zoomFactor = 1.0;
    double m_srcXoff = 0.0;
    double m_srcYoff = 0.0;
    double m_srcXlen = 256.0;
    double m_srcYlen = 256.0;
    int m_srcYbeg = 0;
    int m_overviewWidth = 256;
    int m_overviewHeight = 256;
    int m_overviewX = 0;
    int m_overviewY = 0;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnNothing(wxEvent&) {}
    bool DrawOverview(const LXimage& image, int pw, int ph, bool grey);

    wxBitmap* m_bitmap = nullptr;
    LXhistogram m_last;
    wxString m_lastText;

    wxDECLARE_EVENT_TABLE();
};
