// The shipped fault-code table and the loader's checks on its data file.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <functional>

#include "faultcodes/FaultCodeTable.h"

namespace lw {
namespace {

// The published shape of the concordance: brand, heading, number of codes.
struct ShapeRow {
    // Brand name as it must appear in the loaded table's brand slot; rows sharing a brand must be
    // consecutive and in the table's brand order, because the walk below pairs them with the table
    // one heading at a time.
    const char* brand;
    const char* heading;
    // Number of non-empty entries expected under this heading before the first empty slot.
    int count;
};
// One row per heading, in table order: 21 brands and 55 headings whose counts add up to 453
// entries, the totals checked at the end of HasEveryBrandHeadingAndCountInOrder.
const ShapeRow kShape[] = {
    {"ADMIRAL", "Range/Oven", 10},
    {"AMANA", "Range/Oven (glass link, Electronic Range Control [ERC])", 9},
    {"AMANA",
     "Range/Oven (Electronic Range Control III [ERC] / Relay board with separate board / push "
     "buttons)",
     7},
    {"AMANA", "Dual Convection Wall Oven", 7},
    {"AMANA", "'Big Oven' 5.1 cubic ft. (Sigma Touchmatic ERC)", 16},
    {"ASKO", "Dishwasher", 5},
    {"ASKO", "Dryer", 5},
    {"ASKO", "Washing Machine", 8},
    {"CALORIC", "Range/Oven (glass link, Electronic Range Control [ERC])", 9},
    {"CALORIC",
     "Range/Oven (Electronic Range Control III [ERC] / Relay board with separate board / push "
     "buttons)",
     7},
    {"CALORIC", "RST376 Gas Range", 8},
    {"DACOR", "Range/Oven", 7},
    {"FRIGIDAIRE", "Range/Oven Version 1", 7},
    {"FRIGIDAIRE", "Range/Oven Version 2", 6},
    {"FRIGIDAIRE", "Range/Oven Version 3", 5},
    {"FRIGIDAIRE", "Range/Oven Version 4", 7},
    {"GE", "Gas or Built-in Oven", 6},
    {"GE", "XL44 Self Clean Oven", 7},
    {"GE", "'New 99' Range/Oven", 6},
    {"GE", "Range/Oven", 7},
    {"GE", "Microwave", 7},
    {"GE", "WSL Model Washing Machine", 6},
    {"GE", "Dishwasher", 10},
    {"GIBSON", "Range/Oven", 4},
    {"HAMILTON", "Range/Oven", 10},
    {"HOTPOINT", "Range/Oven", 7},
    {"JENN AIR", "Range/Oven", 9},
    {"JENN AIR", "'Newer Style' Range/Oven", 12},
    {"KITCHENAID", "Range/Oven (2-digit codes)", 8},
    {"KITCHENAID", "Range/Oven (4-digit codes)", 8},
    {"MAGIC CHEF", "Range/Oven", 9},
    {"MAYTAG", "Gemini Range/Oven", 26},
    {"MAYTAG", "Type 'C' and 'D' Range/Oven Clocks", 10},
    {"MAYTAG", "Range/Oven", 9},
    {"MAYTAG", "Stackable Washer/Dryer", 7},
    {"RCA", "Range/Oven", 7},
    {"ROPER",
     "Range/Oven (2-digit codes) [not valid for 'Y' lines; if there is a 'Y' near the end of the "
     "model, do not use this chart]",
     11},
    {"ROPER",
     "Range/Oven (4-digit codes) [not valid for 'Y' lines; if there is a 'Y' near the end of the "
     "model, do not use this chart]",
     8},
    {"ROPER", "Range/Oven (alternative 2-digit codes)", 4},
    {"ROPER", "Range/Oven (BES & BEP models)", 6},
    {"ROPER", "Range/Oven (24 inch built-in self-clean wall oven)", 7},
    {"SEARS/KENMORE", "Range/Oven", 1},
    {"TAPPAN", "Range/Oven", 6},
    {"THERMADOR", "Range/Oven (for Fault Codes starting with an 'E')", 15},
    {"THERMADOR", "Range/Oven (for Fault Codes starting with 'F')", 10},
    {"WESTINGHOUSE", "Range/Oven", 5},
    {"WHIRLPOOL", "Range/Oven (Non Y-Line, 2-digit codes)", 8},
    {"WHIRLPOOL", "Range/Oven (Non Y-Line, 4-digit codes)", 8},
    {"WHIRLPOOL", "Range/Oven (Common, 2-digit codes)", 8},
    {"WHIRLPOOL", "Range/Oven (Common, 4-digit codes)", 7},
    {"WHIRLPOOL", "Range/Oven (30 inch free-standing, Models SF3 . . . & 24 inch built-in)", 7},
    {"WHIRLPOOL", "Calypso Washers", 10},
    {"WHIRLPOOL", "Calypso Dryers", 3},
    {"WHIRLPOOL", "Polara", 17},
    {"WHIRLPOOL", "Duet and Duet HT", 14},
};

// Reads the data file from the source tree, not from an installed copy, so the parser tests below
// mutate exactly the text that ships; a failed open is reported but still returns the (empty)
// read.
QString ShippedText() {
    QFile f(QStringLiteral(LW_SOURCE_DIR "/src/faultcodes/FaultCodes.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

// Replaces the first line that equals `line` (whole line); fails the test when absent.
QString ReplaceLine(QString text, const QString& line, const QString& replacement) {
    // Splitting on '\n' alone leaves any '\r' on its line, so `line` must carry the same ending to
    // match.
    QStringList lines = text.split(QLatin1Char('\n'));
    const qsizetype at = lines.indexOf(line);
    EXPECT_GE(at, 0) << line.toStdString();
    // An empty replacement blanks the line but keeps it, so the number of lines is unchanged; a
    // replacement with '\n' in it becomes several lines after the join.
    if (at >= 0) lines[at] = replacement;
    return lines.join(QLatin1Char('\n'));
}

// Loads the shipped table once for all its tests, as they only read it; the raw pointer is taken
// from the loader's owning result and freed when the suite ends.
class ShippedTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { table_ = LoadFaultCodeTable().release(); }
    static void TearDownTestSuite() {
        delete table_;
        table_ = nullptr;
    }
    static FaultCodeTable* table_;
};
FaultCodeTable* ShippedTable::table_ = nullptr;

TEST_F(ShippedTable, HasEveryBrandHeadingAndCountInOrder) {
    const FaultCodeTable& t = *table_;
    int brands = 0, headings = 0, entries = 0;
    size_t row = 0;
    // Brands, headings and entries each end at the first empty slot, or at the slot limit when
    // every slot is filled.
    for (int i = 0; i < FaultBrandSlots && !t.brands[i].isEmpty(); ++i, ++brands) {
        for (int j = 0; j < FaultHeadingSlots && !t.headings[i][j].isEmpty(); ++j, ++headings) {
            // Stops before kShape is indexed past its end when the table holds more headings than
            // the list.
            ASSERT_LT(row, std::size(kShape));
            EXPECT_EQ(t.brands[i], QString::fromUtf8(kShape[row].brand));
            EXPECT_EQ(t.headings[i][j], QString::fromUtf8(kShape[row].heading));
            int n = 0;
            while (n < FaultEntrySlots && !t.entries[i][j][n].isEmpty()) ++n;
            // Streaming the brand and heading names the failing chart, as the row index alone
            // would not.
            EXPECT_EQ(n, kShape[row].count) << kShape[row].brand << " / " << kShape[row].heading;
            // Nothing hides behind the empty entry that ends the list.
            for (int k = n; k < FaultEntrySlots; ++k) EXPECT_TRUE(t.entries[i][j][k].isEmpty());
            entries += n;
            ++row;
        }
    }
    // These three totals catch a whole brand or heading missing or added, which the per-row checks
    // cannot see once the walk stops early.
    EXPECT_EQ(brands, 21);
    EXPECT_EQ(headings, 55);
    EXPECT_EQ(entries, 453);
    EXPECT_EQ(row, std::size(kShape));
}

// Spot checks at fixed slots: [0][0] is ADMIRAL's only chart, [2] is ASKO (heading 0 Dishwasher, 1
// Dryer), and [16] is SEARS/KENMORE, whose single entry is this note.
TEST_F(ShippedTable, TellingRowsAreExact) {
    const FaultCodeTable& t = *table_;
    EXPECT_EQ(t.entries[0][0][0],
              "F1|Defective touch pad or membrane|Replace touch pad or clock assembly (also called "
              "the ERC) (usually the touch pad)");
    // The line breaks inside the action arrive as CR LF pairs.
    EXPECT_EQ(t.entries[2][1][2],
              "F3|Thermistor fault|Check for:\r\nOpen thermistor\r\nBad wiring to thermistor");
    EXPECT_EQ(t.entries[2][0][4],
              "Added Note|Asko DW faults may vary by model|Use this particular chart, in regard to "
              "Asko DWs, only as a general guide");
    EXPECT_EQ(t.entries[16][0][0],
              "INFO|Please note that Sears does not manufacture its own appliances|For the fault "
              "codes applicable to any Sears-branded machine, you should consult this guide as "
              "provided for the actual manufacturer.  To determine manufacturer of any "
              "Sears-branded machine, refer to Lookwise the HelpSheet, and there look under the "
              "'Interpreting Model Prefixes' tab");
}

TEST_F(ShippedTable, EveryEntryHasThreeNonEmptyPiecesAndOnlyCrLfBreaks) {
    const FaultCodeTable& t = *table_;
    // Matches an LF not preceded by CR, or a CR not followed by LF; so a match means a lone break,
    // and "a\r\nb" passes while "a\nb" and "a\rb" fail.
    const QRegularExpression bareBreak(QStringLiteral("(?<!\\r)\\n|\\r(?!\\n)"));
    for (int i = 0; i < FaultBrandSlots; ++i)
        for (int j = 0; j < FaultHeadingSlots; ++j)
            for (int k = 0; k < FaultEntrySlots && !t.entries[i][j][k].isEmpty(); ++k) {
                const QString& e = t.entries[i][j][k];
                const QStringList pieces = e.split(QLatin1Char('|'));
                // A '|' inside any piece would make four or more, so this also proves the
                // separators are only the two between pieces.
                ASSERT_EQ(pieces.size(), 3) << e.toStdString();
                for (const QString& p : pieces)
                    EXPECT_FALSE(p.trimmed().isEmpty()) << e.toStdString();
                // The code itself must stay on one line, unlike the meaning and action, which may
                // span several.
                EXPECT_FALSE(pieces[0].contains(QLatin1Char('\n'))) << e.toStdString();
                EXPECT_FALSE(bareBreak.match(e).hasMatch()) << e.toStdString();
            }
}

// A code means one thing under its heading: a code listed twice must say the same thing, and
// a way to test for a fault is advice (an INFO row), not a second meaning of the code.
TEST_F(ShippedTable, NoHeadingGivesOneCodeTwoMeanings) {
    const FaultCodeTable& t = *table_;
    for (int i = 0; i < FaultBrandSlots && !t.brands[i].isEmpty(); ++i)
        for (int j = 0; j < FaultHeadingSlots && !t.headings[i][j].isEmpty(); ++j) {
            QMap<QString, QString> meaning;
            for (int k = 0; k < FaultEntrySlots && !t.entries[i][j][k].isEmpty(); ++k) {
                const QStringList pieces = t.entries[i][j][k].split(QLatin1Char('|'));
                const QString code = pieces.value(0);
                // INFO and Added Note rows may repeat under a heading, since they carry advice
                // rather than a code's meaning.
                if (code == "INFO" || code == "Added Note") continue;
                if (meaning.contains(code))
                    ADD_FAILURE() << t.brands[i].toStdString() << " / " << t.headings[i][j].toStdString()
                                  << ": " << code.toStdString() << " is both '"
                                  << meaning[code].toStdString() << "' and '"
                                  << pieces.value(1).toStdString() << "'";
                // The latest meaning is kept, so a third listing is compared with the second; with
                // three different meanings, two failures are reported.
                meaning[code] = pieces.value(1);
            }
        }
    // ADMIRAL's F1 is the touch pad; telling it from the clock is a procedure, given as INFO.
    int f1 = 0;
    QString procedure;
    // Scans ADMIRAL / Range/Oven: exactly one F1 row, and the row with the ribbon procedure must
    // be an INFO row rather than a second F1.
    for (int k = 0; k < FaultEntrySlots && !t.entries[0][0][k].isEmpty(); ++k) {
        const QString& e = t.entries[0][0][k];
        if (e.startsWith("F1|")) ++f1;
        if (e.contains("Unplug the flat touch pad ribbon")) procedure = e;
    }
    EXPECT_EQ(f1, 1);
    EXPECT_TRUE(procedure.startsWith("INFO|")) << procedure.toStdString();
}

// Where a brand's chart is its sister brand's, one INFO row of the heading says so.
TEST_F(ShippedTable, SisterBrandsSayOnceWhoseCodesTheyShare) {
    const FaultCodeTable& t = *table_;
    struct Case {
        const char* brand;
        const char* heading;
        const char* sister;
    } cases[] = {
        {"CALORIC", "Range/Oven (glass link, Electronic Range Control [ERC])", "Amana"},
        {"HOTPOINT", "Range/Oven", "GE"},
        {"RCA", "Range/Oven", "GE"},
        {"TAPPAN", "Range/Oven", "Frigidaire"},
        {"MAGIC CHEF", "Range/Oven", "Jenn-Air"},
        {"KITCHENAID", "Range/Oven (2-digit codes)", "Whirlpool"},
        {"KITCHENAID", "Range/Oven (4-digit codes)", "Whirlpool"},
        {"ROPER",
         "Range/Oven (2-digit codes) [not valid for 'Y' lines; if there is a 'Y' near the end of the "
         "model, do not use this chart]",
         "Whirlpool"},
        {"ROPER",
         "Range/Oven (4-digit codes) [not valid for 'Y' lines; if there is a 'Y' near the end of the "
         "model, do not use this chart]",
         "Whirlpool"},
    };
    for (const Case& c : cases) {
        int saying = 0;
        bool found = false;
        for (int i = 0; i < FaultBrandSlots; ++i)
            for (int j = 0; j < FaultHeadingSlots; ++j) {
                // Headings are found by their text, not by slot, so a case fails through `found`
                // if its brand or heading text changes.
                if (t.brands[i] != c.brand || t.headings[i][j] != c.heading) continue;
                found = true;
                for (int k = 0; k < FaultEntrySlots && !t.entries[i][j][k].isEmpty(); ++k) {
                    const QString& e = t.entries[i][j][k];
                    // Only INFO rows naming the sister brand count; none or two both fail, so the
                    // note must be there and not be repeated.
                    if (e.startsWith("INFO|") && e.contains(QString::fromUtf8(c.sister))) ++saying;
                }
            }
        ASSERT_TRUE(found) << c.brand << " / " << c.heading;
        EXPECT_EQ(saying, 1) << c.brand << " / " << c.heading << " names " << c.sister;
    }
}

TEST(FaultCodeParser, ReadsTheShippedFileWithCrLfLineEnds) {
    QString text = ShippedText();
    // Every LF becomes CR LF; the entry must come out unchanged, so the parser drops the '\r' of a
    // line end and keeps only breaks it builds itself.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const auto table = ParseFaultCodeTable(text);
    EXPECT_EQ(table->entries[2][1][2],
              "F3|Thermistor fault|Check for:\r\nOpen thermistor\r\nBad wiring to thermistor");
}

TEST(FaultCodeParser, BackslashEscapeGivesOneBackslash) {
    const QString row = QStringLiteral(
        "F0|Function key stuck|Check for a key held down by a warped overlay or spilled residue.  "
        "Replace the touch pad; if the code remains with the pad unplugged, replace the clock "
        "assembly (ERC).");
    const auto table =
        ParseFaultCodeTable(ReplaceLine(ShippedText(), row, QStringLiteral("F0|a\\\\b|c\\nd")));
    EXPECT_EQ(table->entries[0][0][9], QStringLiteral("F0|a\\b|c\r\nd"));
}

struct MalformedCase {
    const char* name;
    std::function<QString(const QString&)> mutate;
    const char* expectedInMessage;
};

class MalformedInput : public ::testing::TestWithParam<MalformedCase> {};

// Must equal a shipped line exactly, or ReplaceLine fails every case built on it.
const QString kAdmiralF7 = QStringLiteral(
    "F7|Function key shorted or button stuck|Free any stuck button (grease and heat can hold a key "
    "down).  Unplug the touch pad ribbon: if F7 clears, replace the touch pad; if not, replace the "
    "clock assembly (ERC).");

// Passes only when parsing throws FaultCodeFormatError with the expected words in its message; any
// accepted text fails.
TEST_P(MalformedInput, IsRejectedWithAClearMessage) {
    const MalformedCase& c = GetParam();
    const QString text = c.mutate(ShippedText());
    try {
        ParseFaultCodeTable(text);
        FAIL() << "accepted: " << c.name;
    } catch (const FaultCodeFormatError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.expectedInMessage)))
            << e.what();
    }
}

// Each case changes the shipped text in one place, so the expected message names the one check
// that must catch it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedInput,
    ::testing::Values(
        MalformedCase{"CodeMissing",
                      [](const QString& t) { return ReplaceLine(t, kAdmiralF7, QString()); },
                      "ADMIRAL, Range/Oven has 9 codes, expected 10"},
        MalformedCase{"CodeTooMany",
                      [](const QString& t) {
                          // The extra row with the same code makes the chart 11 long, caught as
                          // exceeding the count before any duplicate check.
                          return ReplaceLine(t, kAdmiralF7, kAdmiralF7 + "\nF7|again|again");
                      },
                      "more than 10 codes"},
        MalformedCase{"TwoPieces",
                      [](const QString& t) {
                          // Two pieces and four pieces both fail the same three-piece rule.
                          return ReplaceLine(t, kAdmiralF7, QStringLiteral("F7|Function key"));
                      },
                      "exactly three pieces"},
        MalformedCase{
            "BarInsideAPiece",
            [](const QString& t) { return ReplaceLine(t, kAdmiralF7, QStringLiteral("F7|a|b|c")); },
            "exactly three pieces"},
        MalformedCase{"WrongHeadingText",
                      [](const QString& t) {
                          // Heading numbers in messages count from 1: "Dual Convection Wall Oven"
                          // is AMANA's third heading.
                          return ReplaceLine(t, QStringLiteral("HEADING Dual Convection Wall Oven"),
                                             QStringLiteral("HEADING Dual Convection Wall Ovens"));
                      },
                      "AMANA heading 3 is \"Dual Convection Wall Ovens\""},
        MalformedCase{"BrandOutOfOrder",
                      [](const QString& t) {
                          // A swap in three steps through a name that matches no line; ReplaceLine
                          // matches whole lines, so "BRAND HAMILTON_" is not caught by the second
                          // step, which renames the real HAMILTON line only.
                          QString s = ReplaceLine(t, QStringLiteral("BRAND GIBSON"),
                                                  QStringLiteral("BRAND HAMILTON_"));
                          s = ReplaceLine(s, QStringLiteral("BRAND HAMILTON"),
                                          QStringLiteral("BRAND GIBSON"));
                          return ReplaceLine(s, QStringLiteral("BRAND HAMILTON_"),
                                             QStringLiteral("BRAND HAMILTON"));
                      },
                      "brand 8 is \"HAMILTON\", expected \"GIBSON\""},
        MalformedCase{
            "LastBrandMissing",
            [](const QString& t) { return t.left(t.indexOf(QLatin1String("BRAND WHIRLPOOL"))); },
            "20 brands found, expected 21"},
        MalformedCase{"HeadingMissing",
                      [](const QString& t) {
                          // Duet and Duet HT is the last heading of the last brand, so cutting the
                          // text there removes only that heading.
                          const qsizetype from =
                              t.indexOf(QLatin1String("HEADING Duet and Duet HT"));
                          return t.left(from);
                      },
                      "WHIRLPOOL has 8 headings, expected 9"},
        MalformedCase{"UnknownEscape",
                      [](const QString& t) {
                          return ReplaceLine(t, kAdmiralF7, QStringLiteral("F7|a\\tb|c"));
                      },
                      "unknown escape"},
        MalformedCase{"CodeBeforeHeading",
                      [](const QString& t) { return QStringLiteral("F1|a|b\n") + t; },
                      "before any heading"},
        MalformedCase{"EmptyCode",
                      [](const QString& t) {
                          // A code that is a single blank counts as empty, so this check looks
                          // past whitespace.
                          return ReplaceLine(t, kAdmiralF7, QStringLiteral(" |meaning|action"));
                      },
                      "code piece is empty"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
        // The case name becomes the test's name suffix, so names must stay unique and valid as
        // identifiers.
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace lw
