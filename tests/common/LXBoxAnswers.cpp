/*
 * Answers message boxes with simulated keys and pointer clicks, in this process or in another
 * program's window. For boxes of this process a repeating timer looks through the top-level
 * windows while `open` is still waiting, records each new modal box and acts on it. The timer's
 * handler, the completion test and the final verdict share the list of boxes shown, a weak
 * reference to the box answered last and one failure text. For another program the geometry is
 * read from the output of command line tools, and both ways click the same computed point.
 */
#include "common/LXBoxAnswers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/generic/msgdlgg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "common/LXRealMenu.h"
#include "common/LXTestSupport.h"
#include "ground/platform/LXUserDialogs.h"

const char* LXBoxActionName(LXBoxAction action)
{
    switch (action) {
    case LXBoxAction::Escape:
        return "Escape";
    case LXBoxAction::CloseBox:
        return "the close box";
    case LXBoxAction::Return:
        return "Return";
    }
    return "?";
}

wxPoint LXCloseBoxPoint(const wxRect& frame, const wxRect& inside)
{
    // GetRight is the last pixel inside the rectangle: a frame at x 100 and 400 wide ends at 499,
    // so x is 489. With the frame's top at 50 and the inside's at 70, y is 60.
    return wxPoint(frame.GetRight() - 10, frame.GetTop() + (inside.GetTop() - frame.GetTop()) / 2);
}

bool LXActOnBox(wxTopLevelWindow& box, LXBoxAction action, int timeoutMs)
{
    if (!LXWaitUntilPlaced(box, timeoutMs))
        return false;
    if (!box.IsActive())
        box.Raise();
    // The simulated input goes to the active window, so nothing is sent before the box is that
    // window. This wait has its own timeoutMs, after the one for the placing.
    if (!LXPumpEventsUntil([&box] { return box.IsActive(); }, timeoutMs))
        return false;
    wxUIActionSimulator sim;
    switch (action) {
    case LXBoxAction::Escape:
        sim.Char(WXK_ESCAPE);
        break;
    case LXBoxAction::Return:
        sim.Char(WXK_RETURN);
        break;
    case LXBoxAction::CloseBox: {
        const wxRect frame = LXOnScreen(box), inside = LXClientOnScreen(box);
        // Without a strip between the frame's top and the inside there is no title bar, hence no
        // close box to click.
        if (frame.IsEmpty() || inside.IsEmpty() || frame.GetTop() >= inside.GetTop())
            return false;
        sim.MouseMove(LXCloseBoxPoint(frame, inside));
        sim.MouseClick();
        break;
    }
    }
    return true;
}

::testing::AssertionResult LXAnswerRealBox(const std::function<void()>& open, LXBoxAction action, LXRealBox* seen,
                                           int timeoutMs)
{
    std::vector<LXRealBox> boxes;
    const ::testing::AssertionResult result = LXAnswerRealBoxes(open, {action}, &boxes, timeoutMs);
    // When no box showed, the caller's `seen` keeps what it held.
    if (seen != nullptr && !boxes.empty())
        *seen = boxes.front();
    return result;
}

::testing::AssertionResult LXAnswerRealBoxes(const std::function<void()>& open, const std::vector<LXBoxAction>& actions,
                                             std::vector<LXRealBox>* seen, int timeoutMs)
{
    LXDialogSink previous = LXSetDialogSink({});
    std::vector<LXRealBox> shown;
    // The reference turns null when the dialog is destroyed, so later ticks never touch a deleted
    // box.
    wxWeakRef<wxGenericMessageDialog> box;  // the box answered last
    wxString failure;
    wxLongLong actedAt = 0;
    const auto done = [&] { return shown.size() == actions.size() && (!box || !box->IsModal()); };
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (box && box->IsModal()) {
            // The action must close the box; one it left open is ended here, so that `open`
            // returns and the test reports it.
            if (wxGetLocalTimeMillis() - actedAt > timeoutMs) {
                failure = wxString(LXBoxActionName(actions[shown.size() - 1])) + " left the box \"" +
                          shown.back().caption + "\" open";
                box->EndModal(wxID_CANCEL);
            }
            return;
        }
        for (wxWindow* w : wxTopLevelWindows) {
            auto* candidate = dynamic_cast<wxGenericMessageDialog*>(w);
            if (candidate == nullptr || !candidate->IsModal() || !candidate->IsShown() || candidate == box)
                continue;
            if (shown.size() == actions.size()) {
                // A box more than expected would wait for a user: it is ended and reported.
                if (failure.empty())
                    failure = "one box more than expected showed: \"" + candidate->GetTitle() + "\"";
                candidate->EndModal(wxID_CANCEL);
                return;
            }
            // The box, its texts and the time are recorded before the action: LXActOnBox pumps
            // events while it waits, and a tick arriving then must find this box as the one being
            // answered.
            box = candidate;
            shown.push_back({candidate->GetTitle(), candidate->GetMessage()});
            const LXBoxAction action = actions[shown.size() - 1];
            actedAt = wxGetLocalTimeMillis();
            // The box may have gone during the wait, so it is checked again before it is ended.
            if (!LXActOnBox(*candidate, action, timeoutMs) && box) {
                failure = "the box \"" + shown.back().caption + "\" never became the active window for " +
                          LXBoxActionName(action);
                box->EndModal(wxID_CANCEL);
            }
            return;
        }
    });
    watch.Start(20);
    open();
    // `open` may only have given the input that opens the boxes (a key): they are waited for.
    LXPumpEventsUntil(done, 2 * timeoutMs * static_cast<int>(actions.size()));
    watch.Stop();
    LXSetDialogSink(std::move(previous));
    // The boxes are handed over on failure too, so a test can still look at what showed.
    if (seen != nullptr)
        *seen = shown;
    if (!failure.empty())
        return ::testing::AssertionFailure() << failure.utf8_string();
    if (shown.size() < actions.size())
        return ::testing::AssertionFailure() << actions.size() << " boxes expected, " << shown.size() << " showed";
    return ::testing::AssertionSuccess();
}

namespace {

int NumberAfter(const std::string& text, const char* label)
{
    // atoi skips the blanks behind the label: "Width: 640" gives 640. A missing label gives -1,
    // which as a width makes LXActOnProgramBox give up.
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + std::strlen(label));
}

}  // namespace

bool LXActOnProgramBox(const std::string& window, LXBoxAction action)
{
    if (action != LXBoxAction::CloseBox) {
        // The key command names no window and goes to the one in focus, so --sync waits for the
        // activation first.
        if (LXRunTool({"xdotool", "windowactivate", "--sync", window}).exitCode != 0)
            return false;
        return LXRunTool({"xdotool", "key", action == LXBoxAction::Escape ? "Escape" : "Return"}).exitCode == 0;
    }
    const std::string info = LXRunTool({"xwininfo", "-id", window}).output;
    const wxRect inside(NumberAfter(info, "Absolute upper-left X:"), NumberAfter(info, "Absolute upper-left Y:"),
                        NumberAfter(info, "Width:"), NumberAfter(info, "Height:"));
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 1": left, right, top, bottom.
    const std::string extents = LXRunTool({"xprop", "-id", window, "_NET_FRAME_EXTENTS"}).output;
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::size_t at = extents.find('=');
    if (inside.width <= 0 || at == std::string::npos ||
        std::sscanf(extents.c_str() + at + 1, "%d, %d, %d, %d", &left, &right, &top, &bottom) != 4 || top <= 0)
        return false;
    // An inside of 400 x 300 at (101, 120) with extents 1, 1, 20, 1 gives a frame of 402 x 321 at
    // (100, 100), and the click goes to (491, 110).
    const wxRect frame(inside.x - left, inside.y - top, inside.width + left + right, inside.height + top + bottom);
    const wxPoint p = LXCloseBoxPoint(frame, inside);
    return LXRunTool({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"}).exitCode == 0;
}
