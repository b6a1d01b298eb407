// Writes a catalogue: Models and Parts sorted in the key order, each closed by an end record,
// and the two name lists. Used by `lwcat build`, the demo catalogue and the tests.
//
// The end record's key is the key field filled with 0xFF bytes. CompareKeys upper-cases only
// a-z and compares unsigned bytes, so that key sorts after every real key (a key of the same
// full width made only of 0xFF bytes is refused).
//
// Types gets one blank line after its names: the program never reads the last line of Types,
// so without it the last type would have no name.
//
// All four files are replaced together, wholly or not at all (CatalogueFileSet). A refused or
// failed write leaves the folder as it was.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CatalogueFileSet.h"
#include "catalogue/Records.h"

namespace lw {

// Text below is UTF-8 and is stored as Windows-1252; widths count stored bytes.
struct ModelInput {
    std::string MdlNmbr;
    std::string Type;   // a name of CatalogueInput::Types, empty for none
    std::string Brand;  // a name of CatalogueInput::Brands, empty for none
    std::string FicheRef;
    std::vector<std::string> Parts;  // part numbers, in listing order (at most 38)
    int Line = 0;                    // where it came from, for messages; 0 = not from a file
};

struct PartInput {
    std::string PrtNmbr;
    std::string PrtDesc;
    std::string Brand;
    Currency CostPrice;
    Currency ListPrice;
    Currency ThirdPrice;
    std::string Note;
    std::vector<std::string> Substitutes;  // at most 4 part numbers; "" leaves that slot 0
    int Line = 0;
};

struct CatalogueInput {
    std::vector<ModelInput> Models;
    std::vector<PartInput> Parts;
    std::vector<std::string> Brands;  // index 1 is the first name
    std::vector<std::string> Types;
    // Names used in messages.
    std::string ModelsSource = "models";
    std::string PartsSource = "parts";
    std::string BrandsSource = "brands";
    std::string TypesSource = "types";
    int BrandsFirstLine = 1;  // line of Brands[0] in its source
    int TypesFirstLine = 1;
};

struct CatalogueError {
    std::string File;
    int Line = 0;  // 0 when the fault has no line
    std::string Reason;
    // "file:line: reason", or "file: reason" without a line.
    std::string Text() const;
};

// Validates and writes the four files into dir (which must exist). Returns the problems
// found; on any problem nothing in dir is changed.
std::vector<CatalogueError> WriteCatalogue(const std::string& dir, const CatalogueInput& input);

// Validates and builds the records without writing anything.
struct BuiltCatalogue {
    std::vector<ModelRecord> Models;  // end record included
    std::vector<PartRecord> Parts;    // end record included
    std::string BrandsText;
    std::string TypesText;
};
std::vector<CatalogueError> BuildCatalogue(const CatalogueInput& input, BuiltCatalogue& out);

// Writes what BuildCatalogue made into dir (which must exist), all four files together.
std::vector<CatalogueError> WriteBuiltCatalogue(const std::string& dir, const BuiltCatalogue& built);

// End records, as the writer appends them.
ModelRecord EndModelRecord();
PartRecord EndPartRecord();

// Raw writing for deliberately odd files: the records exactly as given (no sorting, no end
// record added), or any bytes at all. False on an I/O failure.
bool WriteModelRecords(const std::string& path, const std::vector<ModelRecord>& records);
bool WritePartRecords(const std::string& path, const std::vector<PartRecord>& records);
bool WriteBytes(const std::string& path, std::string_view bytes);

// Records from plain values (text stored as given, no conversion), for raw files.
ModelRecord MakeModelRecord(std::string_view number, int typeIndx = 0, int brandIndx = 0,
                            std::string_view fiche = {},
                            const std::vector<std::int32_t>& links = {});
PartRecord MakePartRecord(std::string_view number, std::string_view desc = {}, int brandIndx = 0,
                          Currency cost = {}, Currency list = {}, Currency third = {},
                          std::string_view note = {},
                          const std::vector<std::int32_t>& subs = {});

// Name list file contents (22 characters + CR LF per line); Types with its spare line.
std::string BrandsFileText(const std::vector<std::string>& names);
std::string TypesFileText(const std::vector<std::string>& names);

}  // namespace lw
