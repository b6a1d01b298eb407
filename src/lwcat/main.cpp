// lwcat: the catalogue from a shell. Build the four files from CSV, check them, dump them,
// make the demo catalogue, answer prefix searches and reverse lookups, and write and apply
// distributor price files.
#include <csignal>
#include <charconv>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/CatalogueCheck.h"
#include "catalogue/CatalogueWriter.h"
#include "catalogue/CsvCatalogue.h"
#include "catalogue/DemoCatalogue.h"
#include "catalogue/NameLists.h"
#include "catalogue/PriceFile.h"
#include "catalogue/PriceRevision.h"
#include "catalogue/ReverseScan.h"
#include "catalogue/modLwInTl.h"

namespace {

// This usage text is printed on every usage error. Each form's description here should agree with
// the options that main accepts for that form.
constexpr const char* kUsage = R"(usage:
  lwcat demo DIR [--models N] [--parts N] [--seed S]
      write a demo catalogue (Models, Parts, Brands, Types) into DIR (created if missing);
      defaults: 40000 models, 25000 parts, seed 1
  lwcat build DIR --models M.csv --parts P.csv --brands B.txt --types T.txt
      build the catalogue in DIR from:
        M.csv  header, then  model,type,brand,fiche,parts
               type and brand by name, parts: part numbers separated by ';' (at most 38)
        P.csv  header, then  part,description,brand,cost,list,third,note,substitutes
               prices as decimals (at most 4 places, empty = 0), substitutes: up to 4
               part numbers separated by ';' (an empty item leaves its slot empty)
        B.txt, T.txt  one name per line (at most 22 characters); line k is index k
      fields may be quoted ("a, b" and "" for a quote); text is UTF-8.
      Bad input is reported as file:line: reason and nothing is written.
  lwcat check DIR
      check record lengths, key order, end records, links and the name lists
  lwcat dump DIR models|parts [--from N] [--count M]
      the records as CSV, record number first
  lwcat find DIR models|parts TEXT [--limit N]
      prefix search: "First Last Count", then record number TAB key per listed record
  lwcat reverse DIR PARTNUMBER
      the models that use the part: record number TAB result line, then "N matches found"
  lwcat prices DIR --from PRICES.csv --out FILE
      write a distributor price file (Dstrbtr.Prc) for the catalogue in DIR from
        PRICES.csv  header, then  part,list,cost  (prices as decimals, at most 4 places)
      its last record names the date and record count of DIR/Parts. Unknown part numbers
      and bad amounts are reported as file:line: reason and nothing is written.
  lwcat apply-prices DIR [FILE]
      apply a price file (default DIR/Dstrbtr.Prc) to DIR/Parts as the program does: every
      price cleared, then the file's prices written in; Parts is replaced whole or not at all
)";

// Returns 2, the usage exit status. A problem, when one is given, is printed before the full usage
// text; with no problem, as for a bare "lwcat", only the text is printed.
int Usage(const std::string& problem = {}) {
    if (!problem.empty()) std::cerr << "lwcat: " << problem << "\n";
    std::cerr << kUsage;
    return 2;
}

// positional keeps the non-option arguments in order. options maps each option name, without its
// dashes, to its text value, with at most one entry per name.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

// Splits arguments into positionals and --name VALUE / --name=VALUE options.
std::optional<Args> ParseArgs(int argc, char** argv, const std::vector<std::string>& known,
                              std::string& problem) {
    // The loop starts at argv[2] because argv[1] is the form. "--" by itself counts as a
    // positional. In "--out X" the next argument is taken as the value whatever it looks like, so
    // "--out --from" gives out the value "--from", and "--out=" gives an empty value.
    Args args;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) == 0 && a.size() > 2) {
            std::string name = a.substr(2);
            std::string value;
            const auto eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                problem = "option --" + name + " needs a value";
                return std::nullopt;
            }
            // A form with an empty known list rejects every option.
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                problem = "unknown option --" + name;
                return std::nullopt;
            }
            if (args.options.count(name) != 0) {
                problem = "option --" + name + " given twice";
                return std::nullopt;
            }
            args.options[name] = value;
        } else {
            args.positional.push_back(a);
        }
    }
    return args;
}

template <typename T>
std::optional<T> ParseNumber(const std::string& text) {
    // The whole text must be a number. "12x" stops before the "x" and fails the end check, and a
    // value beyond T's range gives an error code. For std::uint64_t, "-1" is rejected because
    // from_chars reads no minus sign for unsigned types.
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// An option as a number in [min, max]; fallback when absent; nullopt (with problem) when bad.
template <typename T>
std::optional<T> NumberOption(const Args& args, const std::string& name, T fallback, T min, T max,
                              std::string& problem) {
    const auto it = args.options.find(name);
    // The fallback is returned as it is, without the range check.
    if (it == args.options.end()) return fallback;
    const auto value = ParseNumber<T>(it->second);
    // For example, dump's --from has min 1, so "--from 0" fails. The message quotes the text as it
    // was given: "bad value for --from: '0'".
    if (!value || *value < min || *value > max) {
        problem = "bad value for --" + name + ": '" + it->second + "'";
        return std::nullopt;
    }
    return value;
}

// Opens DIR's Models and Parts; messages go to stderr.
bool OpenCatalogue(const std::string& dir) {
    // The paths and hooks are set before OpenPartsLookupFiles runs. Its result is the return
    // value, and the forms that call this end with exit 1 when it is false.
    lw::SetCataloguePaths(dir + "/Models", dir + "/Parts");
    lw::SetCatalogueHooks({
        [](const std::string& title, const std::string& text) {
            std::cerr << "lwcat: " << title << ": " << text << "\n";
        },
        [](const std::string& proc, int number, const std::string& text) {
            std::cerr << "lwcat: " << proc << ": error " << number << ": " << text << "\n";
        },
    });
    return lw::OpenPartsLookupFiles();
}

// A field is returned unchanged unless it holds a comma, quote, semicolon, CR or LF, or starts or
// ends with a space. In those cases it is wrapped in quotes with each quote doubled, so a"b
// becomes "a""b". Semicolons are quoted because the link and substitute lists inside a field are
// joined with them.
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

// Takes a record's fixed-size char field as an array, which keeps its size N in the type. The
// stored CP1252 text is trimmed, turned into UTF-8, then escaped for CSV.
template <std::size_t N>
std::string Text(const char (&field)[N]) {
    return CsvField(lw::Cp1252ToUtf8(lw::Trimmed(field)));
}

int Demo(const Args& args) {
    std::string problem;
    if (args.positional.size() != 1) return Usage("demo takes one folder");
    // All three options are read before any of them is checked. When more than one is bad, the
    // message names the last bad one.
    const auto models = NumberOption<std::int64_t>(args, "models", 40000, 0, lw::DemoMaxRecords, problem);
    const auto parts = NumberOption<std::int64_t>(args, "parts", 25000, 0, lw::DemoMaxRecords, problem);
    const auto seed = NumberOption<std::uint64_t>(args, "seed", 1, 0, UINT64_MAX, problem);
    if (!models || !parts || !seed) return Usage(problem);
    const std::string& dir = args.positional[0];
    std::error_code ec;
    // An existing folder is not an error. Only a failure to create the folder ends the form, with
    // exit 1.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::cerr << "lwcat: cannot create folder '" << dir << "': " << ec.message() << "\n";
        return 1;
    }
    const auto errors = lw::WriteDemoCatalogue(dir, {*models, *parts, *seed});
    for (const auto& e : errors) std::cerr << e.Text() << "\n";
    if (!errors.empty()) return 1;
    std::cout << "Wrote " << *models << " models and " << *parts << " parts to " << dir << "\n";
    return 0;
}

int Build(const Args& args) {
    if (args.positional.size() != 1) return Usage("build takes one folder");
    // All four inputs are required. When several are missing, the first in the order models,
    // parts, brands, types is the one named.
    for (const char* name : {"models", "parts", "brands", "types"}) {
        if (args.options.count(name) == 0) return Usage(std::string("build needs --") + name);
    }
    const std::string& dir = args.positional[0];
    lw::CatalogueInput input;
    auto errors = lw::ReadCatalogueCsv({args.options.at("models"), args.options.at("parts"),
                                        args.options.at("brands"), args.options.at("types")},
                                       input);
    lw::BuiltCatalogue built;
    // Each step runs only when the steps before it reported nothing. So the folder is created, and
    // files are written, only for input that read and built without a problem.
    if (errors.empty()) errors = lw::BuildCatalogue(input, built);
    if (errors.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) errors.push_back({dir, 0, "cannot create the folder: " + ec.message()});
    }
    if (errors.empty()) errors = lw::WriteBuiltCatalogue(dir, built);
    for (const auto& e : errors) std::cerr << e.Text() << "\n";
    if (!errors.empty()) {
        std::cerr << "lwcat: nothing written (" << errors.size() << " problem"
                  << (errors.size() == 1 ? "" : "s") << ")\n";
        return 1;
    }
    // The counts leave out one record of each built list.
    std::cout << "Wrote " << built.Models.size() - 1 << " models and " << built.Parts.size() - 1
              << " parts to " << dir << "\n";
    return 0;
}

int Check(const Args& args) {
    if (args.positional.size() != 1) return Usage("check takes one folder");
    const auto report = lw::CheckCatalogue(args.positional[0]);
    // At most 200 problems are printed, then a line saying how many more there are. The full total
    // still appears on the "problems found" line.
    constexpr std::size_t kShown = 200;
    for (std::size_t i = 0; i < report.Problems.size() && i < kShown; ++i) {
        std::cout << report.Problems[i] << "\n";
    }
    if (report.Problems.size() > kShown) {
        std::cout << "... and " << report.Problems.size() - kShown << " more\n";
    }
    // The exit status follows report.Ok(), not the number of printed lines.
    if (!report.Ok()) {
        std::cout << report.Problems.size() << " problem" << (report.Problems.size() == 1 ? "" : "s")
                  << " found\n";
        return 1;
    }
    std::cout << "OK: " << report.Models << " models, " << report.Parts << " parts, "
              << report.Brands << " brands, " << report.Types << " types\n";
    return 0;
}

// Sets models only for a known word, and leaves it untouched when returning false.
bool WhichFile(const std::string& what, bool& models) {
    if (what == "models") {
        models = true;
    } else if (what == "parts") {
        models = false;
    } else {
        return false;
    }
    return true;
}

int Dump(const Args& args) {
    std::string problem;
    bool models = true;
    if (args.positional.size() != 2 || !WhichFile(args.positional[1], models)) {
        return Usage("dump takes a folder and models or parts");
    }
    // from starts at record 1 and count defaults to INT32_MAX, so with neither option given the
    // whole file is dumped.
    const auto from = NumberOption<std::int32_t>(args, "from", 1, 1, INT32_MAX, problem);
    const auto count = NumberOption<std::int32_t>(args, "count", INT32_MAX, 0, INT32_MAX, problem);
    if (!from || !count) return Usage(problem);
    if (!OpenCatalogue(args.positional[0])) return 1;

    const std::int32_t total = models ? lw::ModelCount() : lw::PartCount();
    // The sum is done in 64 bits, so a large from plus a large count cannot overflow int32. With
    // 100 records, --from 95 --count 10 gives min(100, 104) = 100, so records 95 to 100 are
    // dumped. --count 0 gives last = from - 1, so only the header line is printed.
    const std::int64_t last = std::min<std::int64_t>(total, static_cast<std::int64_t>(*from) + *count - 1);
    if (models) {
        std::cout << "record,model,type,brand,fiche,parts\n";
        lw::ModelRecord m;
        for (std::int64_t n = *from; n <= last; ++n) {
            lw::PeekModel(static_cast<std::int32_t>(n), m);
            std::string links;
            // Links stop at the first zero slot, so a model with no parts gets an empty field. The
            // substitutes below print every slot, zeros included.
            for (int k = 0; k < lw::MaxPartsPerModel && m.PrtRcrdNmbr[k] != 0; ++k) {
                if (k > 0) links += ';';
                links += std::to_string(m.PrtRcrdNmbr[k]);
            }
            std::cout << n << ',' << Text(m.MdlNmbr) << ',' << m.TypeIndx << ',' << m.BrandIndx
                      << ',' << Text(m.FicheRef) << ',' << CsvField(links) << '\n';
        }
    } else {
        std::cout << "record,part,description,brand,cost,list,third,note,substitutes\n";
        lw::PartRecord p;
        for (std::int64_t n = *from; n <= last; ++n) {
            lw::PeekPart(static_cast<std::int32_t>(n), p);
            std::string subs;
            for (int k = 0; k < lw::SubstituteSlots; ++k) {
                if (k > 0) subs += ';';
                subs += std::to_string(p.SubRcrdNmbr[k]);
            }
            std::cout << n << ',' << Text(p.PrtNmbr) << ',' << Text(p.PrtDesc) << ','
                      << p.BrandIndx << ',' << lw::FormatCurrency(p.CostPrice) << ','
                      << lw::FormatCurrency(p.ListPrice) << ','
                      << lw::FormatCurrency(p.ThirdPrice) << ',' << Text(p.Note) << ','
                      << CsvField(subs) << '\n';
        }
    }
    return 0;
}

int Find(const Args& args) {
    std::string problem;
    bool models = true;
    if (args.positional.size() != 3 || !WhichFile(args.positional[1], models)) {
        return Usage("find takes a folder, models or parts, and a text");
    }
    const auto limit = NumberOption<std::int32_t>(args, "limit", 50, 0, INT32_MAX, problem);
    if (!limit) return Usage(problem);
    if (!OpenCatalogue(args.positional[0])) return 1;

    // The text is searched as the files store it.
    const std::string text = lw::Utf8ToCp1252(args.positional[2]);
    // FindModels and FindParts fill in last, first and count.
    std::int32_t last = 0, first = 0, count = 0;
    if (models) {
        lw::FindModels(text, last, first, count);
    } else {
        lw::FindParts(text, last, first, count);
    }
    // The search still runs for an empty text, but the output is then "0 0 0" and no records.
    if (text.empty()) {
        std::cout << "0 0 0\n";
        return 0;
    }
    // The output order is first, last, count, which differs from the order in which the search
    // takes them.
    std::cout << first << ' ' << last << ' ' << count << '\n';
    // Records first through first + shown - 1 are listed as consecutive numbers, with shown =
    // min(count, limit). For example, count 120 with the default limit of 50 lists 50 records, and
    // --limit 0 prints only the summary line.
    const std::int64_t shown = std::min<std::int64_t>(count, *limit);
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
        std::cout << n << '\t' << key << '\n';
    }
    return 0;
}

int Reverse(const Args& args) {
    if (args.positional.size() != 2) return Usage("reverse takes a folder and a part number");
    const std::string& dir = args.positional[0];
    // The name lists are loaded before the catalogue is opened. When both lists are missing, the
    // message names Brands, because brands is tested first.
    const auto brands = lw::LoadBrandNames(dir + "/Brands");
    const auto types = lw::LoadTypeNames(dir + "/Types");
    if (!brands || !types) {
        std::cerr << "lwcat: cannot read '" << dir << (brands ? "/Types" : "/Brands") << "'\n";
        return 1;
    }
    if (!OpenCatalogue(dir)) return 1;

    // The part number is converted to CP1252, the encoding the files store, and then padded before
    // the scan starts.
    lw::ReverseScan scan(lw::PadPartNumber(lw::Utf8ToCp1252(args.positional[1])));
    std::int64_t found = 0;
    lw::ModelRecord m;
    while (!scan.Done()) {
        // Step is called with 65536 until Done reports that the scan is finished. Each call's
        // matches are printed at once, so output appears while the scan is still running.
        for (const std::int32_t n : scan.Step(65536)) {
            lw::PeekModel(n, m);
            std::cout << n << '\t' << lw::Cp1252ToUtf8(lw::ReverseResultLine(m, *brands, *types))
                      << '\n';
            ++found;
        }
    }
    std::cout << found << " matches found\n";
    return 0;
}

// Both options are checked before the catalogue is opened. The price file is written only if the
// CSV read with no problem; otherwise every problem is printed, then the count, and the exit
// status is 1.
int Prices(const Args& args) {
    if (args.positional.size() != 1) return Usage("prices takes one folder");
    for (const char* name : {"from", "out"}) {
        if (args.options.count(name) == 0) return Usage(std::string("prices needs --") + name);
    }
    const std::string& dir = args.positional[0];
    if (!OpenCatalogue(dir)) return 1;
    lw::PriceListInput list;
    auto errors = lw::ReadPriceListCsv(args.options.at("from"), list);
    if (errors.empty()) errors = lw::WritePriceFile(args.options.at("out"), dir + "/Parts", list.Records);
    for (const auto& e : errors) std::cerr << e.Text() << "\n";
    if (!errors.empty()) {
        std::cerr << "lwcat: nothing written (" << errors.size() << " problem"
                  << (errors.size() == 1 ? "" : "s") << ")\n";
        return 1;
    }
    std::cout << "Wrote " << list.Records.size() << " prices for " << lw::PartCount()
              << " part records to " << args.options.at("out") << "\n";
    return 0;
}

// Fault-injection tests stop the revision after a named phase (LWCAT_STOP_AFTER) and kill it
// there; the process stops itself so the test knows exactly where it is.
void StopAfterPhaseIfAsked(lw::RevisionPhase phase) {
    // The variable and the table are static, so the environment is read only once. A name that is
    // not in the table matches no phase, and the revision is then never stopped.
    static const char* wanted = std::getenv("LWCAT_STOP_AFTER");
    if (wanted == nullptr) return;
    static const std::map<std::string, lw::RevisionPhase> names = {
        {"checked", lw::RevisionPhase::Checked},   {"zeroed", lw::RevisionPhase::Zeroed},
        {"inserted", lw::RevisionPhase::Inserted}, {"synced", lw::RevisionPhase::Synced},
        {"replaced", lw::RevisionPhase::Replaced},
    };
    const auto it = names.find(wanted);
    // SIGSTOP suspends the process rather than ending it, so the test can find it halted at that
    // point.
    if (it != names.end() && it->second == phase) std::raise(SIGSTOP);
}

int ApplyPrices(const Args& args) {
    // The form takes one or two positionals. The second, when present, replaces the default price
    // file DIR/Dstrbtr.Prc.
    if (args.positional.empty() || args.positional.size() > 2)
        return Usage("apply-prices takes a folder and, if wanted, a price file");
    const std::string& dir = args.positional[0];
    const std::string file = args.positional.size() == 2 ? args.positional[1] : dir + "/Dstrbtr.Prc";
    lw::RevisionCallbacks callbacks;
    callbacks.Phase = StopAfterPhaseIfAsked;
    // The phase callback lets a test halt the revision between phases. For a result that is not
    // Ok, Describe supplies the single error line and the exit status is 1.
    const lw::RevisionResult result = lw::RevisePrices(dir + "/Parts", file, callbacks);
    if (!result.Ok()) {
        std::cerr << "lwcat: " << result.Describe() << "\n";
        return 1;
    }
    std::cout << "Converted " << result.Converted << " part listings to the prices of " << file
              << "\n";
    return 0;
}

}  // namespace

// argv[1] chooses the form and its list of accepted options. check, reverse and apply-prices
// accept none, so any option given to them is an unknown-option usage error. An unknown form is
// rejected before the rest of the arguments are parsed.
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string form = argv[1];
    std::string problem;
    std::vector<std::string> known;
    if (form == "demo") {
        known = {"models", "parts", "seed"};
    } else if (form == "build") {
        known = {"models", "parts", "brands", "types"};
    } else if (form == "dump") {
        known = {"from", "count"};
    } else if (form == "find") {
        known = {"limit"};
    } else if (form == "prices") {
        known = {"from", "out"};
    } else if (form != "check" && form != "reverse" && form != "apply-prices") {
        return Usage("unknown form '" + form + "'");
    }
    const auto args = ParseArgs(argc, argv, known, problem);
    if (!args) return Usage(problem);
    if (form == "demo") return Demo(*args);
    if (form == "build") return Build(*args);
    if (form == "check") return Check(*args);
    if (form == "dump") return Dump(*args);
    if (form == "find") return Find(*args);
    if (form == "prices") return Prices(*args);
    if (form == "apply-prices") return ApplyPrices(*args);
    // Every other form has returned above, so only reverse reaches this line.
    return Reverse(*args);
}
