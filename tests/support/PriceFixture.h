// Distributor price files written by tests, byte by byte, and file dates set by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/PriceFile.h"

namespace lw::test {

// A price record for Parts record n with list price and cost in currency units.
PriceRecord Price(std::int32_t n, double list, double cost);

// The bytes of a price file: the records, then a trailer naming the date (yyyymmdd) and the
// record count of a Parts edition.
std::string PriceFileBytes(const std::vector<PriceRecord>& records, std::int64_t yyyymmdd,
                           std::int64_t partsCount);

// A price file made for the Parts file at partsPath as it stands (its date and count).
std::string PriceFileFor(const std::string& partsPath, const std::vector<PriceRecord>& records);

// The local date of a file's last change as yyyymmdd (0 when it cannot be read); and setting
// it to noon of a local date, days after (or before) its present date.
std::int64_t FileDateNumber(const std::string& path);
void ShiftFileDate(const std::string& path, int days);

// Whole-file helpers; reading something that is no file gives "<missing>" or "<not a file>".
std::string ReadBytes(const std::string& path);
void WriteBytesOrFail(const std::string& path, const std::string& bytes);
std::vector<PartRecord> ReadPartRecords(const std::string& path);

}  // namespace lw::test
