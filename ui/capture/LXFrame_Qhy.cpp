// The main window's QHYCCD captures: the capture session's QHYCCD run (capture/LXQhyCaptureRun.h)
// requests them, receives them, lists them and reports their saves; the window holds the QHYCCD
// worker the run queues on and passes each outcome the worker posts back to the run's next step
// while the window is still the application's main window.
#include <memory>
#include <string>

#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXQhyCaptureRun.h"
#include "engine/capture/QHYCaptureData.h"
#include "ui/frame/LXFrame.h"

bool LXFrame::QHYRequestCapture(QHYCamera& camera, std::uint32_t exposureMs)
{
    LXFrame* self = this;
    return LXSession().qhy.Request(m_qhyCapture, camera, exposureMs,
                                   [self](LXcapture* capture, const std::string& error) {
                                       if (LXMainWindowAlive(self))
                                           self->QHYCaptureDone(capture, error);
                                   });
}

void LXFrame::QHYCaptureDone(LXcapture* capture, const std::string& error)
{
    LXFrame* self = this;
    LXSession().qhy.Receive(capture, error, [self](const std::shared_ptr<LXQhyViewJob>& job) {
        // A window that has gone takes no picture: the run abandons the capture.
        LXSession().qhy.List(LXMainWindowAlive(self) ? &self->m_qhyCapture : nullptr, job,
                             [self](const std::shared_ptr<QHYSaveJob>& saved, const std::string& text) {
                                 if (LXMainWindowAlive(self))
                                     self->QHYSaveDone(saved, text);
                             });
    });
}

void LXFrame::QHYSaveDone(const std::shared_ptr<QHYSaveJob>& job, const std::string& error)
{
    LXSession().qhy.Saved(job, error);
}

void LXFrame::RetireQHYCapture()
{
    LXSession().qhy.Retire(m_qhyCapture);
}
