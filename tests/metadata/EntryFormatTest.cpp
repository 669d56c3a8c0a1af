// Box texts to stored text and back, for plain, date, phone, state-zip and two-choice fields.

#include <optional>

#include <gtest/gtest.h>

#include "MetadataFixtures.h"
#include "engine/metadata/LXEntryFieldList.h"
#include "engine/metadata/LXIptcEntry.h"

namespace {

// kPlain has no flag of its own: Field turns it into a field with Date, Phone and State all false.
enum Kind { kPlain, kDate, kPhone, kState };

// Builds field 7 with the three format flags set by comparing against one kind, so at most one of
// them is on. The tests change only what they need on the returned copy.
LXcustomField Field(Kind kind, bool reqd)
{
    LXcustomField f = LXFieldOf(7, "City", 32, reqd);
    f.Date = kind == kDate;
    f.Phone = kind == kPhone;
    f.State = kind == kState;
    return f;
}

struct FormatCase {
    const char* name;
    Kind kind;
    bool reqd;
    const char *a, *b, *c;
    std::optional<const char*> stored;  // nullopt: the slot keeps what it held
};

// The parts are padded on the left to fixed widths, 2-2-4 for a date and 3-3-4 for a phone: "1",
// "5", "2024" gives " 1- 5-2024", and three empty date boxes give two, two and four blanks around
// the hyphens. The state is padded to two, the zip is not. A partly filled entry is refused
// whether or not the field is required; Reqd also refuses short parts and an empty date.
const FormatCase kFormatCases[] = {
    {"full date", kDate, false, "01", "05", "2024", "01-05-2024"},
    {"short date parts are padded with blanks", kDate, false, "1", "5", "2024", " 1- 5-2024"},
    {"short date in a required field", kDate, true, "1", "5", "2024", std::nullopt},
    {"full date in a required field", kDate, true, "01", "05", "2024", "01-05-2024"},
    {"date missing its day", kDate, false, "01", "", "2024", std::nullopt},
    {"date missing its day, required", kDate, true, "01", "", "2024", std::nullopt},
    {"date with only a year", kDate, false, "", "", "2024", std::nullopt},
    {"empty date, not required", kDate, false, "", "", "", "  -  -    "},
    {"empty date, required", kDate, true, "", "", "", std::nullopt},
    {"phone", kPhone, false, "555", "123", "4567", "555-123-4567"},
    {"short phone", kPhone, false, "55", "123", "4567", " 55-123-4567"},
    {"short phone, required", kPhone, true, "55", "123", "4567", std::nullopt},
    {"phone missing a group", kPhone, false, "555", "123", "", std::nullopt},
    {"state and zip", kState, false, "NY", "10001", "", "NY 10001"},
    {"state and zip+4", kState, true, "NY", "10001-1234", "", "NY 10001-1234"},
    {"state without zip", kState, false, "NY", "", "", std::nullopt},
    {"zip without state", kState, false, "", "10001", "", std::nullopt},
    {"short zip, required", kState, true, "NY", "1000", "", std::nullopt},
    {"short zip, not required", kState, false, "N", "1000", "", " N 1000"},
    {"plain text stays as typed", kPlain, true, " Mañana | x ", "", "", " Mañana | x "},
    {"empty plain text", kPlain, true, "", "", "", ""},
};

TEST(EntryFormat, BoxesToStoredText)
{
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.name);
        // Only the first box holds non-ASCII text in the table, so it alone is converted from
        // UTF-8 explicitly.
        const std::optional<wxString> got = LXFormatEntry(wxString::FromUTF8(c.a), c.b, c.c, Field(c.kind, c.reqd));
        // Both sides must agree on having a value before either is dereferenced below. An ASSERT
        // leaves the whole test, so the cases after a failing one are not run.
        ASSERT_EQ(got.has_value(), c.stored.has_value());
        if (got) {
            EXPECT_EQ(*got, wxString::FromUTF8(*c.stored));
        }
    }
}

struct SplitCase {
    const char* name;
    Kind kind;
    int nchr;
    const char* stored;
    const char *a, *b, *c;
};

// The limit is applied before the text is split: "555-123-4567" cut to 8 is "555-123-", which
// leaves the third box empty. A date takes its first box from before the first hyphen and its last
// from after the last one, so "0105" without a hyphen lands in both. Padding blanks stay in the
// box, except for a date that is wholly blank.
const SplitCase kSplitCases[] = {
    {"date", kDate, 10, "01-05-2024", "01", "05", "2024"},
    {"padded date", kDate, 10, " 1- 5-2024", " 1", " 5", "2024"},
    {"blank date shows empty boxes", kDate, 10, "  -  -    ", "", "", ""},
    {"text without hyphens fills the first and last box", kDate, 10, "0105", "0105", "", "0105"},
    {"one hyphen", kDate, 10, "01-2024", "01", "", "2024"},
    {"phone", kPhone, 12, "555-123-4567", "555", "123", "4567"},
    {"phone cut to the field's limit", kPhone, 8, "555-123-4567", "555", "123", ""},
    {"state and zip", kState, 32, "NY 10001", "NY", "10001", ""},
    {"state only", kState, 32, "NY", "NY", "", ""},
    {"plain text cut to the limit", kPlain, 4, "Boston", "Bost", "", ""},
    {"limit above the slot takes the slot", kPlain, 500, "Boston", "Boston", "", ""},
};

TEST(EntryFormat, StoredTextToBoxes)
{
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        LXcustomField f = Field(c.kind, false);
        // Replaces the limit of 32 that Field gave, since the cut depends on this value.
        f.Nchr = static_cast<std::int16_t>(c.nchr);
        const LXEntryParts parts = LXSplitEntry(c.stored, f);
        EXPECT_EQ(parts.a, c.a);
        EXPECT_EQ(parts.b, c.b);
        EXPECT_EQ(parts.c, c.c);
    }
}

TEST(EntryFormat, StoredFormattedTextRoundTrips)
{
    // What a full entry stores is shown again in the same boxes and stored again unchanged.
    const struct {
        Kind kind;
        const char* stored;
    } cases[] = {{kDate, "01-05-2024"}, {kDate, " 1- 5-2024"}, {kDate, "  -  -    "},
                 {kPhone, "555-123-4567"}, {kState, "NY 10001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The field must not be required: the blank date in the list would then be refused instead
        // of being stored again.
        const LXcustomField f = Field(c.kind, false);
        const LXEntryParts parts = LXSplitEntry(c.stored, f);
        // Shown boxes hold no padding blanks; stored again, the padding comes back.
        wxString a = parts.a, b = parts.b;
        // Trim(false) strips the left side only, where the padding sits: " 1" becomes "1", and
        // LXFormatEntry pads it back to " 1". The third part needs no trimming in these cases.
        a.Trim(false);
        b.Trim(false);
        const std::optional<wxString> again = LXFormatEntry(a, b, parts.c, f);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, c.stored);
    }
}

TEST(EntryFormat, TwoChoiceFields)
{
    // The label carries the choices: the text before the slash belongs to the first button and the
    // text after it to the second. "Release" has no slash, so its second choice stores an empty
    // text.
    const LXcustomField yesNo = LXFieldOf(10, "Yes/No", 32);
    const LXcustomField required = LXFieldOf(10, "Yes/No", 32, true);
    const LXcustomField single = LXFieldOf(10, "Release", 32);

    // value_or("?") keeps a refusal apart from an empty result: nullopt would show as "?", which
    // matters where "" is the expected text.
    EXPECT_EQ(LXFormatChoice(true, false, yesNo).value_or("?"), "Yes");
    EXPECT_EQ(LXFormatChoice(false, true, yesNo).value_or("?"), "No");
    // With neither button selected, an optional field stores its second choice, while a required
    // one is refused.
    EXPECT_EQ(LXFormatChoice(false, false, yesNo).value_or("?"), "No");
    EXPECT_FALSE(LXFormatChoice(false, false, required).has_value());
    EXPECT_EQ(LXFormatChoice(false, true, required).value_or("?"), "No");
    EXPECT_EQ(LXFormatChoice(true, false, single).value_or("?"), "Release");
    EXPECT_EQ(LXFormatChoice(false, true, single).value_or("?"), "");

    // The result is 1 for the first button, 2 for the second and 0 when the stored text matches
    // neither. An empty text selects the first button, although formatting with no selection gives
    // the second choice.
    EXPECT_EQ(LXSelectChoice("No", yesNo), 2);
    EXPECT_EQ(LXSelectChoice("Yes", yesNo), 1);
    EXPECT_EQ(LXSelectChoice("", yesNo), 1);
    EXPECT_EQ(LXSelectChoice("Maybe", yesNo), 0);
}

TEST(EntryFieldList, ItemsMapToFieldNumbersThroughGaps)
{
    // Keyword 9 (field 24) is hidden: the items after it belong to keywords 10-12 (orders 26-28),
    // so item 24 is "Keyword 10", field 25, not the field of order 25.
    LXcustomMeta set = LXDefaultCustomSet();
    // Order 0 takes a field out of the list; the others keep their order numbers, so a gap is left
    // at 25.
    set.fields[24].Order = 0;
    const std::vector<LXEntryFieldItem> items = LXEntryFieldItems(set.fields);
    ASSERT_EQ(items.size(), 27u);
    EXPECT_EQ(items[2].label, "Caption");
    EXPECT_EQ(items[2].field, 2);
    EXPECT_EQ(items[24].label, "Keyword 10");
    EXPECT_EQ(items[24].field, 25);
    // The reverse lookup has to skip the same gap: field 27 has order 28 and would be item 27, but
    // with field 24 gone it is item 26. The hidden field itself gives -1.
    EXPECT_EQ(LXEntryFieldItemOf(items, 27), 26);
    EXPECT_EQ(LXEntryFieldItemOf(items, 24), -1);

    // Reordered: the third item is the field of order 3.
    const LXcustomMeta reordered = LXSetShowing({5, 0, 9, 2});
    const std::vector<LXEntryFieldItem> r = LXEntryFieldItems(reordered.fields);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[2].field, 9);
    EXPECT_EQ(r[2].label, "Country");
}

}  // namespace
