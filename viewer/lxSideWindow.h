#pragma once
// The side pane of the main window: the histogram above the thumbnails. The frame creates it,
// sizes it through the view modes and asks it to show or hide the histogram; the splitter, the
// histogram and the thumbnail windows come with the image viewing code.

#include <wx/event.h>
#include <wx/laywin.h>

class LXFrame;

class lxSideWindow : public wxSashLayoutWindow {
public:
    lxSideWindow(LXFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

    // Builds the pane's content. Not yet supported: the splitter with the histogram and the
    // thumbnails comes with the image viewing code; the pane stays empty.
    void CreatePanes() {}

    // Shows the histogram above the thumbnails when it is hidden; true when newly shown.
    bool ShowHistogram(int sashPosition);
    // Removes the histogram when it is shown.
    void HideHistogram() { m_histogramShown = false; }
    bool HistogramShown() const { return m_histogramShown; }

    // Keys the central view hands on (arrows, pages, Delete, Shift+1..3, H). Not yet supported:
    // the thumbnail strip's key commands come with the strip; until then the key is only noted.
    void ForwardKey(const wxKeyEvent& event) { m_lastForwardedKey = event.GetKeyCode(); }
    int LastForwardedKey() const { return m_lastForwardedKey; }
    // Redraws the histogram after the light-meter box moved. Not yet supported: the histogram
    // comes with the side pane; until then the pane only counts the requests.
    void RefreshHistogram() { ++m_histogramRefreshes; }
    int HistogramRefreshes() const { return m_histogramRefreshes; }

    // Not yet supported: the thumbnails come with the image viewing code.
    void RefreshThumbnails(bool) {}
    void RefreshThumbnailFrames() {}
    void SyncSettings() {}

private:
    LXFrame* m_frame;
    bool m_histogramShown = false;
    int m_sashPosition = 0;
    int m_lastForwardedKey = 0;
    int m_histogramRefreshes = 0;
};
