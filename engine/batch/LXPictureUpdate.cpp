#include "engine/batch/LXPictureUpdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXPictureConvert.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"

LXFileError LXWritePictureHeader(LXpicture& picture, const LXheader& header, bool whole)
{
    const wxString path = LXLoadNarrow(picture.m_path);
    LXheader written;
    written.CopyFrom(header);
    if (!whole) {
        const LXFileError rc = UpdateFileHeader(path, &written);
        if (rc == LXFE_OK)
            picture.m_header.CopyFrom(written);
        return rc;
    }
    // A new layout changes the stored view: the file is written anew from its own samples.
    LXimage samples(true);
    LXFileError rc = ReadPictureFile(path, &samples);
    if (rc == LXFE_FOREIGN_DNG)
        rc = LXFE_OK;
    if (rc != LXFE_OK)
        return rc;
    const LXFile services = wxGetApp().FileServices();
    LXpicture changed;
    changed.CopyFrom(picture);
    changed.m_header.CopyFrom(written);
    rc = ConvertZepToDng(&changed, &samples, services.m_colorFolder, services.m_toneFolder, services.m_thumbSide,
                         services.m_previewSide, services.m_greyView);
    if (rc != LXFE_OK)
        return rc;
    picture.m_header.CopyFrom(changed.m_header);
    picture.m_previewWidth = changed.m_previewWidth;
    picture.m_previewHeight = changed.m_previewHeight;
    picture.m_reducedBytes = changed.m_reducedBytes;
    picture.m_reducedWidth = changed.m_reducedWidth;
    picture.m_reducedHeight = changed.m_reducedHeight;
    // The thumbnails change places by value: std::swap would bind references to fields of the
    // packed picture record, which may lie off their types' alignment.
    std::uint8_t* const thumbnail = picture.m_thumbnail;
    const std::int32_t thumbBytes = picture.m_thumbBytes;
    const std::int16_t thumbStep = picture.m_thumbStep, thumbExtent = picture.m_thumbExtent;
    picture.m_thumbnail = changed.m_thumbnail;
    picture.m_thumbBytes = changed.m_thumbBytes;
    picture.m_thumbStep = changed.m_thumbStep;
    picture.m_thumbExtent = changed.m_thumbExtent;
    changed.m_thumbnail = thumbnail;
    changed.m_thumbBytes = thumbBytes;
    changed.m_thumbStep = thumbStep;
    changed.m_thumbExtent = thumbExtent;
    return LXFE_OK;
}

wxString LXPictureWriteFailure(const wxString& path, LXFileError rc)
{
    // A header is written in place when it fits, else through a copy beside the file: a file or
    // folder that may not be written is found as an opening that failed.
    const bool exists = wxFileName::FileExists(path);
    const bool writeFailed = rc == LXFE_HEADER_WRITE || rc == LXFE_PICTURE_WRITE || rc == LXFE_FILE_CREATE ||
                             rc == LXFE_DISK_SPACE || (rc == LXFE_FILE_OPEN && exists);
    if (!writeFailed)
        return LXFileErrorText(rc);
    struct stat st {};
    const long long bytes = exists && ::stat(path.fn_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    int error = LXWriteErrorOf(path, rc == LXFE_DISK_SPACE ? ENOSPC : 0, bytes);
    // The folder takes files, but the file itself is one the user made read-only.
    if (error == EIO && exists && ((st.st_mode & S_IWUSR) == 0 || ::access(path.fn_str(), W_OK) != 0))
        error = EACCES;
    return path + " " + LXCouldNotBeWritten(error);
}
