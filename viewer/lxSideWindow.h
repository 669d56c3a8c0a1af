#pragma once
// The side pane of the main window: the histogram above the thumbnails. The frame creates it,
// sizes it through the view modes and asks it to show or hide the histogram; the splitter, the
// histogram and the thumbnail windows come with the image viewing code.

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

    // Not yet supported: the thumbnails come with the image viewing code.
    void RefreshThumbnails(bool) {}
    void RefreshThumbnailFrames() {}
    void SyncSettings() {}

private:
    LXFrame* m_frame;
    bool m_histogramShown = false;
    int m_sashPosition = 0;
};
