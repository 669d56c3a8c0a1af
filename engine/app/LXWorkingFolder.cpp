// The working folder, the listing of its picture files into the open-picture list, the
// last-capture copies of the metadata blocks, IPTC field copies and the rename and renumber
// target paths.
#include <algorithm>
#include <cstring>
#include <list>
#include <string>

#include "engine/app/LXApp.h"
#include "engine/app/LXAppPictures.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXFieldFits.h"
#include "ground/records/LXFileSettings.h"
#include "ground/records/LXFolderListing.h"
#include "ground/records/LXIptcMeta.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

bool LXAppPictures::SetWorkingFolder(const wxString& path)
{
    LXApp& app = static_cast<LXApp&>(*this);
    wxString folder = path;
    EnsureTrailingBackslash(folder);
    if (!LXFitsField(folder, sizeof app.m_workingPath)) {
        LXMessageBox("The folder path is too long to be stored:\n" + folder, "Invalid Folder", wxOK | wxCENTRE);
        return false;
    }
    LXStoreNarrow(app.m_workingPath, folder);
    app.m_workingFolder = LXLoadNarrow(app.m_workingPath);
    app.AddFolderHistory(app.m_workingFolder, 10135);
    return true;
}

int LXAppPictures::ListPictureFiles()
{
    std::list<LXpicture> listed;
    std::size_t next = 0;
    const int n = ListPictureSlice(m_fileList, next, StartPictureListing(), listed, m_unlistedPaths);
    return AdoptPictures(listed) ? n : 0;
}

std::size_t LXAppPictures::StartPictureListing()
{
    LXApp& app = static_cast<LXApp&>(*this);
    m_fileList.Clear();
    m_fileExtensions.Clear();
    m_unlistedPaths.Clear();
    for (const char* e : {"tif", "jpg", "zep", "dng", "bp"})
        m_fileExtensions.Add(e);
    if (app.m_workingFolder.empty())
        return 0;
    CollectFolderFiles(app.m_workingFolder);
    LXSortByFileNames(m_fileList);
    return m_fileList.size();
}

int LXAppPictures::ListPictureSlice(const wxArrayString& paths, std::size_t& next, std::size_t count,
                                    std::list<LXpicture>& into, wxArrayString& unlisted)
{
    int listed = 0;
    for (; next < paths.size() && count > 0; ++next, --count) {
        const wxString& path = paths[next];
        const wxString fileName = FileNamePart(path);
        const std::size_t dot = fileName.rfind('.');
        const wxString extension = dot == wxString::npos ? wxString() : fileName.substr(dot + 1);
        if (extension.CmpNoCase("tif") != 0 && extension.CmpNoCase("tiff") != 0 &&
            extension.CmpNoCase("dng") != 0 && extension.CmpNoCase("zep") != 0)
            continue;
        const wxString folder = FolderPart(path);
        // A picture whose texts do not fit its record is left out, never cut short into a
        // different path; the reader of the folder names it.
        if (!LXFitsField(path, sizeof(LXpicture::m_path)) || !LXFitsField(folder, sizeof(LXpicture::m_folder)) ||
            !LXFitsField(fileName, sizeof(LXpicture::m_fileName)) || !LXFitsField(extension, sizeof(LXpicture::m_extension))) {
            unlisted.Add(path);
            continue;
        }
        LXpicture& picture = into.emplace_back();
        LXStoreNarrow(picture.m_path, path);
        LXStoreNarrow(picture.m_folder, folder);
        LXStoreNarrow(picture.m_fileName, fileName);
        LXStoreNarrow(picture.m_extension, extension);
        ++listed;
    }
    return listed;
}

bool LXAppPictures::AdoptPictures(std::list<LXpicture>& listed)
{
    if (!m_pictures || App().m_pictureListLocked || !OnGuiThread("AdoptPictures"))
        return false;  // the list is being changed: the pictures wait for the next reading
    m_pictures->splice(m_pictures->end(), listed);
    NotePictureListChanged();
    return true;
}

void LXAppPictures::CopyMetadataBlocks(bool calibrateOnly)
{
    LXApp& app = static_cast<LXApp&>(*this);
    app.m_lastCalibrateSettings = app.m_calibrateSettings;
    if (calibrateOnly)
        return;
    app.m_lastFileSettings = app.m_fileSettings;
    app.m_lastIptcMeta = app.m_iptcMeta;
    // The last-capture copy of the working folder lives in the copy's capture folder text.
    std::memcpy(app.m_lastFileSettings.captureFolder, app.m_workingPath,
                sizeof app.m_lastFileSettings.captureFolder - 1);
    app.m_lastFileSettings.captureFolder[sizeof app.m_lastFileSettings.captureFolder - 1] = 0;
}

void LXAppPictures::SetSavedFileName(const wxString& name)
{
    LXApp& app = static_cast<LXApp&>(*this);
    LXStoreNarrow(app.m_fileSettings.fileBaseName, name);
    app.m_fileSettings.fileIptcSource = 0;
}

void LXAppPictures::CopyIptcFields(LXiptcMeta& target, const LXiptcMeta& source)
{
    // Fields 0 to 27 lie back to back from the Byline to the last keyword.
    const std::size_t from = offsetof(LXiptcMeta, m_byline);
    std::memcpy(reinterpret_cast<char*>(&target) + from, reinterpret_cast<const char*>(&source) + from,
                sizeof(LXiptcMeta) - from);
}

void LXAppPictures::SetIptcField(LXiptcMeta& record, int type, const wxString& text)
{
    if (type < 0 || type >= kLXIptcFieldCount || !kLXIptcFields[type].isText)
        return;  // Urgency is a number, and there is no field beyond Keyword 12
    const LXiptcFieldInfo& field = kLXIptcFields[type];
    char* slot = reinterpret_cast<char*>(&record) + field.offset;
    // A text shorter than its slot ends with a zero; one that fills it has none.
    const std::string utf8 = LXToUtf8Cut(text, field.maxChars);
    std::memset(slot, 0, field.slot);
    std::memcpy(slot, utf8.data(), utf8.size());
}

bool LXAppPictures::MakeRenamePath(const wxString& folder, const wxString& name, const wxString& extension,
                                   wxString& out)
{
    out = folder;
    EnsureTrailingBackslash(out);
    out += name + extension;
    return true;
}

bool LXAppPictures::MakeRenumberPath(const wxString& prefix, const wxString& folder, const wxString& number,
                                     const wxString& extension, wxString& out)
{
    out = folder;
    EnsureTrailingBackslash(out);
    wxString head = prefix;
    EnsureTrailingUnderscore(head);
    out += head + number;
    EnsureTrailingDot(out);
    out += extension;
    return true;
}
