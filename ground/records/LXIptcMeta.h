#pragma once
// One IPTC metadata set: the record of the IPTC-set file, the working and last-capture IPTC
// blocks inside the preferences, and the IPTC record of every picture header.
//
// Stored raw, little-endian, no padding, 3,486 bytes: a 68-byte head, then the 28 IPTC fields by
// field number (0-27). Text fields are 8-bit slots: a text shorter than its slot ends with a zero
// and is padded with zeros; a text that fills its slot has no terminator. Readers take at most the
// field's maximum length; writers copy at most that many bytes and never write past the slot.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#pragma pack(push, 1)

struct LXiptcMeta {
    char m_customSetName[32];   // custom file-information set the values were entered with
    std::int16_t m_current;     // non-zero on the current set of the file
    char m_name[32];            // set name; "Current" for set 0
    std::int16_t m_setFlag;     // 1 on the built-in set and on every set stored as the current set

    // The IPTC fields, by field number.
    char m_byline[32];          //  0 "Byline"
    char m_bylineTitle[32];     //  1 "Byline Title"
    char m_caption[2000];       //  2 "Caption"
    char m_captionWriter[32];   //  3 "Caption Writer"
    char m_objectName[64];      //  4 "Object Name"
    char m_copyright[128];      //  5 "Copyright" (the rights notice)
    char m_dayEntered[8];       //  6 "Day Entered": eight digits, no terminator when full
    char m_city[32];            //  7 "City"
    char m_stateProvince[32];   //  8 "State/Province"
    char m_country[64];         //  9 "Country"
    char m_credit[32];          // 10 "Credit"
    char m_source[32];          // 11 "Source"
    char m_headline[256];       // 12 "Headline" (at most 254 characters)
    char m_instructions[256];   // 13 "Instructions" (at most 254 characters)
    char m_transmRef[32];       // 14 "Transm Ref"
    std::int16_t m_urgency;     // 15 "Urgency": a number 0-8, 0 for none
    char m_keywords[12][32];    // 16-27 "Keyword 1" to "Keyword 12"
};

#pragma pack(pop)

static_assert(sizeof(LXiptcMeta) == 3486);
static_assert(std::is_standard_layout_v<LXiptcMeta> && std::is_trivially_copyable_v<LXiptcMeta>);
static_assert(offsetof(LXiptcMeta, m_customSetName) == 0);
static_assert(offsetof(LXiptcMeta, m_current) == 32);
static_assert(offsetof(LXiptcMeta, m_name) == 34);
static_assert(offsetof(LXiptcMeta, m_setFlag) == 66);
static_assert(offsetof(LXiptcMeta, m_byline) == 68);
static_assert(offsetof(LXiptcMeta, m_bylineTitle) == 100);
static_assert(offsetof(LXiptcMeta, m_caption) == 132);
static_assert(offsetof(LXiptcMeta, m_captionWriter) == 2132);
static_assert(offsetof(LXiptcMeta, m_objectName) == 2164);
static_assert(offsetof(LXiptcMeta, m_copyright) == 2228);
static_assert(offsetof(LXiptcMeta, m_dayEntered) == 2356);
static_assert(offsetof(LXiptcMeta, m_city) == 2364);
static_assert(offsetof(LXiptcMeta, m_stateProvince) == 2396);
static_assert(offsetof(LXiptcMeta, m_country) == 2428);
static_assert(offsetof(LXiptcMeta, m_credit) == 2492);
static_assert(offsetof(LXiptcMeta, m_source) == 2524);
static_assert(offsetof(LXiptcMeta, m_headline) == 2556);
static_assert(offsetof(LXiptcMeta, m_instructions) == 2812);
static_assert(offsetof(LXiptcMeta, m_transmRef) == 3068);
static_assert(offsetof(LXiptcMeta, m_urgency) == 3100);
static_assert(offsetof(LXiptcMeta, m_keywords) == 3102);

// Where each IPTC field lies in the record, how wide its slot is and how many characters it
// takes. Field 15 (Urgency) is the one number: its slot is the int16 and the text operations
// skip it.
struct LXiptcFieldInfo {
    const char* label;       // the program's own label of the field
    std::uint16_t offset;    // byte offset in LXiptcMeta
    std::uint16_t slot;      // slot width in bytes
    std::uint16_t maxChars;  // maximum length taken from or written into the slot
    bool isText;
};

inline constexpr int kLXIptcFieldCount = 28;
inline constexpr int kLXIptcUrgencyField = 15;

inline constexpr LXiptcFieldInfo kLXIptcFields[kLXIptcFieldCount] = {
    {"Byline", 68, 32, 32, true},
    {"Byline Title", 100, 32, 32, true},
    {"Caption", 132, 2000, 2000, true},
    {"Caption Writer", 2132, 32, 32, true},
    {"Object Name", 2164, 64, 64, true},
    {"Copyright", 2228, 128, 128, true},
    {"Day Entered", 2356, 8, 8, true},
    {"City", 2364, 32, 32, true},
    {"State/Province", 2396, 32, 32, true},
    {"Country", 2428, 64, 64, true},
    {"Credit", 2492, 32, 32, true},
    {"Source", 2524, 32, 32, true},
    {"Headline", 2556, 256, 254, true},
    {"Instructions", 2812, 256, 254, true},
    {"Transm Ref", 3068, 32, 32, true},
    {"Urgency", 3100, 2, 1, false},
    {"Keyword 1", 3102, 32, 32, true},
    {"Keyword 2", 3134, 32, 32, true},
    {"Keyword 3", 3166, 32, 32, true},
    {"Keyword 4", 3198, 32, 32, true},
    {"Keyword 5", 3230, 32, 32, true},
    {"Keyword 6", 3262, 32, 32, true},
    {"Keyword 7", 3294, 32, 32, true},
    {"Keyword 8", 3326, 32, 32, true},
    {"Keyword 9", 3358, 32, 32, true},
    {"Keyword 10", 3390, 32, 32, true},
    {"Keyword 11", 3422, 32, 32, true},
    {"Keyword 12", 3454, 32, 32, true},
};

static_assert(kLXIptcFields[27].offset + kLXIptcFields[27].slot == sizeof(LXiptcMeta));
static_assert(kLXIptcFields[4].offset == offsetof(LXiptcMeta, m_objectName));
static_assert(kLXIptcFields[16].offset == offsetof(LXiptcMeta, m_keywords));

// The text slot of field n (0-27, not 15) inside a record; null for any other n.
inline const char* LXIptcFieldSlot(const LXiptcMeta& record, int n)
{
    if (n < 0 || n >= kLXIptcFieldCount || !kLXIptcFields[n].isText)
        return nullptr;
    return reinterpret_cast<const char*>(&record) + kLXIptcFields[n].offset;
}
inline char* LXIptcFieldSlot(LXiptcMeta& record, int n)
{
    return const_cast<char*>(LXIptcFieldSlot(static_cast<const LXiptcMeta&>(record), n));
}
