/*
 * Tests how the catalogue opens its Models and Parts files and reads records from them. Each
 * fixture test gets its own folder, which UseCatalogue makes the catalogue's home.
 * SetCatalogueHooks routes user messages (title and text) and errors (procedure, number and
 * description) into Recorded, so each test can check what was said and how often. Covered cases
 * are missing, unreadable, self-linked, non-regular and oversized files; an open that is called
 * again; counts taken from file lengths and rounded half to even; and reads beyond the file, which
 * give blank records. TearDown closes the catalogue and clears the hooks, so no open state or
 * dangling capture passes to the next test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/modLwInTl.h"
#include "support/FixtureCatalogue.h"

namespace lw {
namespace {

using test::FixtureDir;
using test::M;
using test::P;

// Collects what the hooks receive, in the order they were called.
struct Recorded {
    std::vector<std::pair<std::string, std::string>> messages;
    // Each entry holds the procedure name, the error number and the description.
    std::vector<std::tuple<std::string, int, std::string>> errors;
};

class CatalogueAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both hooks capture this fixture, so they must be cleared in TearDown before rec is
        // destroyed.
        SetCatalogueHooks({
            [this](const std::string& t, const std::string& x) { rec.messages.emplace_back(t, x); },
            [this](const std::string& p, int n, const std::string& d) { rec.errors.emplace_back(p, n, d); },
        });
        test::UseCatalogue(dir.Path());
    }
    void TearDown() override {
        // The catalogue is reached through free functions, so it stays open across tests unless it
        // is closed here.
        CloseCatalogue();
        SetCatalogueHooks({});
    }
    FixtureDir dir;
    Recorded rec;
};

TEST_F(CatalogueAccessTest, MissingModelsIsToldOnEveryCall) {
    // Parts exists with 128 blank bytes, while Models is absent.
    ASSERT_TRUE(WriteBytes(dir.File("Parts"), std::string(128, ' ')));
    const std::string expected = "Unable to locate the file '" + dir.File("Models") +
                                 "'.\n\nThis is essential for Lookwise operation.";
    EXPECT_FALSE(OpenPartsLookupFiles());
    // A second failing call tells the user again, so nothing suppresses a repeated message.
    EXPECT_FALSE(OpenPartsLookupFiles());
    ASSERT_EQ(rec.messages.size(), 2u);
    for (const auto& [title, text] : rec.messages) {
        EXPECT_EQ(title, "File Missing");
        EXPECT_EQ(text, expected);
    }
    EXPECT_FALSE(CatalogueIsOpen());
    EXPECT_TRUE(rec.errors.empty());
}

TEST_F(CatalogueAccessTest, MissingPartsNamesPartsAndLaterCallSucceeds) {
    ASSERT_TRUE(WriteBytes(dir.File("Models"), ""));
    EXPECT_FALSE(OpenPartsLookupFiles());
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].second.find("'" + dir.File("Parts") + "'"), std::string::npos);

    ASSERT_TRUE(WriteBytes(dir.File("Parts"), ""));
    EXPECT_TRUE(OpenPartsLookupFiles());  // nothing about the missing file was remembered
    EXPECT_TRUE(CatalogueIsOpen());
}

TEST_F(CatalogueAccessTest, FolderInPlaceOfAFileCountsAsMissing) {
    // A folder at the Models name counts as missing, not as an open error.
    std::filesystem::create_directory(dir.File("Models"));
    ASSERT_TRUE(WriteBytes(dir.File("Parts"), ""));
    EXPECT_FALSE(OpenPartsLookupFiles());
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].first, "File Missing");
}

TEST_F(CatalogueAccessTest, UnreadableFileGoesToTheErrorReporter) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    ASSERT_TRUE(test::WriteModelKeys(dir.Path(), {"A"}));
    ::chmod(dir.File("Parts").c_str(), 0);
    EXPECT_FALSE(OpenPartsLookupFiles());
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0], std::make_tuple(std::string("modLwInTl.OpenPartsLookupFiles"), 70,
                                             std::string("Permission denied")));
    EXPECT_FALSE(CatalogueIsOpen());
}

TEST_F(CatalogueAccessTest, OtherOpenFailuresGoToTheErrorReporterAsAccessErrors) {
    // A link that points at itself exists but cannot be opened.
    ASSERT_TRUE(WriteBytes(dir.File("Parts"), ""));
    // The link points at itself, so it exists but cannot be opened. That gives error 75 with no
    // user message, and a later call reports it again.
    std::filesystem::create_symlink(dir.File("Models"), dir.File("Models"));
    EXPECT_FALSE(OpenPartsLookupFiles());
    EXPECT_TRUE(rec.messages.empty());
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0], std::make_tuple(std::string("modLwInTl.OpenPartsLookupFiles"), 75,
                                             std::string("Path/File access error")));
    EXPECT_FALSE(CatalogueIsOpen());
    EXPECT_FALSE(OpenPartsLookupFiles());  // and again on the next call
    EXPECT_EQ(rec.errors.size(), 2u);
}

TEST_F(CatalogueAccessTest, SecondOpenOpensNothing) {
    ASSERT_TRUE(test::WriteModelKeys(dir.Path(), {"A", "B"}));
    ASSERT_TRUE(OpenPartsLookupFiles());
    // Two keys written give a count of three.
    EXPECT_EQ(ModelCount(), 3);
    // With the files gone, a second call opens nothing: the open maps still hold them whole.
    std::filesystem::remove(dir.File("Models"));
    std::filesystem::remove(dir.File("Parts"));
    // The call returns true without touching the files at all, because the catalogue is already
    // open.
    EXPECT_TRUE(OpenPartsLookupFiles());
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_EQ(ModelCount(), 3);
    ReadModel(2);
    EXPECT_EQ(Trimmed(CurModel().MdlNmbr), "B");  // the open map still reads

    CloseCatalogue();
    // Once closed, the catalogue opens from disk again. Models is now gone, so this gives the
    // first and only message.
    EXPECT_FALSE(OpenPartsLookupFiles());  // closed: the next use opens (and misses) again
    EXPECT_EQ(rec.messages.size(), 1u);
}

TEST_F(CatalogueAccessTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    // A FIFO would block an ordinary open until a writer came; a device reads forever.
    ASSERT_TRUE(WriteBytes(dir.File("Parts"), ""));
    // A FIFO gives error 54 and is refused without blocking the test.
    ASSERT_EQ(::mkfifo(dir.File("Models").c_str(), 0644), 0);
    EXPECT_FALSE(OpenPartsLookupFiles());
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(std::get<0>(rec.errors[0]), "modLwInTl.OpenPartsLookupFiles");
    EXPECT_EQ(std::get<1>(rec.errors[0]), 54);
    EXPECT_EQ(std::get<2>(rec.errors[0]),
              "Bad file mode: '" + dir.File("Models") + "' is a FIFO, not a regular file");
    EXPECT_FALSE(CatalogueIsOpen());

    std::filesystem::remove(dir.File("Models"));
    // Through the link, the check looks at what the link points to, so /dev/zero is reported as a
    // device.
    std::filesystem::create_symlink("/dev/zero", dir.File("Models"));
    EXPECT_FALSE(OpenPartsLookupFiles());
    ASSERT_EQ(rec.errors.size(), 2u);
    EXPECT_NE(std::get<2>(rec.errors[1]).find("is a device, not a regular file"), std::string::npos);
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(CatalogueAccessTest, FileWithMoreRecordsThanARecordNumberHoldsIsTooLarge) {
    // Sparse: 500 GB of length, no blocks on the disk.
    ASSERT_TRUE(WriteBytes(dir.File("Parts"), ""));
    ASSERT_TRUE(WriteBytes(dir.File("Models"), ""));
    // 500,000,000,000 / 192 is about 2,604,166,667 records, which is more than INT32_MAX
    // (2,147,483,647), so the file is refused with error 6.
    ASSERT_EQ(::truncate(dir.File("Models").c_str(), 500LL * 1000 * 1000 * 1000), 0);
    EXPECT_FALSE(OpenPartsLookupFiles());
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0],
              std::make_tuple(std::string("modLwInTl.OpenPartsLookupFiles"), 6,
                              "The file '" + dir.File("Models") +
                                  "' is too large for a catalogue: it holds more records than a "
                                  "record number can hold"));
    EXPECT_FALSE(CatalogueIsOpen());
    // The largest count a record number holds is still a catalogue.
    ASSERT_EQ(::truncate(dir.File("Models").c_str(), 192LL * INT32_MAX), 0);
    EXPECT_TRUE(OpenPartsLookupFiles());
    EXPECT_EQ(ModelCount(), INT32_MAX);
}

TEST_F(CatalogueAccessTest, LinkToTheEndRecordOfPartsReadsAsNoPart) {
    ASSERT_TRUE(test::WriteFixture(dir.Path(), {M("M1").Parts({"P1"})}, {P("P1").Desc("PUMP")}));
    ASSERT_TRUE(OpenPartsLookupFiles());
    // One part gives a count of 2, and record 2 is the end record.
    ASSERT_EQ(PartCount(), 2);
    ReadPart(2);
    EXPECT_EQ(Untrimmed(CurPart().PrtNmbr), std::string(16, ' '));
    // The record is filled first, so the test can see that PeekPart overwrites it with the blank
    // part number.
    PartRecord peeked = MakePartRecord("X");
    PeekPart(2, peeked);
    EXPECT_EQ(Untrimmed(peeked.PrtNmbr), std::string(16, ' '));
    ReadPart(1);
    EXPECT_EQ(Trimmed(CurPart().PrtNmbr), "P1");
}

TEST(RecordCountTest, LengthOverRecordLengthRoundedHalfToEven) {
    const struct {
        std::uint64_t length;
        std::uint32_t recordLength;
        std::int64_t count;
    } cases[] = {
        {0, 192, 0},         {95, 192, 0},   {96, 192, 0},        {97, 192, 1},
        {192, 192, 1},       {288, 192, 2},  {480, 192, 2},       {672, 192, 4},
        {192 * 3 + 95, 192, 3}, {64, 128, 0}, {128 + 64, 128, 2}, {128 * 2 + 64, 128, 2},
        {128 * 2 + 65, 128, 3}, {128ULL * 1000000, 128, 1000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordCountOf(c.length, c.recordLength), c.count)
            << c.length << " / " << c.recordLength;
    }
}

TEST_F(CatalogueAccessTest, CountsComeFromTheFileLengths) {
    ASSERT_TRUE(WriteBytes(dir.File("Models"), std::string(288, ' ')));  // 1.5 -> 2
    ASSERT_TRUE(WriteBytes(dir.File("Parts"), std::string(64, ' ')));    // 0.5 -> 0
    ASSERT_TRUE(OpenPartsLookupFiles());
    EXPECT_EQ(ModelCount(), 2);
    EXPECT_EQ(PartCount(), 0);
}

TEST_F(CatalogueAccessTest, ReadsOutsideTheFileGiveBlankRecords) {
    ASSERT_TRUE(test::WriteFixture(dir.Path(), {M("M1").Parts({"P1"})}, {P("P1").Desc("PUMP").List(5)}));
    ASSERT_TRUE(OpenPartsLookupFiles());
    ASSERT_EQ(ModelCount(), 2);
    // Indexes 0, -1, one past the count (3) and very large values all read as blank.
    for (std::int32_t n : {0, -1, 3, 1000000, INT32_MAX}) {
        // A real record is read first, so each blank must come from the read at n and not be left
        // over from an earlier read.
        ReadModel(1);
        ReadModel(n);
        EXPECT_EQ(Untrimmed(CurModel().MdlNmbr), std::string(26, ' ')) << n;
        EXPECT_EQ(CurModel().PrtRcrdNmbr[0], 0) << n;
        ReadPart(1);
        ReadPart(n);
        EXPECT_EQ(Untrimmed(CurPart().PrtDesc), std::string(20, ' ')) << n;
        EXPECT_EQ(CurPart().ListPrice.Raw(), 0) << n;
    }
}

TEST_F(CatalogueAccessTest, PartialLastRecordKeepsItsBytesAndBlanksTheRest) {
    // 2 whole records and 100 bytes of a third: 2.52 rounds to 3.
    const ModelRecord a = MakeModelRecord("AAA", 1, 2, "F1", {7});
    const ModelRecord b = MakeModelRecord("BBB", 0, 0, "", {});
    ModelRecord c = MakeModelRecord("CCC", 3, 4, "FICHE", {5, 6});
    std::string bytes(reinterpret_cast<const char*>(&a), sizeof a);
    bytes.append(reinterpret_cast<const char*>(&b), sizeof b);
    bytes.append(reinterpret_cast<const char*>(&c), 100);
    ASSERT_TRUE(WriteBytes(dir.File("Models"), bytes));
    ASSERT_TRUE(WriteBytes(dir.File("Parts"), ""));
    ASSERT_TRUE(OpenPartsLookupFiles());
    ASSERT_EQ(ModelCount(), 3);
    ReadModel(3);
    EXPECT_EQ(Trimmed(CurModel().MdlNmbr), "CCC");
    EXPECT_EQ(CurModel().TypeIndx, 3);
    EXPECT_EQ(Trimmed(CurModel().FicheRef), "FICHE");
    EXPECT_EQ(CurModel().PrtRcrdNmbr[0], 5);  // bytes 40..99 exist: links 1 to 15
    EXPECT_EQ(CurModel().PrtRcrdNmbr[1], 6);
    EXPECT_EQ(CurModel().PrtRcrdNmbr[37], 0);  // beyond the file: blank
    ModelRecord peeked;
    // Peeking record 3 gives byte for byte what ReadModel left as the current record, blank tail
    // included.
    PeekModel(3, peeked);
    EXPECT_EQ(std::memcmp(&peeked, &CurModel(), sizeof peeked), 0);
}

}  // namespace
}  // namespace lw
