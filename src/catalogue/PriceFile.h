// The distributor's price file (Dstrbtr.Prc): fixed 20-byte little-endian records, numbered
// from 1. Every record but the last names a Parts record and gives the distributor's list
// price and cost for it; the last is a trailer naming the Parts edition the file was made
// for (its date and its record count), so prices are never applied to another edition.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/Records.h"

namespace lw {

#pragma pack(push, 1)
struct PriceRecord {
    std::int32_t PrtRcrdNmbr;  // Parts record number, from 1
    Currency ListPrice;
    Currency CostPrice;
};

struct PriceTrailer {
    std::int32_t Unused;
    Currency PartsDate;   // a whole amount whose digits read yyyymmdd
    Currency PartsCount;  // records in that Parts edition
};
#pragma pack(pop)

inline constexpr std::size_t PriceRecordLength = 20;
static_assert(sizeof(PriceRecord) == PriceRecordLength);
static_assert(sizeof(PriceTrailer) == PriceRecordLength);

// Byte offsets of the three prices inside a Parts record.
inline constexpr std::size_t CostPriceOffset = 38;
inline constexpr std::size_t ListPriceOffset = 46;
inline constexpr std::size_t ThirdPriceOffset = 54;

// The trailer's date: the amount's decimal digits read as year (4), month (2), day (2).
// nullopt when the amount is not a whole eight-digit number that makes a real date.
std::optional<std::chrono::year_month_day> TrailerDate(Currency amount);
Currency TrailerDateAmount(std::chrono::year_month_day date);

// The local calendar date of a file's last modification; nullopt when it cannot be read.
std::optional<std::chrono::year_month_day> FileDate(const std::string& path);

// A price list read from CSV for one catalogue: records in the order of the lines.
struct PriceListInput {
    std::vector<PriceRecord> Records;
};

// Reads "part,list,cost" lines (after a header whose first field is "part") and looks each
// part number up in the open catalogue (exactly, in the catalogue's key order). Unknown part
// numbers and bad amounts are refused with file, line and reason; on any problem Records is
// left empty.
std::vector<CatalogueError> ReadPriceListCsv(const std::string& csvPath, PriceListInput& out);

// Writes a price file for the Parts file at partsPath: the records, then the trailer made
// from that file's date and record count. Written beside the target and renamed into place.
std::vector<CatalogueError> WritePriceFile(const std::string& outPath, const std::string& partsPath,
                                           const std::vector<PriceRecord>& records);

}  // namespace lw
