#pragma once
// What the capture session tells the window that shows it: one-way notices, each of them only
// something to show. None returns anything, and a window that shows one never calls back into the
// session from it; the session works the same with no window at all (nothing is shown then) and
// with a recording sink in the tests. Every notice comes on the GUI thread, in the order of the
// run's steps.

#include <wx/string.h>

struct LXpicture;

// What changed of the run's state; the window reads the session's state (capture state, menus)
// to show it. A notice names every change of one step together (a set of these flags).
enum class LXRunChange : unsigned {
    CaptureState = 1u << 0,     // the capture state (0 idle, 1 capturing, 2 paused, 3 cancelling,
                                // 4 saving, 5 to 7 a live view) is to be shown again
    MenusOff = 1u << 1,         // the run takes the top menus (the thumbnails stay usable)
    MenusOn = 1u << 2,          // the top menus are the user's again
    BarControls = 1u << 3,      // the capture bar's controls follow the run
    CaptureButton = 1u << 4,    // the capture bar's capture button follows the run
    FocusView = 1u << 5,        // a frame arrived: the view takes the keyboard focus
    BarTimer = 1u << 6,         // a frame arrived: the capture bar's timer starts when set to
    Thumbnails = 1u << 7,       // saved pictures: the strip labels them again
    DevelopQueue = 1u << 8,     // a saving report was taken: the develop thread takes what was
                                // queued, and the window is drawn again
    DiskSpace = 1u << 9,        // the saving waits for disk space: the bar shows what is free
    CloseAfterSaving = 1u << 10,  // all a put-off close waited for is saved: the close goes on
};

constexpr LXRunChange operator|(LXRunChange a, LXRunChange b)
{
    return static_cast<LXRunChange>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// Whether the set of changes holds change.
constexpr bool LXHasChange(LXRunChange set, LXRunChange change)
{
    return (static_cast<unsigned>(set) & static_cast<unsigned>(change)) != 0;
}

class LXCaptureNotices {
public:
    virtual ~LXCaptureNotices() = default;

    // A text of the status line (field 0 to 8).
    virtual void Status(int field, const wxString& text) = 0;
    // The picture a reception listed is to be shown (null: none was listed): the capture bar
    // takes its settings, the strip and the view show it.
    virtual void ShowPicture(const LXpicture* listed) = 0;
    // The run's state for the menus, the bar and the info bar: every change of one step of the
    // run at once, shown in the order the flags are listed.
    virtual void RunChanged(LXRunChange changes) = 0;
    // A message: a box shown once the step under way is over (notice false), or a notice that
    // does not wait for an answer (a second one of the same caption updates the first).
    virtual void Message(const wxString& text, const wxString& caption, long style, bool notice) = 0;
};
