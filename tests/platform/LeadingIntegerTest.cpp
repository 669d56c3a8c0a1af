// The reader of the whole number a text begins with: strtol's reading by default (compared with
// strtol itself, limits included), and the narrower rules of its other users.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "ground/platform/LXLeadingInteger.h"

TEST(LeadingInteger, ReadsAsStrtolDoes)
{
    const char* texts[] = {"42",
                           "  -17x",
                           "\t+8 apples",
                           "\n\r\v\f9",
                           "007",
                           "x12",
                           "",
                           "-",
                           "+ 5",
                           " - 5",
                           "--5",
                           "12.9",
                           "3a",
                           "-0",
                           "9223372036854775807",
                           "9223372036854775808",
                           "-9223372036854775808",
                           "-9223372036854775809",
                           "99999999999999999999999",
                           "-99999999999999999999999"};
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        char* end = nullptr;
        errno = 0;
        const long expected = std::strtol(text, &end, 10);
        long value = 12345;
        EXPECT_EQ(LXLeadingInteger(wxString::FromUTF8(text), value), end != text);
        EXPECT_EQ(value, end != text ? expected : 12345) << "a text without a number leaves the value";
        const LXLeadingIntegerRead read = LXReadLeadingInteger(text);
        if (end != text) {
            EXPECT_EQ(read.end, static_cast<std::size_t>(end - text));
        }
    }
}

TEST(LeadingInteger, LimitsAndRules)
{
    long value = 0;
    // Limited to a range: the tool panels' fields hold ints.
    ASSERT_TRUE(LXLeadingInteger("99999999999", value, INT_MIN, INT_MAX));
    EXPECT_EQ(value, INT_MAX);
    ASSERT_TRUE(LXLeadingInteger("-99999999999", value, INT_MIN, INT_MAX));
    EXPECT_EQ(value, INT_MIN);
    // Text after a non-ASCII character is not read past it.
    EXPECT_FALSE(LXLeadingInteger(wxString::FromUTF8("\xc2\xa0"
                                                     "5"),
                                  value));

    struct Case {
        const char* text;
        LXLeadingIntegerRules rules;
        bool found;
        std::uint64_t magnitude;
        bool negative;
        std::size_t end;
    };
    const Case cases[] = {
        {" 5", {"", true}, false, 0, false, 0},   // no blanks allowed
        {"\t5", {" ", true}, false, 0, false, 0},  // only the blanks named
        {" \t-5", {" \t", true}, true, 5, true, 4},
        {"-5", {"", false}, false, 0, false, 0},                   // no sign allowed
        {"1234567890", {"", false, 9}, true, 123456789, false, 9},  // digits beyond the limit unread
        {"18446744073709551615", {}, true, UINT64_MAX, false, 20},
        {"18446744073709551616", {}, true, UINT64_MAX, false, 20},  // saturates
        {"123456789012345678901234", {}, true, UINT64_MAX, false, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LXLeadingIntegerRead read = LXReadLeadingInteger(c.text, c.rules);
        EXPECT_EQ(read.found, c.found);
        EXPECT_EQ(read.magnitude, c.magnitude);
        EXPECT_EQ(read.negative, c.negative);
        EXPECT_EQ(read.end, c.end);
    }
    // The limits of a negative number: -2^63 is the lowest, and a bound above it holds.
    LXLeadingIntegerRead large = LXReadLeadingInteger("-9223372036854775808");
    EXPECT_EQ(large.Clamped(INT64_MIN, INT64_MAX), INT64_MIN);
    EXPECT_EQ(large.Clamped(-LLONG_MAX, LLONG_MAX), -LLONG_MAX);
    EXPECT_EQ(LXReadLeadingInteger("-3").Clamped(0, 1000), 0);
}
