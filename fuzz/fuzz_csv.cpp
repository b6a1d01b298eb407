// Fuzz target: the CSV and name-list reader and the catalogue writer on arbitrary input. The
// four inputs are the bytes cut at the first three 0x1E (record separator) bytes, in the order
// models, parts, brands, types. Nothing may crash or hang, and whenever the input is accepted,
// what the writer puts on disk must pass the catalogue check: a build never writes a catalogue
// its own check rejects.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "catalogue/CatalogueCheck.h"
#include "catalogue/CatalogueWriter.h"
#include "catalogue/CsvCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t at = data.find('\x1E', start);
        if (at == std::string_view::npos) break;
        parts.push_back(data.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(data.substr(start));
    // Missing inputs get the smallest well-formed stand-in, so the others are exercised alone.
    const char* standIns[] = {"model,type,brand,fiche,parts\n", "part,description,brand,cost,list,third,note,substitutes\n", "", ""};
    const char* names[] = {"models.csv", "parts.csv", "brands.txt", "types.txt"};
    for (std::size_t i = 0; i < 4; ++i)
        lwfuzz::WriteScratch(names[i], i < parts.size() ? parts[i] : std::string_view(standIns[i]));

    const std::string dir = lwfuzz::Scratch();
    lw::CatalogueInput input;
    auto errors = lw::ReadCatalogueCsv({dir + "/models.csv", dir + "/parts.csv", dir + "/brands.txt", dir + "/types.txt"}, input);
    for (const auto& e : errors) LWFUZZ_CHECK(!e.Text().empty(), "an empty message");
    if (!errors.empty()) return 0;
    lw::BuiltCatalogue built;
    errors = lw::BuildCatalogue(input, built);
    for (const auto& e : errors) LWFUZZ_CHECK(!e.Text().empty(), "an empty message");
    if (!errors.empty()) return 0;
    LWFUZZ_CHECK(built.Models.size() == input.Models.size() + 1, "a model lost or added");
    LWFUZZ_CHECK(built.Parts.size() == input.Parts.size() + 1, "a part lost or added");

    const std::string out = dir + "/catalogue";
    std::filesystem::create_directories(out);
    errors = lw::WriteBuiltCatalogue(out, built);
    LWFUZZ_CHECK(errors.empty(), errors.empty() ? "" : errors[0].Text());
    const lw::CheckReport report = lw::CheckCatalogue(out);
    std::string problems;
    for (const auto& p : report.Problems) problems += p + "\n";
    LWFUZZ_CHECK(report.Ok(), "the writer wrote what its check refuses:\n" + problems);
    return 0;
}
