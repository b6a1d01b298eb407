// Catalogue input as CSV and plain text, for `lwcat build`.
//
// models.csv  model,type,brand,fiche,parts
//             type and brand by name (as in types.txt / brands.txt; empty for none),
//             parts: part numbers separated by ';' in listing order (at most 38).
// parts.csv   part,description,brand,cost,list,third,note,substitutes
//             prices as decimals with at most 4 places (empty = 0), substitutes: up to 4
//             part numbers separated by ';' (an empty item leaves that slot empty).
// brands.txt, types.txt: one name per line (at most 22 characters), line k is index k.
//
// Each CSV file starts with a header line whose first field is "model" / "part". Fields may
// be quoted ("..." with "" for a quote) to hold commas or semicolons; a quoted field ends on
// its own line. Text is UTF-8 (stored as Windows-1252); LF or CR LF line ends. Text that is no
// UTF-8, has no Windows-1252 form or holds a control character is refused with its line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CatalogueWriter.h"

namespace lw {

struct CsvSources {
    std::string ModelsPath;
    std::string PartsPath;
    std::string BrandsPath;
    std::string TypesPath;
};

// Reads the four inputs into writer input; the problems found, as "file:line: reason".
std::vector<CatalogueError> ReadCatalogueCsv(const CsvSources& sources, CatalogueInput& out);

// One CSV line split into fields; nullopt when a quote is left open or stray text follows one.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line);

// A non-negative decimal with at most four places ("12", "12.5", ".99"); empty is 0. nullopt
// for anything else, and for an amount beyond the Currency range (then *outOfRange is set).
std::optional<Currency> ParsePrice(std::string_view text, bool* outOfRange = nullptr);

// A Currency as a decimal with four places ("12.5000").
std::string FormatCurrency(Currency amount);

}  // namespace lw
