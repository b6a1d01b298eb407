/*
 * Checks the fixed-layout record helpers: Currency's four-decimal fixed point, blank records and
 * space trimming, and conversion between Windows-1252 bytes and UTF-8 in both directions.
 */
#include <gtest/gtest.h>

#include "catalogue/Records.h"

namespace lw {
namespace {

// Amounts are stored as whole ten-thousandths rounded to the nearest: 0.00004 is 0.4 of a unit and
// becomes 0, 0.00006 becomes 1, and -12.34567 is -123456.7, which becomes -123457.
TEST(CurrencyTest, FromDoubleRoundsToTenThousandths) {
    const struct {
        double amount;
        std::int64_t raw;
    } cases[] = {
        {0.0, 0},         {39.95, 399500},   {0.04999, 500},  {0.00004, 0},
        {0.00006, 1},     {-12.34567, -123457}, {1234567.8912, 12345678912},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Currency::FromDouble(c.amount).raw, c.raw) << c.amount;
    }
}

// Text fields are filled with spaces to their full width and numbers and links with zeros; index
// 37 being readable means PrtRcrdNmbr holds at least 38 links.
TEST(RecordsTest, BlankRecordsHoldSpacesAndZeros) {
    const ModelRecord m = BlankModel();
    EXPECT_EQ(Untrimmed(m.MdlNmbr), std::string(26, ' '));
    EXPECT_EQ(Untrimmed(m.FicheRef), std::string(10, ' '));
    EXPECT_EQ(m.TypeIndx, 0);
    EXPECT_EQ(m.PrtRcrdNmbr[0], 0);
    EXPECT_EQ(m.PrtRcrdNmbr[37], 0);
    const PartRecord p = BlankPart();
    EXPECT_EQ(Untrimmed(p.Note), std::string(42, ' '));
    EXPECT_EQ(p.ListPrice.Raw(), 0);
    EXPECT_EQ(p.SubRcrdNmbr[3], 0);
}

TEST(RecordsTest, TrimSpacesRemovesOnlyOuterSpaces) {
    EXPECT_EQ(TrimSpaces("  A B  "), "A B");
    EXPECT_EQ(TrimSpaces("    "), "");
    EXPECT_EQ(TrimSpaces(""), "");
    // Only the space character is trimmed, so a leading tab stays.
    EXPECT_EQ(TrimSpaces("\tA "), "\tA");
}

TEST(CodePageTest, DecodesWindows1252IncludingTheC1Range) {
    const struct {
        std::string cp1252;
        std::string utf8;
    } cases[] = {
        {"ABC", "ABC"},
        {"\x80", "\xE2\x82\xAC"},        // euro sign
        {"\x8A", "\xC5\xA0"},            // S caron
        {"\x99", "\xE2\x84\xA2"},        // trade mark
        {"\x9F", "\xC5\xB8"},            // Y diaeresis
        {"\xA0", "\xC2\xA0"},
        {"\xE9", "\xC3\xA9"},            // e acute
        {"\xFF", "\xC3\xBF"},
        {"\x81", "\xEF\xBF\xBD"},        // undefined bytes decode to U+FFFD
        {"\x8D\x8F\x90\x9D", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
}

TEST(CodePageTest, EveryDefinedByteSurvivesTheRoundTrip) {
    for (int b = 1; b < 256; ++b) {
        // These five bytes have no character in Windows-1252 and decode to the replacement
        // character, so they cannot come back as themselves; byte 0 is skipped by starting the
        // loop at 1.
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(byte)), byte) << b;
    }
}

TEST(CodePageTest, EncodingReplacesWhatWindows1252CannotHold) {
    // Each character with no Windows-1252 byte, and each malformed sequence, becomes a single '?',
    // and the bytes after it are decoded as usual.
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC" "5"), "\x80" "5");
    EXPECT_EQ(Utf8ToCp1252("\xE6\x97\xA5"), "?");          // CJK character
    EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80" "x"), "?x");  // emoji
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");                // truncated sequence
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "?");              // overlong '/'
    EXPECT_EQ(Utf8ToCp1252("\x80z"), "?z");                // stray continuation byte
}

}  // namespace
}  // namespace lw
