// Applying a distributor price file to Parts: what lands in Parts, what refuses a file, and
// that Parts is only ever the old file or the whole revised one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/PriceFile.h"
#include "catalogue/PriceRevision.h"
#include "support/FixtureCatalogue.h"
#include "support/PriceFixture.h"

namespace lw {
namespace {

using test::FixtureDir;
using test::M;
using test::P;
using test::Price;

// Each test gets a fresh catalogue in its own FixtureDir: five parts plus the end record in Parts,
// a price-file path that may or may not exist yet, and in before a byte copy of Parts taken before
// anything is revised. A test can compare against that copy to show a refused revision changed
// nothing, or write it back.
class PriceRevisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parts 1..5 sorted by number, then the end record (6).
        ASSERT_TRUE(test::WriteFixture(
            dir.Path(), {M("A1").Parts({"P1", "P2"})},
            {P("P1").Desc("PUMP").Brand("GE").Cost(10).List(20).Third(15).Note("Supersedes to P2"),
             P("P2").Desc("BELT").Cost(1).List(2).Subs({"P3"}),
             P("P3").Desc("KNOB").Cost(3).List(4).Third(3.5),
             P("P4").Desc("VALVE").Cost(5).List(6),
             P("P5").Desc("TIMER").Cost(7).List(8)},
            {"GE"}, {"Washer"}));
        parts = dir.File("Parts");
        prices = dir.File("Dstrbtr.Prc");
        // The copy is taken right after the fixture is written, so it is the state every test
        // starts from and the one the refusal loop writes back between cases.
        before = test::ReadBytes(parts);
    }

    // Every test revises the same two paths; the default empty callbacks ask for no progress or
    // phase reports.
    RevisionResult Revise(const RevisionCallbacks& cb = {}) { return RevisePrices(parts, prices, cb); }

    // Nothing beside Parts but the catalogue and the price file.
    void ExpectNoTemporaries() {
        // Called after a revision, refused or not, so any temporary for Parts left in the folder
        // fails the test and is named in the message.
        for (const auto& name : dir.Entries())
            EXPECT_FALSE(IsRevisionTemporary(name, "Parts")) << name;
    }

    FixtureDir dir;
    std::string parts, prices, before;
};

TEST_F(PriceRevisionTest, ClearsEveryPriceThenWritesTheDistributorsKeepingAllElse) {
    // The file names record 2 twice, record 4 and record 6, the end record, so four price records
    // go in though only three Parts records get a price.
    test::WriteBytesOrFail(prices, test::PriceFileFor(parts, {Price(2, 12.5, 7.25), Price(4, 99, 50),
                                                              Price(2, 13, 8), Price(6, 1, 1)}));
    std::vector<std::pair<RevisionPhase, std::int64_t>> progress;
    RevisionCallbacks cb;
    // Each report becomes a whole percent, for example 3 of 6 done gives 50, so the last report
    // can be compared with exactly 100.
    cb.Progress = [&](RevisionPhase p, std::int64_t done, std::int64_t total) {
        progress.push_back({p, done * 100 / total});
    };
    const RevisionResult r = Revise(cb);
    ASSERT_TRUE(r.Ok()) << r.Describe();
    // Converted counts price records, the repeated one included (4); PartsCount counts Parts
    // records with the end record (6).
    EXPECT_EQ(r.Converted, 4);
    EXPECT_EQ(r.PartsCount, 6);

    // ReadPartRecords takes a path, so the snapshot is written to a file named old to read it back
    // as records.
    test::WriteBytesOrFail(dir.File("old"), before);
    const auto old = test::ReadPartRecords(dir.File("old"));
    const auto now = test::ReadPartRecords(parts);
    ASSERT_EQ(now.size(), old.size());
    struct Want { double list, cost; };
    // Record 2 named twice: the later price wins. Unnamed parts keep nothing.
    const Want want[] = {{0, 0}, {13, 8}, {0, 0}, {99, 50}, {0, 0}, {1, 1}};
    for (std::size_t i = 0; i < now.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(now[i].ListPrice, Currency::FromDouble(want[i].list));
        EXPECT_EQ(now[i].CostPrice, Currency::FromDouble(want[i].cost));
        EXPECT_EQ(now[i].ThirdPrice, Currency{});
        // Every byte but the three prices is as it was.
        PartRecord a = old[i], b = now[i];
        // With the three prices cleared in both copies, the rest of each record is compared as raw
        // bytes, so a changed description, brand, note or link fails the test.
        a.CostPrice = a.ListPrice = a.ThirdPrice = b.CostPrice = b.ListPrice = b.ThirdPrice = {};
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    }
    ASSERT_FALSE(progress.empty());
    // The first report must come from the clearing pass and the last from the insertion at 100
    // percent, so clearing is done before insertion ends.
    EXPECT_EQ(progress.front().first, RevisionPhase::Zeroing);
    EXPECT_EQ(progress.back(), std::make_pair(RevisionPhase::Inserting, std::int64_t{100}));
    ExpectNoTemporaries();
}

// A file holding only its trailer is accepted and still runs the clearing pass, so every record,
// the end record too, ends with no prices.
TEST_F(PriceRevisionTest, ATrailerOnlyFileClearsAllPrices) {
    test::WriteBytesOrFail(prices, test::PriceFileFor(parts, {}));
    const RevisionResult r = Revise();
    ASSERT_TRUE(r.Ok()) << r.Describe();
    EXPECT_EQ(r.Converted, 0);
    for (const PartRecord& p : test::ReadPartRecords(parts)) {
        EXPECT_EQ(p.ListPrice.raw + p.CostPrice.raw + p.ThirdPrice.raw, 0);
    }
}

TEST_F(PriceRevisionTest, KeepsTheFilesPermissionsAndStopsAtTheLastWholeRecord) {
    // Odd bytes after the last whole record of each file: Parts keeps them, the price file's
    // are not a record.
    test::WriteBytesOrFail(parts, before + "tail");
    // A mode set here on purpose, so the stat at the end shows whether the revised Parts kept it.
    ASSERT_EQ(::chmod(parts.c_str(), 0640), 0);
    test::WriteBytesOrFail(prices, test::PriceFileFor(parts, {Price(3, 4, 2)}) + "xyz");
    const RevisionResult r = Revise();
    ASSERT_TRUE(r.Ok()) << r.Describe();
    const std::string after = test::ReadBytes(parts);
    EXPECT_EQ(after.size(), before.size() + 4);
    EXPECT_EQ(after.substr(after.size() - 4), "tail");
    // Index 2 is record 3, the part the file priced at list 4.
    EXPECT_EQ(test::ReadPartRecords(parts)[2].ListPrice, Currency::FromDouble(4));
    struct stat st {};
    ASSERT_EQ(::stat(parts.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Each case makes one faulty input, runs a revision and checks the fault, the step it stopped at,
// a non-empty description, and that Parts, the folder listing and the price file are all as
// before; the loop then clears the price path and writes Parts back for the next case.
TEST_F(PriceRevisionTest, RefusedFilesLeaveEveryFileAsItWas) {
    // The date a matching trailer carries for this Parts; cases build trailers with it and then
    // shift Parts or change the count to make them disagree.
    const std::int64_t today = test::FileDateNumber(parts);
    struct Case {
        const char* what;
        std::function<void()> make;
        RevisionFault fault;
        // Step expected by each case: 1 when the price file itself is missing, empty, too short or
        // not a regular file, 2 when the trailer does not fit Parts, 4 when a record names a part
        // outside 1 to n.
        int step;
    };
    const std::int32_t n = 6;  // Parts records, end record included
    const std::vector<Case> cases = {
        {"trailer counts one record more",
         [&] { test::WriteBytesOrFail(prices, test::PriceFileBytes({Price(1, 1, 1)}, today, n + 1)); },
         RevisionFault::DifferentVersion, 2},
        {"trailer dated a day after Parts",
         [&] {
             test::WriteBytesOrFail(prices, test::PriceFileBytes({Price(1, 1, 1)}, today, n));
             // Moving the Parts date back one day leaves the trailer a day later than Parts, which
             // is refused; a later Parts date is accepted, as the same-day test shows.
             test::ShiftFileDate(parts, -1);
         },
         RevisionFault::DifferentVersion, 2},
        {"trailer date that is no date",
         [&] { test::WriteBytesOrFail(prices, test::PriceFileBytes({}, 20261301, n)); },
         RevisionFault::BadTrailerDate, 2},
        {"record 0", [&] { test::WriteBytesOrFail(prices, test::PriceFileFor(parts, {Price(1, 1, 1), Price(0, 1, 1)})); },
         RevisionFault::BadRecord, 4},
        {"record past the end",
         [&] { test::WriteBytesOrFail(prices, test::PriceFileFor(parts, {Price(2, 1, 1), Price(n + 1, 1, 1)})); },
         RevisionFault::BadRecord, 4},
        {"negative record",
         [&] { test::WriteBytesOrFail(prices, test::PriceFileFor(parts, {Price(-3, 1, 1)})); },
         RevisionFault::BadRecord, 4},
        {"no price file", [] {}, RevisionFault::PriceFileMissing, 1},
        {"empty price file", [&] { test::WriteBytesOrFail(prices, ""); }, RevisionFault::PriceFileTooShort, 1},
        {"19 bytes", [&] { test::WriteBytesOrFail(prices, std::string(19, '\0')); }, RevisionFault::PriceFileTooShort, 1},
        {"a folder", [&] { ASSERT_EQ(::mkdir(prices.c_str(), 0755), 0); }, RevisionFault::PriceFileNotAFile, 1},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(prices.c_str(), 0644), 0); }, RevisionFault::PriceFileNotAFile, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Both snapshots are taken after the case is made and before the revision, so what is
        // compared afterwards is what that case created.
        const std::string priceBytes = test::ReadBytes(prices);
        const auto entries = dir.Entries();
        const RevisionResult r = Revise();
        EXPECT_EQ(r.Fault, c.fault) << r.Describe();
        EXPECT_EQ(r.Step, c.step);
        EXPECT_FALSE(r.Describe().empty());
        EXPECT_EQ(test::ReadBytes(parts), before);
        EXPECT_EQ(dir.Entries(), entries) << "no file created, none removed";
        EXPECT_EQ(test::ReadBytes(prices), priceBytes);
        ::rmdir(prices.c_str());
        ::unlink(prices.c_str());
        // The date case shifted Parts, so every case ends by writing the start bytes back before
        // the next one.
        test::WriteBytesOrFail(parts, before);
    }
}

// Price records count from 1, so the third record is the one naming 4000, and Describe reports
// both numbers together with the valid range of 1 to 6.
TEST_F(PriceRevisionTest, ABadRecordIsNamedInTheRefusal) {
    test::WriteBytesOrFail(prices, test::PriceFileFor(parts, {Price(1, 1, 1), Price(2, 1, 1), Price(4000, 1, 1)}));
    const RevisionResult r = Revise();
    EXPECT_EQ(r.Fault, RevisionFault::BadRecord);
    EXPECT_EQ(r.BadPriceRecord, 3);
    EXPECT_EQ(r.BadPartRecord, 4000);
    EXPECT_EQ(r.Describe(), "price record 3 names part record 4000, outside 1 to 6; nothing was changed");
}

TEST_F(PriceRevisionTest, ATrailerDatedTheSameDayOrEarlierIsAccepted) {
    // A shift of 0 leaves the dates equal and 30 moves the Parts date later, so the trailer is the
    // same day or earlier than Parts in both passes.
    for (int shift : {0, 30}) {
        SCOPED_TRACE(shift);
        test::WriteBytesOrFail(prices, test::PriceFileFor(parts, {Price(1, 3, 2)}));
        test::ShiftFileDate(parts, shift);
        EXPECT_TRUE(Revise().Ok());
    }
}

// While the test holds an exclusive flock on the folder, a revision is refused with Busy and Parts
// is untouched; after the descriptor is closed, the same revision goes through.
TEST_F(PriceRevisionTest, OneRevisionOfAFolderAtATime) {
    test::WriteBytesOrFail(prices, test::PriceFileFor(parts, {Price(1, 3, 2)}));
    const int held = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(Revise().Fault, RevisionFault::Busy);
    EXPECT_EQ(test::ReadBytes(parts), before);
    ::close(held);
    EXPECT_TRUE(Revise().Ok());
}

TEST_F(PriceRevisionTest, PartsChangedDuringTheRevisionIsNotOverwritten) {
    test::WriteBytesOrFail(prices, test::PriceFileFor(parts, {Price(1, 3, 2)}));
    // Another writer replaces Parts while the prices are going in.
    const std::string theirs = before.substr(0, 128 * 3);
    RevisionCallbacks cb;
    cb.Phase = [&](RevisionPhase p) {
        // Inserted is reported after the prices are in and before Parts is replaced, so a file
        // renamed over Parts here must make the revision stop with Changed and leave the other
        // writer's file in place.
        if (p != RevisionPhase::Inserted) return;
        test::WriteBytesOrFail(parts + ".new", theirs);
        ::rename((parts + ".new").c_str(), parts.c_str());
    };
    const RevisionResult r = Revise(cb);
    EXPECT_EQ(r.Fault, RevisionFault::Changed);
    EXPECT_EQ(test::ReadBytes(parts), theirs);
    ExpectNoTemporaries();
}

TEST_F(PriceRevisionTest, LeftoversOfAKilledRevisionAreRemovedNextTime) {
    const std::string stale = dir.File(".Parts.revised-Ab12Cd");
    const std::string other = dir.File(".Models.revised-Ab12Cd");
    test::WriteBytesOrFail(stale, "half");
    test::WriteBytesOrFail(other, "not ours");
    // Only the stale file named for Parts is removed, and the return value is how many were
    // removed; the one named for Models stays.
    EXPECT_EQ(RemoveStaleRevisionFiles(parts), 1);
    EXPECT_EQ(test::ReadBytes(other), "not ours");

    // ... also by a revision, and never while another revision holds the folder.
    test::WriteBytesOrFail(stale, "half");
    const int held = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // While another holder has the folder locked, nothing is removed and 0 is returned.
    EXPECT_EQ(RemoveStaleRevisionFiles(parts), 0);
    ::close(held);
    test::WriteBytesOrFail(prices, test::PriceFileFor(parts, {}));
    // A successful revision also removes the stale file, which ExpectNoTemporaries then checks.
    ASSERT_TRUE(Revise().Ok());
    ExpectNoTemporaries();
}

// A trailer date is a Currency amount whose whole part is an eight-digit year-month-day number;
// with four decimal places the raw value is that number times 10000. TrailerDate refuses
// impossible months or days, February 29 outside a leap year, a fraction, seven digits, negatives
// and zero, and TrailerDateAmount turns every valid date back into the same raw value.
TEST(PriceFileTest, TrailerDates) {
    using namespace std::chrono;
    struct Case {
        std::int64_t raw;
        std::optional<year_month_day> date;
    };
    const Case cases[] = {
        {202612150000, 2026y / 12 / 15},
        {200002290000, 2000y / 2 / 29},
        {190002290000, std::nullopt},  // not a leap year
        {202613010000, std::nullopt},
        {202612320000, std::nullopt},
        {20261210000, std::nullopt},   // seven digits
        {202612155000, std::nullopt},  // not whole
        {-202612150000, std::nullopt},
        {0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(TrailerDate(Currency{c.raw}), c.date);
        if (c.date) {
            EXPECT_EQ(TrailerDateAmount(*c.date).raw, c.raw);
        }
    }
}

}  // namespace
}  // namespace lw
