// The N-shot listings and the line blocks they share with the text files' approval lists.

#include "engine/nshot/NShotListings.h"

#include <cstring>
#include <functional>

#include <fmt/format.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXDialogOpeners.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// fmt formats std::string here, so text from a wxString travels as UTF-8 into Line, which decodes
// the finished line back.
std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer b = text.utf8_str();
    return std::string(b.data(), b.length());
}

// Text arguments must already be UTF-8, as Utf8 and Name return it: wxString::FromUTF8 gives an
// empty string for invalid bytes, and the whole line would be lost with them.
template <typename... Args>
wxString Line(fmt::format_string<Args...> format, Args&&... args)
{
    return wxString::FromUTF8(fmt::format(format, std::forward<Args>(args)...));
}

// Takes only the 32-byte name fields; the 8-byte wheel names reach their block already decoded, in
// NShotFilterRows.
std::string Name(const char (&field)[32])
{
    return Utf8(LXLoadNarrow(field));
}

void Append(wxArrayString& to, const wxArrayString& from)
{
    for (const wxString& s : from)
        to.Add(s);
}

bool IsNone(const char (&name)[32])
{
    return LXLoadNarrow(name).IsSameAs("none", false);
}

// Shows one record's lines; false when the user cancelled the listing.
bool ShowRecord(const wxString& title, const wxArrayString& lines)
{
    return LXOpeners().listing(title, lines);
}

// tables must point to kNShotTableCount records. The lines callback runs just before its record is
// shown, so nothing is formatted for skipped tables or for those after a Cancel.
void ListTables(const NShotTable* tables, const wxString& title,
                const std::function<wxArrayString(const NShotTable&)>& lines)
{
    for (int i = 0; i < kNShotTableCount; ++i) {
        if (IsNone(tables[i].name))
            continue;
        if (!ShowRecord(title, lines(tables[i])))
            return;
    }
}

// NShotKindTag returns an empty string when the tag list is too short; the listing then has an
// empty line in the tag's place.
wxString Tag(const LXApp& app, NShotKind kind)
{
    return NShotKindTag(app.m_nshotFileTags, kind);
}

}  // namespace

// ---- Blocks ------------------------------------------------------------------------------------

wxArrayString NShotChannelBlock(const NChannelRow* rows)
{
    wxArrayString out;
    out.Add(" # NAME       Fields Comment");
    // Rows count from 1 on screen and from 0 in the record: built-in row 9, with byte 1 and mask
    // 2, appears as number 10. The int casts hand Line copies, because it takes its arguments by
    // reference and fields of a packed record may be misaligned.
    for (int r = 0; r < kNShotChannels; ++r)
        out.Add(Line("{:2d} {:<10} {:2d} {:3d}", r + 1, Name(rows[r].name), int(rows[r].byteIndex),
                     int(rows[r].bitMask)));
    return out;
}

wxArrayString NShotLightingBlock(const NShotLightingRows& rows)
{
    wxArrayString out;
    out.Add("Numb SELECT DURATION   POWER");
    // Shots count from 1, but the colour stays the stored index from 0, so 31 is the last entry of
    // the panel's colour list.
    for (int s = 0; s < kNShotShots; ++s)
        out.Add(Line("{:2d} {:5d} {:11.2f} {:7.2f}", s + 1, int(rows.colour[s]), rows.duration[s], rows.power[s]));
    return out;
}

wxArrayString NShotExposureBlock(const NShotExposureRows& rows)
{
    wxArrayString out;
    out.Add("Numb SPEED  DELAY");
    // A delay may be negative; the lowest one the text file reader lets through, -60.00, just
    // fills the six-character column.
    for (int s = 0; s < kNShotShots; ++s)
        out.Add(Line("{:2d} {:6.2f} {:6.2f}", s + 1, rows.speed[s], rows.delay[s]));
    return out;
}

wxArrayString NShotFilterBlock(const NShotFilterRows& rows)
{
    wxArrayString out;
    out.Add("Numb WHEEL1 WHEEL2 WHEEL3 WHEEL4");
    for (int s = 0; s < kNShotShots; ++s)
        out.Add(Line("{:2d}   {:6d} {:6d} {:6d} {:6d}", s + 1, int(rows.position[s][0]), int(rows.position[s][1]),
                     int(rows.position[s][2]), int(rows.position[s][3])));
    // The four columns are spelled out here and in the rows above, so a change of kNShotWheels or
    // kNShotWheelSlots needs new format strings too.
    for (int w = 0; w < kNShotWheels; ++w)
        out.Add(Line("Wheel {:1d} {:>6} {:>5} {:>5} {:>5}", w + 1, Utf8(rows.names[w][0]), Utf8(rows.names[w][1]),
                     Utf8(rows.names[w][2]), Utf8(rows.names[w][3])));
    return out;
}

wxArrayString NShotNLightBlock(const NChannelRow* rows, const std::int32_t* ratio)
{
    wxArrayString out;
    out.Add(" # NAME      Fields   Ratio");
    // Prints altName where the channel block prints name. A ratio is stored as percent times
    // 10,000, so 290000 appears as 29.00.
    for (int r = 0; r < kNShotChannels; ++r)
        out.Add(Line("{:2d} {:<9} {:2d} {:3d} {:7.2f}", r + 1, Name(rows[r].altName), int(rows[r].byteIndex),
                     int(rows[r].bitMask), ratio[r] / 10000.0));
    return out;
}

// ---- One record's lines ------------------------------------------------------------------------

wxArrayString NShotTableListingLines(const NShotTable& table, int panel, const wxString& tag)
{
    // panel is shown as the index from 0 and must be 0..11, because it indexes table.channel
    // unchecked.
    wxArrayString out;
    out.Add(Line("Panel: {}", panel));
    out.Add(Line("Set:   {}", Name(table.name)));
    out.Add("  ");
    out.Add(tag);
    Append(out, NShotChannelBlock(table.channel[panel]));
    return out;
}

wxArrayString NShotPanelsListingLines(const NShotTable& table, int panel, const wxString& tag)
{
    wxArrayString out;
    out.Add(Line("Panel: {}", panel));
    out.Add(Line("Set:   {}", Name(table.name)));
    out.Add("  ");
    out.Add(tag);
    Append(out, NShotLightingBlock(NShotLightingOf(table, panel)));
    return out;
}

wxArrayString NShotExposureListingLines(const NShotTable& table, const wxString& tag)
{
    wxArrayString out;
    out.Add(Line("Set: {}", Name(table.name)));
    out.Add("   ");
    out.Add(tag);
    Append(out, NShotExposureBlock(NShotExposureOf(table)));
    return out;
}

wxArrayString NShotFiltersListingLines(const NShotTable& table, const wxString& tag)
{
    wxArrayString out;
    out.Add(Line("Set: {}", Name(table.name)));
    out.Add("  ");
    out.Add(tag);
    Append(out, NShotFilterBlock(NShotFiltersOf(table)));
    return out;
}

wxArrayString NShotNLightListingLines(const NLightSet& entry, int panel, int slot, const wxString& tag)
{
    wxArrayString out;
    // Shows the panel stored in the record beside the place the entry was found at, so that a
    // disagreement is visible: entry 37 with panel 3 reads 3 (3/7).
    out.Add(Line("Panel:    {:2d} ({}/{})", int(entry.panel), panel, slot));
    out.Add(Line("Comment:  {}", Name(entry.comment)));
    out.Add("  ");
    out.Add(tag);
    out.Add(Line("N-Light: {}", Name(entry.name)));
    std::int32_t ratio[kNShotChannels];  // a copy: the set is a packed record
    std::memcpy(ratio, entry.ratio, sizeof ratio);
    // entry.row can be passed as it is: NChannelRow is itself packed and asks for no alignment,
    // while ratio starts at offset 2246, no multiple of four.
    Append(out, NShotNLightBlock(entry.row, ratio));
    return out;
}

// ---- Listings ----------------------------------------------------------------------------------

void ListNShotTables(LXApp& app, const NShotTable* tables, int panel)
{
    if (panel < 0 || panel >= kNShotPanels)
        return;
    const wxString tag = Tag(app, NShotKind::NShot);
    ListTables(tables, "N-Shot", [&](const NShotTable& t) { return NShotTableListingLines(t, panel, tag); });
}

void ListPanels(LXApp& app, const NShotTable* tables, int panel)
{
    if (panel < 0 || panel >= kNShotPanels)
        return;
    const wxString tag = Tag(app, NShotKind::Panels);
    ListTables(tables, "Panels", [&](const NShotTable& t) { return NShotPanelsListingLines(t, panel, tag); });
}

void ListExposure(LXApp& app, const NShotTable* tables)
{
    const wxString tag = Tag(app, NShotKind::Exposure);
    ListTables(tables, "Exposure", [&](const NShotTable& t) { return NShotExposureListingLines(t, tag); });
}

void ListFilters(LXApp& app, const NShotTable* tables)
{
    const wxString tag = Tag(app, NShotKind::Filters);
    ListTables(tables, "Filters", [&](const NShotTable& t) { return NShotFiltersListingLines(t, tag); });
}

void ListNLightSets(LXApp& app, const NLightSet* sets)
{
    const wxString tag = Tag(app, NShotKind::NLight);
    // Entries of panels beyond the application's count are left out: with 2 panels only entries
    // 0..19 are gone through. The upper limit keeps the index below within the 120 entries.
    const int panels = std::clamp<int>(app.m_panelCount, 0, kNShotPanels);
    for (int p = 0; p < panels; ++p)
        for (int k = 0; k < kNLightSetsPerPanel; ++k) {
            const NLightSet& e = sets[p * kNLightSetsPerPanel + k];
            if (IsNone(e.name))
                continue;
            if (!ShowRecord("N-Light Sets", NShotNLightListingLines(e, p, k, tag)))
                return;
        }
}
