/*
 * Passes one picture's folders, formats and develop settings on to another picture's header, and
 * turns lighting text into table entries. LXMakeChangeReference gathers what the source picture
 * gives; LXCarryChange applies it to a target, working out both derived-file paths on a copy
 * before the header changes. The reference points at the source's parameter record instead of
 * copying it, so that record must outlive the reference. Lighting takes two steps: LXParseLighting
 * fills a plain result, which LXStoreShotLighting writes into one shot.
 */
#include "engine/batch/LXChangeProps.h"

#include <cstdlib>
#include <cstring>

#include "engine/app/LXApp_WUtils.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXToneCurves.h"
#include "ground/records/LXPaths.h"

std::size_t LXNarrowLength(const wxString& text)
{
    // Counts UTF-8 bytes, not characters: "ä.tif" has 5 characters but takes 6 bytes of a field.
    return std::strlen(text.utf8_str().data());
}

bool LXStoreWhole(char* field, std::size_t room, const wxString& text)
{
    // A text of exactly room bytes still fits, because the field has one more byte for the
    // terminating zero.
    if (LXNarrowLength(text) > room)
        return false;
    return LXStoreNarrow(field, room + 1, text);
}

wxString LXExtensionForFormat(const wxString& ext, std::uint8_t format)
{
    const wxString lower = ext.Lower();
    // With format 1, "JPEG" stays as it is and "tif" becomes "jpg"; with format 0, "TIFF" stays
    // and "jpg" becomes "tif".
    if (format != 0)
        return lower == "jpg" || lower == "jpeg" ? ext : wxString("jpg");
    return lower == "tif" || lower == "tiff" ? ext : wxString("tif");
}

LXpathParts LXSplitPath(const wxString& path)
{
    LXpathParts parts;
    parts.folder = FolderPart(path);
    const wxString file = FileNamePart(path);
    // Searched from the right, so "a.b.tif" splits into the name "a.b" and the extension "tif". A
    // file name without a dot gives an empty extension.
    const int dot = file.Find('.', true);
    parts.name = dot == wxNOT_FOUND ? file : file.Left(static_cast<std::size_t>(dot));
    parts.ext = dot == wxNOT_FOUND ? wxString() : file.Mid(static_cast<std::size_t>(dot) + 1);
    return parts;
}

wxString LXJoinPath(wxString folder, const wxString& name, const wxString& ext)
{
    EnsureTrailingBackslash(folder);
    wxString path = folder + name;
    EnsureTrailingDot(path);
    return path + ext;
}

LXchangeReference LXMakeChangeReference(const LXheader& reference)
{
    LXchangeReference r;
    const LXfileSettings& s = reference.m_fileSettings;
    const LXpathParts processed = LXSplitPath(LXLoadNarrow(s.processedPath));
    const LXpathParts lowres = LXSplitPath(LXLoadNarrow(s.lowresPath));
    r.folder = processed.folder;
    r.ext = processed.ext;
    r.lowFolder = lowres.folder;
    r.lowExt = lowres.ext;
    r.format = s.processedFormat;
    r.lowFormat = s.lowresFormat;
    r.params = reference.m_params;
    return r;
}

void LXRebuildToneAndColour(PMTRS_STX& record)
{
    // The sectors are computed from parColor and the tone table from parDens and parPush, so these
    // fields must hold their new values before the call.
    ComposeParName(record);
    SetColorSectors(record.parColor, record);
    ComputeToneLut(record.parDens, record.parPush, record.asiToneLut);
}

namespace {

// One derived file's new path and folder base. A picture whose file already lies in the
// reference folder keeps its path (in mode 2 its extension follows the format byte); one in
// another folder moves there with its own name. An empty reference folder carries nothing.
bool CarryPath(char* pathField, std::size_t pathRoom, char* baseField, const wxString& refFolder,
               const wxString& refExt, int mode, std::uint8_t format, const char* what, wxString& error)
{
    const wxString path = LXLoadNarrow(pathField, pathRoom + 1);
    if (refFolder.empty() || path.empty())
        return true;
    const LXpathParts own = LXSplitPath(path);
    wxString newPath = path;
    wxString newBase;
    // With a reference folder C:\new\, extension "tif" and format 1, C:\old\p1.tif becomes
    // C:\new\p1.jpg in mode 2 and C:\new\p1.tif in mode 1. newBase is filled in this branch only;
    // while it is empty, the stored base stays.
    if (own.folder != refFolder) {
        newPath = LXJoinPath(refFolder, own.name, mode == 2 ? LXExtensionForFormat(refExt, format) : own.ext);
        newBase = refFolder;
        KeepDriveRoot(newBase);
    } else if (mode == 2) {
        newPath = LXJoinPath(own.folder, own.name, LXExtensionForFormat(own.ext, format));
    }
    // Both lengths are checked before either text is stored, so a base that is too long cannot
    // leave a new path beside an old base.
    if (LXNarrowLength(newPath) > pathRoom || LXNarrowLength(newBase) > kLXfolderBaseRoom) {
        error = wxString::Format("The new %s path is too long: %s", what, newPath);
        return false;
    }
    LXStoreWhole(pathField, pathRoom, newPath);
    if (!newBase.empty())
        LXStoreWhole(baseField, kLXfolderBaseRoom, newBase);
    return true;
}

template <std::size_t N>
void CopyPropText(char (&to)[N], const char (&from)[N])
{
    // Copies the whole array and then forces a zero into its last byte, so a source without a
    // terminator still gives a terminated text of at most N - 1 bytes. Both arrays share N, so
    // fields of different size do not compile.
    std::memcpy(to, from, N);
    to[N - 1] = 0;
}

}  // namespace

bool LXCarryChange(const LXchangeReference& reference, int mode, bool layoutChanged, LXheader& header,
                   wxString& error)
{
    // Mode 2 dereferences both records further down, so a missing one is refused before any work;
    // mode 1 needs neither.
    if (mode == 2 && (header.m_params == nullptr || reference.params == nullptr)) {
        error = "The picture has no develop settings.";
        return false;
    }
    // Worked on a copy, so that a refusal leaves the header as it was.
    LXfileSettings settings;
    std::memcpy(&settings, &header.m_fileSettings, sizeof settings);
    if (mode == 2) {
        // The formats go in first, because CarryPath below picks the extensions from these new
        // bytes.
        settings.processedFormat = reference.format;
        settings.lowresFormat = reference.lowFormat;
    }
    // Either failure returns while only the copy has changed; the header receives both paths
    // together or neither.
    if (!CarryPath(settings.processedPath, kLXprocessedPathRoom, settings.processedBase, reference.folder,
                   reference.ext, mode, settings.processedFormat, "processed-file", error) ||
        !CarryPath(settings.lowresPath, kLXlowresPathRoom, settings.lowresBase, reference.lowFolder,
                   reference.lowExt, mode, settings.lowresFormat, "low-resolution", error))
        return false;
    std::memcpy(&header.m_fileSettings, &settings, sizeof settings);
    if (mode != 2)
        return true;

    PMTRS_STX& p = *header.m_params;
    const PMTRS_STX& r = *reference.params;
    CopyPropText(p.parColor, r.parColor);
    p.parDens = r.parDens;
    p.parPush = r.parPush;
    p.parGamma = r.parGamma;
    // Must follow the copies of parColor, parDens and parPush: the tone table is computed from the
    // new values, not copied from the reference.
    LXRebuildToneAndColour(p);
    // The reference's parGamma fills this field as well as parGamma above; the reference's own
    // fdGammaMntr is not carried.
    p.fdGammaMntr = r.parGamma;
    CopyPropText(p.pictProfile, r.pictProfile);
    CopyPropText(p.workProfile, r.workProfile);
    p.workRender = r.workRender;
    p.sixteenbits = r.sixteenbits;
    CopyPropText(p.toneFilename, r.toneFilename);
    CopyPropText(p.sharp, r.sharp);
    p.sharpBlur = r.sharpBlur;
    p.sharpSharp = r.sharpSharp;
    p.sharpGain = r.sharpGain;
    p.sharpRadius = r.sharpRadius;
    p.sharpFilter = r.sharpFilter;
    p.performCropSize = r.performCropSize;
    std::memcpy(p.AutoDevelopOptions.identify, r.AutoDevelopOptions.identify, sizeof p.AutoDevelopOptions.identify);
    // Without a layout change the picture keeps its own monochrome switch and mosaic layout while
    // it takes all the settings above.
    if (layoutChanged) {
        p.siDevelopMono = r.siDevelopMono;
        p.siXOfstMosaic = r.siXOfstMosaic;
        p.siYOfstMosaic = r.siYOfstMosaic;
        std::memcpy(p.a2ptypeUnitMosaic, r.a2ptypeUnitMosaic, sizeof p.a2ptypeUnitMosaic);
    }
    return true;
}

namespace {

// The number at the start of text (blanks skipped); false when there is none.
bool ReadDouble(const wxString& text, double& value)
{
    const std::string s = text.ToStdString();
    const char* start = s.c_str();
    while (*start == ' ')
        ++start;
    // strtod stops at the first character that does not belong to a number, so " 50.0%" reads as
    // 50 without removing the sign. When end has not moved there was no number, and value is left
    // untouched.
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start)
        return false;
    value = v;
    return true;
}

}  // namespace

LXshotLighting LXParseLighting(const wxString& text)
{
    LXshotLighting out;
    if (text.empty())
        return out;
    // Split at ")": empty texts between two delimiters count, a delimiter at the very end adds none.
    wxArrayString items;
    wxString rest = text;
    for (;;) {
        const int at = rest.Find(')');
        if (at == wxNOT_FOUND) {
            if (!rest.empty())
                items.push_back(rest);
            break;
        }
        items.push_back(rest.Left(static_cast<std::size_t>(at)));
        rest = rest.Mid(static_cast<std::size_t>(at) + 1);
    }
    // "(a, 0.500s, 50.0%) (b, 0.250s, Max) " gives 3 items: one for each light and the final
    // blank. The blank holds no comma, so it yields a single token and sets neither duration nor
    // power.
    out.items = static_cast<int>(items.size());
    for (int e = 0; e < out.items && e < kNShotPanels; ++e) {
        // The zero as third argument switches off wxSplit's escape character, so a backslash in a
        // name stays ordinary text.
        wxArrayString tokens = wxSplit(items[static_cast<std::size_t>(e)], ',', '\0');
        if (tokens.size() > 1) {
            // Duration: the number before its unit "s".
            wxString t = tokens[1];
            if (!t.empty())
                t.RemoveLast();
            // A token of one character or none is empty by now, so it is marked bad and its
            // duration stays 0.
            out.durationBad[e] = !ReadDouble(t, out.duration[e]);
        }
        if (tokens.size() > 2) {
            // Power: the number before "%", or the word "Max" for full power.
            if (tokens[2] == " Max") {
                out.power[e] = 100.0;
            } else {
                out.powerBad[e] = !ReadDouble(tokens[2], out.power[e]);
            }
        }
    }
    return out;
}

void LXStoreShotLighting(NShotTable& table, int shot, int lights, const LXshotLighting& lighting)
{
    if (shot < 0 || shot >= kNShotShots)
        return;
    NShotLighting& s = table.shotLight[shot];
    // With lights 5 and a text of two groups, lights 2 to 4 carry 0 without a bad mark, so their
    // table entries are overwritten with 0.
    for (int light = 0; light < lights && light < kNShotPanels; ++light) {
        if (!lighting.durationBad[light])
            s.duration[light] = lighting.duration[light];
        if (!lighting.powerBad[light])
            s.power[light] = lighting.power[light];
    }
}
