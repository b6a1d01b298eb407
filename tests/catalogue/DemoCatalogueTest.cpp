#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "catalogue/CatalogueCheck.h"
#include "catalogue/DemoCatalogue.h"
#include "catalogue/modLwInTl.h"
#include "support/FixtureCatalogue.h"

namespace lw {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DemoCatalogueTest, SameSeedSameBytesOtherSeedOtherBytes) {
    test::FixtureDir a, b, c;
    const DemoOptions options{3000, 2000, 42};
    ASSERT_TRUE(WriteDemoCatalogue(a.Path(), options).empty());
    ASSERT_TRUE(WriteDemoCatalogue(b.Path(), options).empty());
    ASSERT_TRUE(WriteDemoCatalogue(c.Path(), {3000, 2000, 43}).empty());
    for (const char* name : {"Models", "Parts", "Brands", "Types"}) {
        EXPECT_EQ(ReadFile(a.File(name)), ReadFile(b.File(name))) << name;
    }
    EXPECT_NE(ReadFile(a.File("Models")), ReadFile(c.File("Models")));
    EXPECT_NE(ReadFile(a.File("Parts")), ReadFile(c.File("Parts")));
    EXPECT_EQ(a.Entries(), (std::vector<std::string>{"Brands", "Models", "Parts", "Types"}));
}

TEST(DemoCatalogueTest, PassesTheCheckAndCarriesTheCasesTheWindowsShow) {
    test::FixtureDir dir;
    ASSERT_TRUE(WriteDemoCatalogue(dir.Path(), {4000, 3000, 7}).empty());
    const CheckReport report = CheckCatalogue(dir.Path());
    EXPECT_TRUE(report.Ok()) << ::testing::PrintToString(report.Problems);
    EXPECT_EQ(report.Models, 4000);
    EXPECT_EQ(report.Parts, 3000);

    test::UseCatalogue(dir.Path());
    ASSERT_TRUE(OpenPartsLookupFiles());
    ASSERT_EQ(ModelCount(), 4001);
    ASSERT_EQ(PartCount(), 3001);

    int none = 0, full = 0;
    for (std::int32_t n = 1; n < ModelCount(); ++n) {
        ReadModel(n);
        if (CurModel().PrtRcrdNmbr[0] == 0) ++none;
        if (CurModel().PrtRcrdNmbr[37] != 0) ++full;
        EXPECT_GT(CurModel().BrandIndx, 0);
        EXPECT_GT(CurModel().TypeIndx, 0);
    }
    EXPECT_GT(none, 0);
    EXPECT_GT(full, 0);

    std::set<std::string> numbers;
    for (std::int32_t n = 1; n < PartCount(); ++n) {
        ReadPart(n);
        numbers.insert(std::string(Trimmed(CurPart().PrtNmbr)));
    }
    int call = 0, supersedes = 0, crossRef = 0, gapSub = 0, cheaperCost = 0;
    for (std::int32_t n = 1; n < PartCount(); ++n) {
        ReadPart(n);
        const PartRecord& p = CurPart();
        if (p.ListPrice.Raw() < 500) ++call;
        if (p.ListPrice.Raw() >= 500 && p.CostPrice.Raw() < p.ListPrice.Raw()) ++cheaperCost;
        const std::string note(Trimmed(p.Note));
        if (note.rfind("Supersedes to ", 0) == 0) {
            ++supersedes;
            const std::string target = note.substr(14);
            EXPECT_TRUE(numbers.count(target)) << "supersedes to a missing part " << target;
            EXPECT_NE(target, std::string(Trimmed(p.PrtNmbr)));
        }
        if (note.rfind("Cross ref: ", 0) == 0) {
            ++crossRef;
            const std::string last = note.substr(note.rfind(' ') + 1);
            EXPECT_NE(last.find(':'), std::string::npos) << note;  // MAKER:number
        }
        if (p.SubRcrdNmbr[0] == 0 && p.SubRcrdNmbr[1] != 0) ++gapSub;
    }
    EXPECT_GT(call, 0);
    EXPECT_GT(supersedes, 0);
    EXPECT_GT(crossRef, 0);
    EXPECT_GT(gapSub, 0);
    EXPECT_GT(cheaperCost, 2500);  // cost below list for priced parts
    CloseCatalogue();
}

TEST(DemoCatalogueTest, EmptyDemoIsJustEndRecords) {
    test::FixtureDir dir;
    ASSERT_TRUE(WriteDemoCatalogue(dir.Path(), {0, 0, 1}).empty());
    const CheckReport report = CheckCatalogue(dir.Path());
    EXPECT_TRUE(report.Ok()) << ::testing::PrintToString(report.Problems);
    EXPECT_EQ(report.Models, 0);
}

}  // namespace
}  // namespace lw
