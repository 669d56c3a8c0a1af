#pragma once
// Typing, Enter and clicks as the user makes them in the N-shot dialog and its "Edit all"
// editor, and the driver that works the editor from a timer inside its modal loop.

#include <functional>
#include <utility>

#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "StudioTestSupport.h"
#include "common/LXCheckBoxInput.h"
#include "ui/nshot/lxStudioEdit.h"

// Types a text into a field as the keyboard does, one character at a time after clearing it:
// the field changes and says so each time, and a field's length limit stops the typing.
inline void Type(wxTextCtrl* cell, const wxString& text)
{
    cell->Clear();
    for (wxUniChar c : text)
        cell->AppendText(wxString(c));
}

inline void Enter(wxTextCtrl* cell)
{
    wxCommandEvent e(wxEVT_TEXT_ENTER, cell->GetId());
    e.SetEventObject(cell);
    e.SetString(cell->GetValue());
    cell->ProcessWindowEvent(e);
}

// Works the "Edit all" editor that a press opens: a timer finds it once it is modal and runs the
// actions on its real controls; an editor that the actions left open is ended with kStillOpen.
// What the editor showed when it opened is kept for the test.
class EditorDriver : public wxTimer {
public:
    explicit EditorDriver(std::function<void(lxStudioEdit&)> act) : m_act(std::move(act)) {}

    // Presses the "Edit all" button and returns once the editor has been worked and closed.
    void Run(wxWindow* editAllButton)
    {
        Start(10);
        Press(editAllButton);
        Stop();
    }

    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* e = dynamic_cast<lxStudioEdit*>(w);
            if (e == nullptr || !e->IsModal())
                continue;
            Stop();
            ++opened;
            kind = e->m_kind;
            title = e->GetTitle();
            lower = e->m_lowerBound;
            upper = e->m_upperBound;
            m_act(*e);
            if (e->IsModal()) {
                leftOpen = true;
                e->EndModal(kStillOpen);
            }
            return;
        }
    }

    int opened = 0;
    int kind = -1;
    wxString title;
    double lower = 0;
    double upper = 0;
    bool leftOpen = false;

private:
    std::function<void(lxStudioEdit&)> m_act;
};
