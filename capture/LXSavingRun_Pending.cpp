// Stand-in until the N-shot runner owns the run's counters: nothing is counted or ended.
#include "capture/LXSavingRun.h"

#include "app/LXLogs.h"

bool LXCountSavedRunShot(LXFrame&, bool)
{
    LogDiagnostic("N-shot run count of saved pictures: not yet supported");
    return false;
}
