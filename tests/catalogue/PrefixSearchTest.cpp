#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/modLwInTl.h"
#include "support/FixtureCatalogue.h"

namespace lw {
namespace {

using test::FixtureDir;

struct Found {
    std::int32_t first = -7, last = -7, count = -7;
};

Found Models(std::string_view text) {
    Found f;
    FindModels(text, f.last, f.first, f.count);
    return f;
}

Found Parts(std::string_view text) {
    Found f;
    FindParts(text, f.last, f.first, f.count);
    return f;
}

class PrefixSearchTest : public ::testing::Test {
protected:
    void Use(const std::vector<std::string>& keys) {
        ASSERT_TRUE(test::WriteModelKeys(dir.Path(), keys));
        Open();
    }
    void Open() {
        test::UseCatalogue(dir.Path());
        ASSERT_TRUE(OpenPartsLookupFiles());
    }
    void TearDown() override { CloseCatalogue(); }
    FixtureDir dir;
};

struct Case {
    const char* text;
    std::int32_t first, last, count;
};

void ExpectCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const Found f = Models(c.text);
        EXPECT_EQ(f.count, c.count) << "'" << c.text << "'";
        if (c.count > 0) {
            EXPECT_EQ(f.first, c.first) << "'" << c.text << "'";
            EXPECT_EQ(f.last, c.last) << "'" << c.text << "'";
        }
    }
}

TEST_F(PrefixSearchTest, RangesOverASortedFile) {
    // Records: 1 AAA, 2 ABC, 3 ABC0, 4 ABC123, 5 ABD, 6 B-1, 7 B12, 8 WTW5000DW1, 9 end.
    Use({"WTW5000DW1", "ABC123", "ABC", "B12", "ABC0", "AAA", "ABD", "B-1"});
    ExpectCases({
        {"ABC1", 4, 4, 1},   // ABC and ABC0 do not begin with ABC1
        {"ABC", 2, 4, 3},
        {"AB", 2, 5, 4},
        {"abc", 2, 4, 3},    // the bisection ignores letter case ...
        {"abc1", 4, 4, 0},   // ... the lone-candidate check does not
        {"B", 6, 7, 2},
        {"B-", 6, 6, 1},
        {"W", 8, 8, 1},
        {"WTW5000DW1", 8, 8, 1},
        {"WTW5000DW10", 0, 0, 0},
        {"ABE", 0, 0, 0},    // between two keys, begins neither
        {"A", 2, 5, 4},      // record 1 matches too but is only the lower bound
        {"Z", 0, 0, 0},
    });
}

TEST_F(PrefixSearchTest, BetweenTwoKeysLastAndFirstAreTheKeyBefore) {
    Use({"AAA", "ABC", "ABD", "XYZ"});
    const Found f = Models("ABCD");
    EXPECT_EQ(f.last, 2);
    EXPECT_EQ(f.first, 2);
    EXPECT_EQ(f.count, 0);
}

TEST_F(PrefixSearchTest, TextBeginningEveryKeySpansRecordTwoToBeforeTheEnd) {
    Use({"W1", "W2", "W3", "W4", "W5"});
    ExpectCases({{"W", 2, 5, 4}});
    EXPECT_EQ(ModelCount(), 6);
}

TEST_F(PrefixSearchTest, RecordOneIsReportedOnlyWhenItAloneMatches) {
    Use({"ABC", "ABD", "ABE", "XYZ"});
    ExpectCases({
        {"AB", 2, 3, 2},   // records 1 to 3 match; 1 is the lower bound
        {"ABC", 1, 1, 1},  // sorts before every other key: record 1 alone, and it begins so
        {"AAA", 1, 1, 0},  // sorts before every key and record 1 does not begin with it
        {"ABc", 1, 1, 0},
    });
}

TEST_F(PrefixSearchTest, TextBeforeAllKeysStopsAtRecordOne) {
    Use({"M100", "M200", "M300"});
    const Found f = Models("A");
    EXPECT_EQ(f.last, 1);
    EXPECT_EQ(f.first, 1);
    EXPECT_EQ(f.count, 0);
}

TEST_F(PrefixSearchTest, LeadingSpaceIsIgnoredByTheBisectionOnly) {
    Use({"AAA", "ABC1", "ABC2", "ABD", "XYZ"});
    ExpectCases({
        {" ABC", 2, 3, 2},  // two candidates: not checked again
        {" ABD", 0, 0, 0},  // one candidate: rejected for the space
        {"ABD", 4, 4, 1},
        {"ABD ", 4, 4, 1},  // the stored padding matches a trailing space
        {"ABC1 ", 2, 2, 1},
    });
}

TEST_F(PrefixSearchTest, EmptyTextReadsNothingAndLeavesFirstAndLastAlone) {
    Use({"AAA", "BBB", "CCC"});
    ReadModel(2);
    Found f;
    f.first = 11;
    f.last = 12;
    FindModels("", f.last, f.first, f.count);
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.first, 11);
    EXPECT_EQ(f.last, 12);
    EXPECT_EQ(Trimmed(CurModel().MdlNmbr), "BBB");  // the buffer was not touched
}

TEST_F(PrefixSearchTest, SearchLeavesTheLastRecordReadInTheBuffer) {
    Use({"AAA", "ABC", "ABD", "XYZ"});
    EXPECT_EQ(Models("ABD").count, 1);
    EXPECT_EQ(Trimmed(CurModel().MdlNmbr), "ABD");  // the lone candidate was read last
}

TEST_F(PrefixSearchTest, FileOfOneRecordLetsItsCheckDecide) {
    // A one-record file that is a real key (no end record), written raw.
    ASSERT_TRUE(WriteModelRecords(dir.File("Models"), {MakeModelRecord("ABC")}));
    ASSERT_TRUE(WritePartRecords(dir.File("Parts"), {}));
    Open();
    ExpectCases({{"AB", 1, 1, 1}, {"ABC", 1, 1, 1}, {"ABX", 1, 1, 0}, {"ab", 1, 1, 0}});
}

TEST_F(PrefixSearchTest, EmptyFileReportsNothingEvenForSpaces) {
    ASSERT_TRUE(WriteBytes(dir.File("Models"), ""));
    ASSERT_TRUE(WriteBytes(dir.File("Parts"), ""));
    Open();
    ASSERT_EQ(ModelCount(), 0);
    for (const char* text : {"A", " ", "   "}) {
        const Found f = Models(text);
        EXPECT_EQ(f.first, 1) << "'" << text << "'";
        EXPECT_EQ(f.last, 1) << "'" << text << "'";
        EXPECT_EQ(f.count, 0) << "'" << text << "'";  // there is no record 1 to report
    }
}

TEST_F(PrefixSearchTest, OnlyTheEndRecordFindsNothing) {
    Use({});
    ASSERT_EQ(ModelCount(), 1);
    ExpectCases({{"A", 1, 1, 0}, {"9", 1, 1, 0}});
}

TEST_F(PrefixSearchTest, FindPartsSearchesPartNumbers) {
    ASSERT_TRUE(test::WriteFixture(dir.Path(), {},
                                   {test::P("W10131362"), test::P("WP8544771"), test::P("WP8544772"),
                                    test::P("WR55X10942"), test::P("316075103")}));
    Open();
    // Parts in order: 316075103, W10131362, WP8544771, WP8544772, WR55X10942, end.
    const Found wp = Parts("WP85");
    EXPECT_EQ(wp.first, 3);
    EXPECT_EQ(wp.last, 4);
    EXPECT_EQ(wp.count, 2);
    const Found wr = Parts("WR");
    EXPECT_EQ(wr.first, 5);
    EXPECT_EQ(wr.count, 1);
    EXPECT_EQ(Parts("WR55X109420").count, 0);  // longer than the key
    EXPECT_EQ(Parts("wr").count, 0);
}

// --- property: agreement with a brute-force scan ---------------------------------------------

std::uint64_t NextRandom(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return u;
}

bool BeginsExactly(std::string_view stored, std::string_view text) {
    return stored.substr(0, std::min(stored.size(), text.size())) == text;
}

// What a search must answer, from the file alone. With T the text trimmed and Matches the
// records 2 .. count-1 whose trimmed key begins with T (letter case ignored):
//  - two or more matches: Count >= 2 and [First, Last] is exactly Matches;
//  - one match m: First = Last = m, and Count is 1 when m's stored key begins with the
//    untyped text exactly (case and spaces count), else 0;
//  - no match: Count is 1 only for record 1 (First = Last = 1) when its stored key begins
//    with the text exactly; otherwise 0.
TEST_F(PrefixSearchTest, AgreesWithBruteForceAcrossRandomCatalogues) {
    const std::string alphabet = "aAbBzZ09-_ ./";
    std::uint64_t rng = 20240611;
    auto below = [&](std::uint64_t n) { return NextRandom(rng) % n; };
    auto randomText = [&](std::size_t maxLen) {
        std::string s;
        const std::size_t len = 1 + below(maxLen);
        for (std::size_t i = 0; i < len; ++i) s += alphabet[below(alphabet.size())];
        return s;
    };

    for (int round = 0; round < 120; ++round) {
        // Random distinct keys (distinct in the key order, no outer spaces).
        std::vector<std::string> keys;
        std::set<std::string> seen;
        const std::size_t wanted = below(40);
        while (keys.size() < wanted) {
            const std::string key(TrimSpaces(randomText(6)));
            if (key.empty() || !seen.insert(Upper(key)).second) continue;
            keys.push_back(key);
        }
        Use(keys);
        const std::int32_t count = ModelCount();
        ASSERT_EQ(count, static_cast<std::int32_t>(keys.size()) + 1);
        std::vector<std::string> stored(static_cast<std::size_t>(count) + 1);
        for (std::int32_t n = 1; n <= count; ++n) {
            ReadModel(n);
            stored[static_cast<std::size_t>(n)] = std::string(Untrimmed(CurModel().MdlNmbr));
        }

        for (int t = 0; t < 60; ++t) {
            std::string text;
            if (!keys.empty() && below(2) == 0) {
                // A beginning of a real key, sometimes with its case flipped or a space added.
                const std::string& key = keys[below(keys.size())];
                text = key.substr(0, 1 + below(key.size()));
                if (below(4) == 0) {
                    for (char& c : text) {
                        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                    }
                }
                if (below(6) == 0) text = " " + text;
                if (below(6) == 0) text += " ";
            } else {
                text = randomText(4);
            }
            const std::string trimmed = Upper(TrimSpaces(text));
            std::vector<std::int32_t> matches;
            for (std::int32_t n = 2; n <= count - 1; ++n) {
                if (Upper(TrimSpaces(stored[static_cast<std::size_t>(n)])).rfind(trimmed, 0) == 0) {
                    matches.push_back(n);
                }
            }
            const Found f = Models(text);
            SCOPED_TRACE("round " + std::to_string(round) + " text '" + text + "'");
            if (matches.size() >= 2) {
                EXPECT_EQ(f.count, static_cast<std::int32_t>(matches.size()));
                EXPECT_EQ(f.first, matches.front());
                EXPECT_EQ(f.last, matches.back());
            } else if (matches.size() == 1) {
                const std::int32_t m = matches.front();
                EXPECT_EQ(f.first, m);
                EXPECT_EQ(f.last, m);
                EXPECT_EQ(f.count, BeginsExactly(stored[static_cast<std::size_t>(m)], text) ? 1 : 0);
            } else {
                const bool recordOne = BeginsExactly(stored[1], text);
                EXPECT_EQ(f.count, recordOne && f.first == 1 ? 1 : 0);
                if (f.count == 1) {
                    EXPECT_EQ(f.last, 1);
                }
                if (recordOne) {
                    EXPECT_EQ(f.count, 1);  // record 1 alone begins with it: it is reported
                }
            }
        }
        CloseCatalogue();
    }
}

}  // namespace
}  // namespace lw
