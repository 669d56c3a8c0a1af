#include "engine/devices/LXWindowWaits.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/thread.h>

#include "engine/app/LXHandlerYield.h"
#include "engine/capture/LXQuickPreviewThread.h"

LXWindowWaits::LXWindowWaits(LXWaitAnswers what, double quietTailMs)
    : m_loop(wxTheApp != nullptr && wxThread::IsMain() ? wxEventLoopBase::GetActive() : nullptr)
{
    if (m_loop != nullptr)
        m_scope.emplace(*this, what, quietTailMs);
}

void LXWindowWaits::Answer(LXWaitAnswers what)
{
    if (wxEventLoopBase::GetActive() != m_loop || LXHandlerYielding())
        return;
    const LXHandlerYieldCount yielding;
    // A capture's preview made on its thread meanwhile goes into the view now, and is painted in
    // this turn: its showing, posted, would wait for the event loop, and during a run's next shot
    // that is only after the shot's exposure. It is shown before the turn's events are taken, so
    // that no handler of the user's input is under way meanwhile.
    LXShowReadyPreviews();
    long events = wxEVT_CATEGORY_UI | wxEVT_CATEGORY_TIMER;
    if (what == LXWaitAnswers::WindowAndInput)
        events |= wxEVT_CATEGORY_USER_INPUT;
    m_loop->YieldFor(events);
    // The toolkit's yield takes the loop's idle work away, and with it the wake-up that an event
    // posted meanwhile (a frame arriving from the camera's thread) had asked for: without a new
    // one the event would wait for the next key, click or pointer motion once the wait is over.
    wxWakeUpIdle();
}
