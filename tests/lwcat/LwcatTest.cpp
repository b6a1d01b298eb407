/*
 * Runs the real lwcat binary through Lwcat from LwcatRun.h and checks its build, check, dump,
 * find, reverse and demo forms and its usage errors by exact output and exit status.
 * LwcatBuildTest writes CSV and text inputs into src and builds into out. The plain tests write
 * catalogue files directly with the fixture helpers, sometimes with deliberate defects. Failures
 * must exit 1 and usage errors 2, and no failing build may create or change catalogue files.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "support/FixtureCatalogue.h"
#include "lwcat/LwcatRun.h"

namespace lw {
namespace {

using test::FixtureDir;

class LwcatBuildTest : public ::testing::Test {
protected:
    // The inputs cover CR LF line ends, a quoted model, a quoted fiche holding a comma, a model
    // with every other field empty, and a substitute list whose first slot is empty.
    void SetUp() override {
        WriteText(src.File("brands.txt"), "Whirlpool\nGE\n");
        WriteText(src.File("types.txt"), "Washer\r\nRange\r\n");
        WriteText(src.File("models.csv"),
                  "model,type,brand,fiche,parts\n"
                  "WTW5000DW1,Washer,Whirlpool,F-1,WP8544771;W10131362\n"
                  "\"JB645RKSS\",Range,GE,\"F,2\",WB44X10009\n"
                  "ABC,,,,\n");
        WriteText(src.File("parts.csv"),
                  "part,description,brand,cost,list,third,note,substitutes\n"
                  "WP8544771,DRAIN PUMP,Whirlpool,21.50,39.95,,Supersedes to W10131362,;W10131362\n"
                  "W10131362,\"PUMP, DRAIN\",Whirlpool,20,38.5,0,,\n"
                  "WB44X10009,BAKE ELEMENT,GE,15.1234,29.99,25,\"Cross ref: GE:WB44X10009\",\n");
    }
    Ran Build(const std::string& target) {
        return Lwcat({"build", target, "--models", src.File("models.csv"), "--parts",
                      src.File("parts.csv"), "--brands", src.File("brands.txt"), "--types",
                      src.File("types.txt")});
    }
    FixtureDir src;
    FixtureDir out;
};

// The parts are dumped sorted by part number (W10131362 1, WB44X10009 2, WP8544771 3), followed by
// the end record. Brands are numbered in brands.txt order (Whirlpool 1, GE 2). ";W10131362"
// becomes substitutes "0;1;0;0": an empty first slot, then record 1.
TEST_F(LwcatBuildTest, GoodInputBuildsACatalogueThatChecksOut) {
    const Ran build = Build(out.Path());
    ASSERT_EQ(build.exit, 0) << build.err;
    EXPECT_EQ(out.Entries(), (std::vector<std::string>{"Brands", "Models", "Parts", "Types"}));

    const Ran check = Lwcat({"check", out.Path()});
    EXPECT_EQ(check.exit, 0) << check.out;
    EXPECT_EQ(check.out, "OK: 3 models, 3 parts, 2 brands, 2 types\n");

    const Ran dump = Lwcat({"dump", out.Path(), "parts"});
    ASSERT_EQ(dump.exit, 0) << dump.err;
    EXPECT_EQ(Lines(dump.out), (std::vector<std::string>{
                                   "record,part,description,brand,cost,list,third,note,substitutes",
                                   "1,W10131362,\"PUMP, DRAIN\",1,20.0000,38.5000,0.0000,,\"0;0;0;0\"",
                                   "2,WB44X10009,BAKE ELEMENT,2,15.1234,29.9900,25.0000,Cross ref: GE:WB44X10009,\"0;0;0;0\"",
                                   "3,WP8544771,DRAIN PUMP,1,21.5000,39.9500,0.0000,Supersedes to W10131362,\"0;1;0;0\"",
                                   "4,\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF,,0,0.0000,0.0000,0.0000,,\"0;0;0;0\"",
                               }));

    // Dumps models from record 2 for 2 records. In sorted order these are JB645RKSS (type Range 2,
    // brand GE 2, part 2) and WTW5000DW1, with its part links "3;1" kept in CSV order.
    const Ran models = Lwcat({"dump", out.Path(), "models", "--from", "2", "--count", "2"});
    EXPECT_EQ(Lines(models.out), (std::vector<std::string>{"record,model,type,brand,fiche,parts",
                                                            "2,JB645RKSS,2,2,\"F,2\",2",
                                                            "3,WTW5000DW1,1,1,F-1,\"3;1\""}));
}

// Each case spoils one input of a fresh good set. The error must start with that file's path and
// ":line:", and the nonexistent target folder must not be created.
TEST_F(LwcatBuildTest, BadInputIsRefusedWithFileLineAndNothingWritten) {
    const struct {
        const char* file;
        std::string text;
        std::string expected;  // on stderr
    } cases[] = {
        {"models.csv", "model,type,brand,fiche,parts\nM1,Washer,Whirlpool,F,NOPE\n",
         ":2: unknown part 'NOPE'"},
        {"models.csv", "model,type,brand,fiche,parts\nM1,,,\nm1,,,\n",
         ":3: duplicate model number 'm1' (same as line 2)"},
        {"models.csv", "model,type,brand,fiche,parts\nM1,Toaster,,,\n", ":2: unknown type 'Toaster'"},
        {"models.csv", "model,type,brand,fiche,parts\n\"M1,,,,\n", ":2: unbalanced quotes"},
        {"models.csv", "M1,,,,\n", ":1: missing header line (model,type,brand,fiche,parts)"},
        {"models.csv", "model,type,brand,fiche,parts\nM1,,,,,extra\n", ":2: expected 5 fields"},
        {"parts.csv", "part,description,brand,cost,list,third,note,substitutes\nP1,X,,abc,1,,,\n",
         ":2: bad cost price 'abc'"},
        {"parts.csv", "part,description,brand,cost,list,third,note,substitutes\n"
                      "P1,THIS DESCRIPTION IS TOO LONG,,,,,,\n",
         ":2: description 'THIS DESCRIPTION IS TOO LONG' is longer than 20 characters"},
        {"brands.txt", "Whirlpool\nA brand name far too long here\nGE\n",
         ":2: name 'A brand name far too long here' is longer than 22 characters"},
        {"types.txt", "Washer\rRange\r", ":1: line ends in a lone CR; save the file with LF or CR LF line ends"},
        {"models.csv", "model,type,brand,fiche,parts\r\nM1,,,,\r\nM\xE9,,,,\r\n",
         ":3: model number is not valid UTF-8 (byte 2)"},
        {"parts.csv", "part,description,brand,cost,list,third,note,substitutes\nP1,\xE2\x9C\x93 OK,,,,,,\n",
         ":2: description '\xE2\x9C\x93' has no Windows-1252 form"},
        {"parts.csv", std::string("part,description,brand,cost,list,third,note,substitutes\nP\0" "1,X,,,,,,\n", 68),
         ":2: part number holds a control character (0x00 at character 2)"},
        {"parts.csv", "part,description,brand,cost,list,third,note,substitutes\nP1,X,,1234567890123456,1,,,\n",
         ":2: cost price '1234567890123456' is outside the Currency range (at most 922337203685477.5807)"},
        {"parts.csv", "part,description,brand,cost,list,third,note,substitutes\nP1,X,,,922337203685477.5808,,,\n",
         ":2: list price '922337203685477.5808' is outside the Currency range (at most 922337203685477.5807)"},
    };
    for (const auto& c : cases) {
        SetUp();  // fresh good inputs, then spoil one
        WriteText(src.File(c.file), c.text);
        const std::string target = out.File("catalogue");
        const Ran build = Build(target);
        EXPECT_EQ(build.exit, 1) << c.expected;
        EXPECT_NE(build.err.find(src.File(c.file) + c.expected), std::string::npos)
            << "stderr: " << build.err;
        EXPECT_TRUE(out.Entries().empty()) << c.expected;  // not even the folder
    }
}

// A second build whose inputs fail must leave the earlier Models bytes and the same four file
// names in place.
TEST_F(LwcatBuildTest, RefusedBuildLeavesTheOldCatalogueUntouched) {
    ASSERT_EQ(Build(out.Path()).exit, 0);
    const std::string before = ReadFile(out.File("Models"));
    WriteText(src.File("parts.csv"), "part,description,brand,cost,list,third,note,substitutes\n");
    const Ran build = Build(out.Path());
    EXPECT_EQ(build.exit, 1);
    EXPECT_EQ(ReadFile(out.File("Models")), before);
    EXPECT_EQ(out.Entries(), (std::vector<std::string>{"Brands", "Models", "Parts", "Types"}));
}

TEST(LwcatTest, CheckReportsEachProblem) {
    FixtureDir dir;
    // Unsorted keys, no end record, a link past the end, a partial record, a short name line.
    const ModelRecord b = MakeModelRecord("B", 0, 0, "", {5});
    const ModelRecord a = MakeModelRecord("A");
    std::string models(reinterpret_cast<const char*>(&b), sizeof b);
    models.append(reinterpret_cast<const char*>(&a), sizeof a);
    models += "xx";
    ASSERT_TRUE(WriteBytes(dir.File("Models"), models));
    ASSERT_TRUE(WritePartRecords(dir.File("Parts"), {MakePartRecord("P1"), EndPartRecord()}));
    ASSERT_TRUE(WriteBytes(dir.File("Brands"), "Whirlpool\r\n"));
    ASSERT_TRUE(WriteBytes(dir.File("Types"), BrandsFileText({"Washer"})));
    const Ran check = Lwcat({"check", dir.Path()});
    EXPECT_EQ(check.exit, 1);
    // check reports all five problems on stdout, Brands first, and gives only the count on stderr.
    EXPECT_EQ(Lines(check.out),
              (std::vector<std::string>{
                  "Brands: length 11 is not a whole number of 24-byte lines",
                  "Models: length 386 is not a whole number of 192-byte records",
                  "Models: the last record is not an end record",
                  "Models: record 1 'B': part link 1 = 5 is not a part record",
                  "Models: record 2 'A' is not after record 1 'B'",
              }));
    EXPECT_EQ(check.err, "lwcat check: 5 problems found\n");
}

// A missing Models file makes find and reverse exit 1, while check reports it as a problem on
// stdout.
TEST(LwcatTest, MissingFilesAreToldAndExitOne) {
    FixtureDir dir;
    const Ran find = Lwcat({"find", dir.Path(), "models", "A"});
    EXPECT_EQ(find.exit, 1);
    EXPECT_NE(find.err.find("Unable to locate the file '" + dir.File("Models") + "'"), std::string::npos);
    const Ran check = Lwcat({"check", dir.Path()});
    EXPECT_EQ(check.exit, 1);
    EXPECT_NE(check.out.find("Models: missing or unreadable"), std::string::npos);
    EXPECT_EQ(Lwcat({"reverse", dir.Path(), "P1"}).exit, 1);
}

// find prints the first matching record, the last one and the count, then up to --limit matching
// lines. Case is ignored ("abc"), and the limit trims only the lines. With no match, first and
// last are the record where the text would go (5 for ABE). Empty text gives "0 0 0", and a leading
// space is not trimmed.
TEST(LwcatTest, FindPrintsRangeThenRecordsUpToTheLimit) {
    FixtureDir dir;
    ASSERT_TRUE(test::WriteModelKeys(dir.Path(), {"AAA", "ABC", "ABC0", "ABC123", "ABD", "XYZ"}));
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"ABC"}, "2 4 3\n2\tABC\n3\tABC0\n4\tABC123\n"},
        {{"abc", "--limit", "2"}, "2 4 3\n2\tABC\n3\tABC0\n"},
        {{"ABC1"}, "4 4 1\n4\tABC123\n"},
        {{"ABE"}, "5 5 0\n"},
        {{""}, "0 0 0\n"},
        {{" ABD"}, "5 5 0\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"find", dir.Path(), "models"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran run = Lwcat(args);
        EXPECT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << "'" << c.args[0] << "'";
    }
}

// Models sort to AAA 1, MVWC565FW0 2 and WTW5000DW1 3. A model that lists WP1 twice is printed
// twice. The columns are padded to 22 + 10 + 9 + 10 = 51 characters, hence 48 spaces after "AAA".
// The part number must match exactly, so "wp1" finds nothing.
TEST(LwcatTest, ReverseListsMatchesWithResultLines) {
    FixtureDir dir;
    ASSERT_TRUE(test::WriteFixture(
        dir.Path(),
        {test::M("WTW5000DW1").Brand("Whirlpool").Type("Washer").Fiche("F-77").Parts({"WP1", "WP1"}),
         test::M("MVWC565FW0").Parts({"W10"}), test::M("AAA").Parts({"W10", "WP1"})},
        {test::P("WP1"), test::P("W10")}, {"Whirlpool"}, {"Washer"}));
    const Ran run = Lwcat({"reverse", dir.Path(), "WP1"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                  "1\tAAA" + std::string(48, ' '),  // no brand, type or fiche: blank columns
                                  "3\tWTW5000DW1            Whirlpool Washer   F-77      ",
                                  "3\tWTW5000DW1            Whirlpool Washer   F-77      ",
                                  "3 matches found",
                              }));
    EXPECT_EQ(Lwcat({"reverse", dir.Path(), "wp1"}).out, "0 matches found\n");
}

TEST(LwcatTest, DemoIsDeterministicAndChecksOut) {
    FixtureDir dir;
    const std::string a = dir.File("a/deeper"), b = dir.File("b");
    // The same seed must give identical bytes whether options are written as separate words or
    // with "=". The missing parent folders of "a/deeper" are created.
    const Ran first = Lwcat({"demo", a, "--models", "2000", "--parts", "1500", "--seed", "9"});
    ASSERT_EQ(first.exit, 0) << first.err;
    ASSERT_EQ(Lwcat({"demo", b, "--models=2000", "--parts=1500", "--seed=9"}).exit, 0);
    for (const char* name : {"Models", "Parts", "Brands", "Types"}) {
        EXPECT_EQ(ReadFile(a + "/" + name), ReadFile(b + "/" + name)) << name;
    }
    // 2000 models plus the end record, at 192 bytes each.
    EXPECT_EQ(ReadFile(a + "/Models").size(), 2001u * 192);
    const Ran check = Lwcat({"check", a});
    EXPECT_EQ(check.exit, 0) << check.out;
    EXPECT_EQ(check.out.rfind("OK: 2000 models, 1500 parts", 0), 0u) << check.out;
}

// Every malformed command line must exit 2 with a usage text and must not write into dir.
TEST(LwcatTest, BadUsageExitsTwoWithUsage) {
    FixtureDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"demo"},
        {"demo", dir.Path(), "--models", "many"},
        {"demo", dir.Path(), "--models", "-5"},
        {"demo", dir.Path(), "--colour", "red"},
        {"find", dir.Path(), "widgets", "A"},
        {"find", dir.Path(), "models"},
        {"find", dir.Path(), "models", "A", "--limit"},
        {"dump", dir.Path(), "models", "--from", "0"},
        {"build", dir.Path(), "--models", "m.csv"},
        {"reverse", dir.Path()},
    };
    for (const auto& args : cases) {
        const Ran run = Lwcat(args);
        EXPECT_EQ(run.exit, 2) << ::testing::PrintToString(args);
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << ::testing::PrintToString(args);
    }
    EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace lw
