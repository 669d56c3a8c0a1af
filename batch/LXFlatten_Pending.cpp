// Stand-in until flattening is built: a picture that asks for flattening is reported as not
// flattened, nothing is written and the header is left as it was.
#include "batch/LXFlatten.h"

#include "app/LXFileSettings.h"
#include "app/LXLogs.h"
#include "platform/LXNarrowText.h"

std::optional<LXFlattenResult> FlattenPicture(LXimage&, LXheader& header, LXFrame*)
{
    const LXfileSettings& settings = header.m_fileSettings;
    if (!settings.m_flattenOnCapture || settings.flats.m_flatsFile[0] == 0)
        return std::nullopt;
    LXFlattenResult result;
    result.fileName = LXLoadNarrow(settings.flats.flattenedFileName);
    result.message = "Flattening: not yet supported";
    result.code = 4;
    LogDiagnostic("FlattenPicture: not yet supported");
    return result;
}
