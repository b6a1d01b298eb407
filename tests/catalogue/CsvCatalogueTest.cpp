#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalogue/CsvCatalogue.h"

namespace lw {
namespace {

TEST(CsvCatalogueTest, SplitsQuotedAndPlainFields) {
    using Fields = std::vector<std::string>;
    const struct {
        const char* line;
        std::optional<Fields> fields;
    } cases[] = {
        {"a,b,c", Fields{"a", "b", "c"}},
        {"a,,c,", Fields{"a", "", "c", ""}},
        {"\"x, y\",\"say \"\"hi\"\"\",z", Fields{"x, y", "say \"hi\"", "z"}},
        {"a;b, \"c\" ,d", Fields{"a;b", "c", "d"}},
        {"", Fields{""}},
        {"\"open,b", std::nullopt},
        {"\"x\"y,z", std::nullopt},
        {"a\"b,c", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCsvLine(c.line), c.fields) << c.line;
}

TEST(CsvCatalogueTest, PricesAreExactDecimalsWithFourPlacesAtMost) {
    const struct {
        const char* text;
        std::optional<std::int64_t> raw;
    } cases[] = {
        {"39.95", 399500}, {"0", 0},       {"", 0},           {" 12 ", 120000},
        {".5", 5000},      {"7.", 70000},  {"1.2345", 12345}, {"1.23456", std::nullopt},
        {"-1", std::nullopt}, {"$5", std::nullopt}, {"1,50", std::nullopt}, {".", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto price = ParsePrice(c.text);
        ASSERT_EQ(price.has_value(), c.raw.has_value()) << c.text;
        if (price) {
            EXPECT_EQ(price->raw, *c.raw) << c.text;
        }
    }
}

TEST(CsvCatalogueTest, FormatsCurrencyWithFourPlaces) {
    EXPECT_EQ(FormatCurrency(Currency{399500}), "39.9500");
    EXPECT_EQ(FormatCurrency(Currency{5}), "0.0005");
    EXPECT_EQ(FormatCurrency(Currency{-12345}), "-1.2345");
}

}  // namespace
}  // namespace lw
