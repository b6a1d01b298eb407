// lwcat's distributor side: a price file written from CSV for one catalogue, and the same
// revision the program runs, applied from the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "catalogue/PriceFile.h"
#include "support/ChildProcess.h"
#include "support/FixtureCatalogue.h"
#include "support/PriceFixture.h"

namespace lw {
namespace {

using test::FixtureDir;
using test::M;
using test::P;
using test::Price;

// Prepends the lwcat binary to the arguments and runs it through lwtest::RunProgram, giving back
// its exit status, stdout and stderr.
lwtest::ProgramRun Lwcat(std::vector<std::string> args) {
    args.insert(args.begin(), LW_LWCAT_PATH);
    return lwtest::RunProgram(args);
}

class LwcatPricesTest : public ::testing::Test {
protected:
    // Runs before each test, so every test starts with five Parts records and no price file at
    // out.
    void SetUp() override {
        // Records: 1 "00FILL", 2 "p-7", 3 "W10", 4 "\xC4B1" (Windows-1252 for ÄB1; its first
        // byte sorts after every letter), 5 the end record.
        ASSERT_TRUE(test::WriteFixture(
            cat.Path(), {M("A1").Parts({"W10"})},
            {P("00FILL").Cost(1).List(2), P("\xC3\x84" "B1").Cost(3).List(4).Third(5),
             P("p-7").Desc("KNOB").Cost(6).List(7), P("W10").Desc("PUMP").Cost(8).List(9)},
            {"GE"}, {"Washer"}));
        parts = cat.File("Parts");
        // Dstrbtr.Prc inside the catalogue is where apply-prices looks when it is given no file
        // name, so both forms meet at this path.
        out = cat.File("Dstrbtr.Prc");
    }
    // Each call overwrites the one prices.csv, so a loop over cases can reuse the same --from
    // path.
    void Csv(const std::string& text) { test::WriteBytesOrFail(src.File("prices.csv"), text); }
    lwtest::ProgramRun Prices(const std::string& target) {
        return Lwcat({"prices", cat.Path(), "--from", src.File("prices.csv"), "--out", target});
    }

    FixtureDir cat, src;
    std::string parts, out;
};

TEST_F(LwcatPricesTest, WritesAPriceFileForTheCatalogueAndAppliesIt) {
    // Part numbers match regardless of case and quoting ("w10" finds W10, "P-7" finds p-7). The
    // blank line is skipped, and the empty cost of the last line becomes 0.
    Csv("part,list,cost\r\n"
        "w10,39.95,21.5\r\n"
        "\"P-7\",.99,0.5\r\n"
        "\n"
        "\xC3\x84" "B1,12,\r\n");
    const auto made = Prices(out);
    ASSERT_EQ(made.exit, 0) << made.err;
    EXPECT_EQ(made.out, "Wrote 3 prices for 5 part records to " + out + "\n");
    // Price records keep the CSV's order (records 3, 2, 4), not part order. The file ends with the
    // Parts file's date number and its record count, 5, which includes the end record.
    EXPECT_EQ(test::ReadBytes(out),
              test::PriceFileBytes({Price(3, 39.95, 21.5), Price(2, 0.99, 0.5), Price(4, 12, 0)},
                                   test::FileDateNumber(parts), 5));

    // Applying replaces every price. Record 1 had no CSV line, so its cost 1 and list 2 become 0,
    // and the third price 5 of ÄB1 is cleared as well.
    const auto applied = Lwcat({"apply-prices", cat.Path()});
    ASSERT_EQ(applied.exit, 0) << applied.err;
    EXPECT_EQ(applied.out, "Converted 3 part listings to the prices of " + out + "\n");
    const auto dump = Lwcat({"dump", cat.Path(), "parts", "--count", "4"});
    EXPECT_EQ(dump.out,
              "record,part,description,brand,cost,list,third,note,substitutes\n"
              "1,00FILL,,0,0.0000,0.0000,0.0000,,\"0;0;0;0\"\n"
              "2,p-7,KNOB,0,0.5000,0.9900,0.0000,,\"0;0;0;0\"\n"
              "3,W10,PUMP,0,21.5000,39.9500,0.0000,,\"0;0;0;0\"\n"
              "4,\xC3\x84" "B1,,0,0.0000,12.0000,0.0000,,\"0;0;0;0\"\n");
}

// Each bad CSV must fail with exit 1 and leave no price file at all. The error text is checked
// after the source path, as ":line: reason", or ": reason" when the file is empty.
TEST_F(LwcatPricesTest, BadLinesAreRefusedWithLineAndReasonAndNothingIsWritten) {
    const struct {
        std::string csv;
        std::string expected;  // on stderr
    } cases[] = {
        {"part,list,cost\nW10,1,1\nNOPE,1,1\n", ":3: unknown part number 'NOPE'"},
        {"part,list,cost\nW10,abc,1\n", ":2: bad list price 'abc'"},
        {"part,list,cost\nW10,1,-2\n", ":2: bad cost '-2'"},
        {"part,list,cost\nW10,1.23456,1\n", ":2: bad list price '1.23456'"},
        {"part,list,cost\nW10,1,1,1\n", ":2: more than three fields (part,list,cost)"},
        {"part,list,cost\n\"W10,1,1\n", ":2: unbalanced quotes"},
        {"part,list,cost\n,1,1\n", ":2: no part number"},
        {"part,list,cost\nTHIS-PART-NUMBER-IS-LONG,1,1\n", ":2: unknown part number 'THIS-PART-NUMBER-IS-LONG'"},
        {"W10,1,1\n", ":1: missing header line (part,list,cost)"},
        {"", ": missing header line (part,list,cost)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        Csv(c.csv);
        const auto run = Prices(out);
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find(src.File("prices.csv") + c.expected), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("lwcat: nothing written"), std::string::npos);
        // ReadBytes returns "<missing>" for an absent file, so this proves not even a partial file
        // was created.
        EXPECT_EQ(test::ReadBytes(out), "<missing>");
    }
}

// Usage and file problems for both forms must exit non-zero with the quoted message and must never
// create the price file.
TEST_F(LwcatPricesTest, MissingOrOddFilesGetAClearMessage) {
    Csv("part,list,cost\nW10,1,1\n");
    ASSERT_EQ(::mkdir(src.File("folder").c_str(), 0755), 0);
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"prices", cat.Path(), "--from", src.File("none.csv"), "--out", out}, "none.csv: no such file"},
        {{"prices", cat.Path(), "--from", src.File("folder"), "--out", out}, "folder: not an ordinary file"},
        {{"prices", cat.Path(), "--from", src.File("prices.csv"), "--out", src.File("folder")}, "folder: is a folder"},
        {{"prices", cat.Path(), "--from", src.File("prices.csv")}, "prices needs --out"},
        {{"prices", src.File("folder"), "--from", src.File("prices.csv"), "--out", out}, "Unable to locate the file"},
        {{"apply-prices", cat.Path()}, "there is no price file '" + out + "'"},
        {{"apply-prices", cat.Path(), src.File("folder")}, "is not an ordinary file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto run = Lwcat(c.args);
        EXPECT_NE(run.exit, 0);
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
        EXPECT_EQ(test::ReadBytes(out), "<missing>");
    }
}

// A stale or malformed price file must be refused as a whole, with Parts left byte-identical. The
// cases are a record count of 6 against Parts' 5, record 9 outside 1 to 5, and a file shorter than
// the 20-byte record.
TEST_F(LwcatPricesTest, ApplyPricesRefusesAFileForAnotherEditionAndLeavesPartsAlone) {
    const std::string before = test::ReadBytes(parts);
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {test::PriceFileBytes({Price(1, 1, 1)}, test::FileDateNumber(parts), 6),
         "lwcat: the price file was made for a different edition of the Parts file (it names 6 "
         "records and its date; this Parts file has 5 records)\n"},
        {test::PriceFileBytes({Price(9, 1, 1)}, test::FileDateNumber(parts), 5),
         "lwcat: price record 1 names part record 9, outside 1 to 5; nothing was changed\n"},
        {"short", "lwcat: the price file '" + out + "' is shorter than one record (20 bytes)\n"},
    };
    for (const auto& c : cases) {
        // Writes the price file at the default path, then also names it explicitly on the command
        // line.
        test::WriteBytesOrFail(out, c.bytes);
        const auto run = Lwcat({"apply-prices", cat.Path(), out});
        EXPECT_EQ(run.exit, 1);
        EXPECT_EQ(run.err, c.expected);
        EXPECT_EQ(test::ReadBytes(parts), before);
    }
}

}  // namespace
}  // namespace lw
