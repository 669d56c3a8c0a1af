#pragma once
// Needs a display: it acts on the program's own modal windows.

#include <functional>
#include <utility>

#include <wx/timer.h>
#include <wx/toplevel.h>

// Runs act on the first modal top-level window of type T once it is up. It looks on a timer,
// never by queueing itself again: the jobs let the toolkit process pending events, which would
// never end while a handler keeps adding one.
template <class T>
class LXModalWatcher : public wxTimer {
public:
    explicit LXModalWatcher(std::function<void(T&)> act) : m_act(std::move(act)) { Start(10); }
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<T*>(w);
            if (dialog != nullptr && dialog->IsModal()) {
                Stop();
                ++m_shown;
                const auto act = std::move(m_act);
                act(*dialog);
                return;
            }
        }
    }

    // How many times the window was found (0 or 1).
    int Shown() const { return m_shown; }

private:
    std::function<void(T&)> m_act;
    int m_shown = 0;
};
