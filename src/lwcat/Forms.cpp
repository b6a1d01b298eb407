// lwcat's forms: one function each, registered in AllForms at the end of this file.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <CLI/CLI.hpp>

#include "catalogue/CatalogueCheck.h"
#include "catalogue/CatalogueFileSet.h"
#include "catalogue/CatalogueWriter.h"
#include "catalogue/CsvCatalogue.h"
#include "catalogue/DemoCatalogue.h"
#include "catalogue/MappedFile.h"
#include "catalogue/NameLists.h"
#include "catalogue/ReverseScan.h"
#include "catalogue/modLwInTl.h"
#include "lwcat/Lwcat.h"

namespace lwcat {

namespace {

// Prefix for every message; SetCurrentForm makes it "lwcat NAME".
std::string g_form = "lwcat";
// Set by OpenCatalogue's hooks when the engine reports an error; nothing in this file clears it.
bool g_engineFailed = false;

// Each run of CR and LF becomes one space, and trailing spaces are dropped: "a\r\nb\n" becomes "a
// b". A line break at the start adds nothing.
std::string OneLine(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Quoted when the text holds a comma, quote, semicolon, CR or LF, or starts or ends with a space.
// Inner quotes are doubled, so a"b becomes "a""b". Empty text stays unquoted.
std::string CsvField(const std::string& utf8) {
    if (utf8.find_first_of(",\";\r\n") == std::string::npos &&
        (utf8.empty() || (utf8.front() != ' ' && utf8.back() != ' '))) {
        return utf8;
    }
    std::string quoted = "\"";
    for (char c : utf8) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

template <std::size_t N>
std::string Text(const char (&field)[N]) {
    // A fixed-width record field, trimmed, turned from Windows-1252 into UTF-8, then made
    // CSV-ready.
    return CsvField(lw::Cp1252ToUtf8(lw::Trimmed(field)));
}

// Numbers in the help say N, not their C++ type and range.
template <typename T>
CLI::Validator Within(T low, T high) {
    // An empty description replaces CLI11's own text for the range.
    return CLI::Range(low, high).description("");
}

// Says what the writer left from an interrupted earlier run and has now cleaned up.
void CleanUp(const std::string& dir) {
    for (const auto& line : lw::CleanUpInterruptedWrite(dir)) Note(line);
}

// A typed text as the files store it; false (after saying why) when it cannot be.
bool StoredText(const std::string& utf8, const std::string& what, std::string& out) {
    std::string why;
    // Only an exact conversion is accepted; the reason for a refusal goes into the message.
    if (lw::Utf8ToCp1252Exactly(utf8, out, why)) return true;
    Fail("the " + what + " " + why);
    return false;
}

// ---------------------------------------------------------------------------------------

struct DemoArgs {
    std::string dir;
    // These defaults are the ones the option help states.
    std::int64_t models = 40000;
    std::int64_t parts = 25000;
    std::uint64_t seed = 1;
};

int Demo(const DemoArgs& a) {
    std::error_code ec;
    std::filesystem::create_directories(a.dir, ec);
    // The folder is created first, then leftovers of an interrupted write are cleaned up before
    // writing.
    if (ec) return Fail("cannot create folder '" + a.dir + "': " + ec.message());
    CleanUp(a.dir);
    const auto errors = lw::WriteDemoCatalogue(a.dir, {a.models, a.parts, a.seed});
    // Only the first of the writer's errors is reported.
    if (!errors.empty()) return Fail(errors.front().Text());
    std::cout << "Wrote " << a.models << " models and " << a.parts << " parts to " << a.dir << "\n";
    return FinishOutput();
}

FormAction DemoForm(CLI::App& cmd) {
    auto a = std::make_shared<DemoArgs>();
    cmd.description("Write a realistic, deterministic demo catalogue (Models, Parts, Brands, "
                    "Types) into DIR, created if missing. The same options give the same bytes.");
    cmd.add_option("DIR", a->dir, "the folder to write into")->required()->type_name("");
    cmd.add_option("--models", a->models, "how many models (default 40000)")
        ->type_name("N")->check(Within(std::int64_t{0}, lw::DemoMaxRecords));
    cmd.add_option("--parts", a->parts, "how many parts (default 25000)")
        ->type_name("N")->check(Within(std::int64_t{0}, lw::DemoMaxRecords));
    cmd.add_option("--seed", a->seed, "the generator's seed (default 1)")->type_name("S");
    // CLI11 fills *a during parsing. The shared pointer keeps the struct alive until the returned
    // action runs.
    return [a] { return Demo(*a); };
}

// ---------------------------------------------------------------------------------------

struct BuildArgs {
    std::string dir, models, parts, brands, types;
};

// Each step runs only when every earlier step succeeded, so nothing is written unless all input is
// valid. Every problem is printed on one line, then a summary such as "nothing written (3
// problems)".
int Build(const BuildArgs& a) {
    lw::CatalogueInput input;
    auto errors = lw::ReadCatalogueCsv({a.models, a.parts, a.brands, a.types}, input);
    lw::BuiltCatalogue built;
    if (errors.empty()) errors = lw::BuildCatalogue(input, built);
    if (errors.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(a.dir, ec);
        if (ec) errors.push_back({a.dir, 0, "cannot create the folder: " + ec.message()});
    }
    if (errors.empty()) {
        CleanUp(a.dir);
        errors = lw::WriteBuiltCatalogue(a.dir, built);
    }
    if (!errors.empty()) {
        for (const auto& e : errors) std::cerr << OneLine(e.Text()) << "\n";
        return Fail("nothing written (" + std::to_string(errors.size()) + " problem" +
                    (errors.size() == 1 ? "" : "s") + ")");
    }
    // Each count is one fewer than its vector's size.
    std::cout << "Wrote " << built.Models.size() - 1 << " models and " << built.Parts.size() - 1
              << " parts to " << a.dir << "\n";
    return FinishOutput();
}

FormAction BuildForm(CLI::App& cmd) {
    auto a = std::make_shared<BuildArgs>();
    cmd.description("Build the catalogue in DIR (created if missing) from CSV and name lists. "
                    "All four files are replaced together or not at all; bad input is reported "
                    "as file:line: reason and nothing is written.");
    cmd.add_option("DIR", a->dir, "the catalogue folder")->required()->type_name("");
    cmd.add_option("--models", a->models, "the models, as CSV")->required()->type_name("M.csv");
    cmd.add_option("--parts", a->parts, "the parts, as CSV")->required()->type_name("P.csv");
    cmd.add_option("--brands", a->brands, "the brand names, one a line")->required()->type_name("B.txt");
    cmd.add_option("--types", a->types, "the appliance types, one a line")->required()->type_name("T.txt");
    cmd.footer(
        "Input (UTF-8, LF or CR LF line ends, each CSV file with a header line first):\n"
        "  M.csv  model,type,brand,fiche,parts\n"
        "         type and brand by name; parts: part numbers separated by ';' (at most 38)\n"
        "  P.csv  part,description,brand,cost,list,third,note,substitutes\n"
        "         prices as decimals (at most 4 places, empty = 0); substitutes: up to 4\n"
        "         part numbers separated by ';' (an empty item leaves its slot empty)\n"
        "  B.txt, T.txt  one name per line (at most 22 characters); line k is index k\n"
        "Fields may be quoted (\"a, b\", and \"\" for a quote). Part numbers in links match\n"
        "without regard to letter case. Text must have a Windows-1252 form and no control\n"
        "characters.");
    return [a] { return Build(*a); };
}

// ---------------------------------------------------------------------------------------

struct DirArgs {
    std::string dir;
};

// Listed problems go to standard output. When more were counted than listed, a tail line follows:
// 120 counted and 100 listed give "... and 20 more".
int Check(const DirArgs& a) {
    CleanUp(a.dir);
    const auto report = lw::CheckCatalogue(a.dir);
    for (const auto& p : report.Problems) std::cout << p << "\n";
    if (report.ProblemCount > static_cast<std::int64_t>(report.Problems.size())) {
        std::cout << "... and " << report.ProblemCount - static_cast<std::int64_t>(report.Problems.size())
                  << " more\n";
    }
    // A failure to write the report is returned before any verdict.
    if (const int rc = FinishOutput(); rc != ExitOk) return rc;
    if (!report.Ok()) {
        return Fail(std::to_string(report.ProblemCount) + " problem" +
                    (report.ProblemCount == 1 ? "" : "s") + " found");
    }
    std::cout << "OK: " << report.Models << " models, " << report.Parts << " parts, "
              << report.Brands << " brands, " << report.Types << " types\n";
    return FinishOutput();
}

FormAction CheckForm(CLI::App& cmd) {
    auto a = std::make_shared<DirArgs>();
    cmd.description("Check the catalogue in DIR: record lengths, key order, end records, part "
                    "links and substitutes, name indexes and the name lists. Lists each problem "
                    "on standard output.");
    cmd.add_option("DIR", a->dir, "the catalogue folder")->required()->type_name("");
    return [a] { return Check(*a); };
}

// ---------------------------------------------------------------------------------------

struct DumpArgs {
    std::string dir;
    std::string which;
    std::int32_t from = 1;
    // The defaults dump every record from the first.
    std::int32_t count = INT32_MAX;
};

// One record as text, the CSV line dump writes.
std::string DumpLine(std::int64_t n, const lw::ModelRecord& m) {
    std::string links;
    for (int k = 0; k < lw::MaxPartsPerModel && m.PrtRcrdNmbr[k] != 0; ++k) {
        if (k > 0) links += ';';
        links += std::to_string(m.PrtRcrdNmbr[k]);
    }
    return std::to_string(n) + ',' + Text(m.MdlNmbr) + ',' + std::to_string(m.TypeIndx) + ',' +
           std::to_string(m.BrandIndx) + ',' + Text(m.FicheRef) + ',' + CsvField(links);
}

std::string DumpLine(std::int64_t n, const lw::PartRecord& p) {
    std::string subs;
    // Every substitute slot is written, zeros included, so each line has the same number of items
    // in the last column.
    for (int k = 0; k < lw::SubstituteSlots; ++k) {
        if (k > 0) subs += ';';
        subs += std::to_string(p.SubRcrdNmbr[k]);
    }
    return std::to_string(n) + ',' + Text(p.PrtNmbr) + ',' + Text(p.PrtDesc) + ',' +
           std::to_string(p.BrandIndx) + ',' + lw::FormatCurrency(p.CostPrice) + ',' +
           lw::FormatCurrency(p.ListPrice) + ',' + lw::FormatCurrency(p.ThirdPrice) + ',' +
           Text(p.Note) + ',' + CsvField(subs);
}

template <typename Record>
int DumpRecords(const std::string& path, const DumpArgs& a) {
    // The file as it lies, end record included, in one pass of large reads.
    lw::FileProblem problem;
    lw::FilePass pass(path, sizeof(Record), problem);
    if (pass.Failed()) return Fail(problem.Text);
    const std::int64_t total = lw::RecordCountOf(pass.FileLength(), sizeof(Record));
    // Summed in 64 bits so --count INT32_MAX cannot overflow. For example, from 5 and count 3 end
    // at record 7 unless the file is shorter.
    const std::int64_t last = std::min<std::int64_t>(total, std::int64_t{a.from} + a.count - 1);
    // Whole records only; total can be one more when RecordCountOf counts a partial record at the
    // end.
    const std::int64_t whole = static_cast<std::int64_t>(pass.FileLength() / sizeof(Record));
    Record rec;
    while (pass.Next()) {
        const auto first = static_cast<std::int64_t>(pass.FirstRecord());
        // Chunks that end before --from are skipped without decoding.
        if (first + static_cast<std::int64_t>(pass.Records()) <= a.from) continue;
        for (std::size_t i = 0; i < pass.Records(); ++i) {
            const std::int64_t n = first + static_cast<std::int64_t>(i);
            if (n < a.from) continue;
            if (n > last) break;
            std::memcpy(&rec, pass.Data() + i * sizeof(Record), sizeof rec);
            std::cout << DumpLine(n, rec) << '\n';
        }
        // Reading stops once the chunk reaches past the last wanted record.
        if (first + static_cast<std::int64_t>(pass.Records()) > last) break;
    }
    if (pass.Failed()) {
        // Standard output is flushed before the message so the two streams stay in order.
        std::cout.flush();
        return Fail("'" + path + "' was cut short or replaced while it was read");
    }
    // The trailing partial record is dumped only when it falls inside the range. Its missing bytes
    // keep the blank record's values.
    if (last > whole && whole + 1 >= a.from) {  // a partial last record, the rest blank
        if constexpr (std::is_same_v<Record, lw::ModelRecord>) rec = lw::BlankModel();
        else rec = lw::BlankPart();
        const std::uint64_t at = static_cast<std::uint64_t>(whole) * sizeof(Record);
        if (!pass.ReadAt(at, &rec, pass.FileLength() - at)) {
            std::cout.flush();
            return Fail("'" + path + "' was cut short or replaced while it was read");
        }
        std::cout << DumpLine(whole + 1, rec) << '\n';
    }
    return FinishOutput();
}

int Dump(const DumpArgs& a) {
    // Anything other than "models" means parts; the option check allows only those two words.
    if (a.which == "models") {
        std::cout << "record,model,type,brand,fiche,parts\n";
        return DumpRecords<lw::ModelRecord>(a.dir + "/Models", a);
    }
    std::cout << "record,part,description,brand,cost,list,third,note,substitutes\n";
    return DumpRecords<lw::PartRecord>(a.dir + "/Parts", a);
}

FormAction DumpForm(CLI::App& cmd) {
    auto a = std::make_shared<DumpArgs>();
    cmd.description("Write the records of Models or Parts as CSV, record number first, end "
                    "record included.");
    cmd.add_option("DIR", a->dir, "the catalogue folder")->required()->type_name("");
    cmd.add_option("WHICH", a->which, "models or parts")
        ->required()
        ->type_name("")
        ->check(CLI::IsMember({"models", "parts"}).description(""));
    cmd.add_option("--from", a->from, "the first record (default 1)")
        ->type_name("N")->check(Within(std::int32_t{1}, INT32_MAX));
    cmd.add_option("--count", a->count, "how many records (default all)")
        ->type_name("N")->check(Within(std::int32_t{0}, INT32_MAX));
    return [a] { return Dump(*a); };
}

// ---------------------------------------------------------------------------------------

struct FindArgs {
    std::string dir;
    std::string which;
    std::string text;
    std::int32_t limit = 50;
};

// Converts the text exactly, runs the same prefix search as the window, and prints First, Last and
// Count. It then lists up to --limit records from First, reading each with PeekModel or PeekPart.
int Find(const FindArgs& a) {
    const bool models = a.which == "models";
    std::string text;
    if (!StoredText(a.text, "text", text)) return ExitFailed;
    if (!OpenCatalogue(a.dir)) return ExitFailed;
    std::int32_t last = 0, first = 0, count = 0;
    if (models) {
        lw::FindModels(text, last, first, count);
    } else {
        lw::FindParts(text, last, first, count);
    }
    // The engine hooks have already printed the reason.
    if (EngineFailed()) return ExitFailed;
    // Empty text prints "0 0 0" whatever the search returned.
    if (text.empty()) {
        std::cout << "0 0 0\n";
        return FinishOutput();
    }
    std::cout << first << ' ' << last << ' ' << count << '\n';
    // For example, 120 matches with limit 50 list records First..First+49.
    const std::int64_t shown = std::min<std::int64_t>(count, a.limit);
    for (std::int64_t i = 0; i < shown; ++i) {
        const auto n = static_cast<std::int32_t>(first + i);
        std::string key;
        if (models) {
            lw::ModelRecord m;
            lw::PeekModel(n, m);
            key = lw::Cp1252ToUtf8(lw::Trimmed(m.MdlNmbr));
        } else {
            lw::PartRecord p;
            lw::PeekPart(n, p);
            key = lw::Cp1252ToUtf8(lw::Trimmed(p.PrtNmbr));
        }
        if (EngineFailed()) return ExitFailed;
        std::cout << n << '\t' << key << '\n';
    }
    return FinishOutput();
}

FormAction FindForm(CLI::App& cmd) {
    auto a = std::make_shared<FindArgs>();
    cmd.description("The prefix search, as the lookup window runs it: prints \"First Last "
                    "Count\", then record number TAB key for each listed record. Put -- before "
                    "a TEXT that begins with -.");
    cmd.add_option("DIR", a->dir, "the catalogue folder")->required()->type_name("");
    cmd.add_option("WHICH", a->which, "models or parts")
        ->required()
        ->type_name("")
        ->check(CLI::IsMember({"models", "parts"}).description(""));
    cmd.add_option("TEXT", a->text, "the text as typed")->required()->type_name("");
    cmd.add_option("--limit", a->limit, "list at most N records (default 50)")
        ->type_name("N")->check(Within(std::int32_t{0}, INT32_MAX));
    return [a] { return Find(*a); };
}

// ---------------------------------------------------------------------------------------

struct ReverseArgs {
    std::string dir;
    std::string part;
};

int Reverse(const ReverseArgs& a) {
    std::string part;
    if (!StoredText(a.part, "part number", part)) return ExitFailed;
    const auto brands = lw::LoadBrandNames(a.dir + "/Brands");
    const auto types = lw::LoadTypeNames(a.dir + "/Types");
    // When a name list fails to load, the file is opened again only to get a reason from problem;
    // if Brands loaded, Types is the one named.
    if (!brands || !types) {
        lw::FileProblem problem;
        const std::string path = a.dir + (brands ? "/Types" : "/Brands");
        if (const int fd = lw::OpenRegularFile(path, problem); fd >= 0) ::close(fd);
        return Fail(problem.Text.empty() ? "cannot read '" + path + "'" : problem.Text);
    }
    if (!OpenCatalogue(a.dir)) return ExitFailed;

    // A process that scans once reads the files in large pieces rather than through a map.
    lw::ReverseScan scan(lw::PadPartNumber(part), lw::ReverseScan::Reading::InPieces);
    std::int64_t found = 0;
    lw::ModelRecord m;
    while (!scan.Done()) {
        // Each Step scans up to 65536 records and yields the record numbers that use the part.
        for (const std::int32_t n : scan.Step(1 << 16)) {
            lw::PeekModel(n, m);
            std::cout << n << '\t' << lw::Cp1252ToUtf8(lw::ReverseResultLine(m, *brands, *types))
                      << '\n';
            ++found;
        }
    }
    // Matches printed so far stay on the output; the exit still reports failure.
    if (scan.Failed() || EngineFailed()) return ExitFailed;
    std::cout << found << " matches found\n";
    return FinishOutput();
}

FormAction ReverseForm(CLI::App& cmd) {
    auto a = std::make_shared<ReverseArgs>();
    cmd.description("Every model that uses the part: record number TAB result line, then "
                    "\"N matches found\". The number is compared exactly as stored.");
    cmd.add_option("DIR", a->dir, "the catalogue folder")->required()->type_name("");
    cmd.add_option("PARTNUMBER", a->part, "the part number")->required()->type_name("");
    return [a] { return Reverse(*a); };
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Every form, in the order the help lists them. A new form: its function above, a line here.

const std::vector<Form>& AllForms() {
    // Built once on first call and returned by reference after that.
    static const std::vector<Form> forms = {
        {"demo", "DIR [--models N] [--parts N] [--seed S]", "write a demo catalogue", DemoForm},
        {"build", "DIR --models M.csv --parts P.csv --brands B.txt --types T.txt",
         "build a catalogue from CSV", BuildForm},
        {"check", "DIR", "check a catalogue", CheckForm},
        {"dump", "DIR models|parts [--from N] [--count M]", "records as CSV", DumpForm},
        {"find", "DIR models|parts [--limit N] [--] TEXT", "prefix search", FindForm},
        {"reverse", "DIR [--] PARTNUMBER", "the models that use a part", ReverseForm},
        {"prices", "DIR --from PRICES.csv --out FILE", "write a distributor price file", PricesForm},
        {"apply-prices", "DIR [FILE]", "apply a price file to Parts", ApplyPricesForm},
    };
    return forms;
}

const std::string& CurrentForm() { return g_form; }
void SetCurrentForm(std::string name) { g_form = "lwcat " + name; }

int Fail(const std::string& text) {
    // Flushed first so the error follows any output already written.
    std::cout.flush();
    std::cerr << g_form << ": " << OneLine(text) << "\n";
    return ExitFailed;
}

void Note(const std::string& text) { std::cerr << g_form << ": " << OneLine(text) << "\n"; }

bool OpenCatalogue(const std::string& dir) {
    lw::SetCataloguePaths(dir + "/Models", dir + "/Parts");
    // Both hooks mark the run as failed and print through Fail: the first a title and text, the
    // second the text with its error number and procedure.
    lw::SetCatalogueHooks({
        [](const std::string& title, const std::string& text) {
            g_engineFailed = true;
            Fail(title + ": " + text);
        },
        [](const std::string& proc, int number, const std::string& text) {
            g_engineFailed = true;
            Fail(text + " (error " + std::to_string(number) + " in " + proc + ")");
        },
    });
    return lw::OpenPartsLookupFiles();
}

bool EngineFailed() { return g_engineFailed; }

int FinishOutput() {
    std::cout.flush();
    // A failed flush or earlier write leaves cout in a failed state; errno gives the reason.
    if (!std::cout) {
        std::cerr << g_form << ": cannot write the output: " << std::strerror(errno) << "\n";
        return ExitFailed;
    }
    return ExitOk;
}

}  // namespace lwcat
