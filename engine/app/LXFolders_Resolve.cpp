// Folder resolution: the capture, processed, low-resolution, flats, flattened and target folders
// built from their base folders, the automatic sub-folder selectors and the tile settings.
#include <string>
#include <vector>

#include "engine/app/LXApp.h"
#include "engine/app/LXAppPictures.h"
#include "engine/app/LXApp_WUtils.h"
#include "ground/records/LXDates.h"
#include "ground/records/LXFileSettings.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

enum class FolderKind { Capture, Processed, Lowres, Flats, Flattened, Target };

// Which selector codes a folder kind accepts: firstSecond for positions 0 and 1, third for
// position 2. A code in endsAfter closes the path, and later positions are not read.
struct SelectorRules {
    std::vector<int> firstSecond;
    std::vector<int> third;
    std::vector<int> endsAfter;
};

// The codes are those of the switch in AppendSubfolders: 1 client, 2 daily, 3 raw, 4
// low-resolution, 5 processed, 6 flats, 7 flattened, 8 target. The client and daily levels are
// accepted only in the first two positions.
SelectorRules RulesFor(FolderKind kind)
{
    switch (kind) {
    case FolderKind::Capture:
        return {{1, 2, 3, 6, 8}, {3, 6, 8}, {3, 6, 8}};
    case FolderKind::Processed:
        return {{1, 2, 5}, {5}, {5}};
    case FolderKind::Lowres:
        return {{1, 2, 4}, {4}, {4}};
    case FolderKind::Flats:
        return {{1, 2, 6}, {6}, {6}};
    case FolderKind::Flattened:
        return {{1, 2, 7}, {7}, {7}};
    case FolderKind::Target:
        // Here 8 does not end the path, unlike in the capture rules, so client or daily levels may
        // follow the target folder.
        return {{1, 2, 3, 8}, {8}, {3}};
    }
    // Reached only by a value outside the enumeration; empty rules accept no code, so no
    // sub-folder is added.
    return {{}, {}, {}};
}

bool Contains(const std::vector<int>& list, int value)
{
    for (int v : list)
        if (v == value)
            return true;
    return false;
}

// Stores a resolved folder into a record's text field when it fits whole.
bool StoreFolderField(char* field, std::size_t size, const wxString& folder)
{
    // The field also needs a terminating zero: one of 10 bytes takes at most 9 bytes of UTF-8. A
    // longer path is refused rather than cut, since a cut path would name another folder, and the
    // field keeps its former text.
    if (std::string(folder.utf8_str()).size() >= size) {
        LXMessageBox("The folder path is too long to be stored:\n" + folder, "Invalid Folder",
                     wxOK | wxCENTRE);
        return false;
    }
    LXStoreNarrow(field, size, folder);
    return true;
}

}  // namespace

// Turns free text into a single folder name, so that a client name or serial cannot add levels to
// the path or leave it.
wxString LXAppPictures::CleanNamePart(const wxString& text) const
{
    const LXApp& app = static_cast<const LXApp&>(*this);
    wxString clean = text;
    for (const wxString& bad : app.m_badNameChars)
        if (!bad.empty())
            clean.Replace(bad, "_");
    // Both separators are replaced whether or not m_badNameChars lists them: "A/B" becomes "A_B",
    // one level instead of two.
    clean.Replace("/", "_");
    clean.Replace("\\", "_");
    // These two names mean the folder itself and its parent. They become "_" and "__", keeping
    // their length.
    if (clean == "." || clean == "..")
        clean = wxString('_', clean.length());
    return clean;
}

// Adds the tile as a folder level of its own: column 3, row 7 under "Job" gives a sub-folder
// "C03R07", or "R07C03" with the row first.
void LXAppPictures::AppendTileSubfolder(const LXfileSettings& settings, wxString& folder) const
{
    EnsureTrailingBackslash(folder);
    const int column = settings.tileColumn, row = settings.tileRow;
    folder += settings.tileRowFirst ? wxString::Format("R%02dC%02d", row, column)
                                    : wxString::Format("C%02dR%02d", column, row);
    folder += kLXSep;
}

// Joins the tile to the last folder name instead of adding a level: "Job" with column 3, row 7
// becomes "JobC03R07". The trailing separator has to go first, or the tile would start a new
// level.
void LXAppPictures::AppendTileToFolderName(const LXfileSettings& settings, wxString& folder) const
{
    StripTrailingBackslash(folder);
    const int column = settings.tileColumn, row = settings.tileRow;
    folder += settings.tileRowFirst ? wxString::Format("R%02dC%02d", row, column)
                                    : wxString::Format("C%02dR%02d", column, row);
    folder += kLXSep;
}

namespace {

// Appends the automatic sub-folders of one kind of folder.
void AppendSubfolders(const LXAppPictures& self, const LXApp& app, FolderKind kind,
                      const std::uint8_t (&parts)[3], const LXfileSettings& r,
                      const LXfileSettings& working, wxString& folder)
{
    const SelectorRules rules = RulesFor(kind);
    // The edition decides the form of the date and time tag. The stored signed time is passed on
    // as unsigned.
    const auto tags = [&app](std::int32_t time) {
        wxString text;
        if (app.m_edition == 2)
            DateTimeTags(static_cast<std::uint32_t>(time), text);
        else
            DateTimeTagsYmd(static_cast<std::uint32_t>(time), text);
        return text;
    };
    // The serial getter is optional: when it is unset or returns an empty text, no level is added,
    // not even a separator.
    const auto serialLevel = [&self]() {
        const wxString serial =
            self.m_cameraRoute.cameraSerial ? self.m_cameraRoute.cameraSerial() : wxString();
        return serial.empty() ? wxString() : self.CleanNamePart(serial) + kLXSep;
    };
    for (int i = 0; i < 3; ++i) {
        const int code = parts[i];
        // A code the position does not accept is passed over without ending the path: in the
        // capture rules, parts 4, 1, 3 still give client and raw folder.
        if (!Contains(i < 2 ? rules.firstSecond : rules.third, code))
            continue;
        // Where the client and daily texts come from.
        const LXfileSettings* source = &r;
        const LXfileSettings* test = &r;
        // Low-resolution folders take their names from the working settings. Processed folders do
        // so only from the second position on; their first position uses the given record.
        if (kind == FolderKind::Lowres || (kind == FolderKind::Processed && i > 0))
            source = &working;
        // test decides which client field is read, source supplies its text. For processed folders
        // they can be different records: the choice then comes from r and the text from working.
        if (kind == FolderKind::Lowres)
            test = &working;
        switch (code) {
        case 1: {
            const wxString client = test->clientNameSource == 1 ? LXLoadNarrow(source->iptcClientName)
                                                                : LXLoadNarrow(source->clientName);
            // An empty name adds no level, so the path gets no doubled separator.
            if (!client.empty())
                folder += self.CleanNamePart(client) + kLXSep;
            break;
        }
        case 2: {
            const wxString daily = LXLoadNarrow(source->dailyFolderName);
            if (!daily.empty())
                folder += self.CleanNamePart(daily) + kLXSep;
            break;
        }
        case 3:
            folder += app.m_rawFolderName + kLXSep;
            break;
        case 4:
            folder += app.m_lowresFolderName + kLXSep;
            break;
        case 5:
            folder += app.m_processedFolderName + kLXSep;
            break;
        case 6:
            // Two levels: the plain folder, then one with the same name and the time tag. With the
            // name "Flats" this gives "Flats", and in it "Flats_" plus the tag.
            folder += app.m_flatsFolderName + kLXSep + app.m_flatsFolderName + "_" + tags(r.flatsFolderTime);
            // Only captures go one level deeper, by camera serial; for the flats kind the path
            // ends at the tag without a separator.
            if (kind == FolderKind::Capture)
                folder += kLXSep + serialLevel();
            break;
        case 7:
            folder += app.m_flattenedFolderName + kLXSep;
            break;
        case 8:
            folder += app.m_targetFolderName + kLXSep + app.m_targetFolderName + "_" + tags(r.targetFolderTime);
            if (kind == FolderKind::Capture)
                folder += kLXSep + serialLevel();
            else if (i == 0)
                folder += kLXSep;
            break;
        default:
            break;
        }
        // This break leaves the loop, those above only the switch. Capture parts 3, 1, 2 therefore
        // give the raw folder alone.
        if (Contains(rules.endsAfter, code))
            break;
    }
}

// Builds the path in a fixed order: base, automatic sub-folders, tile joined to the last name,
// tile level. The tile steps work on the end of the path, so they must come after the sub-folders.
wxString ResolveKind(const LXAppPictures& self, const LXApp& app, FolderKind kind, const char* base,
                     std::size_t baseSize, std::uint8_t autoOn, const std::uint8_t (&parts)[3],
                     const LXfileSettings& r, const LXfileSettings& working)
{
    wxString folder = LXLoadNarrow(base, baseSize);
    EnsureTrailingBackslash(folder);
    if (autoOn)
        AppendSubfolders(self, app, kind, parts, r, working, folder);
    // Needs the automatic sub-folders switched on; with them off, the tile is not joined to the
    // name of the base folder.
    if (r.tileInFolderName && autoOn && app.m_edition != 2)
        self.AppendTileToFolderName(r, folder);
    // Independent of the step above: with both on, the tile appears twice, as in "JobC03R07" with
    // "C03R07" inside it.
    if (r.tileFolders && app.m_edition != 2)
        self.AppendTileSubfolder(r, folder);
    return folder;
}

}  // namespace

// The result goes only to m_captureFolderPath; no record field is written, so nothing can fail to
// fit and the answer is always true.
bool LXAppPictures::ResolveCaptureFolder(LXfileSettings* settings)
{
    LXApp& app = static_cast<LXApp&>(*this);
    const LXfileSettings& r = settings != nullptr ? *settings : app.m_fileSettings;
    app.m_captureFolderPath = ResolveKind(*this, app, FolderKind::Capture, r.captureBase,
                                          sizeof r.captureBase, r.captureAuto, r.captureParts, r,
                                          app.m_fileSettings);
    return true;
}

// Writes the path back into the record it was given, or into the application's own settings for
// null.
bool LXAppPictures::ResolveProcessedFolder(LXfileSettings* settings)
{
    LXApp& app = static_cast<LXApp&>(*this);
    LXfileSettings& r = settings != nullptr ? *settings : app.m_fileSettings;
    app.m_processedFolderPath = ResolveKind(*this, app, FolderKind::Processed, r.processedBase,
                                            sizeof r.processedBase, r.processedAuto, r.processedParts,
                                            r, app.m_fileSettings);
    // m_processedFolderPath is already set when the store is tried. On false it holds the new path
    // while the record keeps the old one; the resolvers below work the same way.
    return StoreFolderField(r.processedPath, sizeof r.processedPath, app.m_processedFolderPath);
}

// Base, selectors and tile come from the given record, but client and daily names from the
// application's settings, even when another record is passed.
bool LXAppPictures::ResolveLowresFolder(LXfileSettings* settings)
{
    LXApp& app = static_cast<LXApp&>(*this);
    LXfileSettings& r = settings != nullptr ? *settings : app.m_fileSettings;
    app.m_lowresFolderPath = ResolveKind(*this, app, FolderKind::Lowres, r.lowresBase,
                                         sizeof r.lowresBase, r.lowresAuto, r.lowresParts, r,
                                         app.m_fileSettings);
    return StoreFolderField(r.lowresPath, sizeof r.lowresPath, app.m_lowresFolderPath);
}

bool LXAppPictures::ResolveFlatsFolder(LXfileSettings* settings, LXflatsSettings* flats)
{
    LXApp& app = static_cast<LXApp&>(*this);
    const LXfileSettings& r = settings != nullptr ? *settings : app.m_fileSettings;
    // Without flats, the application's own flats settings are read and written, also when settings
    // names another record.
    LXflatsSettings& f = flats != nullptr ? *flats : app.m_fileSettings.flats;
    app.m_flatsFolderPath = ResolveKind(*this, app, FolderKind::Flats, f.flatsBase, sizeof f.flatsBase,
                                        f.flatsAuto, f.flatsParts, r, app.m_fileSettings);
    return StoreFolderField(f.flatsFolderPath, sizeof f.flatsFolderPath, app.m_flatsFolderPath);
}

// Takes base and selectors from the flats settings, and names and tile from the file settings; the
// two arguments default independently.
bool LXAppPictures::ResolveFlattenedFolder(LXfileSettings* settings, LXflatsSettings* flats)
{
    LXApp& app = static_cast<LXApp&>(*this);
    const LXfileSettings& r = settings != nullptr ? *settings : app.m_fileSettings;
    LXflatsSettings& f = flats != nullptr ? *flats : app.m_fileSettings.flats;
    app.m_flattenedFolderPath = ResolveKind(*this, app, FolderKind::Flattened, f.flattenedBase,
                                            sizeof f.flattenedBase, f.flattenedAuto, f.flattenedParts,
                                            r, app.m_fileSettings);
    return StoreFolderField(f.flattenedFolderPath, sizeof f.flattenedFolderPath,
                            app.m_flattenedFolderPath);
}

bool LXAppPictures::ResolveTargetFolder(LXfileSettings* settings)
{
    LXApp& app = static_cast<LXApp&>(*this);
    const LXfileSettings& r = settings != nullptr ? *settings : app.m_fileSettings;
    // Base, selectors and stored path belong to the application's calibration settings whatever
    // record is passed; settings supplies only the names, the folder times and the tile.
    LXcalibrateSettings& c = app.m_calibrateSettings;
    app.m_targetFolderPath = ResolveKind(*this, app, FolderKind::Target, c.targetBase, sizeof c.targetBase,
                                         c.targetAuto, c.targetParts, r, app.m_fileSettings);
    return StoreFolderField(c.targetFolderPath, sizeof c.targetFolderPath, app.m_targetFolderPath);
}
