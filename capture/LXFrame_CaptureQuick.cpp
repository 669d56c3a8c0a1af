// The main window's quick correction of the capture being received: its file names and start
// path, and the hand-over of the capture, the run's step and the Triple-Shot buffers to the
// quick correction (capture/LXQuickPreview.cpp).
#include <wx/msgdlg.h>

#include "app/LXApp.h"
#include "capture/LXQuickPreview.h"
#include "devices/LXNShotRun.h"
#include "frame/LXFrame.h"
#include "platform/LXNarrowText.h"
#include "platform/LXUserDialogs.h"

bool LXFrame::CheckCapturePath()
{
    LXApp& app = wxGetApp();
    m_captureNamed = false;
    if (m_capture == nullptr)
        return false;
    LXpicture& picture = m_capture->m_picture;
    // A name that cannot be given whole leaves the capture unnamed: nothing is written under a
    // cut path (the naming has told the user).
    bool named = app.BuildCaptureNames(picture);
    named = app.BuildFlatsName(picture) && named;
    named = app.BuildTargetName(picture) && named;
    m_captureNamed = named && picture.m_path[0] != 0;
    const bool tripleShot = app.m_tripleShot && app.m_useNShotTable;
    if (!(tripleShot && m_nshotNextShot != 0))
        app.AdvanceNameSuffix();
    if (LXLoadNarrow(app.m_workingPath).empty())
        LXMessageBox("Start Path Error", "String empty", wxOK | wxICON_INFORMATION | wxCENTRE);
    return true;
}

bool LXFrame::DumpRawCapture()
{
    return LXDumpRawCapture(m_capture);
}

int LXFrame::ZephQuick()
{
    return LXQuickPreview(m_capture);
}

int LXFrame::ZephQuickTX()
{
    LXTripleShotStep step;
    step.shot = m_nshotStepCount;
    step.listed = m_capturePicture;
    step.readDarkGain = [this](PMTRS_STX& rec) {
        ReadDarkFile(rec);
        ReadGainFile(rec);
    };
    step.dark = &m_darkBuffer;
    step.gain = &m_gainBuffer;
    return LXQuickPreviewTriple(m_capture, step);
}

void LXFrame::SaveTripleShotDng()
{
    LXSaveTripleShot(m_capturePicture);
    m_nshotStepCount = 0;
    // The run then ends as every N-shot run does once its shots are saved or lost, and says so.
    LXCheckRunComplete(*this);
}
