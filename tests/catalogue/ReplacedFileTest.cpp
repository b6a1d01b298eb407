// A catalogue file copied over, cut short or replaced while the catalogue is open: the next
// use notices and opens the files as they are now, and a read that meets a page that has gone
// is an ordinary read error, never a signal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/ReverseScan.h"
#include "catalogue/modLwInTl.h"
#include "support/FixtureCatalogue.h"

namespace lw {
namespace {

using test::FixtureDir;

std::vector<std::string> Keys(const std::string& stem, int n) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back(stem + std::to_string(100000 + i));
    return keys;
}

class ReplacedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCatalogueHooks({
            [this](const std::string& t, const std::string& x) { messages.emplace_back(t, x); },
            [this](const std::string& p, int n, const std::string& d) { errors.emplace_back(p, n, d); },
        });
        // Enough records that the keys span many pages of the map; each model uses P1.
        std::vector<ModelInput> models;
        for (const auto& key : Keys("OLD", 3000)) models.push_back(test::M(key).Parts({"P1"}));
        ASSERT_TRUE(test::WriteFixture(dir.Path(), models, {test::P("P1")}));
        test::UseCatalogue(dir.Path());
        ASSERT_TRUE(OpenPartsLookupFiles());
        ASSERT_EQ(ModelCount(), 3001);
    }
    void TearDown() override {
        CloseCatalogue();
        SetCatalogueHooks({});
    }
    // Writes a new catalogue elsewhere and copies its Models over the open one in place, as
    // `cp` does: same file, cut to nothing, then written again.
    void CopyOverModels(const std::vector<std::string>& keys) {
        FixtureDir other;
        ASSERT_TRUE(test::WriteModelKeys(other.Path(), keys));
        std::filesystem::copy_file(other.File("Models"), dir.File("Models"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::int32_t Count(const std::string& text) {
        std::int32_t last = 0, first = 0, count = -1;
        FindModels(text, last, first, count);
        return count;
    }
    // The catalogue looks at the disk at most every 25 ms; a user's next keystroke is later.
    static void NextKeystroke() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

    FixtureDir dir;
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<std::tuple<std::string, int, std::string>> errors;
};

TEST_F(ReplacedFileTest, CopiedOverInPlaceIsOpenedAgainBeforeTheNextSearch) {
    EXPECT_EQ(Count("OLD10299"), 10);
    CopyOverModels(Keys("NEW", 20));
    NextKeystroke();
    ASSERT_TRUE(OpenPartsLookupFiles());
    EXPECT_EQ(ModelCount(), 21);
    EXPECT_EQ(Count("OLD"), 0);
    EXPECT_EQ(Count("NEW10001"), 10);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReplacedFileTest, ReplacedByRenameIsOpenedAgain) {
    FixtureDir other;
    ASSERT_TRUE(test::WriteModelKeys(other.Path(), Keys("NEW", 5)));
    std::filesystem::rename(other.File("Models"), dir.File("Models"));
    NextKeystroke();
    ASSERT_TRUE(OpenPartsLookupFiles());
    EXPECT_EQ(ModelCount(), 6);
    EXPECT_EQ(Count("NEW100003"), 1);
    EXPECT_EQ(Count("OLD"), 0);
}

TEST_F(ReplacedFileTest, ReadsOfVanishedPagesAreReadErrorsNotSignals) {
    // Cut short with no look at the disk in between: every kind of read meets the lost pages.
    const struct {
        const char* proc;
        std::function<void()> read;
    } cases[] = {
        {"modLwInTl.FindModels", [this] { EXPECT_EQ(Count("OLD1020"), 0); }},
        {"modLwInTl.ReadModel",
         [] {
             ReadModel(2900);
             EXPECT_EQ(Untrimmed(CurModel().MdlNmbr), std::string(26, ' '));
         }},
        {"modLwInTl.PeekModel",
         [] {
             ModelRecord m = MakeModelRecord("X");
             PeekModel(2900, m);
             EXPECT_EQ(Untrimmed(m.MdlNmbr), std::string(26, ' '));
         }},
        {"ReverseScan.Step",
         [] {
             ReverseScan scan(PadPartNumber("P1"));
             while (!scan.Done()) scan.Step(100);
             EXPECT_TRUE(scan.Failed());
         }},
        {"ReverseScan.Step",
         [] {
             ReverseScan scan(PadPartNumber("P1"), ReverseScan::Reading::InPieces);
             while (!scan.Done()) EXPECT_TRUE(scan.Step(100).empty() || !scan.Failed());
             EXPECT_TRUE(scan.Failed());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proc);
        SetUp();
        errors.clear();
        ASSERT_EQ(::truncate(dir.File("Models").c_str(), 4096), 0);
        c.read();
        ASSERT_EQ(errors.size(), 1u);  // told once; the catalogue is closed after it
        const auto& [proc, number, text] = errors[0];
        EXPECT_EQ(proc, c.proc);
        EXPECT_EQ(number, 62);
        EXPECT_EQ(text, "Input past end of file: '" + dir.File("Models") +
                            "' was cut short or replaced while it was being read");
        EXPECT_FALSE(CatalogueIsOpen());
        // The next use opens what is there now: 4096 bytes, 21 records rounded.
        ASSERT_TRUE(OpenPartsLookupFiles());
        EXPECT_EQ(ModelCount(), 21);
        EXPECT_EQ(Count("OLD10001"), 10);
        CloseCatalogue();
    }
}

TEST_F(ReplacedFileTest, FileDeletedUnderTheCatalogueStaysReadable) {
    std::filesystem::remove(dir.File("Models"));
    NextKeystroke();
    EXPECT_TRUE(OpenPartsLookupFiles());
    EXPECT_EQ(Count("OLD10299"), 10);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace lw
