#include "catalogue/CsvCatalogue.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "catalogue/MappedFile.h"

namespace lw {

namespace {

// Input files are read whole; far beyond any catalogue's CSV is refused rather than let run
// the machine out of memory.
constexpr std::uint64_t kMaxInputBytes = 16ULL << 30;

// The file's lines without their line ends (LF or CR LF). nullopt, with the problem added,
// when it cannot be read or a line ends in a lone CR (the whole file would be one line).
std::optional<std::vector<std::string>> ReadLines(const std::string& path,
                                                  std::vector<CatalogueError>& errors) {
    FileProblem problem;
    auto text = ReadRegularFile(path, kMaxInputBytes, problem);
    if (!text) {
        errors.push_back({path, 0, problem.NotRegular || problem.TooLarge
                                       ? problem.Reason
                                       : "cannot read the file: " + problem.Reason});
        return std::nullopt;
    }
    if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);  // UTF-8 byte order mark
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\r') != std::string::npos) {
            errors.push_back({path, static_cast<int>(lines.size() + 1),
                              "line ends in a lone CR; save the file with LF or CR LF line ends"});
            return std::nullopt;
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> SplitList(const std::string& field) {
    std::vector<std::string> items;
    if (TrimSpaces(field).empty()) return items;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = field.find(';', start);
        items.emplace_back(TrimSpaces(std::string_view(field).substr(start, end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

bool IsBlank(const std::string& line) { return TrimSpaces(line).empty(); }

bool HeaderStartsWith(const std::string& line, std::string_view first) {
    const auto fields = SplitCsvLine(line);
    if (!fields || fields->empty()) return false;
    std::string f(TrimSpaces((*fields)[0]));
    for (char& c : f) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return f == first;
}

// Yields (line number, fields) for each data line of a CSV file with the given column count.
template <typename Handle>
void ForEachRecord(const std::string& path, std::string_view headerFirst,
                   std::string_view columns, std::size_t fieldCount,
                   std::vector<CatalogueError>& errors, Handle handle) {
    const auto lines = ReadLines(path, errors);
    if (!lines) return;
    std::size_t i = 0;
    while (i < lines->size() && IsBlank((*lines)[i])) ++i;
    if (i == lines->size() || !HeaderStartsWith((*lines)[i], headerFirst)) {
        errors.push_back({path, static_cast<int>(i + 1),
                          "missing header line (" + std::string(columns) + ")"});
        return;
    }
    for (++i; i < lines->size(); ++i) {
        const int lineNo = static_cast<int>(i + 1);
        if (IsBlank((*lines)[i])) continue;
        auto fields = SplitCsvLine((*lines)[i]);
        if (!fields) {
            errors.push_back({path, lineNo, "unbalanced quotes"});
            continue;
        }
        if (fields->size() < fieldCount) fields->resize(fieldCount);  // trailing empties
        if (fields->size() != fieldCount) {
            errors.push_back({path, lineNo,
                              "expected " + std::to_string(fieldCount) + " fields (" +
                                  std::string(columns) + "), found " +
                                  std::to_string(fields->size())});
            continue;
        }
        handle(lineNo, *fields);
    }
}

std::optional<std::vector<std::string>> ReadNames(const std::string& path,
                                                  std::vector<CatalogueError>& errors) {
    return ReadLines(path, errors);
}

}  // namespace

std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line) {
    std::vector<std::string> fields;
    std::string field;
    std::size_t i = 0;
    while (true) {
        field.clear();
        // Spaces before an opening quote are allowed.
        std::size_t j = i;
        while (j < line.size() && line[j] == ' ') ++j;
        if (j < line.size() && line[j] == '"') {
            i = j + 1;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (!closed) return std::nullopt;
            while (i < line.size() && line[i] == ' ') ++i;
            if (i < line.size() && line[i] != ',') return std::nullopt;
        } else {
            while (i < line.size() && line[i] != ',') {
                if (line[i] == '"') return std::nullopt;  // a quote inside an unquoted field
                field += line[i++];
            }
        }
        fields.push_back(field);
        if (i >= line.size()) break;
        ++i;  // the comma
    }
    return fields;
}

std::optional<Currency> ParsePrice(std::string_view text, bool* outOfRange) {
    if (outOfRange != nullptr) *outOfRange = false;
    text = TrimSpaces(text);
    if (text.empty()) return Currency{};
    // Ten-thousandths in 128 bits: no digit string can overflow it before it is refused.
    unsigned __int128 whole = 0;
    std::int64_t frac = 0;
    int places = 0;
    bool digits = false;
    bool point = false;
    bool tooLarge = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                if (++places > 4) return std::nullopt;
                frac = frac * 10 + (c - '0');
            } else if (!tooLarge) {
                whole = whole * 10 + static_cast<unsigned>(c - '0');
                tooLarge = whole > static_cast<unsigned __int128>(INT64_MAX);
            }
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    for (; places < 4; ++places) frac *= 10;
    const unsigned __int128 raw = whole * 10000 + static_cast<unsigned __int128>(frac);
    if (tooLarge || raw > static_cast<unsigned __int128>(INT64_MAX)) {
        if (outOfRange != nullptr) *outOfRange = true;
        return std::nullopt;
    }
    return Currency{static_cast<std::int64_t>(raw)};
}

std::string FormatCurrency(Currency amount) {
    const bool negative = amount.raw < 0;
    const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(amount.raw)
                                       : static_cast<std::uint64_t>(amount.raw);
    std::string frac = std::to_string(mag % 10000);
    frac.insert(0, 4 - frac.size(), '0');
    std::string text = negative ? "-" : "";
    text += std::to_string(mag / 10000);
    text += '.';
    text += frac;
    return text;
}

std::vector<CatalogueError> ReadCatalogueCsv(const CsvSources& src, CatalogueInput& out) {
    std::vector<CatalogueError> errors;
    out = {};
    out.ModelsSource = src.ModelsPath;
    out.PartsSource = src.PartsPath;
    out.BrandsSource = src.BrandsPath;
    out.TypesSource = src.TypesPath;

    if (auto names = ReadNames(src.BrandsPath, errors)) out.Brands = std::move(*names);
    if (auto names = ReadNames(src.TypesPath, errors)) out.Types = std::move(*names);

    ForEachRecord(src.ModelsPath, "model", "model,type,brand,fiche,parts", 5, errors,
                  [&](int line, const std::vector<std::string>& f) {
                      ModelInput m;
                      m.MdlNmbr = f[0];
                      m.Type = f[1];
                      m.Brand = f[2];
                      m.FicheRef = f[3];
                      m.Parts = SplitList(f[4]);
                      m.Line = line;
                      out.Models.push_back(std::move(m));
                  });

    ForEachRecord(src.PartsPath, "part", "part,description,brand,cost,list,third,note,substitutes",
                  8, errors, [&](int line, const std::vector<std::string>& f) {
                      PartInput p;
                      p.PrtNmbr = f[0];
                      p.PrtDesc = f[1];
                      p.Brand = f[2];
                      const char* what[] = {"cost", "list", "third"};
                      Currency* prices[] = {&p.CostPrice, &p.ListPrice, &p.ThirdPrice};
                      for (int k = 0; k < 3; ++k) {
                          bool outOfRange = false;
                          const std::string& field = f[static_cast<std::size_t>(3 + k)];
                          const auto price = ParsePrice(field, &outOfRange);
                          if (outOfRange) {
                              errors.push_back({src.PartsPath, line,
                                                std::string(what[k]) + " price '" + field +
                                                    "' is outside the Currency range (at most " +
                                                    FormatCurrency(Currency{INT64_MAX}) + ")"});
                          } else if (!price) {
                              errors.push_back({src.PartsPath, line,
                                                std::string("bad ") + what[k] + " price '" + field + "'"});
                          } else {
                              *prices[k] = *price;
                          }
                      }
                      p.Note = f[6];
                      p.Substitutes = SplitList(f[7]);
                      p.Line = line;
                      out.Parts.push_back(std::move(p));
                  });
    return errors;
}

}  // namespace lw
