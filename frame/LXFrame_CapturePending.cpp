// Stand-ins for what the capture handler calls of the calibration captures, until they exist:
// each does nothing and reports no success.
#include "frame/LXFrame.h"

bool LXFrame::BuildGainFileName(wxString& path)
{
    path.clear();
    return false;
}

bool LXFrame::ZephDarkCapt(bool)
{
    return false;
}

bool LXFrame::ReadDarkFile()
{
    m_darkBuffer.clear();
    return false;
}

bool LXFrame::ReadGainFile()
{
    m_gainBuffer.clear();
    return false;
}
