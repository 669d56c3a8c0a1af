/*
 * Recognises settings files by name, checks that a file's size suits its kind, and copies one file
 * over another. The file id links the steps: it comes from the name, selects the record size and
 * so decides which sizes are accepted. Only sizes are checked, never the contents of the records.
 */
#include "engine/settings/LXPrefsFiles.h"

#include <vector>

#include <wx/filename.h>

#include "engine/app/LXPrefsBlocks.h"
#include "engine/nshot/NShotRecords.h"
#include "engine/settings/LXCaptureSet.h"
#include "engine/settings/LXCropSet.h"
#include "engine/settings/LXCustomMeta.h"
#include "engine/settings/LXDeveloperSet.h"
#include "engine/settings/LXFolderSet.h"
#include "engine/settings/LXGraphicSet.h"
#include "engine/settings/LXIptcMetaList.h"
#include "engine/settings/LXMeasureSet.h"
#include "engine/settings/LXRangeSet.h"
#include "engine/settings/LXSetTable.h"
#include "engine/settings/LXSharpenSet.h"

namespace {

// Only ids listed here can be recognised by name, so a new kind of file needs an entry here as
// well as a record size below.
constexpr int kFileIds[] = {kLXFileOptions, kLXFileNShot,   kLXFileNLight,  kLXFileCapture, kLXFileFactory,
                            kLXFileCustom,  kLXFileIptc,    kLXFileCrop,    kLXFileMeasure, kLXFileSharpen,
                            kLXFileMeter,   kLXFileOverlay, kLXFileOutput,  kLXFileFolders};

// The options file holds one block instead of a set table and has its own kind name.
wxString KindOf(int fileId)
{
    return fileId == kLXFileOptions ? wxString("ZP_Options_V03") : LXSetKindName(fileId);
}

}  // namespace

// The name must match exactly, without a folder part; 0 means no known file. N-shot files are
// reported under the alias id, which is why the size functions below accept both ids.
int LXPrefsFileIdOfName(const wxString& fileName)
{
    for (const int id : kFileIds)
        if (fileName == KindOf(id) + "Data.bin")
            return id == kLXFileNShot ? kLXFileNShotAlias : id;
    return 0;
}

std::size_t LXPrefsRecordSize(int fileId)
{
    switch (fileId) {
    case kLXFileOptions: return kLXPrefsFileSize;
    case kLXFileNShotAlias:
    case kLXFileNShot: return sizeof(NShotTable);
    case kLXFileNLight: return sizeof(NLightSet);
    case kLXFileCapture: return sizeof(LXcaptureSet);
    case kLXFileFactory: return sizeof(LXdeveloperSet);
    case kLXFileCustom: return sizeof(LXcustomMeta);
    case kLXFileIptc: return sizeof(LXiptcMeta);
    case kLXFileCrop: return sizeof(LXcropSet);
    case kLXFileMeasure: return sizeof(LXmeasureSet);
    case kLXFileSharpen: return sizeof(LXsharpenSet);
    case kLXFileMeter: return sizeof(LXrangeSet);
    case kLXFileOverlay: return sizeof(LXgraphicSet);
    case kLXFileOutput:
    case kLXFileFolders: return sizeof(LXfolderSet);
    default: return 0;
    }
}

bool LXPrefsSizeFits(int fileId, std::uintmax_t size, wxString& why)
{
    const std::size_t unit = LXPrefsRecordSize(fileId);
    // An unknown id has no size rule and is accepted. Returning here also keeps a zero unit out of
    // the remainder below.
    if (unit == 0)
        return true;
    const wxString kind = KindOf(fileId);
    if (fileId == kLXFileOptions) {
        if (size == unit)
            return true;
        why = wxString::Format("%s must hold %zu bytes; this file holds %ju.", kind, unit, size);
        return false;
    }
    if (fileId == kLXFileNShot || fileId == kLXFileNShotAlias) {
        // Widened so that the product has the type that %ju expects in the message.
        const std::uintmax_t whole = unit * static_cast<std::uintmax_t>(kNShotTableCount);
        if (size == whole)
            return true;
        why = wxString::Format("%s must hold %d tables (%ju bytes); this file holds %ju bytes.", kind,
                               kNShotTableCount, whole, size);
        return false;
    }
    // Zero needs its own test because its remainder is 0 too. With developer records of 246 bytes,
    // 7380 passes as 30 records and 7381 is refused.
    if (size > 0 && size % unit == 0)
        return true;
    why = wxString::Format("%s must hold whole records of %zu bytes; this file holds %ju bytes.", kind, unit,
                           size);
    return false;
}

bool LXCopyPrefsFile(const wxString& from, const wxString& to, int fileId, wxString& why)
{
    std::vector<std::uint8_t> bytes;
    // An Ok read alone is not enough: the source must also exist, so a missing file is never
    // copied as an empty one.
    if (LXReadWholeFile(from, bytes) != LXSetReadResult::Ok || !LXSetFileExists(from)) {
        why = "The file could not be read.";
        return false;
    }
    // Id 0 skips the size check. Every check comes before the write, so a refused source leaves
    // the target untouched, and why already holds the reason.
    if (fileId != 0 && !LXPrefsSizeFits(fileId, bytes.size(), why))
        return false;
    if (!LXWriteFileReplacing(to, bytes.data(), bytes.size())) {
        why = "The copy could not be written.";
        return false;
    }
    return true;
}
