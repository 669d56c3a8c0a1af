/*
 * Builds the five built-in custom metadata sets, which give the IPTC fields other labels and
 * another display order. FillCommon first makes each set a plain copy of the IPTC field list;
 * SetDefaults then lays the rows of kSets over the first 17 fields of sets 2 to 5. A field's place
 * in the array stays tied to its IPTC field, and only Label, Order, Phone and Keep differ from set
 * to set.
 */
#include "engine/settings/LXCustomMeta.h"

#include "ground/platform/LXNarrowText.h"

bool LXCustomMetaList::Load()
{
    return LoadStandard([this] { SetDefaults(); });
}

namespace {

struct Entry {
    const char* label;
    std::int16_t order;
    std::uint8_t phone;
    std::uint8_t keep;
};

// Entries 0..16 of sets 2 to 5; entries 17..27 keep "Keyword 2".."Keyword 12" in order 18..28.
struct SetRow {
    const char* name;
    Entry entries[17];
};

// The position of an entry selects the IPTC field, and the number after the label is its place in
// the order. In "Cultural Heritage Default", entry 4 is "Object Name" with order 1, so it comes
// first. Each row uses 1 to 17 once; a repeated number would give two fields the same place.
const SetRow kSets[4] = {
    {"Portrait Photographer ",
     {{"Last Name", 1, 0, 0}, {"First Name", 2, 0, 0}, {"Notes", 5, 0, 0}, {"ID #", 3, 0, 0},
      {"School Name", 4, 0, 0}, {"Copyright", 6, 0, 0}, {"Day Entered", 7, 0, 0},
      {"City", 9, 0, 0}, {"State/Province", 10, 0, 0}, {"Country", 11, 0, 0},
      {"Photographer", 13, 0, 0}, {"Street", 8, 0, 0}, {"Print Package Info", 14, 0, 0},
      {"Instructions", 15, 0, 0}, {"Phone", 12, 1, 0}, {"Urgency", 16, 0, 0},
      {"Keyword 1", 17, 0, 0}}},
    {"Commercial Photographer ",
     {{"Client Name", 1, 0, 0}, {"Product Name", 2, 0, 0}, {"Notes", 5, 0, 0}, {"SKU #", 3, 0, 0},
      {"Job #", 4, 0, 0}, {"Copyright", 6, 0, 0}, {"Day Entered", 7, 0, 0}, {"City", 9, 0, 0},
      {"State/Province", 10, 0, 0}, {"Country", 11, 0, 0}, {"Photographer", 13, 0, 0},
      {"Street", 8, 0, 0}, {"Printing Instructions", 14, 0, 0}, {"Instructions", 15, 0, 0},
      {"Phone", 12, 1, 0}, {"Urgency", 16, 0, 0}, {"Keyword 1", 17, 0, 0}}},
    {"Fundus Photographer",
     {{"Patient Last Name", 1, 0, 0}, {"Patient First Name", 2, 0, 0}, {"Notes", 5, 0, 0},
      {"Patient ID#", 3, 0, 0}, {"Physician", 4, 0, 0}, {"Copyright", 16, 0, 0},
      {"Procedure Date", 7, 0, 0}, {"City", 11, 0, 0}, {"State/Province", 12, 0, 0},
      {"Country", 13, 0, 0}, {"Photographer", 15, 0, 0}, {"Street", 10, 0, 0},
      {"Diagnosis", 6, 0, 0}, {"Instructions", 8, 0, 0}, {"Phone", 14, 1, 0},
      {"Urgency", 17, 0, 0}, {"Institution", 9, 0, 1}}},
    {"Cultural Heritage Default",
     {{"Date of Origin", 4, 0, 0}, {"Object Owner", 3, 0, 0}, {"Lighting Setup", 12, 0, 0},
      {"Catalog Number", 2, 0, 0}, {"Object Name", 1, 0, 0}, {"Copyright", 15, 0, 0},
      {"Day Entered", 11, 0, 0}, {"Series Identifier", 9, 0, 0}, {"Tile Identifier", 8, 0, 0},
      {"Substrate Material", 6, 0, 0}, {"Media", 5, 0, 0}, {"CUBE NAME", 10, 0, 0},
      {"Camera Setup", 13, 0, 0}, {"Instructions", 14, 0, 0}, {"Page Identifier", 7, 1, 0},
      {"Urgency", 16, 0, 0}, {"Keyword 1", 17, 0, 1}}},
};

void FillCommon(LXcustomMeta& m, const char* name)
{
    LXStoreNarrow(m.Name, name);
    m.builtIn = 1;
    m.assignDate = 1;
    m.elapsedTime = 0;
    for (int i = 0; i < kLXIptcFieldCount; ++i) {
        // Indx counts from 0 and Order from 1, so field 0 starts in place 1.
        m.fields[i].Indx = static_cast<std::int16_t>(i);
        // The built-in lengths and labels are those of the IPTC fields themselves.
        m.fields[i].Nchr = static_cast<std::int16_t>(kLXIptcFields[i].maxChars);
        LXStoreNarrow(m.fields[i].Label, kLXIptcFields[i].label);
        m.fields[i].Order = static_cast<std::int16_t>(i + 1);
    }
}

}  // namespace

bool LXCustomMetaList::SetDefaults()
{
    FillCommon(*AppendNew(), "File Info Default");
    for (const SetRow& s : kSets) {
        LXcustomMeta& m = *AppendNew();
        // Must run before the loop below, because it writes the label and order of every field and
        // would wipe out the row's values. Lengths are not overridden, so a renamed field keeps
        // the IPTC limit of its position.
        FillCommon(m, s.name);
        for (int i = 0; i < 17; ++i) {
            LXStoreNarrow(m.fields[i].Label, s.entries[i].label);
            m.fields[i].Order = s.entries[i].order;
            m.fields[i].Phone = s.entries[i].phone;
            m.fields[i].Keep = s.entries[i].keep;
        }
    }
    // Makes "File Info Default", the set with the unchanged IPTC labels, the current one.
    SetCurrent(0);
    return true;
}
