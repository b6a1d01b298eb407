#include "catalogue/PriceFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "catalogue/CsvCatalogue.h"
#include "catalogue/modLwInTl.h"

namespace lw {

using namespace std::chrono;

std::optional<year_month_day> TrailerDate(Currency amount) {
    if (amount.raw <= 0 || amount.raw % 10000 != 0) return std::nullopt;
    const std::int64_t whole = amount.raw / 10000;
    if (whole < 10000000 || whole > 99999999) return std::nullopt;
    const year_month_day d{year{static_cast<int>(whole / 10000)},
                           month{static_cast<unsigned>(whole / 100 % 100)},
                           day{static_cast<unsigned>(whole % 100)}};
    if (!d.ok()) return std::nullopt;
    return d;
}

Currency TrailerDateAmount(year_month_day date) {
    const std::int64_t whole = static_cast<std::int64_t>(static_cast<int>(date.year())) * 10000 +
                               static_cast<unsigned>(date.month()) * 100 +
                               static_cast<unsigned>(date.day());
    return Currency{whole * 10000};
}

std::optional<year_month_day> FileDate(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    std::tm local{};
    if (::localtime_r(&st.st_mtime, &local) == nullptr) return std::nullopt;
    return year_month_day{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                          day{static_cast<unsigned>(local.tm_mday)}};
}

namespace {

// The first record whose whole key equals the text in the key order (letter case aside);
// 0 when none does. A bisection over the sorted file.
std::int32_t FindPartExactly(const std::string& stored) {
    std::int32_t low = 1;
    std::int32_t high = PartCount() + 1;  // first record not before the text
    PartRecord p;
    while (low < high) {
        const std::int32_t mid = low + (high - low) / 2;
        PeekPart(mid, p);
        if (CompareKeys(Untrimmed(p.PrtNmbr), stored, false) < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (low > PartCount()) return 0;
    PeekPart(low, p);
    return CompareKeys(Untrimmed(p.PrtNmbr), stored, false) == 0 ? low : 0;
}

}  // namespace

std::vector<CatalogueError> ReadPriceListCsv(const std::string& csvPath, PriceListInput& out) {
    out = {};
    std::vector<CatalogueError> errors;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(csvPath, ec)) {
        errors.push_back({csvPath, 0,
                          std::filesystem::exists(csvPath, ec) ? "not an ordinary file"
                                                               : "no such file"});
        return errors;
    }
    std::ifstream in(csvPath, std::ios::binary);
    if (!in) {
        errors.push_back({csvPath, 0, std::string("cannot read the file: ") + std::strerror(errno)});
        return errors;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        errors.push_back({csvPath, 0, "cannot read the file"});
        return errors;
    }
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);

    constexpr std::size_t kShownProblems = 1000;
    bool header = false;
    int lineNo = 0;
    std::size_t start = 0;
    std::vector<PriceRecord> records;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (TrimSpaces(line).empty()) continue;
        const auto fields = SplitCsvLine(line);
        if (!header) {
            std::string first = fields && !fields->empty() ? std::string(TrimSpaces((*fields)[0])) : "";
            for (char& c : first)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (first != "part") {
                errors.push_back({csvPath, lineNo, "missing header line (part,list,cost)"});
                return errors;
            }
            header = true;
            continue;
        }
        auto fail = [&](const std::string& reason) {
            if (errors.size() < kShownProblems) errors.push_back({csvPath, lineNo, reason});
        };
        if (!fields) {
            fail("unbalanced quotes");
            continue;
        }
        if (fields->size() > 3) {
            fail("more than three fields (part,list,cost)");
            continue;
        }
        std::vector<std::string> f = *fields;
        f.resize(3);
        const std::string number(TrimSpaces(f[0]));
        if (number.empty()) {
            fail("no part number");
            continue;
        }
        const auto list = ParsePrice(f[1]);
        const auto cost = ParsePrice(f[2]);
        if (!list) fail("bad list price '" + f[1] + "'");
        if (!cost) fail("bad cost '" + f[2] + "'");
        if (!list || !cost) continue;
        const std::string stored = Utf8ToCp1252(number);
        const std::int32_t n = stored.size() > sizeof(PartRecord::PrtNmbr) ? 0 : FindPartExactly(stored);
        if (n == 0) {
            fail("unknown part number '" + number + "'");
            continue;
        }
        records.push_back({n, *list, *cost});
    }
    if (!header) errors.push_back({csvPath, lineNo, "missing header line (part,list,cost)"});
    if (errors.empty()) out.Records = std::move(records);
    return errors;
}

std::vector<CatalogueError> WritePriceFile(const std::string& outPath, const std::string& partsPath,
                                           const std::vector<PriceRecord>& records) {
    struct stat st {};
    if (::stat(partsPath.c_str(), &st) != 0)
        return {{partsPath, 0, std::string("cannot read the file: ") + std::strerror(errno)}};
    if (!S_ISREG(st.st_mode)) return {{partsPath, 0, "not an ordinary file"}};
    const auto date = FileDate(partsPath);
    if (!date) return {{partsPath, 0, "cannot read the file's date"}};

    std::error_code ec;
    if (std::filesystem::is_directory(outPath, ec)) return {{outPath, 0, "is a folder"}};
    const std::filesystem::path out(outPath);
    const std::string dir = out.has_parent_path() ? out.parent_path().string() : ".";
    const std::string name = out.filename().string();
    if (name.empty()) return {{outPath, 0, "no file name"}};

    PriceTrailer trailer{};
    trailer.PartsDate = TrailerDateAmount(*date);
    trailer.PartsCount =
        Currency{static_cast<std::int64_t>(st.st_size / sizeof(PartRecord)) * 10000};

    CatalogueFileSet files;
    const bool ok = files.Open(dir, {name}) &&
                    files.Write(0, records.data(), records.size() * sizeof(PriceRecord)) &&
                    files.Write(0, &trailer, sizeof trailer) && files.Commit();
    if (!ok) return {{outPath, 0, files.Error()}};
    return {};
}

}  // namespace lw
