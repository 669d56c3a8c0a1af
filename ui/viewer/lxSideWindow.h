#pragma once
// The side pane of the main window: a splitter with the histogram pane on top and the thumbnail
// strip below. The frame creates it, sizes it through the view modes, shows or hides the
// histogram, and asks it to redraw the thumbnails and their frames.

#include <chrono>
#include <cstdint>

#include <wx/event.h>
#include <wx/laywin.h>
#include <wx/splitter.h>
#include <wx/timer.h>

class LXFrame;
class lxSideWindow;
class lxSideThumb;
class lxSideGraph;

// The splitter of the side pane: the histogram above, the strip below. A sash dragged lower
// than 256 pixels springs back to 256.
class lxSideSplit : public wxSplitterWindow {
public:
    explicit lxSideSplit(lxSideWindow* side);

private:
    void OnSashPosChanged(wxSplitterEvent& event);
    void OnUnsplit(wxSplitterEvent& event);

    lxSideWindow* m_side;
    wxDECLARE_EVENT_TABLE();
};

class lxSideWindow : public wxSashLayoutWindow {
public:
    lxSideWindow(LXFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    ~lxSideWindow() override;

    // Builds the splitter with the histogram (id 5000) on top and the strip (id 5001) below.
    void CreatePanes();
    void SyncSettings();
    // Shows the histogram above the thumbnails when it is hidden; true when newly shown.
    bool ShowHistogram(int sashPosition);
    void HideHistogram();
    bool HistogramShown() const;
    // Hands a key the central view does not use to the strip.
    void ForwardKey(const wxKeyEvent& event);
    int LastForwardedKey() const { return m_lastForwardedKey; }
    // Redraws the histogram (after the light-meter box moved, for instance).
    void RefreshHistogram();
    // How often the histogram was asked to redraw (the view's requests are counted).
    int HistogramRefreshes() const { return m_histogramRefreshes; }
    // Redraws the strip at once; scrollToEnd: scrolled to its end first, in the same drawing.
    void RefreshThumbnails(bool scrollToEnd);

    // While one lives, the central view's zoom or place is all that changed: the first refresh
    // of the thumbnails that follows (the side pane's update with the view's) leaves the strip as
    // it is, since no thumbnail, caption or frame changes with the view; the histogram still
    // redraws. It no longer holds once the open pictures or the current picture differ from
    // those it began with (a selection made in between), nor after that first refresh.
    class ViewChange {
    public:
        explicit ViewChange(lxSideWindow* side);
        ~ViewChange();
        ViewChange(const ViewChange&) = delete;
        ViewChange& operator=(const ViewChange&) = delete;

    private:
        lxSideWindow* m_side;
    };
    void RefreshThumbnailFrames();
    // Scrolls the strip to its top; with discardThumbnails every picture loses its thumbnail.
    void ScrollThumbnailsToTop(bool discardThumbnails);
    // Asks for a redraw of the thumbnails without scrolling while the contact thread reports:
    // at most one redraw waits, and redraws follow at most about ten a second.
    void RequestThumbnailRedraw();
    int ThumbnailRedraws() const { return m_thumbnailRedraws; }
    // How often a refresh of the thumbnails was left out for a change of the view alone.
    int ThumbnailRedrawsSkipped() const { return m_thumbnailRedrawsSkipped; }

    lxSideSplit* Splitter() const { return m_splitter; }
    lxSideThumb* Thumbnails() const { return m_thumbWindow; }
    lxSideGraph* Histogram() const { return m_graphWindow; }

private:
    void OnRedrawTimer(wxTimerEvent& event);
    // A ViewChange is alive and its refresh not yet left out, with the pictures it began with.
    bool ViewChangeHolds() const;

    LXFrame* m_frame;
    lxSideSplit* m_splitter = nullptr;
    lxSideThumb* m_thumbWindow = nullptr;
    lxSideGraph* m_graphWindow = nullptr;
    int m_thumbnailRedraws = 0;
    int m_lastForwardedKey = 0;
    int m_histogramRefreshes = 0;
    int m_thumbnailRedrawsSkipped = 0;
    struct {
        bool open = false;
        std::uint64_t listChanges = 0;
        int current = -1;
    } m_viewChange;
    wxTimer m_redrawTimer;
    std::chrono::steady_clock::time_point m_lastRedraw{};
};
