#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/NameLists.h"
#include "support/FixtureCatalogue.h"

namespace lw {
namespace {

std::string Lines(int count, const std::string& stem) {
    std::string text;
    for (int k = 1; k <= count; ++k) text += NameListLine(stem + std::to_string(k));
    return text;
}

TEST(NameListsTest, TypesOfTenLinesNameIndexesOneToNine) {
    test::FixtureDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("Types"), Lines(10, "Type ")));
    const auto types = LoadTypeNames(dir.File("Types"));
    ASSERT_TRUE(types);
    ASSERT_EQ(types->size(), 12u);  // slots 0 to lines + 1
    EXPECT_EQ((*types)[0], std::string(16, ' '));
    EXPECT_EQ((*types)[1], "Type 1          ");
    EXPECT_EQ((*types)[9], "Type 9          ");
    EXPECT_EQ((*types)[10], std::string(16, ' '));  // the last line is never read
    EXPECT_EQ((*types)[11], std::string(16, ' '));
}

TEST(NameListsTest, BrandsReadEveryLineIntoTwentyFourCharacterSlots) {
    test::FixtureDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("Brands"), Lines(3, "Brand ")));
    const auto brands = LoadBrandNames(dir.File("Brands"));
    ASSERT_TRUE(brands);
    ASSERT_EQ(brands->size(), 5u);
    EXPECT_EQ((*brands)[3], "Brand 3" + std::string(17, ' '));
    EXPECT_EQ((*brands)[4], std::string(24, ' '));
}

TEST(NameListsTest, LongNamesAreCutToTheSlot) {
    test::FixtureDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("Types"), NameListLine("Washer/Dryer Combination") + NameListLine("")));
    ASSERT_TRUE(WriteBytes(dir.File("Brands"), NameListLine("Speed Queen Commercial Laundry")));
    EXPECT_EQ((*LoadTypeNames(dir.File("Types")))[1], "Washer/Dryer Com");
    EXPECT_EQ((*LoadBrandNames(dir.File("Brands")))[1], "Speed Queen Commercial  ");
}

TEST(NameListsTest, LineCountIsLengthOverTwentyFour) {
    test::FixtureDir dir;
    // 2 lines and 23 more bytes: still 2 lines.
    ASSERT_TRUE(WriteBytes(dir.File("Brands"), Lines(2, "B") + std::string(23, 'x')));
    EXPECT_EQ(LoadBrandNames(dir.File("Brands"))->size(), 4u);
    ASSERT_TRUE(WriteBytes(dir.File("Empty"), ""));
    const auto empty = LoadTypeNames(dir.File("Empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 2u);
}

TEST(NameListsTest, ShortLinesNeverPutLineBreaksOrControlsIntoNames) {
    test::FixtureDir dir;
    // Lines cut short: each 24-byte slot then holds a line end and the start of the next name.
    ASSERT_TRUE(WriteBytes(dir.File("Brands"), "GE\r\nWhirlpool\r\nBosch\tHome\x7f\x01\r\nSpeed Queen Commercial\r\n"));
    const auto brands = LoadBrandNames(dir.File("Brands"));
    ASSERT_TRUE(brands);
    ASSERT_EQ(brands->size(), 4u);  // 53 bytes: 2 lines
    EXPECT_EQ((*brands)[1], "GE  Whirlpool  Bosch H  ");
    EXPECT_EQ((*brands)[2], "e    Speed Queen Comme  ");
    for (const auto& name : *brands) {
        for (const char c : name) EXPECT_FALSE(IsControlByte(c)) << "'" << name << "'";
    }
}

// A file whose last line lost its CR LF (or its LF) keeps that last name, as it would with it.
TEST(NameListsTest, LastLineWithoutItsLineEndKeepsItsName) {
    test::FixtureDir dir;
    const std::string full = Lines(3, "Brand ");
    ASSERT_TRUE(WriteBytes(dir.File("TypesWhole"), full));
    const auto wholeTypes = LoadTypeNames(dir.File("TypesWhole"));
    ASSERT_TRUE(wholeTypes);
    for (const std::string& cut : {full.substr(0, full.size() - 2), full.substr(0, full.size() - 1)}) {
        ASSERT_TRUE(WriteBytes(dir.File("Brands"), cut));
        const auto brands = LoadBrandNames(dir.File("Brands"));
        ASSERT_TRUE(brands);
        ASSERT_EQ(brands->size(), 5u) << cut.size() << " bytes";
        EXPECT_EQ((*brands)[3], "Brand 3" + std::string(17, ' '));
        ASSERT_TRUE(WriteBytes(dir.File("Types"), cut));
        const auto types = LoadTypeNames(dir.File("Types"));
        ASSERT_TRUE(types);
        // Types read one line fewer, exactly as for the same file with its line end.
        EXPECT_EQ(*types, *wholeTypes);
        EXPECT_EQ((*types)[2], "Brand 2         ");
    }
}

TEST(NameListsTest, MissingFileOrNoRegularFileIsNoList) {
    test::FixtureDir dir;
    EXPECT_FALSE(LoadBrandNames(dir.File("Brands")));
    ASSERT_EQ(::mkfifo(dir.File("Brands").c_str(), 0644), 0);  // must not wait for a writer
    EXPECT_FALSE(LoadBrandNames(dir.File("Brands")));
    EXPECT_FALSE(LoadTypeNames(dir.Path()));
}

TEST(NameListsTest, NameAtRejectsIndexesOutsideTheList) {
    const std::vector<std::string> names = {"", "A", ""};
    EXPECT_EQ(NameAt(names, -1), nullptr);
    EXPECT_EQ(NameAt(names, 3), nullptr);
    ASSERT_NE(NameAt(names, 1), nullptr);
    EXPECT_EQ(*NameAt(names, 1), "A");
}

}  // namespace
}  // namespace lw
