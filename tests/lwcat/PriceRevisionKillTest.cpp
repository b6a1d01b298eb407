// A price revision killed with SIGKILL at any instant: Parts is always byte for byte the old
// file or the fully revised one, and whatever the killed run left beside it is gone once the
// next revision or start-up's clean-up has run.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "catalogue/PriceRevision.h"
#include "support/ChildProcess.h"
#include "support/FixtureCatalogue.h"
#include "support/PriceFixture.h"

namespace lw {
namespace {

using test::FixtureDir;

class PriceRevisionKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Big enough that a revision takes a while to kill into (about 8 MB of Parts).
        const auto demo = lwtest::RunProgram(
            {LW_LWCAT_PATH, "demo", dir.Path(), "--models", "200", "--parts", "60000"});
        ASSERT_EQ(demo.exit, 0) << demo.err;
        parts = dir.File("Parts");
        prices = dir.File("Dstrbtr.Prc");
        oldParts = test::ReadBytes(parts);
        const std::int32_t count = static_cast<std::int32_t>(oldParts.size() / 128);
        std::vector<PriceRecord> records;
        std::mt19937 rng(7);
        for (std::int32_t n = 1; n <= count; ++n)
            records.push_back(test::Price(n, 1 + rng() % 50000 / 100.0, 1 + rng() % 30000 / 100.0));
        std::shuffle(records.begin(), records.end(), rng);
        test::WriteBytesOrFail(prices, test::PriceFileFor(parts, records));

        // The fully revised file, from one uninterrupted run.
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(Apply().exit, 0);
        fullRun = std::chrono::steady_clock::now() - t0;
        newParts = test::ReadBytes(parts);
        ASSERT_NE(newParts, oldParts);
        RestoreOld();
    }

    lwtest::ProgramRun Apply() { return lwtest::RunProgram({LW_LWCAT_PATH, "apply-prices", dir.Path()}); }
    pid_t Start(const std::vector<std::string>& env = {}) {
        return lwtest::StartProgram({LW_LWCAT_PATH, "apply-prices", dir.Path()}, env);
    }
    void RestoreOld() {
        test::WriteBytesOrFail(parts + ".restore", oldParts);
        ASSERT_EQ(::rename((parts + ".restore").c_str(), parts.c_str()), 0);
    }
    int Temporaries() const {
        int n = 0;
        for (const auto& name : dir.Entries()) n += IsRevisionTemporary(name, "Parts") ? 1 : 0;
        return n;
    }
    // Parts is one of the two whole files; which one.
    bool IsRevised() {
        const std::string now = test::ReadBytes(parts);
        EXPECT_TRUE(now == oldParts || now == newParts) << "Parts is neither the old nor the revised file";
        return now == newParts;
    }

    FixtureDir dir;
    std::string parts, prices, oldParts, newParts;
    std::chrono::steady_clock::duration fullRun{};
};

TEST_F(PriceRevisionKillTest, KilledAfterEachPhase) {
    const struct {
        const char* phase;
        bool revised;
        bool leftover;  // a temporary is left beside Parts
    } cases[] = {
        {"checked", false, false}, {"zeroed", false, true},  {"inserted", false, true},
        {"synced", false, true},   {"replaced", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        const pid_t pid = Start({std::string("LWCAT_STOP_AFTER=") + c.phase});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(lwtest::WaitUntilStopped(pid)) << "it ended before the phase";
        lwtest::KillAndReap(pid);
        EXPECT_EQ(IsRevised(), c.revised);
        EXPECT_EQ(Temporaries(), c.leftover ? 1 : 0);
        // Start-up's clean-up removes what was left.
        RemoveStaleRevisionFiles(parts);
        EXPECT_EQ(Temporaries(), 0);
        RestoreOld();
    }
}

TEST_F(PriceRevisionKillTest, KilledAtRandomInstants) {
    std::mt19937 rng(2024);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(fullRun).count() * 6 / 5;
    std::uniform_int_distribution<long> delay(0, std::max<long>(span, 1000));
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = Start();
        ASSERT_GT(pid, 0);
        ::usleep(static_cast<useconds_t>(delay(rng)));
        lwtest::KillAndReap(pid);
        const bool revised = IsRevised();
        // Every other round the next revision cleans up, else start-up's clean-up does.
        if (round % 2 == 0) {
            ASSERT_EQ(Apply().exit, 0);
            EXPECT_TRUE(IsRevised());
        } else {
            RemoveStaleRevisionFiles(parts);
        }
        EXPECT_EQ(Temporaries(), 0);
        if (revised || round % 2 == 0) RestoreOld();
    }
}

}  // namespace
}  // namespace lw
