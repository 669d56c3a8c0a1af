/*
 * Checks that text stored in a fixed-size field is cut only between whole UTF-8 characters, that
 * loading falls back to Windows-1252 when the bytes are not UTF-8, and that malformed sequences
 * are refused.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "ground/platform/LXNarrowText.h"

TEST(NarrowText, StoreCutsAtCharacterBoundaryAndTerminates)
{
    struct Case {
        const char* utf8;
        std::size_t fieldSize;
        const char* stored;
        bool whole;
    };
    const Case cases[] = {
        {"abc", 8, "abc", true},
        {"abcdefgh", 8, "abcdefg", false},
        // "é" is two bytes: a field of 4 holds "aé" only when both bytes fit before the zero.
        {"a\xC3\xA9z", 4, "a\xC3\xA9", false},
        {"ab\xC3\xA9", 4, "ab", false},
        {"\xE2\x82\xAC", 3, "", false},  // the euro sign needs 3 bytes + the zero
        {"", 1, "", true},
    };
    for (const Case& c : cases) {
        // The fill of 'x' exposes bytes left unwritten or written too far; 16 exceeds the largest
        // field size, 8, so field[c.fieldSize] stays inside the array.
        char field[16];
        std::memset(field, 'x', sizeof field);
        const bool whole = LXStoreNarrow(field, c.fieldSize, wxString::FromUTF8(c.utf8));
        EXPECT_EQ(whole, c.whole) << c.utf8;
        EXPECT_STREQ(field, c.stored) << c.utf8;
        // The whole tail must be zero, not just one terminator: "ab" in a field of 4 needs zeros
        // at 2 and 3.
        for (std::size_t i = std::strlen(c.stored); i < c.fieldSize; ++i)
            EXPECT_EQ(field[i], 0) << "byte " << i << " of " << c.utf8;
        EXPECT_EQ(field[c.fieldSize], 'x') << "wrote past the field for " << c.utf8;
    }
}

TEST(NarrowText, LoadReadsUtf8ElseWindows1252)
{
    const char utf8[] = "Caf\xC3\xA9";
    EXPECT_EQ(LXLoadNarrow(utf8), wxString::FromUTF8("Caf\xC3\xA9"));
    const char cp1252[] = "Caf\xE9 \x80 \x93";  // é, euro sign, left double quote in Windows-1252
    EXPECT_EQ(LXLoadNarrow(cp1252), wxString::FromUTF8("Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C"));
    // With no zero inside, loading has to stop at the array's four bytes.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(LXLoadNarrow(unterminated), "abcd");
}

TEST(NarrowText, RejectsMalformedUtf8)
{
    // In order: an overlong "/", the surrogate U+D800, a value above U+10FFFF, a euro sign lacking
    // its last byte, a lone continuation byte.
    const char* bad[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xE2\x82", "\x80"};
    for (const char* b : bad)
        EXPECT_FALSE(LXIsValidUtf8(b, std::strlen(b))) << "accepted a malformed sequence";
    const char* good = "\xF0\x9F\x93\xB7 ok";
    EXPECT_TRUE(LXIsValidUtf8(good, std::strlen(good)));
}
