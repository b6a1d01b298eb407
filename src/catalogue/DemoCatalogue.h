// A deterministic demo catalogue of appliance models and parts in makers' number shapes.
// Same options, same bytes, on any machine: the generator is splitmix64 with its own
// integer-only draws, never the library's distributions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"

namespace lw {

struct DemoOptions {
    std::int64_t Models = 40000;
    std::int64_t Parts = 25000;
    std::uint64_t Seed = 1;
};

inline constexpr std::int64_t DemoMaxRecords = 20'000'000;

// Writes Models, Parts, Brands and Types into dir (which must exist), replacing them together.
std::vector<CatalogueError> WriteDemoCatalogue(const std::string& dir, const DemoOptions& options);

// The demo's name lists (index 1 first).
const std::vector<std::string>& DemoBrands();
const std::vector<std::string>& DemoTypes();

}  // namespace lw
