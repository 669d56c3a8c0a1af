// Capture file naming: the names of a capture's raw, processed and low-resolution files, the
// flats and target names, the running suffix, and the search that keeps a new name from
// re-using the number of an existing or recycled file.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "engine/app/LXApp.h"
#include "engine/app/LXAppPictures.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXFieldFits.h"
#include "ground/records/LXDates.h"
#include "ground/records/LXFileSettings.h"
#include "ground/records/LXIptcMeta.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

constexpr int kLargestStoredSuffix = 32767;  // suffixNumber is a signed 16-bit field

// A digit count of zero or less counts as unset and becomes 3, so the width used for padding and
// the limit used for overrun agree on the same default.
int DigitsOrDefault(int digitCount)
{
    return digitCount < 1 ? 3 : digitCount;
}

// Gives the last number a series may reach before it restarts. A count of 2 gives 99 and an unset
// count gives 999; five digits stop at the 16-bit limit, and one digit or more than five fall to
// the default of 9.
int LargestSuffixNumber(int digitCount)
{
    switch (DigitsOrDefault(digitCount)) {
    case 2:
        return 99;
    case 3:
        return 999;
    case 4:
        return 9999;
    case 5:
        return kLargestStoredSuffix;  // 99999 does not fit the stored counter
    default:
        return 9;
    }
}

wxString FormatNumber(long number, int digitCount)
{
    // The width is a minimum: 7 with three digits becomes "007", while 1234 with three digits
    // stays "1234". Keeping numbers inside the width is left to the callers' range checks.
    return wxString::Format("%0*ld", DigitsOrDefault(digitCount), number);
}

// Both arguments are copies, so adding the backslash leaves the caller's strings alone and lets
// "D:\a" match "D:\a\". An empty path matches nothing, not even another empty one, and letter case
// counts.
bool SameFolder(wxString a, wxString b)
{
    if (a.empty() || b.empty())
        return false;
    EnsureTrailingBackslash(a);
    EnsureTrailingBackslash(b);
    return a == b;
}

// The text of lighting after its first "(" up to the first stop character (to its end without
// one); empty without "(".
wxString LightingPart(const wxString& lighting, wxChar stop)
{
    // "X(450nm,a)" gives "450" with the stop 'n' and "450nm" with the stop ','.
    const std::size_t open = lighting.find('(');
    if (open == wxString::npos)
        return wxString();
    const wxString rest = lighting.substr(open + 1);
    const std::size_t end = rest.find(stop);
    return end == wxString::npos ? rest : rest.substr(0, end);
}

// Splits a file name: base before the last "_", the number text after it up to the first ".",
// and the extension after the last ".".
struct NameParts {
    wxString base;
    wxString number;
    wxString extension;
};
// "a_b_012.dng" gives base "a_b", number "012" and extension "dng". A name without "_" keeps base
// and number empty, so NumberOf later rejects it; a name without "." keeps the extension empty.
NameParts SplitName(const wxString& name)
{
    NameParts parts;
    const std::size_t underscore = name.rfind('_');
    const std::size_t dot = name.rfind('.');
    if (dot != wxString::npos)
        parts.extension = name.substr(dot + 1);
    if (underscore != wxString::npos) {
        parts.base = name.substr(0, underscore);
        const wxString tail = name.substr(underscore + 1);
        parts.number = tail.substr(0, tail.find('.'));
    }
    return parts;
}

// The three extensions a raw file can have, compared without case. They must match the lists tried
// in AvoidNumberCollision and PlaceCalibrationCapture, or a number could count as used in one
// search and free in the other.
bool IsRawExtension(const wxString& extension)
{
    return extension.CmpNoCase("dng") == 0 || extension.CmpNoCase("zep") == 0 ||
           extension.CmpNoCase("tif") == 0;
}

// Returns -1 for text that is empty, not a number or too large for a long, so callers can test n
// >= 0 to skip files that are not part of a numbered series.
long NumberOf(const wxString& text)
{
    long value = 0;
    if (text.empty() || !text.IsNumber() || !text.ToLong(&value))
        return -1;
    return value;
}

// The lower-cased names of the files of a folder (empty when it cannot be read).
std::set<wxString> LowerNames(LXAppPictures& app, const wxString& folder)
{
    std::set<wxString> names;
    wxArrayString listed;
    if (app.ListFiles(folder, "*", listed))
        for (const wxString& n : listed)
            names.insert(n.Lower());
    return names;
}

// Edition 2 and the other editions use different tag builders, so flats and target names carry a
// different date form depending on m_edition.
wxString DateTags(const LXApp& app, std::int32_t time)
{
    wxString tags;
    if (app.m_edition == 2)
        DateTimeTags(static_cast<std::uint32_t>(time), tags);
    else
        DateTimeTagsYmd(static_cast<std::uint32_t>(time), tags);
    return tags;
}

// Only tells the user. The caller still has to return false itself and leave the name unstored.
void TooLong(const wxString& path)
{
    LXMessageBox("The path is too long for the picture's record and was not used:\n" + path,
                 "File Naming", wxOK | wxCENTRE);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Suffix

wxString LXAppPictures::FormatNameSuffix() const
{
    // The suffix comes from the program's shared settings, not from a picture's copy, so a call
    // after AdvanceNameSuffix gives the new value. The call itself does not move the counter.
    const LXfileSettings& w = static_cast<const LXApp&>(*this).m_fileSettings;
    // Going through unsigned char keeps a letter code above 127 from turning negative where char
    // is signed.
    if (w.letterSuffix)
        return wxString(wxUniChar(static_cast<unsigned char>(w.suffixLetter)));
    return FormatNumber(w.suffixNumber, w.digitCount);
}

// Moves the shared letter or number on by one. Returns false when the series ran over and
// restarted; the base name in the shared settings may then have changed too, so a caller that
// holds a stem built from it must build it again.
bool LXAppPictures::AdvanceNameSuffix()
{
    LXApp& app = static_cast<LXApp&>(*this);
    LXfileSettings& w = app.m_fileSettings;
    LXfileSettings& last = app.m_lastFileSettings;
    // The remembered settings follow the counter for flats and target captures, or while the
    // working folder is the one they were saved for. In another folder they keep their own count.
    const bool mirror = w.flatsCapture || w.targetCapture ||
                        SameFolder(app.m_workingFolder, LXLoadNarrow(last.captureFolder));
    bool overrun = false;
    if (w.letterSuffix) {
        char letter = w.suffixLetter;
        if (letter == 'Z' || letter == 'z') {
            // Shown before the letter is reset, so the message names the last letter of the series
            // and not the new first one.
            ShowMessage("File Naming", wxString::Format("Last Suffix: %c Overrun.", letter), 0);
            letter = letter == 'Z' ? 'A' : 'a';
            overrun = true;
        } else if ((letter >= 'A' && letter < 'Z') || (letter >= 'a' && letter < 'z')) {
            ++letter;
        } else {
            letter = 'A';  // no letter: the series starts again
        }
        w.suffixLetter = letter;
        if (mirror)
            last.suffixLetter = letter;
    } else {
        const int largest = LargestSuffixNumber(w.digitCount);
        // Worked out as int so that 32767 + 1 is 32768 and fails the range check, where a 16-bit
        // value would wrap. With three digits, 999 gives 1000, which is above 999, and the series
        // restarts at 1; a negative stored number restarts as well.
        int number = w.suffixNumber + 1;
        if (number > largest || number < 1) {
            ShowMessage("File Naming", wxString::Format("Last Suffix: %d Overrun.", largest), 0);
            number = 1;
            overrun = true;
        }
        w.suffixNumber = static_cast<std::int16_t>(number);
        if (mirror)
            last.suffixNumber = w.suffixNumber;
    }
    if (overrun) {
        wxString base = LXLoadNarrow(w.fileBaseName);
        if (!base.empty()) {
            // Changing the last character gives the restarted series a different name: "shot"
            // becomes "sho_", so number 1 does not meet the old "shot" files. The length stays the
            // same, so the text still fits its field. An empty base has no last character and is
            // skipped.
            base.Last() = '_';
            LXStoreNarrow(w.fileBaseName, base);
        }
    }
    return !overrun;
}

// Restarts just the kind of suffix in use; the other counter keeps its value. Both are then copied
// to the remembered settings if those belong to the working folder.
void LXAppPictures::ResetNameSuffix()
{
    LXApp& app = static_cast<LXApp&>(*this);
    LXfileSettings& w = app.m_fileSettings;
    if (w.letterSuffix)
        w.suffixLetter = 'A';
    else
        w.suffixNumber = 1;
    if (SameFolder(app.m_workingFolder, LXLoadNarrow(app.m_lastFileSettings.captureFolder))) {
        app.m_lastFileSettings.suffixLetter = w.suffixLetter;
        app.m_lastFileSettings.suffixNumber = w.suffixNumber;
    }
}

// Takes over the naming of an existing picture so that the next capture continues its series. The
// values set before ParseNumberedName are the starting point it is given: the untitled name,
// number 1, three digits and the letter A.
void LXAppPictures::ContinueNameSuffix(const LXpicture& picture)
{
    LXApp& app = static_cast<LXApp&>(*this);
    LXfileSettings& w = app.m_fileSettings;
    wxString base = app.m_untitledName.empty() ? wxString("untitled") : app.m_untitledName;
    std::int16_t number = 1, digits = 3;
    char letter = 'A';
    ParseNumberedName(LXLoadNarrow(picture.m_fileName), base, number, digits, letter);
    LXStoreNarrow(w.fileBaseName, base);
    // If the parsed number is 12, the next capture gets 13. The sum is made as int and capped, so
    // 32767 stays 32767 and does not wrap to a negative number.
    w.suffixNumber = static_cast<std::int16_t>(std::min<int>(number + 1, kLargestStoredSuffix));
    w.digitCount = digits;
    w.suffixLetter = letter;
    // The series goes on by number even if the program was using letters before; the letter is
    // stored for a later switch back.
    w.letterSuffix = 0;
}

// Steps the suffix in text for renaming and leaves the capture counters untouched. The two kinds
// end differently: letters past the last one return false with text unchanged, while numbers past
// the largest restart at 1 and return true.
bool LXAppPictures::NextRenumberSuffix(const LXfileSettings& settings, wxString& text)
{
    if (settings.letterSuffix) {
        // Empty text starts one before 'A', so the first step gives "A". After that "C" gives "D",
        // and a lower-case letter runs to 'z' instead of 'Z'.
        const wxUniChar first = text.empty() ? wxUniChar('A' - 1) : text[0];
        const wxUniChar limit = (first >= 'a' && first <= 'z') ? 'z' : 'Z';
        const int next = static_cast<int>(first.GetValue()) + 1;
        if (next > static_cast<int>(limit.GetValue())) {
            ShowMessage("File Naming", wxString::Format("Last Suffix: %c Overrun.", static_cast<char>(limit)), 0);
            return false;
        }
        text = wxString(wxUniChar(next));
        return true;
    }
    // Empty text leaves the number at 0, so the first renamed file gets 1.
    long number = 0;
    text.ToLong(&number);
    ++number;
    int largest = 9;
    switch (settings.digitCount) {
    case 0:
    case 3:
        largest = 999;
        break;
    case 2:
        largest = 99;
        break;
    case 4:
        largest = 9999;
        break;
    case 5:
        // The full five-digit range is allowed because this number lives in text and not in the
        // 16-bit counter that limits LargestSuffixNumber.
        largest = 99999;
        break;
    default:
        break;
    }
    if (number > largest || number < 1) {
        ShowMessage("File Naming", wxString::Format("Last Suffix: %d Overrun.", largest), 0);
        number = 1;
    }
    text = FormatNumber(number, settings.digitCount);
    return true;
}

// Brings a number typed or read without padding to the set width: "7" with three digits gives
// "007". A letter suffix passes through unchanged.
wxString LXAppPictures::FormatRenumberSuffix(const LXfileSettings& settings, const wxString& number) const
{
    if (settings.letterSuffix)
        return number;
    long value = 0;
    number.ToLong(&value);
    return FormatNumber(value, settings.digitCount);
}

// Differs from SplitName when a separator is absent. Without "_" the base is empty and number is
// the whole name, extension included; without "." the extension is the whole name. "a_012.dng"
// still gives "a", "012" and "dng".
void LXAppPictures::SplitPictureFileName(const wxString& path, wxString& base, wxString& number,
                                         wxString& extension)
{
    const wxString name = FileNamePart(path);
    const std::size_t underscore = name.rfind('_');
    const std::size_t dot = name.rfind('.');
    base = underscore == wxString::npos ? wxString() : name.substr(0, underscore);
    if (underscore == wxString::npos) {
        number = name;
    } else {
        const wxString tail = name.substr(underscore + 1);
        number = tail.substr(0, tail.find('.'));
    }
    extension = dot == wxString::npos ? name : name.substr(dot + 1);
}

// Cuts the name so that name + tail gives it back whole: "shot_012.dng" becomes "shot" and
// "_012.dng". The tail keeps the "_" and the extension, so a rename can replace the front alone.
bool LXAppPictures::SplitRenameTail(const wxString& path, wxString& name, wxString& tail, bool foldLowres)
{
    wxString full = FileNamePart(path);
    if (foldLowres) {
        // Folding drops the low-resolution mark, so "shot_lo_012.jpg" splits like "shot_012.jpg"
        // and both files of a capture get the same name and tail.
        full.Replace("_lo.", ".");
        full.Replace("_lo_", "_");
    }
    const std::size_t dot = full.rfind('.');
    const wxString stem = dot == wxString::npos ? full : full.substr(0, dot);
    // Searched in the stem, so that a "_" in the extension cannot become the cut.
    std::size_t cut = stem.rfind('_');
    if (cut == wxString::npos)
        cut = stem.length() > 3 ? stem.length() - 3 : 0;
    name = full.substr(0, cut);
    tail = full.substr(cut);
    return true;
}

// The folder argument is not used: captures from different folders share one recycle folder below
// the home folder. The result ends in a separator, so a file name can be added directly.
wxString LXAppPictures::RecycleFolderFor(const wxString&) const
{
    const LXApp& app = static_cast<const LXApp&>(*this);
    const wxString name = app.m_recycleFolderName.empty() ? wxString("DEVevudor") : app.m_recycleFolderName;
    return LXHomeFolder() + kLXSep + name + kLXSep;
}

// ---------------------------------------------------------------------------------------------
// Names

void LXAppPictures::BuildCaptureFileName(const LXfileSettings& s, const wxString& lighting, wxString& out)
{
    LXApp& app = static_cast<LXApp&>(*this);
    wxString base = CleanNamePart(s.fileIptcSource == 1 ? LXLoadNarrow(s.iptcFileBaseName)
                                                        : LXLoadNarrow(s.fileBaseName));
    const bool second = app.m_edition == 2;
    // In this mode the composed name replaces the base chosen above: prefix, date tags, "-",
    // session and wavelength. Lighting "none" gives "000"; "X(450nm)" gives "450", and text
    // without "nm" is cut at the first comma instead.
    if (second && s.clientNameSource == 2) {
        wxString tags;
        DateTimeTags(static_cast<std::uint32_t>(s.captureTime), tags);
        wxString session = LXLoadNarrow(s.sessionTag);
        if (session.empty())
            session = "OO";
        wxString wavelength;
        if (lighting == "none")
            wavelength = "000";
        else
            wavelength = LightingPart(lighting, lighting.Contains("nm") ? 'n' : ',');
        base = CleanNamePart(LXLoadNarrow(s.msPrefix)) + tags + "-" + CleanNamePart(session) +
               CleanNamePart(wavelength);
    }
    // Checked after cleaning and before the tags are added, so a base that cleans down to nothing
    // still gets a name in front of its tags.
    if (base.empty())
        base = app.m_untitledName.empty() ? wxString("untitled") : app.m_untitledName;
    if (!second) {
        if (s.tileNaming) {
            base += "_";
            // Row 2, column 5 gives "shot_R02C05" with the row first and "shot_C05R02" otherwise.
            base += s.tileRowFirst ? wxString::Format("R%02dC%02d", s.tileRow, s.tileColumn)
                                   : wxString::Format("C%02dR%02d", s.tileColumn, s.tileRow);
        }
        if (s.stampTagOn) {
            wxString stamp = LXLoadNarrow(s.stampText);
            // Colons go and spaces become dots, so a stamp "10:20 b" is added as ".1020.b".
            stamp.Replace(":", "");
            stamp.Replace(" ", ".");
            base += "." + CleanNamePart(stamp);
        }
        if (s.lightingTag && !lighting.empty() && lighting != "none")
            base += "+" + CleanNamePart(LightingPart(lighting, ',').Left(7));
    }
    LXStoreNarrow(app.m_untitledNameA, base);
    m_suffixText = FormatNameSuffix();
    out = base + "_" + m_suffixText;
}

// The date comes from the given settings but the suffix from the shared counter.
// PlaceCalibrationCapture relies on that: after AdvanceNameSuffix, a second call gives the next
// name.
wxString LXAppPictures::BuildFlatsFileName(const LXfileSettings& settings)
{
    const LXApp& app = static_cast<const LXApp&>(*this);
    m_suffixText = FormatNameSuffix();
    return app.m_flatsFolderName + "_" + DateTags(app, settings.captureTime) + "_" + m_suffixText;
}

wxString LXAppPictures::BuildTargetFileName(const LXfileSettings& settings)
{
    const LXApp& app = static_cast<const LXApp&>(*this);
    m_suffixText = FormatNameSuffix();
    wxString name = app.m_targetFolderName + "_" + DateTags(app, settings.captureTime);
    // The serial source is optional and is tested before it is called. Without one, or with an
    // empty serial, the name leaves that part out and does not get a double "_".
    const wxString serial = m_cameraRoute.cameraSerial ? m_cameraRoute.cameraSerial() : wxString();
    if (!serial.empty())
        name += "_" + CleanNamePart(serial);
    return name + "_" + m_suffixText;
}

// Works in two stages: it jumps past the highest number in use, then steps on until none of the
// capture's files would meet an existing one. It moves the shared counter and updates
// names.suffix, and names.stem if the series runs over in the second stage. Letter suffixes go
// straight to the second stage.
bool LXAppPictures::AvoidNumberCollision(LXpicture& picture, LXcaptureNames& names)
{
    LXApp& app = static_cast<LXApp&>(*this);
    LXfileSettings& w = app.m_fileSettings;
    const wxString recycle = RecycleFolderFor(names.folder);
    MakeDirectories(recycle);

    // Numbers of the same series already used, in the folder or recycled: a new capture takes the
    // number after the highest of them.
    if (!w.letterSuffix) {
        long h = 0;
        if (FolderExists(names.folder) && ListFiles(names.folder, "*", m_fileList)) {
            for (const wxString& name : m_fileList) {
                const NameParts parts = SplitName(name);
                const long n = NumberOf(parts.number);
                // The base must equal the stem exactly and the file must be a raw one, so a longer
                // name that merely begins with the stem, or a jpg beside it, does not raise the
                // number.
                if (parts.base == names.stem && IsRawExtension(parts.extension) && n >= 0 && n != 999)
                    h = std::max(h, n);
            }
        }
        wxArrayString recycled;
        if (ListFiles(recycle, "*", recycled)) {
            for (const wxString& name : recycled) {
                const NameParts parts = SplitName(name);
                const long n = NumberOf(parts.number);
                if (parts.base == names.stem && IsRawExtension(parts.extension) && n >= 0 && n != 999)
                    h = std::max(h, n);
            }
        }
        const long current = std::max(NumberOf(names.suffix), 0L);
        // With the counter at 5 and 12 the highest in use, the counter is set to 12 and
        // AdvanceNameSuffix makes it 13. With the counter at 20 it stays 20, so a series started
        // higher by hand is not pulled back.
        if (h >= current && h > 0) {
            // Held to the largest number of the digit count, which also keeps the cast to 16 bits
            // in range.
            w.suffixNumber = static_cast<std::int16_t>(std::min<long>(h, LargestSuffixNumber(w.digitCount)));
            if (SameFolder(app.m_workingFolder, LXLoadNarrow(app.m_lastFileSettings.captureFolder)))
                app.m_lastFileSettings.suffixNumber = w.suffixNumber;
            AdvanceNameSuffix();
            names.suffix = FormatNameSuffix();
        }
    }

    // Every file the name will give must be free: the raw file in any case of its possible
    // extensions, the processed and low-resolution files, and the recycled raw files.
    const std::set<wxString> captureNames = LowerNames(*this, names.folder);
    // Each folder is listed once, before the loop, so a try costs only a few set lookups. Names
    // are compared in lower case: "Shot_001.DNG" blocks "shot_001".
    const std::set<wxString> recycledNames = LowerNames(*this, recycle);
    const std::set<wxString> processedNames = LowerNames(*this, names.processedFolder);
    const std::set<wxString> lowresNames = LowerNames(*this, names.lowresFolder);
    const auto taken = [&] {
        const wxString file = names.FileName().Lower();
        // A number counts as taken whichever raw format used it: "shot_012.zep" also blocks
        // "shot_012.dng".
        for (const char* ext : {"dng", "zep", "tif"}) {
            const wxString raw = file + "." + ext;
            if (captureNames.count(raw) || recycledNames.count(raw))
                return true;
        }
        if (processedNames.count((names.FileName() + "." + names.processedExtension).Lower()))
            return true;
        // Low-resolution files carry "_lo_" between stem and suffix, so their name is put together
        // from the parts and not from FileName().
        return lowresNames.count((names.stem + "_lo_" + names.suffix + "." + names.lowresExtension).Lower()) > 0;
    };
    const wxString lighting = LXLoadNarrow(picture.m_header.m_exif.m_exifSpectralLighting);
    for (int tries = 0; taken(); ++tries) {
        // The limit is longer than the longest series, so the counter has passed through its whole
        // range before the search gives up.
        if (tries > 2 * kLargestStoredSuffix) {
            LXMessageBox("No free file name was found for " + names.RawPath(), "File Naming", wxOK | wxCENTRE);
            return false;
        }
        if (!AdvanceNameSuffix()) {
            // The series ran over: the base name changed, so the stem follows it.
            LXfileSettings& s = picture.m_header.m_fileSettings;
            // BuildCaptureFileName reads the base from the picture's settings, while
            // AdvanceNameSuffix changed it in the shared ones. Without this copy the rebuilt stem
            // would still be the old one.
            std::memcpy(s.fileBaseName, w.fileBaseName, sizeof s.fileBaseName);
            wxString fileName;
            BuildCaptureFileName(s, lighting, fileName);
            names.stem = LXLoadNarrow(app.m_untitledNameA);
        }
        names.suffix = FormatNameSuffix();
    }
    // BuildCaptureFileName may have left an earlier number in m_suffixText, so it is set to the
    // one finally chosen.
    m_suffixText = names.suffix;
    return true;
}

// Checks every text against its field before storing the first one, so a path that is too long
// leaves the picture's earlier names whole and not half replaced.
bool LXAppPictures::StoreNames(LXpicture& picture, const LXcaptureNames& names)
{
    LXfileSettings& s = picture.m_header.m_fileSettings;
    const wxString fileName = names.FileName() + "." + names.rawExtension;
    wxString folderOnly = names.folder;
    StripTrailingBackslash(folderOnly);
    const wxString processed = names.ProcessedPath();
    const wxString lowres = names.LowresPath();
    for (const auto& [text, size] : {std::pair<wxString, std::size_t>{names.RawPath(), sizeof picture.m_path},
                                     {names.folder, sizeof picture.m_folder},
                                     {fileName, sizeof picture.m_fileName},
                                     {names.rawExtension, sizeof picture.m_extension},
                                     {processed, sizeof s.processedPath},
                                     {lowres, sizeof s.lowresPath},
                                     {folderOnly, sizeof s.captureFolder}}) {
        if (!LXFitsField(text, size)) {
            // When a folder is what does not fit, the message shows the full raw path, which tells
            // the user which capture is meant.
            TooLong(text == names.folder || text == folderOnly ? names.RawPath() : text);
            return false;
        }
    }
    LXStoreNarrow(picture.m_path, names.RawPath());
    LXStoreNarrow(picture.m_folder, names.folder);
    LXStoreNarrow(picture.m_fileName, fileName);
    LXStoreNarrow(picture.m_extension, names.rawExtension);
    LXStoreNarrow(s.processedPath, processed);
    LXStoreNarrow(s.lowresPath, lowres);
    // The settings keep the folder without its last backslash while the picture keeps it with one;
    // SameFolder evens out that difference when folders are compared.
    LXStoreNarrow(s.captureFolder, folderOnly);
    return true;
}

namespace {

// The folder a capture is written to: its own when it exists or can be made, else the
// pictures' raw folder under the base folder, else the base folder itself.
wxString UsableFolder(const LXApp& app, const wxString& folder)
{
    if (MakeDirectories(folder))
        return folder;
    wxString base = app.m_baseFolder;
    EnsureTrailingBackslash(base);
    const wxString fallback = base + app.m_picturesFolderName + kLXSep + app.m_rawFolderName + kLXSep;
    if (MakeDirectories(fallback))
        return fallback;
    // The last resort is returned without trying to create it, so the caller cannot take the
    // result as proof that the folder exists.
    return base;
}

}  // namespace

// Resolves the folders, builds the name, finds a free number and then stores it all in the
// picture. A false result has two meanings: StoreNames refused and nothing was stored, or an
// earlier step failed but the names were stored all the same.
bool LXAppPictures::BuildCaptureNames(LXpicture& picture)
{
    LXApp& app = static_cast<LXApp&>(*this);
    LXfileSettings& s = picture.m_header.m_fileSettings;
    // Flats and target captures get their final names from BuildFlatsName and BuildTargetName,
    // which run their own search for a free one.
    const bool searchCollisions = !s.flatsCapture && !s.targetCapture;
    app.BuildIptcClientName(&s, &picture.m_header.m_iptc);
    app.BuildIptcBaseName(&s, &picture.m_header.m_iptc);
    bool ok = ResolveCaptureFolder(&s);
    // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, one bad folder would leave the remaining ones unresolved.
    ok = ResolveFlattenedFolder(&s, &s.flats) && ok;
    ok = ResolveProcessedFolder(&s) && ok;
    ok = ResolveLowresFolder(&s) && ok;

    LXcaptureNames names;
    names.folder = app.m_captureFolderPath;
    EnsureTrailingBackslash(names.folder);
    const wxString lighting = LXLoadNarrow(picture.m_header.m_exif.m_exifSpectralLighting);
    wxString fileName;
    BuildCaptureFileName(s, lighting, fileName);
    // Read back from the field BuildCaptureFileName filled, so the stem has the form, without
    // suffix, that file names are later compared with.
    names.stem = LXLoadNarrow(app.m_untitledNameA);
    names.suffix = m_suffixText;
    names.processedFolder = app.m_processedFolderPath;
    EnsureTrailingBackslash(names.processedFolder);
    names.processedExtension = s.processedFormat ? "jpg" : "tif";
    names.lowresFolder = app.m_lowresFolderPath;
    EnsureTrailingBackslash(names.lowresFolder);
    names.lowresExtension = s.lowresFormat ? "jpg" : "tif";
    if (app.m_zepCaptureFormat)
        names.rawExtension = "zep";
    else if (LXLoadNarrow(picture.m_header.m_make) == "QHYCCD")
        names.rawExtension = "tif";
    else
        names.rawExtension = "dng";

    const wxString usable = UsableFolder(app, names.folder);
    // A replacement folder may already hold the same number, so a move forces the search even for
    // flats and target captures.
    const bool moved = usable != names.folder;
    names.folder = usable;
    if (searchCollisions || moved)
        ok = AvoidNumberCollision(picture, names) && ok;
    m_suffixText = names.suffix;
    if (!StoreNames(picture, names))
        return false;

    SetWorkingFolder(names.folder);
    CopyMetadataBlocks(false);
    // Must follow SetWorkingFolder. The remembered folder is what AdvanceNameSuffix compares with
    // the working folder to decide whether the remembered counter moves along.
    LXStoreNarrow(app.m_lastFileSettings.captureFolder, LXLoadNarrow(app.m_workingPath));
    return ok;
}

namespace {

// Gives a flats or target capture its new raw name in folder, moving it on until no file of
// that name exists there or in the recycle folder.
bool PlaceCalibrationCapture(LXAppPictures& self, LXApp& app, LXpicture& picture, wxString folder,
                             const std::function<wxString()>& buildName)
{
    EnsureTrailingBackslash(folder);
    folder = UsableFolder(app, folder);
    // The extension is taken from the picture, so it must be set beforehand, as StoreNames does.
    const wxString extension = LXLoadNarrow(picture.m_extension);
    const std::set<wxString> existing = LowerNames(self, folder);
    const std::set<wxString> recycled = LowerNames(self, self.RecycleFolderFor(folder));
    wxString name = buildName();
    for (int tries = 0;; ++tries) {
        bool taken = false;
        for (const char* ext : {"dng", "zep", "tif"}) {
            const wxString raw = (name + "." + ext).Lower();
            taken = taken || existing.count(raw) || recycled.count(raw);
        }
        if (!taken)
            break;
        if (tries > 2 * kLargestStoredSuffix) {
            LXMessageBox("No free file name was found for " + folder + name, "File Naming", wxOK | wxCENTRE);
            return false;
        }
        // The result can be ignored because flats and target names do not contain the base name
        // that an overrun changes; calling buildName again picks up the new suffix.
        self.AdvanceNameSuffix();
        name = buildName();
    }
    const wxString fileName = name + "." + extension;
    const wxString path = folder + fileName;
    // All three fields are checked before any is written, so a refusal leaves the picture's path,
    // folder and name as they were.
    if (!LXFitsField(path, sizeof picture.m_path) || !LXFitsField(folder, sizeof picture.m_folder) ||
        !LXFitsField(fileName, sizeof picture.m_fileName)) {
        TooLong(path);
        return false;
    }
    LXStoreNarrow(picture.m_path, path);
    LXStoreNarrow(picture.m_folder, folder);
    LXStoreNarrow(picture.m_fileName, fileName);
    self.SetWorkingFolder(folder);
    return true;
}

}  // namespace

// Does nothing and reports success for other captures, so it can be called for any picture. For
// flats, the flats naming replaces the capture's own in the picture's settings before the file is
// placed.
bool LXAppPictures::BuildFlatsName(LXpicture& picture)
{
    LXApp& app = static_cast<LXApp&>(*this);
    LXfileSettings& s = picture.m_header.m_fileSettings;
    if (!s.flatsCapture)
        return true;
    LXStoreNarrow(s.captureBase, LXLoadNarrow(s.flats.flatsBase));
    s.captureAuto = s.flats.flatsAuto;
    std::copy(std::begin(s.flats.flatsParts), std::end(s.flats.flatsParts), std::begin(s.captureParts));
    return PlaceCalibrationCapture(*this, app, picture, LXLoadNarrow(s.flats.flatsFolderPath),
                                   [&] { return BuildFlatsFileName(s); });
}

// Like BuildFlatsName, but the naming comes from the program's calibration settings, and the
// flattened file's naming is set from them too.
bool LXAppPictures::BuildTargetName(LXpicture& picture)
{
    LXApp& app = static_cast<LXApp&>(*this);
    LXfileSettings& s = picture.m_header.m_fileSettings;
    if (!s.targetCapture)
        return true;
    const LXcalibrateSettings& c = app.m_calibrateSettings;
    LXStoreNarrow(s.captureBase, LXLoadNarrow(c.targetBase));
    s.captureAuto = c.targetAuto;
    std::copy(std::begin(c.targetParts), std::end(c.targetParts), std::begin(s.captureParts));
    s.flats.flattenedAuto = 0;
    std::fill(std::begin(s.flats.flattenedParts), std::end(s.flats.flattenedParts), 0);
    LXStoreNarrow(s.flats.flattenedBase, LXLoadNarrow(c.targetBase));
    wxString flattened = LXLoadNarrow(c.targetFolderPath);
    // The flattened folder is the target folder with the raw folder's name exchanged: with the
    // names "raw" and "flat", "D:\t\raw\" becomes "D:\t\flat\". A path without the raw name stays
    // the same.
    flattened.Replace(app.m_rawFolderName, app.m_flattenedFolderName);
    if (!LXFitsField(flattened, sizeof s.flats.flattenedFolderPath)) {
        TooLong(flattened);
        return false;
    }
    LXStoreNarrow(s.flats.flattenedFolderPath, flattened);
    return PlaceCalibrationCapture(*this, app, picture, LXLoadNarrow(c.targetFolderPath),
                                   [&] { return BuildTargetFileName(s); });
}

// Resolves the folders from the program's own settings, with null in place of a picture's, and
// creates the capture folder ahead of a capture. A false result can also come from a folder that
// did not resolve although the capture folder was made.
bool LXAppPictures::PrepareCaptureFolder()
{
    LXApp& app = static_cast<LXApp&>(*this);
    // Saved before the folders are resolved, so that the previous path can be put back if the new
    // one cannot be created.
    const wxString remembered = app.m_captureFolderPath;
    app.BuildIptcClientName(nullptr, nullptr);
    bool ok = ResolveProcessedFolder(nullptr);
    ok = ResolveCaptureFolder(nullptr) && ok;
    ok = ResolveFlattenedFolder(nullptr, nullptr) && ok;
    EnsureTrailingBackslash(app.m_captureFolderPath);
    // Both kinds of suffix restart, whichever is in use, and they stay restarted even if creating
    // the folder fails below.
    if (app.m_fileSettings.restartSuffix) {
        app.m_fileSettings.suffixNumber = 1;
        app.m_fileSettings.suffixLetter = 'A';
    }
    if (!MakeDirectories(app.m_captureFolderPath)) {
        ShowMessage("Invalid Folder", app.m_captureFolderPath, 0);
        app.m_captureFolderPath = remembered;
        return false;
    }
    return ok;
}
