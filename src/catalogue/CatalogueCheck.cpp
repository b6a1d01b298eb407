#include "catalogue/CatalogueCheck.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/NameLists.h"
#include "catalogue/modLwInTl.h"

namespace lw {

namespace {

std::optional<std::string> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::string Shown(std::string_view key) {
    std::string s = "'";
    s += Cp1252ToUtf8(TrimSpaces(key));
    s += '\'';
    return s;
}

template <typename Record>
std::vector<Record> Records(const std::string& bytes) {
    std::vector<Record> out(bytes.size() / sizeof(Record));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(Record));
    return out;
}

// Whole records, end record last, ascending keys; returns the number of records.
template <typename Record, std::size_t W>
std::vector<Record> CheckRecordFile(const std::string& name, const std::string& bytes,
                                    char (Record::*key)[W], const Record& endRecord,
                                    std::vector<std::string>& problems) {
    if (bytes.size() % sizeof(Record) != 0) {
        problems.push_back(name + ": length " + std::to_string(bytes.size()) +
                           " is not a whole number of " + std::to_string(sizeof(Record)) +
                           "-byte records");
    }
    auto records = Records<Record>(bytes);
    if (records.empty() ||
        std::memcmp(records.back().*key, endRecord.*key, W) != 0) {
        problems.push_back(name + ": the last record is not an end record");
    }
    for (std::size_t i = 1; i < records.size(); ++i) {
        const auto a = Untrimmed(records[i - 1].*key);
        const auto b = Untrimmed(records[i].*key);
        if (CompareKeys(a, b, false) >= 0) {
            problems.push_back(name + ": record " + std::to_string(i + 1) + " " + Shown(b) +
                               " is not after record " + std::to_string(i) + " " + Shown(a));
        }
    }
    return records;
}

// Name list: 24-byte lines ending CR LF; returns the number of lines.
std::int64_t CheckNameList(const std::string& name, const std::string& bytes,
                           std::vector<std::string>& problems) {
    if (bytes.size() % NameLineBytes != 0) {
        problems.push_back(name + ": length " + std::to_string(bytes.size()) +
                           " is not a whole number of 24-byte lines");
    }
    const std::size_t lines = bytes.size() / NameLineBytes;
    for (std::size_t k = 0; k < lines; ++k) {
        const std::string_view line = std::string_view(bytes).substr(k * NameLineBytes, NameLineBytes);
        const bool endsRight = line.substr(NameChars) == "\r\n";
        const bool cleanText = line.substr(0, NameChars).find_first_of("\r\n") == std::string_view::npos;
        if (!endsRight || !cleanText) {
            problems.push_back(name + ": line " + std::to_string(k + 1) +
                               " is not 22 characters followed by CR LF");
        }
    }
    return static_cast<std::int64_t>(lines);
}

}  // namespace

CheckReport CheckCatalogue(const std::string& dir) {
    CheckReport report;
    auto& problems = report.Problems;
    const auto modelsBytes = ReadAll(dir + "/Models");
    const auto partsBytes = ReadAll(dir + "/Parts");
    const auto brandsBytes = ReadAll(dir + "/Brands");
    const auto typesBytes = ReadAll(dir + "/Types");
    for (const auto& [name, bytes] : {std::pair{"Models", &modelsBytes}, {"Parts", &partsBytes},
                                      {"Brands", &brandsBytes}, {"Types", &typesBytes}}) {
        if (!*bytes) problems.push_back(std::string(name) + ": missing or unreadable");
    }

    std::int64_t brandLines = -1;
    std::int64_t typeLines = -1;
    if (brandsBytes) {
        brandLines = CheckNameList("Brands", *brandsBytes, problems);
        report.Brands = brandLines;
    }
    if (typesBytes) {
        typeLines = CheckNameList("Types", *typesBytes, problems);
        report.Types = std::max<std::int64_t>(0, typeLines - 1);  // the last line is never read
    }

    std::int64_t partRecords = -1;
    if (partsBytes) {
        const PartRecord end = EndPartRecord();
        const auto parts = CheckRecordFile("Parts", *partsBytes, &PartRecord::PrtNmbr, end, problems);
        partRecords = static_cast<std::int64_t>(parts.size());
        report.Parts = std::max<std::int64_t>(0, partRecords - 1);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const PartRecord& p = parts[i];
            for (int k = 0; k < SubstituteSlots; ++k) {
                const std::int32_t s = p.SubRcrdNmbr[k];
                if (s != 0 && (s < 1 || s >= partRecords)) {
                    problems.push_back("Parts: record " + std::to_string(i + 1) + " " +
                                       Shown(Untrimmed(p.PrtNmbr)) + ": substitute " +
                                       std::to_string(k + 1) + " = " + std::to_string(s) +
                                       " is not a part record");
                }
            }
            if (brandLines >= 0 && (p.BrandIndx < 0 || p.BrandIndx > brandLines) && i + 1 < parts.size()) {
                problems.push_back("Parts: record " + std::to_string(i + 1) + " " +
                                   Shown(Untrimmed(p.PrtNmbr)) + ": brand index " +
                                   std::to_string(p.BrandIndx) + " is outside Brands");
            }
        }
    }

    if (modelsBytes) {
        const ModelRecord end = EndModelRecord();
        const auto models = CheckRecordFile("Models", *modelsBytes, &ModelRecord::MdlNmbr, end, problems);
        report.Models = std::max<std::int64_t>(0, static_cast<std::int64_t>(models.size()) - 1);
        for (std::size_t i = 0; i < models.size(); ++i) {
            const ModelRecord& m = models[i];
            const std::string where = "Models: record " + std::to_string(i + 1) + " " +
                                      Shown(Untrimmed(m.MdlNmbr));
            for (int k = 0; k < MaxPartsPerModel && m.PrtRcrdNmbr[k] != 0; ++k) {
                const std::int32_t link = m.PrtRcrdNmbr[k];
                if (partRecords >= 0 && (link < 1 || link >= partRecords)) {
                    problems.push_back(where + ": part link " + std::to_string(k + 1) + " = " +
                                       std::to_string(link) + " is not a part record");
                }
            }
            if (i + 1 == models.size()) continue;  // the end record names nothing
            if (brandLines >= 0 && (m.BrandIndx < 0 || m.BrandIndx > brandLines)) {
                problems.push_back(where + ": brand index " + std::to_string(m.BrandIndx) +
                                   " is outside Brands");
            }
            if (typeLines >= 0 && (m.TypeIndx < 0 || m.TypeIndx > std::max<std::int64_t>(0, typeLines - 1))) {
                problems.push_back(where + ": type index " + std::to_string(m.TypeIndx) +
                                   " is outside Types");
            }
        }
    }
    return report;
}

}  // namespace lw
