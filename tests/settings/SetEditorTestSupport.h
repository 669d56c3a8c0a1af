#pragma once
// Driving the set editor in tests: the popup is answered through the dialog sink, and the
// set-name or set-copy dialog, which the editor shows modally, is driven from inside its modal
// loop through its real controls. A dialog the actions leave open is ended (and counts as
// cancelled), so that no test ever waits on a window.

#include <functional>
#include <memory>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include "common/LXRealMenu.h"
#include "common/LXTestSupport.h"
#include "settings/DialogTestSupport.h"

// Runs act on the next modal dialog of type Dialog once it is shown; records whether the
// actions left it open (it is then ended with kStillOpen).
template <class Dialog>
class LXNextDialogDriver {
public:
    explicit LXNextDialogDriver(std::function<void(Dialog&)> act) : m_state(std::make_shared<State>())
    {
        m_state->act = std::move(act);
        Arm(m_state);
    }
    // A driver that goes before its dialog came stops looking for it.
    ~LXNextDialogDriver() { m_state->cancelled = true; }

    bool Acted() const { return m_state->acted; }
    bool LeftOpen() const { return m_state->leftOpen; }

private:
    struct State {
        std::function<void(Dialog&)> act;
        bool acted = false;
        bool leftOpen = false;
        bool cancelled = false;
        int looks = 0;
    };

    static void Arm(const std::shared_ptr<State>& state)
    {
        wxTheApp->CallAfter([state] { Step(state); });
    }
    static Dialog* Modal()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<Dialog*>(w); d != nullptr && d->IsModal())
                return d;
        return nullptr;
    }
    static void Step(const std::shared_ptr<State>& state)
    {
        if (state->cancelled)
            return;
        Dialog* d = Modal();
        if (d == nullptr) {
            // Not shown yet (look again, for a while), or already ended by the actions.
            if (!state->acted && ++state->looks < 1000)
                Arm(state);
            return;
        }
        if (!state->acted) {
            state->acted = true;
            state->act(*d);
            Arm(state);
            return;
        }
        state->leftOpen = true;
        d->EndModal(kStillOpen);
    }

    std::shared_ptr<State> m_state;
};

// Runs `open` (a set editor's button or entry), picks `item` in the real popup of set commands
// and acts on the Dialog (the set-name dialog, the set-copy dialog) that the command opens.
// Fails when the popup could not be used or when no such dialog followed the choice.
template <class Dialog>
::testing::AssertionResult LXRealSetCommand(const std::function<void()>& open, const wxString& item,
                                            std::function<void(Dialog&)> act)
{
    std::unique_ptr<LXNextDialogDriver<Dialog>> driver;
    ::testing::AssertionResult picked =
        LXPickPopupItem(open, {item}, [&] { driver = std::make_unique<LXNextDialogDriver<Dialog>>(act); });
    if (!picked)
        return picked;
    if (driver == nullptr || !driver->Acted())
        return ::testing::AssertionFailure() << "no dialog followed \"" << item.utf8_string() << "\"";
    if (driver->LeftOpen())
        return ::testing::AssertionFailure() << "the dialog of \"" << item.utf8_string() << "\" stayed open";
    return ::testing::AssertionSuccess();
}
