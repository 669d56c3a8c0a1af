// Leftovers of writes that were cut short: every file the program writes goes to a temporary
// file beside it that is renamed over it when whole (platform/LXSafeWrite.h), and a process
// killed between the two leaves the temporary file behind. The next start removes them, only in
// the folders the program writes to and only under the names its writers make (and made in
// earlier versions), so that nothing else is ever touched.
#include <filesystem>
#include <system_error>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXInstanceLock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXSystem.h"
#include "engine/settings/LXSetTable.h"

namespace fs = std::filesystem;

namespace {

// Calls visit with the name of every plain file under folder (sub-folders included; links are
// not followed) and removes the file when visit says so. Returns the number removed.
template <class Visit>
int RemoveMatching(const wxString& folder, Visit&& visit)
{
    int removed = 0;
    if (folder.empty())
        return removed;
    std::error_code ec;
    fs::recursive_directory_iterator it(LXPathBytes(folder), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_symlink(typeError) || !it->is_regular_file(typeError))
            continue;
        if (!visit(LXPathFromBytes(it->path().filename().string())))
            continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError))
            ++removed;
    }
    return removed;
}

}  // namespace

int LXApp::RemoveWriteLeftovers()
{
    // Another copy of the program could be writing right now when the single-instance lock
    // could not be taken: its files are left alone then.
    if (m_instanceChecker == nullptr || !m_instanceChecker->Held())
        return 0;

    // The preferences folders: the temporary files of the preferences file and of the set files,
    // "<kind>Data.bin.tmpXXXXXX" (and the fixed ".tmp" of earlier versions).
    wxString prefsRoot = m_programFolder;
    EnsureTrailingBackslash(prefsRoot);
    prefsRoot += m_prefsFolderName + "_" + m_versionTag;
    int removed = RemoveMatching(prefsRoot, [this](const wxString& name) {
        for (const wxString& kind : m_kindNames) {
            if (kind.empty())
                continue;
            const wxString file = kind + "Data.bin";
            if (name == file + ".tmp" || LXIsReplacementOf(name, file))
                return true;
        }
        return false;
    });
    // The cameras' data: dark and gain frames ("....tif.tmp"), dark signatures ("....ads.tmp")
    // and parameter records ("....prm.tmp") of earlier versions.
    removed += RemoveMatching(m_dataFolder, [](const wxString& name) {
        const wxString lower = name.Lower();
        return lower.length() > 8 &&
               (lower.EndsWith(".tif.tmp") || lower.EndsWith(".ads.tmp") || lower.EndsWith(".prm.tmp"));
    });
    // Today's writers leave one pattern wherever they write: the program's own folders with
    // everything below them, and the pictures' folders.
    for (const wxString& folder : {prefsRoot, m_dataFolder, m_picturesRoot,
                                   m_baseFolder + m_picturesFolderName})
        removed += LXRemoveWriteLeftovers(folder, true);
    return removed;
}

int LXApp::RemoveFolderWriteLeftovers()
{
    if (m_instanceChecker == nullptr || !m_instanceChecker->Held())
        return 0;
    // Folders the user chose (pictures may be saved anywhere): only their own files, not what
    // lies below them.
    int removed = LXRemoveWriteLeftovers(m_workingFolder, false);
    const wxString capture = LXLoadNarrow(m_lastFileSettings.captureFolder);
    if (!capture.empty() && capture != m_workingFolder)
        removed += LXRemoveWriteLeftovers(capture, false);
    return removed;
}
