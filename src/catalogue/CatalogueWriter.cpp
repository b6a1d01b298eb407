/*
 * Turns parsed catalogue input into the bytes of the four catalogue files and writes them.
 * BuildCatalogue converts each field to stored Windows-1252 bytes of fixed width, indexes the
 * brand and type names, and sorts parts and models by key. It also resolves part and substitute
 * references to 1-based record numbers in that sorted order and appends an end record whose key is
 * all 0xFF bytes. It gathers every error instead of stopping at the first, and produces output
 * only when there are none. WriteCatalogue builds and then calls WriteBuiltCatalogue, which passes
 * all four files through one CatalogueFileSet so they replace the old set together. WriteBytes and
 * the record writers write a single file directly, with no temporary and no sync.
 */
#include "catalogue/CatalogueWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "catalogue/NameLists.h"
#include "catalogue/modLwInTl.h"

namespace lw {

std::string CatalogueError::Text() const {
    if (Line > 0) return File + ":" + std::to_string(Line) + ": " + Reason;
    return File + ": " + Reason;
}

ModelRecord EndModelRecord() {
    ModelRecord r = BlankModel();
    // A key of all 0xFF bytes, which IsReservedKey keeps any input record from taking.
    std::memset(r.MdlNmbr, 0xFF, sizeof r.MdlNmbr);
    return r;
}

PartRecord EndPartRecord() {
    PartRecord r = BlankPart();
    std::memset(r.PrtNmbr, 0xFF, sizeof r.PrtNmbr);
    return r;
}

ModelRecord MakeModelRecord(std::string_view number, int typeIndx, int brandIndx,
                            std::string_view fiche, const std::vector<std::int32_t>& links) {
    ModelRecord r = BlankModel();
    SetField(r.MdlNmbr, number);
    r.TypeIndx = static_cast<std::int16_t>(typeIndx);
    r.BrandIndx = static_cast<std::int16_t>(brandIndx);
    SetField(r.FicheRef, fiche);
    // References beyond MaxPartsPerModel are dropped, leaving the slots of a full record as given.
    for (std::size_t i = 0; i < links.size() && i < MaxPartsPerModel; ++i) {
        r.PrtRcrdNmbr[i] = links[i];
    }
    return r;
}

PartRecord MakePartRecord(std::string_view number, std::string_view desc, int brandIndx,
                          Currency cost, Currency list, Currency third, std::string_view note,
                          const std::vector<std::int32_t>& subs) {
    PartRecord r = BlankPart();
    SetField(r.PrtNmbr, number);
    SetField(r.PrtDesc, desc);
    r.BrandIndx = static_cast<std::int16_t>(brandIndx);
    r.CostPrice = cost;
    r.ListPrice = list;
    r.ThirdPrice = third;
    SetField(r.Note, note);
    for (std::size_t i = 0; i < subs.size() && i < SubstituteSlots; ++i) r.SubRcrdNmbr[i] = subs[i];
    return r;
}

std::string BrandsFileText(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += NameListLine(n);
    return text;
}

std::string TypesFileText(const std::vector<std::string>& names) {
    // The Types file gets one extra line for an empty name after the list; Brands does not.
    return BrandsFileText(names) + NameListLine("");
}

namespace {

// Index 0 means no name, so the usable indexes 1..32767 all fit a signed 16-bit field.
constexpr std::size_t kMaxNames = 32767;  // indexes are 16-bit

// Gathers errors so one run reports every problem of every file.
struct Validator {
    std::vector<CatalogueError> errors;
    void Add(const std::string& file, int line, std::string reason) {
        errors.push_back({file, line, std::move(reason)});
    }
};

std::string Hex(unsigned char b) {
    static const char* digits = "0123456789ABCDEF";
    // High and low nibble in capitals, e.g. byte 10 gives "0x0A".
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// Converts to stored bytes and checks them; returns nullopt (with an error) for text that is
// no UTF-8, has no Windows-1252 form, holds a control character or is too long. A file that
// the writer accepts is one its own check accepts.
std::optional<std::string> Stored(Validator& v, const std::string& file, int line,
                                  std::string_view what, std::string_view utf8, std::size_t width,
                                  bool trim) {
    std::string bytes;
    std::string why;
    // Control characters are looked for before trimming and the width is checked after, so outer
    // blanks never count towards the width; the position given is 1-based in the converted bytes.
    if (!Utf8ToCp1252Exactly(utf8, bytes, why)) {
        v.Add(file, line, std::string(what) + " " + why);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (IsControlByte(bytes[i])) {
            v.Add(file, line,
                  std::string(what) + " holds a control character (" +
                      Hex(static_cast<unsigned char>(bytes[i])) + " at character " +
                      std::to_string(i + 1) + ")");
            return std::nullopt;
        }
    }
    if (trim) bytes = std::string(TrimSpaces(bytes));
    if (bytes.size() > width) {
        v.Add(file, line,
              std::string(what) + " '" + std::string(utf8) + "' is longer than " +
                  std::to_string(width) + " characters");
        return std::nullopt;
    }
    return bytes;
}

// Only a key of exactly full width in 0xFF bytes is reserved; a shorter run of them is an ordinary
// key.
bool IsReservedKey(std::string_view key, std::size_t width) {
    return key.size() == width &&
           std::all_of(key.begin(), key.end(), [](char c) { return c == '\xFF'; });
}

// Name lists: index by trimmed name (first one wins).
std::unordered_map<std::string, int> IndexNames(Validator& v, const std::vector<std::string>& names,
                                                const std::string& file, int firstLine,
                                                std::vector<std::string>& stored) {
    std::unordered_map<std::string, int> index;
    // With too many names the index stays empty, so every later lookup of this list reports an
    // unknown name.
    if (names.size() > kMaxNames) {
        v.Add(file, 0, "more than " + std::to_string(kMaxNames) + " names");
        return index;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int line = firstLine + static_cast<int>(i);
        auto bytes = Stored(v, file, line, "name", names[i], NameChars, false);
        // One entry per input name, empty for a rejected one, so a name's position in the written
        // list equals its index.
        stored.push_back(bytes ? *bytes : std::string());
        const std::string key(TrimSpaces(names[i]));
        if (key.empty()) continue;
        // Indexes are 1-based and the first of two equal trimmed names keeps its index: {"Acme", "
        // ", "Bolt"} gives Acme 1 and Bolt 3, the blank name holding place 2 unindexed.
        if (!index.emplace(key, static_cast<int>(i) + 1).second) {
            v.Add(file, line, "duplicate name '" + key + "'");
        }
    }
    return index;
}

int LookUpName(Validator& v, const std::unordered_map<std::string, int>& index,
               const std::string& name, const std::string& file, int line,
               const std::string& what) {
    const std::string key(TrimSpaces(name));
    // A blank name is not an error; it stores index 0.
    if (key.empty()) return 0;
    const auto it = index.find(key);
    if (it == index.end()) {
        v.Add(file, line, "unknown " + what + " '" + key + "'");
        return 0;
    }
    return it->second;
}

// Stable order of keys under CompareKeys; reports keys equal in that order.
template <typename Keys>
std::vector<std::size_t> SortedOrder(Validator& v, const Keys& keys, const std::string& file,
                                     const std::vector<int>& lines, const std::string& what) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so equal keys keep input order and the later line is the one reported, naming the
    // earlier line.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return CompareKeys(keys[a], keys[b], false) < 0;
    });
    for (std::size_t i = 1; i < order.size(); ++i) {
        const auto prev = order[i - 1];
        const auto cur = order[i];
        // Empty entries are keys already rejected with their own error.
        if (keys[prev].empty() || keys[cur].empty()) continue;  // reported already
        // Equal keys sit next to each other after sorting, so comparing neighbours finds every
        // duplicate.
        if (CompareKeys(keys[prev], keys[cur], false) == 0) {
            std::string reason = "duplicate " + what + " '" + Cp1252ToUtf8(keys[cur]) + "'";
            if (lines[prev] > 0) reason += " (same as line " + std::to_string(lines[prev]) + ")";
            v.Add(file, lines[cur], reason);
        }
    }
    return order;
}

}  // namespace

std::vector<CatalogueError> BuildCatalogue(const CatalogueInput& in, BuiltCatalogue& out) {
    Validator v;
    // Reset first so a failed build never leaves part of a catalogue in out.
    out = {};

    std::vector<std::string> brandNames, typeNames;
    // Names are indexed before parts and models because both look brands and types up.
    const auto brands = IndexNames(v, in.Brands, in.BrandsSource, in.BrandsFirstLine, brandNames);
    const auto types = IndexNames(v, in.Types, in.TypesSource, in.TypesFirstLine, typeNames);

    // Parts first: models link to them.
    const std::size_t partCount = in.Parts.size();
    std::vector<std::string> partKeys(partCount);
    std::vector<int> partLines(partCount);
    std::vector<PartRecord> parts(partCount, BlankPart());
    for (std::size_t i = 0; i < partCount; ++i) {
        const PartInput& p = in.Parts[i];
        const std::string& f = in.PartsSource;
        partLines[i] = p.Line;
        PartRecord& r = parts[i];
        // Each field is checked on its own, so one bad line can report several errors while the
        // rest of its record is still built; only keys are trimmed.
        if (auto key = Stored(v, f, p.Line, "part number", p.PrtNmbr, sizeof r.PrtNmbr, true)) {
            if (key->empty()) {
                v.Add(f, p.Line, "empty part number");
            } else if (IsReservedKey(*key, sizeof r.PrtNmbr)) {
                v.Add(f, p.Line, "part number is reserved for the end record");
            } else {
                partKeys[i] = *key;
                SetField(r.PrtNmbr, *key);
            }
        }
        if (auto desc = Stored(v, f, p.Line, "description", p.PrtDesc, sizeof r.PrtDesc, false)) {
            SetField(r.PrtDesc, *desc);
        }
        if (auto note = Stored(v, f, p.Line, "note", p.Note, sizeof r.Note, false)) {
            SetField(r.Note, *note);
        }
        r.BrandIndx = static_cast<std::int16_t>(LookUpName(v, brands, p.Brand, f, p.Line, "brand"));
        for (const auto& [price, what] :
             {std::pair{p.CostPrice, "cost"}, {p.ListPrice, "list"}, {p.ThirdPrice, "third"}}) {
            // Negative prices are reported but still stored; any error stops the build before
            // records are written.
            if (price.raw < 0) v.Add(f, p.Line, std::string("bad ") + what + " price (negative)");
        }
        r.CostPrice = p.CostPrice;
        r.ListPrice = p.ListPrice;
        r.ThirdPrice = p.ThirdPrice;
        // The extra substitutes are reported here and ignored below, which reads only the first
        // SubstituteSlots.
        if (p.Substitutes.size() > SubstituteSlots) {
            v.Add(f, p.Line, "more than 4 substitutes");
        }
    }
    // The part at position i of this order becomes record number i + 1.
    const auto partOrder = SortedOrder(v, partKeys, in.PartsSource, partLines, "part number");

    // Record number of each part, by its key under the key order's rule (letter case and outer
    // blanks do not count): that is the rule the part numbers are unique by.
    const auto folded = [](std::string key) {
        // Folds ASCII letters only; bytes above 0x7F stay as they are.
        for (char& c : key)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return key;
    };
    std::unordered_map<std::string, std::int32_t> partRecord;
    partRecord.reserve(partCount);
    for (std::size_t i = 0; i < partOrder.size(); ++i) {
        const auto& key = partKeys[partOrder[i]];
        // emplace keeps the first record for a folded key; any later equal one has been reported
        // as a duplicate.
        if (!key.empty()) partRecord.emplace(folded(key), static_cast<std::int32_t>(i + 1));
    }
    auto resolve = [&](const std::string& number, const std::string& file, int line,
                       const char* what) -> std::int32_t {
        // A reference goes through conversion, trimming and folding: with parts sorted as "A100",
        // "B7", the reference "b7 " becomes "B7" and resolves to record 2.
        const std::string key = folded(std::string(TrimSpaces(Utf8ToCp1252(number))));
        if (key.empty()) {
            v.Add(file, line, std::string("empty ") + what);
            return 0;
        }
        const auto it = partRecord.find(key);
        if (it == partRecord.end()) {
            v.Add(file, line, std::string("unknown ") + what + " '" + std::string(TrimSpaces(number)) + "'");
            return 0;
        }
        return it->second;
    };
    for (std::size_t i = 0; i < partCount; ++i) {
        const PartInput& p = in.Parts[i];
        for (std::size_t k = 0; k < p.Substitutes.size() && k < SubstituteSlots; ++k) {
            // A blank slot is left as BlankPart set it, and later slots keep their positions.
            if (TrimSpaces(p.Substitutes[k]).empty()) continue;  // an empty slot on purpose
            parts[i].SubRcrdNmbr[k] = resolve(p.Substitutes[k], in.PartsSource, p.Line, "substitute");
        }
    }

    const std::size_t modelCount = in.Models.size();
    std::vector<std::string> modelKeys(modelCount);
    std::vector<int> modelLines(modelCount);
    std::vector<ModelRecord> models(modelCount, BlankModel());
    for (std::size_t i = 0; i < modelCount; ++i) {
        const ModelInput& m = in.Models[i];
        const std::string& f = in.ModelsSource;
        modelLines[i] = m.Line;
        ModelRecord& r = models[i];
        if (auto key = Stored(v, f, m.Line, "model number", m.MdlNmbr, sizeof r.MdlNmbr, true)) {
            if (key->empty()) {
                v.Add(f, m.Line, "empty model number");
            } else if (IsReservedKey(*key, sizeof r.MdlNmbr)) {
                v.Add(f, m.Line, "model number is reserved for the end record");
            } else {
                modelKeys[i] = *key;
                SetField(r.MdlNmbr, *key);
            }
        }
        if (auto fiche = Stored(v, f, m.Line, "fiche reference", m.FicheRef, sizeof r.FicheRef, false)) {
            SetField(r.FicheRef, *fiche);
        }
        r.TypeIndx = static_cast<std::int16_t>(LookUpName(v, types, m.Type, f, m.Line, "type"));
        r.BrandIndx = static_cast<std::int16_t>(LookUpName(v, brands, m.Brand, f, m.Line, "brand"));
        // Excess parts are reported and not stored; the first MaxPartsPerModel are still resolved,
        // so their errors show too.
        if (m.Parts.size() > MaxPartsPerModel) {
            v.Add(f, m.Line, "more than 38 parts (" + std::to_string(m.Parts.size()) + ")");
        }
        for (std::size_t k = 0; k < m.Parts.size() && k < MaxPartsPerModel; ++k) {
            r.PrtRcrdNmbr[k] = resolve(m.Parts[k], f, m.Line, "part");
        }
    }
    const auto modelOrder = SortedOrder(v, modelKeys, in.ModelsSource, modelLines, "model number");

    if (!v.errors.empty()) {
        std::stable_sort(v.errors.begin(), v.errors.end(),
                         [](const CatalogueError& a, const CatalogueError& b) {
                             if (a.File != b.File) return a.File < b.File;
                             return a.Line < b.Line;
                         });
        return v.errors;
    }

    out.Models.reserve(modelCount + 1);
    // Records are laid out in sorted order, matching the record numbers resolve gave out, with the
    // end record last.
    for (auto i : modelOrder) out.Models.push_back(models[i]);
    out.Models.push_back(EndModelRecord());
    out.Parts.reserve(partCount + 1);
    for (auto i : partOrder) out.Parts.push_back(parts[i]);
    out.Parts.push_back(EndPartRecord());
    // With no errors every name was stored, so no list entry is a placeholder.
    out.BrandsText = BrandsFileText(brandNames);
    out.TypesText = TypesFileText(typeNames);
    return {};
}

std::vector<CatalogueError> WriteCatalogue(const std::string& dir, const CatalogueInput& input) {
    BuiltCatalogue built;
    auto errors = BuildCatalogue(input, built);
    // When the build fails nothing in the folder is touched.
    if (!errors.empty()) return errors;
    return WriteBuiltCatalogue(dir, built);
}

std::vector<CatalogueError> WriteBuiltCatalogue(const std::string& dir, const BuiltCatalogue& built) {
    CatalogueFileSet files;
    // The indexes 0 to 3 follow this order of names. && stops at the first failure, and each
    // failing CatalogueFileSet call has already aborted, so the old files stay or are put back.
    const bool ok =
        files.Open(dir, {"Models", "Parts", "Brands", "Types"}) &&
        files.Write(0, built.Models.data(), built.Models.size() * sizeof(ModelRecord)) &&
        files.Write(1, built.Parts.data(), built.Parts.size() * sizeof(PartRecord)) &&
        files.Write(2, built.BrandsText) && files.Write(3, built.TypesText) && files.Commit();
    if (!ok) return {{dir, 0, files.Error()}};
    return {};
}

// --- raw writing ----------------------------------------------------------------------------

bool WriteBytes(const std::string& path, std::string_view bytes) {
    // Truncates and writes the file in place; false when opening, writing or closing fails, and an
    // empty input leaves an empty file.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && wrote;
}

bool WriteModelRecords(const std::string& path, const std::vector<ModelRecord>& records) {
    // The records' memory image is written as is, so the struct layout is the file format.
    return WriteBytes(path, {reinterpret_cast<const char*>(records.data()),
                             records.size() * sizeof(ModelRecord)});
}

bool WritePartRecords(const std::string& path, const std::vector<PartRecord>& records) {
    return WriteBytes(path, {reinterpret_cast<const char*>(records.data()),
                             records.size() * sizeof(PartRecord)});
}

}  // namespace lw
