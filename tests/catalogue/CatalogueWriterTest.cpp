#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/NameLists.h"
#include "catalogue/modLwInTl.h"
#include "support/FixtureCatalogue.h"

namespace lw {
namespace {

using test::FixtureDir;
using test::M;
using test::P;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename Record>
std::vector<Record> ReadRecords(const std::string& path) {
    const std::string bytes = ReadFile(path);
    std::vector<Record> out(bytes.size() / sizeof(Record));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(Record));
    return out;
}

TEST(CatalogueWriterTest, WritesSortedRecordsWithResolvedLinksAndEndRecords) {
    FixtureDir dir;
    ASSERT_TRUE(test::WriteFixture(
        dir.Path(),
        {M("wtw5000dw1").Type("Washer").Brand("Whirlpool").Fiche("F-12").Parts({"WP22", "W10", "WP22"}),
         M("FFRE3026SW").Type("Range").Brand("Frigidaire"),
         M("B-1")},
        {P("WP22").Desc("DRAIN PUMP").Brand("Whirlpool").Cost(21.5).List(39.95).Note("Supersedes to W10")
             .Subs({"", "W10"}),
         P("W10").Desc("BAKE ELEMENT").Cost(0.01).List(0.04).Third(1.5)},
        {"Frigidaire", "Whirlpool"}, {"Washer", "Range"}));

    const auto models = ReadRecords<ModelRecord>(dir.File("Models"));
    ASSERT_EQ(models.size(), 4u);
    EXPECT_EQ(Trimmed(models[0].MdlNmbr), "B-1");
    EXPECT_EQ(Trimmed(models[1].MdlNmbr), "FFRE3026SW");
    EXPECT_EQ(Trimmed(models[2].MdlNmbr), "wtw5000dw1");  // stored as given, sorted case-blind
    EXPECT_EQ(Untrimmed(models[3].MdlNmbr), std::string(26, '\xFF'));
    EXPECT_EQ(models[2].TypeIndx, 1);
    EXPECT_EQ(models[2].BrandIndx, 2);
    EXPECT_EQ(Untrimmed(models[2].FicheRef), "F-12      ");
    // Parts sort W10 (1), WP22 (2): links follow, in listing order, repeats kept.
    EXPECT_EQ(models[2].PrtRcrdNmbr[0], 2);
    EXPECT_EQ(models[2].PrtRcrdNmbr[1], 1);
    EXPECT_EQ(models[2].PrtRcrdNmbr[2], 2);
    EXPECT_EQ(models[2].PrtRcrdNmbr[3], 0);
    EXPECT_EQ(models[0].PrtRcrdNmbr[0], 0);

    const auto parts = ReadRecords<PartRecord>(dir.File("Parts"));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(Untrimmed(parts[0].PrtNmbr), "W10             ");
    EXPECT_EQ(parts[0].ThirdPrice.Raw(), 15000);
    EXPECT_EQ(parts[0].ListPrice.Raw(), 400);
    EXPECT_EQ(Trimmed(parts[1].PrtDesc), "DRAIN PUMP");
    EXPECT_EQ(parts[1].CostPrice.Raw(), 215000);
    EXPECT_EQ(parts[1].ListPrice.Raw(), 399500);
    EXPECT_EQ(parts[1].BrandIndx, 2);
    EXPECT_EQ(Trimmed(parts[1].Note), "Supersedes to W10");
    EXPECT_EQ(parts[1].SubRcrdNmbr[0], 0);  // an empty slot stays empty
    EXPECT_EQ(parts[1].SubRcrdNmbr[1], 1);
    EXPECT_EQ(Untrimmed(parts[2].PrtNmbr), std::string(16, '\xFF'));

    EXPECT_EQ(ReadFile(dir.File("Brands")), NameListLine("Frigidaire") + NameListLine("Whirlpool"));
    // Types carries a spare last line, so the last real type still has its name.
    EXPECT_EQ(ReadFile(dir.File("Types")), NameListLine("Washer") + NameListLine("Range") + NameListLine(""));
    EXPECT_EQ((*LoadTypeNames(dir.File("Types")))[2], "Range           ");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"Brands", "Models", "Parts", "Types"}));
}

TEST(CatalogueWriterTest, StoresTextAsWindows1252) {
    FixtureDir dir;
    ASSERT_TRUE(test::WriteFixture(dir.Path(), {}, {P("P\xC3\xA9").Desc("JOINT \xE2\x82\xAC")}));
    const auto parts = ReadRecords<PartRecord>(dir.File("Parts"));
    EXPECT_EQ(Trimmed(parts[0].PrtNmbr), "P\xE9");
    EXPECT_EQ(Trimmed(parts[0].PrtDesc), "JOINT \x80");
}

TEST(CatalogueWriterTest, RefusesBadInputWithFileLineAndReason) {
    auto model = [](std::string number, int line) {
        ModelInput m = M(std::move(number));
        m.Line = line;
        return m;
    };
    auto part = [](std::string number, int line) {
        PartInput p = P(std::move(number));
        p.Line = line;
        return p;
    };
    std::vector<std::string> fortyParts;
    for (int i = 0; i < 39; ++i) fortyParts.push_back("P1");

    const struct {
        const char* name;
        std::function<void(CatalogueInput&)> spoil;
        std::string message;
    } cases[] = {
        {"unknown part", [&](CatalogueInput& in) { in.Models[0].Parts = {"P1", "NOPE"}; },
         "models:3: unknown part 'NOPE'"},
        {"duplicate model in key order",
         [&](CatalogueInput& in) { in.Models.push_back(model("m1", 9)); },
         "models:9: duplicate model number 'm1' (same as line 3)"},
        {"duplicate part", [&](CatalogueInput& in) { in.Parts.push_back(part(" P1 ", 8)); },
         "parts:8: duplicate part number 'P1' (same as line 2)"},
        {"long model number",
         [&](CatalogueInput& in) { in.Models[0].MdlNmbr = std::string(27, 'A'); },
         "models:3: model number '" + std::string(27, 'A') + "' is longer than 26 characters"},
        {"long description",
         [&](CatalogueInput& in) { in.Parts[0].PrtDesc = std::string(21, 'D'); },
         "parts:2: description '" + std::string(21, 'D') + "' is longer than 20 characters"},
        {"long note", [&](CatalogueInput& in) { in.Parts[0].Note = std::string(43, 'n'); },
         "parts:2: note '" + std::string(43, 'n') + "' is longer than 42 characters"},
        {"39 links", [&](CatalogueInput& in) { in.Models[0].Parts = fortyParts; },
         "models:3: more than 38 parts (39)"},
        {"unknown brand", [&](CatalogueInput& in) { in.Models[0].Brand = "Acme"; },
         "models:3: unknown brand 'Acme'"},
        {"unknown type", [&](CatalogueInput& in) { in.Models[0].Type = "Toaster"; },
         "models:3: unknown type 'Toaster'"},
        {"negative price", [&](CatalogueInput& in) { in.Parts[0].ListPrice = Currency{-1}; },
         "parts:2: bad list price (negative)"},
        {"unknown substitute", [&](CatalogueInput& in) { in.Parts[0].Substitutes = {"X9"}; },
         "parts:2: unknown substitute 'X9'"},
        {"five substitutes",
         [&](CatalogueInput& in) { in.Parts[0].Substitutes = {"P1", "P1", "P1", "P1", "P1"}; },
         "parts:2: more than 4 substitutes"},
        {"empty model number", [&](CatalogueInput& in) { in.Models[0].MdlNmbr = "   "; },
         "models:3: empty model number"},
        {"end record key",
         [&](CatalogueInput& in) {
             std::string yy;  // sixteen U+00FF, stored as sixteen 0xFF bytes
             for (int i = 0; i < 16; ++i) yy += "\xC3\xBF";
             in.Parts.push_back(part(yy, 5));
         },
         "parts:5: part number is reserved for the end record"},
        {"long brand name", [&](CatalogueInput& in) { in.Brands.push_back(std::string(23, 'b')); },
         "brands:2: name '" + std::string(23, 'b') + "' is longer than 22 characters"},
        {"NUL in a key", [&](CatalogueInput& in) { in.Parts[0].PrtNmbr = std::string("P\0" "1", 3); },
         "parts:2: part number holds a control character (0x00 at character 2)"},
        {"line break in a name", [&](CatalogueInput& in) { in.Brands.push_back("GE\r\nBosch"); },
         "brands:2: name holds a control character (0x0D at character 3)"},
        {"tab in a description", [&](CatalogueInput& in) { in.Parts[0].PrtDesc = "PUMP\tDRAIN"; },
         "parts:2: description holds a control character (0x09 at character 5)"},
        {"no Windows-1252 form", [&](CatalogueInput& in) { in.Models[0].FicheRef = "F\xE2\x86\x92" "1"; },
         "models:3: fiche reference '\xE2\x86\x92' has no Windows-1252 form"},
        {"not UTF-8", [&](CatalogueInput& in) { in.Models[0].MdlNmbr = "M\xE9T"; },
         "models:3: model number is not valid UTF-8 (byte 2)"},
    };
    for (const auto& c : cases) {
        FixtureDir dir;
        // What was there before must survive a refusal untouched.
        ASSERT_TRUE(WriteBytes(dir.File("Models"), "old models"));
        CatalogueInput in;
        in.Models = {model("M1", 3)};
        in.Parts = {part("P1", 2)};
        in.Brands = {"Whirlpool"};
        in.Types = {"Washer"};
        c.spoil(in);
        const auto errors = WriteCatalogue(dir.Path(), in);
        ASSERT_FALSE(errors.empty()) << c.name;
        std::vector<std::string> texts;
        for (const auto& e : errors) texts.push_back(e.Text());
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.message), texts.end())
            << c.name << ": got " << ::testing::PrintToString(texts);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Models"}) << c.name;
        EXPECT_EQ(ReadFile(dir.File("Models")), "old models") << c.name;
    }
}

TEST(CatalogueWriterTest, LinksFindTheirPartByTheKeyOrdersRule) {
    // Part numbers are unique without regard to letter case, so a link in other letters or
    // with outer blanks names the same part.
    FixtureDir dir;
    ASSERT_TRUE(test::WriteFixture(dir.Path(), {M("M1").Parts({"wp85", " Wp85  ", "W10"})},
                                   {P("WP85").Subs({"w10 "}), P("W10")}));
    const auto models = ReadRecords<ModelRecord>(dir.File("Models"));
    const auto parts = ReadRecords<PartRecord>(dir.File("Parts"));
    ASSERT_EQ(parts.size(), 3u);  // W10, WP85, end
    EXPECT_EQ(models[0].PrtRcrdNmbr[0], 2);
    EXPECT_EQ(models[0].PrtRcrdNmbr[1], 2);
    EXPECT_EQ(models[0].PrtRcrdNmbr[2], 1);
    EXPECT_EQ(parts[1].SubRcrdNmbr[0], 1);
}

TEST(CatalogueWriterTest, ExactlyThirtyEightLinksAreAccepted) {
    FixtureDir dir;
    std::vector<std::string> links(38, "P1");
    ASSERT_TRUE(test::WriteFixture(dir.Path(), {M("M1").Parts(links)}, {P("P1")}));
    const auto models = ReadRecords<ModelRecord>(dir.File("Models"));
    EXPECT_EQ(models[0].PrtRcrdNmbr[37], 1);
}

TEST(CatalogueWriterTest, ReplacesAnExistingCatalogueAsAWhole) {
    FixtureDir dir;
    ASSERT_TRUE(test::WriteModelKeys(dir.Path(), {"OLD1", "OLD2"}));
    ASSERT_TRUE(test::WriteModelKeys(dir.Path(), {"NEW"}));
    const auto models = ReadRecords<ModelRecord>(dir.File("Models"));
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(Trimmed(models[0].MdlNmbr), "NEW");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"Brands", "Models", "Parts", "Types"}));
}

TEST(CatalogueWriterTest, WriteIntoMissingFolderFailsCleanly) {
    FixtureDir dir;
    const auto errors = WriteCatalogue(dir.File("absent"), CatalogueInput{});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].File, dir.File("absent"));
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(CatalogueWriterTest, AbortedFileSetLeavesNoTemporaries) {
    FixtureDir dir;
    {
        CatalogueFileSet files;
        ASSERT_TRUE(files.Open(dir.Path(), {"Models", "Parts"}));
        ASSERT_TRUE(files.Write(0, "partial"));
        EXPECT_EQ(dir.Entries().size(), 2u);  // two temporaries while writing
    }
    EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace lw
