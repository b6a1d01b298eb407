// Small catalogues written by tests, through the real writer, into a temporary folder.
//
//   FixtureDir dir;
//   WriteFixture(dir.Path(),
//                {M("WTW5000DW1").Type("Washer").Brand("Whirlpool").Fiche("F-12").Parts({"WP8544771"})},
//                {P("WP8544771").Desc("DRAIN PUMP").Brand("Whirlpool").Cost(21.5).List(39.95)},
//                {"Whirlpool"}, {"Washer"});
//   UseCatalogue(dir.Path());   // paths set, catalogue closed; OpenPartsLookupFiles() next
#pragma once

#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"

namespace lw::test {

// A fresh empty folder under the system temp folder, removed with everything in it.
class FixtureDir {
public:
    FixtureDir();
    ~FixtureDir();
    FixtureDir(const FixtureDir&) = delete;
    FixtureDir& operator=(const FixtureDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries in the folder, sorted (hidden ones included).
    std::vector<std::string> Entries() const;

private:
    std::string path_;
};

// Builders for writer input; they convert to ModelInput / PartInput.
struct M {
    ModelInput in;
    explicit M(std::string number) { in.MdlNmbr = std::move(number); }
    M& Type(std::string name) { in.Type = std::move(name); return *this; }
    M& Brand(std::string name) { in.Brand = std::move(name); return *this; }
    M& Fiche(std::string fiche) { in.FicheRef = std::move(fiche); return *this; }
    M& Parts(std::vector<std::string> parts) { in.Parts = std::move(parts); return *this; }
    operator ModelInput() const { return in; }  // NOLINT: implicit on purpose
};

struct P {
    PartInput in;
    explicit P(std::string number) { in.PrtNmbr = std::move(number); }
    P& Desc(std::string desc) { in.PrtDesc = std::move(desc); return *this; }
    P& Brand(std::string name) { in.Brand = std::move(name); return *this; }
    P& Cost(double amount) { in.CostPrice = Currency::FromDouble(amount); return *this; }
    P& List(double amount) { in.ListPrice = Currency::FromDouble(amount); return *this; }
    P& Third(double amount) { in.ThirdPrice = Currency::FromDouble(amount); return *this; }
    P& Note(std::string note) { in.Note = std::move(note); return *this; }
    P& Subs(std::vector<std::string> subs) { in.Substitutes = std::move(subs); return *this; }
    operator PartInput() const { return in; }  // NOLINT: implicit on purpose
};

// Writes Models, Parts, Brands and Types into dir (sorted, end records added). On a refusal
// the current test fails with the writer's messages and false is returned.
bool WriteFixture(const std::string& dir, const std::vector<ModelInput>& models,
                  const std::vector<PartInput>& parts, const std::vector<std::string>& brands = {},
                  const std::vector<std::string>& types = {});

// Points the catalogue at dir/Models and dir/Parts and closes it, so the next
// OpenPartsLookupFiles() opens those files.
void UseCatalogue(const std::string& dir);

// Models keys just as given, each with no links, and no parts: the quickest fixture for
// search tests. Returns false (and fails the test) on a refusal.
bool WriteModelKeys(const std::string& dir, const std::vector<std::string>& keys);

}  // namespace lw::test
