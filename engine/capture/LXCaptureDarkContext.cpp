/*
 * Turns the camera back's record, its parameter record and the application's switches into the
 * context the dark selection works on. Camera values and switches are copied once, at
 * construction, so a later change to them needs a new context. The parameter record and the
 * application are only referred to and must outlive it.
 */
#include "engine/capture/LXCaptureDarkContext.h"

#include <algorithm>

#include "engine/app/LXApp.h"
#include "engine/app/LXMainWindow.h"
#include "ground/records/LXDates.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/platform/LXNarrowText.h"

CaptureDarkContext::CaptureDarkContext(LXApp& app, CameraRecord& record, PMTRS_STX& params)
{
    camera.paramFolder = LXLoadNarrow(record.paramFolder);
    camera.serial = LXLoadNarrow(params.achCameraSN);
    camera.sensorCode = wxString::FromUTF8(zpRecordSensorCode(record));
    camera.width = record.width;
    camera.height = record.height;
    camera.largeWidth = record.largeWidth;
    camera.largeHeight = record.largeHeight;
    // A tap count below 1 counts as 1: a record with 0 by 2 taps is passed on as 1 by 2.
    camera.tapsX = std::max(record.tapsX, 1);
    camera.tapsY = std::max(record.tapsY, 1);
    camera.exposure = LXRecordExposure(record).load();
    camera.largeSensor = record.largeSensor;
    settings.clampOnCapture = app.clampOnCapture;
    settings.dynamicDark = app.dynamicDark;
    ctx.params = &params;
    ctx.camera = &camera;
    ctx.settings = &settings;
    ctx.io = &io;
    ctx.listFiles = [&app](const wxString& folder, const wxString& pattern, const wxString& text,
                           wxArrayString& names) { return app.ListFilesContaining(folder, pattern, text, names); };
    ctx.captureSignature = [&app] { return app.m_frame != nullptr && app.m_frame->CaptureDarkSignature(true); };
    ctx.refreshPanes = [&app] {
        if (app.m_frame != nullptr)
            app.m_frame->RefreshPanes();
    };
    ctx.closing = [&app] { return app.m_quitting != 0; };
    // The mark lives in the session, not here, so it carries over from one short-lived context to
    // the next.
    ctx.toldMissing = &LXSession().toldMissingSignature;
    ctx.now = [] { return static_cast<std::int32_t>(GetTimeStamp()); };
}

bool LXFollowCameraDarkChoice(LXApp& app)
{
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0 || devices == nullptr || devices->count == 0 ||
        record == nullptr || params == nullptr)
        return false;
    CaptureDarkContext dark(app, *record, *params);
    // The sensor's rule may overrule the switch; its result goes back into the settings first,
    // because the context points at them.
    dark.settings.dynamicDark = LXDynamicDarkOfCamera(dark.camera, dark.settings.dynamicDark);
    app.dynamicDark = dark.settings.dynamicDark;
    params->darkDynamic = dark.settings.dynamicDark;
    // The dynamic road returns the selector's own answer, the standard one true regardless.
    if (dark.settings.dynamicDark != 0)
        return SelectDynamicDark(dark.ctx, false);
    SelectStandardDark(dark.ctx);
    return true;
}
