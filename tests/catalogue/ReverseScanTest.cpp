/*
 * Tests ReverseScan, which walks Models from record 1 through the end record and returns the
 * record number of each model that links the record holding the target part number, once per link.
 * Each scan is run both through the file map and in pieces, and the two must agree. Step(slice)
 * advances by at most slice records. A scan only has records to walk while the catalogue is open,
 * and closing the catalogue ends it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/NameLists.h"
#include "catalogue/ReverseScan.h"
#include "catalogue/modLwInTl.h"
#include "support/FixtureCatalogue.h"

namespace lw {
namespace {

using test::FixtureDir;
using test::M;
using test::P;

// Steps until Done and joins what each slice found; a failed scan fails the test here, so cases
// that expect a failure step the scan themselves.
std::vector<std::int32_t> ScanWith(std::string_view target, std::int32_t slice,
                                   ReverseScan::Reading reading) {
    ReverseScan scan(target, reading);
    std::vector<std::int32_t> all;
    while (!scan.Done()) {
        const auto found = scan.Step(slice);
        all.insert(all.end(), found.begin(), found.end());
    }
    EXPECT_FALSE(scan.Failed());
    return all;
}

// Both ways of reading the files, which must agree.
std::vector<std::int32_t> ScanAll(std::string_view target, std::int32_t slice = 1000) {
    const auto mapped = ScanWith(target, slice, ReverseScan::Reading::ThroughMap);
    EXPECT_EQ(ScanWith(target, slice, ReverseScan::Reading::InPieces), mapped)
        << "read in pieces and read through the map disagree";
    return mapped;
}

class ReverseScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parts: 1 W10131362, 2 WP8544771, 3 WR55X10942, 4 end.
        // Models: 1 A100 (WP, W10, WP), 2 B200 (none), 3 C300 (WR, WP), 4 D400 (W10), 5 end.
        ASSERT_TRUE(test::WriteFixture(
            dir.Path(),
            {M("A100").Brand("KitchenAid").Type("Refrigerator").Fiche("FICHE-0001")
                 .Parts({"WP8544771", "W10131362", "WP8544771"}),
             M("B200"), M("C300").Parts({"WR55X10942", "WP8544771"}), M("D400").Parts({"W10131362"})},
            {P("WP8544771"), P("W10131362"), P("WR55X10942")}, {"KitchenAid"}, {"Refrigerator"}));
        test::UseCatalogue(dir.Path());
        ASSERT_TRUE(OpenPartsLookupFiles());
    }
    void TearDown() override { CloseCatalogue(); }
    FixtureDir dir;
};

TEST_F(ReverseScanTest, ListsEveryLinkingModelOncePerLink) {
    // Model 1 links WP8544771 twice and is listed twice; results are Models record numbers in file
    // order.
    EXPECT_EQ(ScanAll(PadPartNumber("WP8544771")), (std::vector<std::int32_t>{1, 1, 3}));
    EXPECT_EQ(ScanAll(PadPartNumber("W10131362")), (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(ScanAll(PadPartNumber("WR55X10942")), (std::vector<std::int32_t>{3}));
}

TEST_F(ReverseScanTest, NumberMustMatchByteForByte) {
    EXPECT_TRUE(ScanAll(PadPartNumber("wp8544771")).empty());   // letter case counts
    EXPECT_TRUE(ScanAll(PadPartNumber(" WP8544771")).empty());  // so does padding
    EXPECT_TRUE(ScanAll(PadPartNumber("WP854477")).empty());    // no prefix matches
    EXPECT_EQ(ScanAll("WP8544771").size(), 3u);                 // short numbers are padded
}

TEST_F(ReverseScanTest, SlicesAddUpToTheWholeScan) {
    ReverseScan scan(PadPartNumber("WP8544771"));
    // Total is the Models count with the end record (4 + 1 = 5), and Percent is RecordsDone over
    // Total, so one record of five is 20.
    EXPECT_EQ(scan.Total(), 5);
    EXPECT_EQ(scan.RecordsDone(), 0);
    EXPECT_EQ(scan.Step(1), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(scan.RecordsDone(), 1);
    EXPECT_DOUBLE_EQ(scan.Percent(), 20.0);
    EXPECT_TRUE(scan.Step(1).empty());
    // This slice covers records 3 and 4: C300 links the part and D400 does not.
    EXPECT_EQ(scan.Step(2), (std::vector<std::int32_t>{3}));
    EXPECT_FALSE(scan.Done());
    EXPECT_TRUE(scan.Step(10).empty());  // the end record
    EXPECT_TRUE(scan.Done());
    EXPECT_EQ(scan.RecordsDone(), 5);
}

TEST_F(ReverseScanTest, ClosingTheCatalogueEndsTheScan) {
    ReverseScan scan(PadPartNumber("WP8544771"));
    EXPECT_EQ(scan.Step(1).size(), 2u);
    // Closed halfway, with records 2 to 5 still left: the next Step returns nothing and Done turns
    // true.
    CloseCatalogue();
    EXPECT_TRUE(scan.Step(10).empty());
    EXPECT_TRUE(scan.Done());
}

TEST_F(ReverseScanTest, ResultLineIsFiftyOneFixedColumns) {
    const auto brands = LoadBrandNames(dir.File("Brands"));
    const auto types = LoadTypeNames(dir.File("Types"));
    ASSERT_TRUE(brands && types);
    ReadModel(1);
    const std::string line = ReverseResultLine(CurModel(), *brands, *types);
    // Model number in 21 columns plus a space, brand cut to 9 plus a space, type cut to 9, then
    // the fiche in 10: 22 + 10 + 9 + 10 = 51.
    EXPECT_EQ(line, "A100                  KitchenAi RefrigeraFICHE-0001");
    EXPECT_EQ(line.size(), ReverseLineWidth);

    // Indexes outside the lists show blank columns.
    ModelRecord odd = MakeModelRecord("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 99, -3, "F");
    EXPECT_EQ(ReverseResultLine(odd, *brands, *types),
              "ABCDEFGHIJKLMNOPQRSTU " + std::string(9, ' ') + " " + std::string(9, ' ') + "F         ");
}

TEST(ReverseScanRawTest, EndRecordIsScannedAndOutOfRangeLinksNeverMatch) {
    FixtureDir dir;
    // Parts: 1 P1, 2 end. Models: 1 links past the end and below 1, then the wanted part;
    // 2 the end record, which links the part too; 3 a partial record of 60 bytes linking it.
    ModelRecord end = EndModelRecord();
    end.PrtRcrdNmbr[0] = 1;
    ModelRecord partial = MakeModelRecord("ZZZ", 0, 0, "", {1});
    std::string models;
    const ModelRecord first = MakeModelRecord("M1", 0, 0, "", {3, -1, 2000000000, 1});
    models.append(reinterpret_cast<const char*>(&first), sizeof first);
    models.append(reinterpret_cast<const char*>(&end), sizeof end);
    // A Models record is longer than 100 bytes, so the cut-off model counts as a third record; its
    // link to part 1 lies inside the bytes kept and is still found.
    models.append(reinterpret_cast<const char*>(&partial), 100);  // 2.52 records -> 3
    ASSERT_TRUE(WriteBytes(dir.File("Models"), models));
    ASSERT_TRUE(WritePartRecords(dir.File("Parts"), {MakePartRecord("P1"), EndPartRecord()}));
    test::UseCatalogue(dir.Path());
    ASSERT_TRUE(OpenPartsLookupFiles());
    // With slice 1 each Step covers one record, the partial last one included, and each model is
    // found once.
    EXPECT_EQ(ScanAll(PadPartNumber("P1"), 1), (std::vector<std::int32_t>{1, 2, 3}));
    CloseCatalogue();
}

TEST(ReverseScanRawTest, LastPartsRecordIsTheEndRecordWhateverItHolds) {
    FixtureDir dir;
    // Parts: 1 P1, 2 P2, then 70 bytes of a record for P3 (2.55 records -> 3). Record 3 is
    // where the end record belongs: a link to it names no part, even one that reads "P3".
    const PartRecord p1 = MakePartRecord("P1");
    const PartRecord p2 = MakePartRecord("P2");
    const PartRecord p3 = MakePartRecord("P3");
    std::string parts(reinterpret_cast<const char*>(&p1), sizeof p1);
    parts.append(reinterpret_cast<const char*>(&p2), sizeof p2);
    parts.append(reinterpret_cast<const char*>(&p3), 70);
    ASSERT_TRUE(WriteBytes(dir.File("Parts"), parts));
    ASSERT_TRUE(WriteModelRecords(dir.File("Models"), {MakeModelRecord("M1", 0, 0, "", {1, 2, 3}),
                                                       MakeModelRecord("M2", 0, 0, "", {3, 2})}));
    test::UseCatalogue(dir.Path());
    ASSERT_TRUE(OpenPartsLookupFiles());
    // The 70 trailing bytes round the count up to 3, so record 3 is the end record.
    ASSERT_EQ(PartCount(), 3);
    EXPECT_EQ(ScanAll(PadPartNumber("P2"), 1), (std::vector<std::int32_t>{1, 2}));
    // Slice 5 covers both models in one Step.
    EXPECT_EQ(ScanAll(PadPartNumber("P1"), 5), (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(ScanAll(PadPartNumber("P3"), 1).empty());
    CloseCatalogue();
}

TEST(ReverseScanRawTest, ClosedCatalogueHasNothingToScan) {
    CloseCatalogue();
    // With no catalogue open, the scan is done as soon as it is made and Step returns nothing.
    ReverseScan scan(PadPartNumber("P1"));
    EXPECT_TRUE(scan.Done());
    EXPECT_TRUE(scan.Step(10).empty());
}

TEST(ReverseScanRawTest, PadPartNumberPadsAndCutsToSixteen) {
    // Part numbers are 16 bytes: shorter ones get spaces on the right, longer ones are cut, and an
    // empty one becomes all spaces.
    EXPECT_EQ(PadPartNumber("WP1"), "WP1             ");
    EXPECT_EQ(PadPartNumber("ABCDEFGHIJKLMNOPQRS"), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(PadPartNumber(""), std::string(16, ' '));
}

}  // namespace
}  // namespace lw
