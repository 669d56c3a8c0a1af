// Stand-in until the gain file of a calibration capture is built: nothing is written.
#include "capture/LXGainFile.h"

#include "app/LXLogs.h"

int zpMakeGainFile(LXpicture&)
{
    LogDiagnostic("zpMakeGainFile: not yet supported");
    return -1;
}
