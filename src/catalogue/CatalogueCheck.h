// Consistency check of a catalogue folder, for `lwcat check`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lw {

struct CheckReport {
    static constexpr std::size_t MaxKept = 200;
    std::vector<std::string> Problems;  // the first MaxKept, one line each, "File: what is wrong"
    std::int64_t ProblemCount = 0;      // all of them
    std::int64_t Models = 0;            // records before the end record
    std::int64_t Parts = 0;
    std::int64_t Brands = 0;  // names usable by the program
    std::int64_t Types = 0;
    bool Ok() const { return ProblemCount == 0; }
};

// Checks Models, Parts, Brands and Types in dir: whole records, end record last, keys in
// ascending key order without equal neighbours, links and substitutes inside Parts,
// name indexes inside their lists, name lists of 24-byte lines ending CR LF, no control
// characters in keys or names. Reads each file once from start to end in bounded memory.
CheckReport CheckCatalogue(const std::string& dir);

}  // namespace lw
