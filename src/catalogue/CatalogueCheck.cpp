/*
 * Checks a catalogue folder's two name lists (Brands, Types) and two record files (Parts, Models),
 * and collects every problem into a CheckReport instead of stopping at the first one. Name lists
 * are read whole under a size cap. Record files are streamed in pieces and checked for length, end
 * record, key order and control bytes, while a callback checks each record's links and indexes
 * against the other files. The order matters: name-list line counts bound the brand and type
 * indexes, and the Parts record count bounds both substitutes and model links. The reported counts
 * leave out each end record and the spare last Types line.
 */
#include "catalogue/CatalogueCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "catalogue/CatalogueWriter.h"
#include "catalogue/MappedFile.h"
#include "catalogue/NameLists.h"
#include "catalogue/modLwInTl.h"

namespace lw {

namespace {

// A key for a message: trimmed, as UTF-8, control characters written as \xNN.
std::string Shown(std::string_view key) {
    // Trims, converts CP1252 to UTF-8, then escapes control bytes in hex, so a byte 0x1F shows as
    // \x1F (0x1F >> 4 = 1, 0x1F & 15 = 15).
    std::string s = "'";
    for (const char c : Cp1252ToUtf8(TrimSpaces(key))) {
        if (IsControlByte(c)) {
            static const char* digits = "0123456789ABCDEF";
            const auto b = static_cast<unsigned char>(c);
            s += "\\x";
            s += digits[b >> 4];
            s += digits[b & 15];
        } else {
            s += c;
        }
    }
    s += '\'';
    return s;
}

bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), IsControlByte);
}

// Counts every problem but keeps only the first MaxKept texts, so ProblemCount can exceed
// Problems.size() when a file is badly broken.
class Problems {
public:
    explicit Problems(CheckReport& report) : report_(report) {}
    void Add(std::string text) {
        ++report_.ProblemCount;
        if (report_.Problems.size() < CheckReport::MaxKept) report_.Problems.push_back(std::move(text));
    }

private:
    CheckReport& report_;
};

// Why a file cannot be checked, as the rest of a "Models: ..." line.
std::string Unreadable(const FileProblem& problem) {
    // A missing file gets a fixed wording; the reasons for not-regular and too-large stand alone;
    // any other reason is prefixed.
    if (problem.Errno == ENOENT) return "missing or unreadable";
    if (problem.NotRegular || problem.TooLarge) return problem.Reason;
    return "cannot be read: " + problem.Reason;
}

// Name list: 24-byte lines ending CR LF, no control characters in a name; the number of lines.
std::optional<std::int64_t> CheckNameList(const std::string& dir, const std::string& name,
                                          Problems& problems) {
    FileProblem problem;
    // One line more than an index can name (Types keeps a spare last line).
    const std::uint64_t limit = static_cast<std::uint64_t>(MaxNameLines) * NameLineBytes;
    const auto bytes = ReadRegularFile(dir + "/" + name, limit, problem);
    if (!bytes) {
        problems.Add(name + ": " +
                     (problem.TooLarge ? "more than " + std::to_string(MaxNameLines) +
                                             " lines; a 16-bit index names 32767 at most"
                                       : Unreadable(problem)));
        return std::nullopt;
    }
    // A trailing partial line is reported, but the whole lines before it are still checked: 50
    // bytes gives 2 lines checked and 2 bytes left over.
    if (bytes->size() % NameLineBytes != 0) {
        problems.Add(name + ": length " + std::to_string(bytes->size()) +
                     " is not a whole number of 24-byte lines");
    }
    const std::size_t lines = bytes->size() / NameLineBytes;
    for (std::size_t k = 0; k < lines; ++k) {
        const std::string_view line = std::string_view(*bytes).substr(k * NameLineBytes, NameLineBytes);
        // Each line is judged separately, so every bad line adds its own problem.
        if (line.substr(NameChars) != "\r\n" || HasControl(line.substr(0, NameChars))) {
            problems.Add(name + ": line " + std::to_string(k + 1) +
                         " is not 22 characters followed by CR LF");
        }
    }
    // The whole-line count is returned even when lines were bad, so brand and type indexes can
    // still be bounded.
    return static_cast<std::int64_t>(lines);
}

// One pass over a record file: whole records, end record last, keys in ascending key order
// without equal neighbours and without control characters; each record also goes to visit.
// Bounded memory: the file is read in large pieces, two records kept at a time.
template <typename Record, std::size_t W, typename Visit>
std::optional<std::int64_t> CheckRecordFile(const std::string& dir, const std::string& name,
                                            char (Record::*key)[W], const Record& endRecord,
                                            Problems& problems, Visit visit) {
    FileProblem problem;
    FilePass pass(dir + "/" + name, sizeof(Record), problem);
    if (pass.Failed()) {
        problems.Add(name + ": " + Unreadable(problem));
        return std::nullopt;
    }
    const std::uint64_t length = pass.FileLength();
    // Past this length a record number would not hold the count, so nothing else in the file is
    // checked.
    if (length > MaxRecordFileLength(sizeof(Record))) {
        problems.Add(name + ": " + std::to_string(RecordCountOf(length, sizeof(Record))) +
                     " records are more than a record number can hold");
        return std::nullopt;
    }
    // A leftover partial record is reported, and checking goes on over the whole records.
    if (length % sizeof(Record) != 0) {
        problems.Add(name + ": length " + std::to_string(length) + " is not a whole number of " +
                     std::to_string(sizeof(Record)) + "-byte records");
    }
    const std::uint64_t records = length / sizeof(Record);
    // The last record first, so the problems come in the order of the file.
    Record rec{};
    // An empty file, a failed read and a last key unlike the end record's key all give this one
    // problem; only the key field is compared.
    if (records == 0 || !pass.ReadAt((records - 1) * sizeof(Record), &rec, sizeof rec) ||
        std::memcmp(rec.*key, endRecord.*key, W) != 0) {
        problems.Add(name + ": the last record is not an end record");
    }
    Record prev{};
    std::uint64_t n = 0;
    while (pass.Next()) {
        for (std::size_t i = 0; i < pass.Records(); ++i, ++n) {
            std::memcpy(&rec, pass.Data() + i * sizeof(Record), sizeof rec);
            const std::string_view k = Untrimmed(rec.*key);
            // Only the end record is exempt from the control-byte test.
            const bool last = n + 1 == records;
            if (!last && HasControl(k)) {
                problems.Add(name + ": record " + std::to_string(n + 1) + " " + Shown(k) +
                             ": the key holds a control character");
            }
            // The order must be strictly ascending and includes the end record, so an equal
            // neighbour is reported, and the end key must sort after every key.
            if (n > 0 && CompareKeys(Untrimmed(prev.*key), k, false) >= 0) {
                problems.Add(name + ": record " + std::to_string(n + 1) + " " + Shown(k) +
                             " is not after record " + std::to_string(n) + " " + Shown(Untrimmed(prev.*key)));
            }
            // Records are numbered from 1 for the callback and for the messages.
            visit(static_cast<std::int64_t>(n + 1), rec, last);
            prev = rec;
        }
    }
    // A read that failed partway through the pass withholds the count, so callers treat it as
    // unknown and skip the checks that depend on it.
    if (pass.Failed()) {
        problems.Add(name + ": the file was cut short or replaced while it was checked");
        return std::nullopt;
    }
    return static_cast<std::int64_t>(records);
}

}  // namespace

CheckReport CheckCatalogue(const std::string& dir) {
    CheckReport report;
    Problems problems(report);

    const auto brandLines = CheckNameList(dir, "Brands", problems);
    const auto typeLines = CheckNameList(dir, "Types", problems);
    if (brandLines) report.Brands = *brandLines;
    if (typeLines) report.Types = std::max<std::int64_t>(0, *typeLines - 1);  // the last is never read

    // Parts first: the models' links are checked against its record count.
    // The count decides which substitutes are in range; learn it before the pass.
    std::optional<std::int64_t> partRecords;
    // The count comes from the raw size rounded down, before the pass. If Parts is not a regular
    // file, partLimit stays -1 and substitutes go unchecked. With 10 records the valid substitutes
    // are 1 to 9, which leaves out the end record.
    if (struct stat st {}; ::stat((dir + "/Parts").c_str(), &st) == 0 && S_ISREG(st.st_mode))
        partRecords = static_cast<std::int64_t>(st.st_size / static_cast<off_t>(sizeof(PartRecord)));
    const std::int64_t partLimit = partRecords.value_or(-1);
    const auto parts = CheckRecordFile(
        dir, "Parts", &PartRecord::PrtNmbr, EndPartRecord(), problems,
        [&](std::int64_t n, const PartRecord& p, bool last) {
            // Every substitute slot is checked, with zero meaning an empty slot. Model links, by
            // contrast, stop at the first zero.
            for (int k = 0; k < SubstituteSlots; ++k) {
                const std::int32_t s = p.SubRcrdNmbr[k];
                if (s != 0 && partLimit >= 0 && (s < 1 || s >= partLimit)) {
                    problems.Add("Parts: record " + std::to_string(n) + " " + Shown(Untrimmed(p.PrtNmbr)) +
                                 ": substitute " + std::to_string(k + 1) + " = " + std::to_string(s) +
                                 " is not a part record");
                }
            }
            // A brand index may run from 0 up to the line count inclusive. The end record is not
            // checked.
            if (brandLines && !last && (p.BrandIndx < 0 || p.BrandIndx > *brandLines)) {
                problems.Add("Parts: record " + std::to_string(n) + " " + Shown(Untrimmed(p.PrtNmbr)) +
                             ": brand index " + std::to_string(p.BrandIndx) + " is outside Brands");
            }
        });
    if (parts) report.Parts = std::max<std::int64_t>(0, *parts - 1);
    // linkLimit is -1 when the Parts pass gave no count, which turns off the link checks below.
    const std::int64_t linkLimit = parts ? *parts : -1;

    const auto models = CheckRecordFile(
        dir, "Models", &ModelRecord::MdlNmbr, EndModelRecord(), problems,
        [&](std::int64_t n, const ModelRecord& m, bool last) {
            const std::string where = "Models: record " + std::to_string(n) + " " + Shown(Untrimmed(m.MdlNmbr));
            // Links end at the first zero slot, so slots after it are never read. The end record's
            // links are checked too, before the return below.
            for (int k = 0; k < MaxPartsPerModel && m.PrtRcrdNmbr[k] != 0; ++k) {
                const std::int32_t link = m.PrtRcrdNmbr[k];
                if (linkLimit >= 0 && (link < 1 || link >= linkLimit)) {
                    problems.Add(where + ": part link " + std::to_string(k + 1) + " = " +
                                 std::to_string(link) + " is not a part record");
                }
            }
            if (last) return;  // the end record names nothing
            if (brandLines && (m.BrandIndx < 0 || m.BrandIndx > *brandLines)) {
                problems.Add(where + ": brand index " + std::to_string(m.BrandIndx) + " is outside Brands");
            }
            // A type index may run from 0 to lines minus 1: with 5 lines in Types, 0 to 4 pass.
            // Brands with 5 lines accepts 0 to 5.
            if (typeLines && (m.TypeIndx < 0 || m.TypeIndx > std::max<std::int64_t>(0, *typeLines - 1))) {
                problems.Add(where + ": type index " + std::to_string(m.TypeIndx) + " is outside Types");
            }
        });
    if (models) report.Models = std::max<std::int64_t>(0, *models - 1);
    return report;
}

}  // namespace lw
