#include "engine/batch/LXBalanceSampling.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"
#include "engine/batch/LXPictureUpdate.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_Tiff.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTileCoding.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXSampleCheck.h"
#include "ground/records/LXPaths.h"
#include "ground/records/PMTRS_STX.h"

LXSampleBox LXBalanceSampleBox(int x, int y, int d, int width, int height)
{
    const int j = std::max((d + 1) / 2, 1);
    auto side = [&](int at, int size, int& from, int& to) {
        from = at - j;
        to = at + d - j;
        if (to > size - j) {
            from = size - j - d;
            to = size - j;
        }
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
    // A band captured as a raw picture is usually followed in the list by the picture developed
    // from it (same name and number, a TIFF of other samples and size): the captured band wins.
    int found = -1;
    int captured = -1;
    for (int i = 0; i < app.PictureCount(); ++i) {
        const LXpicture* picture = app.GetPicture(i);
        if (picture == nullptr || picture->NameNumber() != band)
            continue;
        found = i;
        if (picture->IsRawOrFlattenedTiff())
            captured = i;
    }
    return captured >= 0 ? captured : found;
}

namespace {

// The box of a picture stored in lossless-JPEG tiles, read from the tiles it touches alone. The
// balance jobs sample one small box of every picture of a set; decoding whole pictures for that
// costs hundreds of times what the few tiles under the box cost.
class BoxTileReader : public LXtiffFile {
public:
    static constexpr int kWholePicture = -1;

    // 0 with the tiles under the box decoded into image, a grid of whole tiles, and the box, cut
    // to the picture as a whole-picture read would cut it, in the grid's coordinates (inGrid);
    // kWholePicture when the file is not one 16-bit sample per pixel in tiles, or the box misses
    // the picture (the caller then reads it whole, as any other picture); a file error code
    // otherwise.
    int Read(const wxString& path, const LXSampleBox& box, LXimage& image, LXSampleBox& inGrid)
    {
        const wxString ext = wxFileName(path).GetExt().Lower();
        if (ext != "dng" && ext != "tif" && ext != "tiff")
            return kWholePicture;
        if (!Open(path, true, 0, &m_fileSize))
            return LXFE_FILE_OPEN;
        LXheader header;
        std::vector<LXtiffEntry> entries;
        if (const LXFileError rc = StartDirectory(entries, header))
            return CloseWith(rc);
        LXtiffDirectory dir;
        WalkDirectory(entries, dir, header);
        if (dir.compression != 7)
            return Whole();
        if (const LXFileError rc = TakePictureGeometry(dir, header))
            return CloseWith(rc);
        if (header.m_samplesPerPixel != 1 || header.m_bitsPerPixel != 16 || !dir.tileOffsets || !dir.tileCounts ||
            dir.tileWidth <= 0 || dir.tileHeight <= 0)
            return Whole();
        const int width = dir.width, height = dir.height;
        std::vector<std::uint32_t> offsets, counts;
        if (const LXFileError rc = TakeTileTable(*dir.tileOffsets, *dir.tileCounts, dir.tileWidth, dir.tileHeight, width,
                                                 height, offsets, counts))
            return CloseWith(rc);
        if (const LXFileError rc = CheckTilesHoldPicture(offsets, counts, static_cast<std::int64_t>(width) * height))
            return CloseWith(rc);
        const int x0 = std::max(box.xo, 0), x1 = std::min(box.xf, width);
        const int y0 = std::max(box.yo, 0), y1 = std::min(box.yf, height);
        if (x0 >= x1 || y0 >= y1)
            return Whole();

        const int across = (width + dir.tileWidth - 1) / dir.tileWidth;
        const int c0 = x0 / dir.tileWidth, c1 = (x1 - 1) / dir.tileWidth;
        const int r0 = y0 / dir.tileHeight, r1 = (y1 - 1) / dir.tileHeight;
        std::vector<std::uint32_t> boxOffsets, boxCounts;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const std::size_t tile = static_cast<std::size_t>(r) * across + c;
                boxOffsets.push_back(offsets[tile]);
                boxCounts.push_back(counts[tile]);
            }
        LXheader grid;
        grid.CopyFrom(header);
        grid.m_width = static_cast<std::int16_t>((c1 - c0 + 1) * dir.tileWidth);
        grid.m_height = static_cast<std::int16_t>((r1 - r0 + 1) * dir.tileHeight);
        grid.m_imageBytes = grid.m_width * grid.m_height * 2;
        if (image.SetupFromHeader(grid, false, true) != 0)
            return CloseWith(LXFE_FILE_BUFFER);
        const int rc = LXDecodeFileTiles(fileno(m_file), static_cast<std::uint64_t>(m_fileSize), boxOffsets, boxCounts,
                                         reinterpret_cast<std::uint16_t*>(image.m_pixels), grid.m_width, grid.m_height,
                                         dir.tileWidth, dir.tileHeight, 1);
        const int originX = c0 * dir.tileWidth, originY = r0 * dir.tileHeight;
        inGrid = {x0 - originX, x1 - originX, y0 - originY, y1 - originY};
        return CloseWith(static_cast<LXFileError>(rc));
    }

private:
    int Whole()
    {
        Close();
        return kWholePicture;
    }
};

}  // namespace

int LXSampleBandPicture(const LXpicture& picture, const LXSampleBox& box, double& mean, wxString& error)
{
    const wxString path = wxString::FromUTF8(picture.m_path, strnlen(picture.m_path, sizeof picture.m_path));
    LXimage image;
    LXSampleBox inImage = box;
    int rc = BoxTileReader().Read(path, box, image, inImage);
    if (rc == BoxTileReader::kWholePicture) {
        inImage = box;
        // Strips, and pictures the tile reading does not take: the whole picture.
        LXpicture copy;
        copy.CopyFrom(picture);
        LXtiffReader reader(path);
        rc = reader.ReadHeader(copy, copy.m_header);
        if (rc == LXFE_FOREIGN_DNG)
            rc = LXFE_OK;
        if (rc == LXFE_OK && image.SetupFromHeader(copy.m_header, false, true) != 0)
            rc = LXFE_FILE_BUFFER;
        if (rc == LXFE_OK)
            rc = reader.ReadPicture(copy, image);
    }
    if (rc != LXFE_OK) {
        error = LXFileErrorMessage(rc, path);
        return -1;
    }
    return CheckSampleRaw(picture, image, inImage.xo, inImage.xf, inImage.yo, inImage.yf, mean);
}

bool LXStoreBalancePoint(LXpicture& picture, int x, int y, wxString* why)
{
    PMTRS_STX* params = picture.m_header.m_params;
    if (params == nullptr || !picture.IsRawOrFlattenedTiff()) {
        if (why != nullptr)
            *why = LXFileErrorText(LXFE_FILE_TYPE);
        return false;
    }
    const std::uint16_t oldX = params->wBalanceX, oldY = params->wBalanceY;
    params->wBalanceX = static_cast<std::uint16_t>(x);
    params->wBalanceY = static_cast<std::uint16_t>(y);
    const int result = CheckHeaderDifferencesAndWarn(&picture);
    if (result == LXFE_FILE_DATA || result == LXFE_FILE_BUFFER) {
        params->wBalanceX = oldX;
        params->wBalanceY = oldY;
        // The check reads the file, writes its header and reads it back; the file was read just
        // before to sample it, so what failed is the write, for the reason its folder or the file
        // itself shows.
        if (why != nullptr)
            *why = LXPictureWriteFailure(LXLoadNarrow(picture.m_path), LXFE_HEADER_WRITE);
        return false;
    }
    return true;
}

namespace {

void AppendBalanceLog(const char* suffix, const wxString& text)
{
    LXApp& app = wxGetApp();
    wxString folder;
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

wxString LXWhiteSetPath(const wxString& caption)
{
    LXApp& app = wxGetApp();
    const LXcalibrateSettings& cal = app.m_calibrateSettings;
    wxString folder = wxString::FromUTF8(cal.whiteBalanceFolder, strnlen(cal.whiteBalanceFolder, sizeof cal.whiteBalanceFolder));
    EnsureTrailingBackslash(folder);
    if (!FolderExists(folder)) {
        LXMessageBox("Folder does not exist: " + folder, caption, wxOK | wxICON_INFORMATION);
        // The program's data folder stands in for a folder that is gone.
        folder = LXProgramDataRoot();
        EnsureTrailingBackslash(folder);
    }
    return folder + wxString::FromUTF8(cal.whiteBalanceFile, strnlen(cal.whiteBalanceFile, sizeof cal.whiteBalanceFile));
}
