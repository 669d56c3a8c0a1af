/*
 * Turns the texts of a field's boxes into the one string its slot stores, and back again.
 * LXEntryKindOf picks the layout in both directions, so LXSplitEntry looks for the same separators
 * that LXFormatEntry puts in. Padding written for empty boxes becomes empty boxes again when the
 * text is split. Two-choice fields take their own path, where storing and selecting both work on
 * the halves of the label. Nothing is kept between calls.
 */
#include "engine/metadata/LXIptcEntry.h"

#include "ground/platform/LXNarrowText.h"

namespace {

// Right-aligns text in a field of width characters (never cuts), as "%Ns" does.
wxString PadLeft(const wxString& text, std::size_t width)
{
    // Lengths are unsigned, so the comparison must come first: for a longer text the subtraction
    // would wrap to a huge count.
    return text.length() >= width ? text : wxString(' ', width - text.length()) + text;
}

bool OnlyBlanks(const wxString& text)
{
    return text.find_first_not_of(' ') == wxString::npos;
}

wxString EmptyIfBlank(const wxString& text)
{
    return OnlyBlanks(text) ? wxString() : text;
}

// The three-box rule shared by dates and phone numbers.
std::optional<wxString> FormatThree(const wxString& a, const wxString& b, const wxString& c, const LXcustomField& field,
                                    std::size_t wa, std::size_t wb, std::size_t wc)
{
    const bool ea = a.empty(), eb = b.empty(), ec = c.empty();
    // The boxes must be all filled or all empty: 12, empty, 2024 is refused even when the date is
    // optional.
    if ((!ea && (eb || ec)) || (!eb && (ea || ec)) || (!ec && (ea || eb)))
        return std::nullopt;
    const bool complete = a.length() == wa && b.length() == wb && c.length() == wc;
    if (field.Reqd && !complete)
        return std::nullopt;
    // An optional date typed as 1, 5, 2024 is stored as " 1- 5-2024"; three empty boxes store
    // blanks around the two hyphens.
    return PadLeft(a, wa) + "-" + PadLeft(b, wb) + "-" + PadLeft(c, wc);
}

}  // namespace

LXEntryKind LXEntryKindOf(const LXcustomField& field)
{
    // The order of these tests settles an entry with several flags: Date and Phone together make a
    // date.
    if (field.Date)
        return LXEntryKind::Date;
    if (field.Phone)
        return LXEntryKind::Phone;
    if (field.State)
        return LXEntryKind::StateZip;
    return LXEntryKind::Plain;
}

int LXEntryLimit(const LXcustomField& field)
{
    // The check must precede the table access. The limit of 0 makes LXSplitEntry return empty
    // boxes for such an entry.
    if (field.Indx < 0 || field.Indx >= kLXIptcFieldCount)
        return 0;
    const int slot = kLXIptcFields[field.Indx].maxChars;
    return (field.Nchr <= 0 || field.Nchr > slot) ? slot : field.Nchr;
}

std::optional<wxString> LXFormatEntry(const wxString& a, const wxString& b, const wxString& c,
                                      const LXcustomField& field)
{
    switch (LXEntryKindOf(field)) {
    case LXEntryKind::Date:
        return FormatThree(a, b, c, field, 2, 2, 4);
    case LXEntryKind::Phone:
        return FormatThree(a, b, c, field, 3, 3, 4);
    case LXEntryKind::StateZip: {
        if (a.empty() != b.empty())
            return std::nullopt;
        const bool complete = a.length() == 2 && b.length() >= 5;
        if (field.Reqd && !complete)
            return std::nullopt;
        return PadLeft(a, 2) + " " + b;
    }
    case LXEntryKind::Plain:
        break;
    }
    return a;
}

LXEntryParts LXSplitEntry(const wxString& stored, const LXcustomField& field)
{
    const wxString text = stored.Left(static_cast<std::size_t>(LXEntryLimit(field)));
    LXEntryParts parts;
    switch (LXEntryKindOf(field)) {
    case LXEntryKind::Date:
    case LXEntryKind::Phone: {
        const std::size_t first = text.find('-');
        const std::size_t last = text.rfind('-');
        parts.a = first == wxString::npos ? text : text.substr(0, first);
        // In "12-05-2024" the hyphens are at 2 and 5, so the middle part is the 2 characters from
        // position 3. With a single hyphen there is no middle part.
        parts.b = (first == wxString::npos || last == first) ? wxString() : text.substr(first + 1, last - first - 1);
        parts.c = last == wxString::npos ? text : text.substr(last + 1);
        break;
    }
    case LXEntryKind::StateZip: {
        const std::size_t blank = text.find(' ');
        parts.a = blank == wxString::npos ? text : text.substr(0, blank);
        parts.b = blank == wxString::npos ? wxString() : text.substr(blank + 1);
        break;
    }
    case LXEntryKind::Plain:
        parts.a = text;
        return parts;
    }
    // Plain text has already returned, so its blanks stay as stored.
    parts.a = EmptyIfBlank(parts.a);
    parts.b = EmptyIfBlank(parts.b);
    parts.c = EmptyIfBlank(parts.c);
    return parts;
}

LXChoiceParts LXSplitChoiceLabel(const wxString& label)
{
    const std::size_t slash = label.find('/');
    if (slash == wxString::npos)
        return {label, wxString()};
    return {label.substr(0, slash), label.substr(slash + 1)};
}

std::optional<wxString> LXFormatChoice(bool firstChosen, bool secondChosen, const LXcustomField& field)
{
    if (field.Reqd && !firstChosen && !secondChosen)
        return std::nullopt;
    const LXChoiceParts parts = LXSplitChoiceLabel(LXLoadNarrow(field.Label));
    return firstChosen ? parts.first : parts.second;
}

int LXSelectChoice(const wxString& stored, const LXcustomField& field)
{
    const LXChoiceParts parts = LXSplitChoiceLabel(LXLoadNarrow(field.Label));
    // The stored text is searched for inside each half, so one that was cut short still matches:
    // "Appr" selects the first button of "Approved/Rejected".
    if (parts.first.find(stored) != wxString::npos)
        return 1;
    if (parts.second.find(stored) != wxString::npos)
        return 2;
    return 0;
}
