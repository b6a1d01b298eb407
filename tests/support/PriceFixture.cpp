#include "support/PriceFixture.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "catalogue/CatalogueWriter.h"

namespace lw::test {

PriceRecord Price(std::int32_t n, double list, double cost) {
    return PriceRecord{n, Currency::FromDouble(list), Currency::FromDouble(cost)};
}

std::string PriceFileBytes(const std::vector<PriceRecord>& records, std::int64_t yyyymmdd,
                           std::int64_t partsCount) {
    std::string bytes(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(PriceRecord));
    PriceTrailer t{};
    t.PartsDate = Currency{yyyymmdd * 10000};
    t.PartsCount = Currency{partsCount * 10000};
    bytes.append(reinterpret_cast<const char*>(&t), sizeof t);
    return bytes;
}

std::string PriceFileFor(const std::string& partsPath, const std::vector<PriceRecord>& records) {
    struct stat st {};
    if (::stat(partsPath.c_str(), &st) != 0) ADD_FAILURE() << "no Parts at " << partsPath;
    return PriceFileBytes(records, FileDateNumber(partsPath),
                          static_cast<std::int64_t>(st.st_size) / 128);
}

std::int64_t FileDateNumber(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    return (local.tm_year + 1900) * 10000LL + (local.tm_mon + 1) * 100 + local.tm_mday;
}

void ShiftFileDate(const std::string& path, int days) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    local.tm_mday += days;
    local.tm_hour = 12;
    local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    const time_t when = std::mktime(&local);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string ReadBytes(const std::string& path) {
    // A folder or a pipe has no bytes to compare (and a pipe would block the read).
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "<missing>";
    if (!S_ISREG(st.st_mode)) return "<not a file>";
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "<unreadable>";
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
}

void WriteBytesOrFail(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(WriteBytes(path, bytes)) << path;
}

std::vector<PartRecord> ReadPartRecords(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    std::vector<PartRecord> out(bytes.size() / sizeof(PartRecord));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(PartRecord));
    return out;
}

}  // namespace lw::test
