#include <gtest/gtest.h>

#include "catalogue/modLwInTl.h"

namespace lw {
namespace {

TEST(CompareKeysTest, OrderTable) {
    const struct {
        const char* a;
        const char* b;
        int full;
        int prefix;
    } cases[] = {
        {"ABC", "ABC", 0, 0},
        {"abc", "ABC", 0, 0},          // letter case is ignored
        {"ABC", "ABD", -1, -1},
        {"ABD", "ABC", 1, 1},
        {"ABC", "ABC123", -1, 0},      // a beginning of the key counts as equal in prefix mode
        {"ABC1", "ABC", 1, 1},         // the key is a proper beginning of the text
        {"ABC1", "ABC0", 1, 1},
        {"  ABC ", "ABC", 0, 0},       // outer spaces do not count
        {"ABC", "ABC                       ", 0, 0},
        {"A B", "AB", -1, -1},         // inner spaces do
        {"_", "a", 1, 1},              // 'a' compares as 'A' (0x41), below '_' (0x5F)
        {"_", "Z", 1, 1},
        {"9", "A", -1, -1},
        {"-", "0", -1, -1},
        {"\xE9", "\xC9", 1, 1},        // only a-z are folded; other bytes compare unsigned
        {"Z", "\x80", -1, -1},
        {"", "ABC", -1, 0},
        {"", "", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareKeys(c.a, c.b, false), c.full) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareKeys(c.a, c.b, true), c.prefix) << c.a << " vs " << c.b << " (prefix)";
    }
}

TEST(CompareKeysTest, EndRecordKeySortsAfterEveryOtherKey) {
    const std::string end(26, '\xFF');
    const std::string keys[] = {"ZZZZ", "zzzz", "\xFE\xFE", "~~~", std::string(25, '\xFF')};
    for (const auto& key : keys) {
        EXPECT_EQ(CompareKeys(key, end, false), -1) << key;
    }
}

}  // namespace
}  // namespace lw
