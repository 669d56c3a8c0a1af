/*
 * Fits a sampling square around a point, averages raw samples in it and records the point in a
 * picture's develop record. Sampling reads the picture's file afresh, using the box computed
 * beforehand; storing the point is a separate step that can be rolled back. The log writers share
 * one helper that picks the daily file.
 */
#include "batch/LXBalanceSampling.h"

#include <algorithm>
#include <cstdio>

#include "app/LXApp.h"
#include "app/LXLogs.h"
#include "files/LXFile.h"
#include "files/LXTiffReader.h"
#include "processing/LXSampleCheck.h"
#include "records/PMTRS_STX.h"

LXSampleBox LXBalanceSampleBox(int x, int y, int d, int width, int height)
{
    // The margin is half the side rounded up, at least 1: d = 5 gives 3, so a point at 50 spans 47
    // to 52.
    const int j = std::max((d + 1) / 2, 1);
    auto side = [&](int at, int size, int& from, int& to) {
        from = at - j;
        to = at + d - j;
        if (to > size - j) {
            from = size - j - d;
            to = size - j;
        }
        // Tested last, so the low margin wins when both cannot hold: d = 5 in a size of 6 gives 3
        // to 8, then clamped to 3 to 6.
        if (from < j) {
            from = j;
            to = j + d;
        }
        // A picture too small for the margins: the box is what lies inside it.
        from = std::clamp(from, 0, std::max(size, 0));
        to = std::clamp(to, from, std::max(size, 0));
    };
    LXSampleBox box;
    side(x, width, box.xo, box.xf);
    side(y, height, box.yo, box.yf);
    return box;
}

int LXFindBandPicture(LXApp& app, int band)
{
    int found = -1;
    for (int i = 0; i < app.PictureCount(); ++i) {
        const LXpicture* picture = app.GetPicture(i);
        // There is no early exit, so the last match wins.
        if (picture != nullptr && picture->NameNumber() == band)
            found = i;
    }
    return found;
}

int LXSampleBandPicture(const LXpicture& picture, const LXSampleBox& box, double& mean, wxString& error)
{
    const wxString path = wxString::FromUTF8(picture.m_path, strnlen(picture.m_path, sizeof picture.m_path));
    // The header is read into a copy, not into the caller's picture.
    LXpicture copy;
    copy.CopyFrom(picture);
    LXtiffReader reader(path);
    LXFileError rc = reader.ReadHeader(copy, copy.m_header);
    if (rc == LXFE_FOREIGN_DNG)
        rc = LXFE_OK;
    LXimage image;
    if (rc == LXFE_OK && image.SetupFromHeader(copy.m_header, false, true) != 0)
        rc = LXFE_FILE_BUFFER;
    if (rc == LXFE_OK)
        rc = reader.ReadPicture(copy, image);
    // Only file failures set the error text; the sampler's own result is returned without one.
    if (rc != LXFE_OK) {
        error = LXFileErrorMessage(rc, path);
        return -1;
    }
    return CheckSampleRaw(copy, image, box.xo, box.xf, box.yo, box.yf, mean);
}

bool LXStoreBalancePoint(LXpicture& picture, int x, int y)
{
    PMTRS_STX* params = picture.m_header.m_params;
    if (params == nullptr || !picture.IsRawOrFlattenedTiff())
        return false;
    const std::uint16_t oldX = params->wBalanceX, oldY = params->wBalanceY;
    params->wBalanceX = static_cast<std::uint16_t>(x);
    params->wBalanceY = static_cast<std::uint16_t>(y);
    const int result = CheckHeaderDifferencesAndWarn(&picture);
    // Only these two results restore the old point; any other keeps the new one and returns true.
    if (result == LXFE_FILE_DATA || result == LXFE_FILE_BUFFER) {
        params->wBalanceX = oldX;
        params->wBalanceY = oldY;
        return false;
    }
    return true;
}

namespace {

void AppendBalanceLog(const char* suffix, const wxString& text)
{
    LXApp& app = wxGetApp();
    wxString folder;
    // Without a log folder the text is silently dropped.
    if (!GetDailyLogsFolder(folder, app.m_baseFolder))
        return;
    LXAppendToLog(folder + DailyLogStamp(app.m_edition) + suffix, text);
}

}  // namespace

void WriteLightBalanceLog(const wxString& text)
{
    AppendBalanceLog("_LightBalance.log", text);
}

void WriteWhiteBalanceLog(const wxString& text)
{
    AppendBalanceLog("_WhiteBalance.log", text);
}
