#include "support/FixtureCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "catalogue/modLwInTl.h"

namespace lw::test {

FixtureDir::FixtureDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lwfixture-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder";
    }
    path_ = pattern;
}

FixtureDir::~FixtureDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> FixtureDir::Entries() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path_, ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool WriteFixture(const std::string& dir, const std::vector<ModelInput>& models,
                  const std::vector<PartInput>& parts, const std::vector<std::string>& brands,
                  const std::vector<std::string>& types) {
    CatalogueInput input;
    input.Models = models;
    input.Parts = parts;
    input.Brands = brands;
    input.Types = types;
    const auto errors = WriteCatalogue(dir, input);
    for (const auto& e : errors) ADD_FAILURE() << "fixture refused: " << e.Text();
    return errors.empty();
}

void UseCatalogue(const std::string& dir) {
    CloseCatalogue();
    SetCataloguePaths(dir + "/Models", dir + "/Parts");
}

bool WriteModelKeys(const std::string& dir, const std::vector<std::string>& keys) {
    std::vector<ModelInput> models;
    for (const auto& k : keys) models.push_back(M(k));
    return WriteFixture(dir, models, {});
}

}  // namespace lw::test
