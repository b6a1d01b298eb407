// lwbench: the engine's rows and their anchors, one measurement per process so that memory
// and caches of one row do not leak into another. bench/run calls each mode in turn and
// finally `lwbench report` to print the table.
//
//   lwbench makedb    --data DIR --size L --models-db F --links-db F
//   lwbench keystroke --data DIR --size L --models-db F [--passes N]
//   lwbench memory    --data DIR --size L [--passes N]
//   lwbench scan      --data DIR --size L --links-db F
//   lwbench coldopen  --data DIR --size L --models-db F --work DIR [--reps N]
//   lwbench process   --data DIR --size L --lwcat PATH [--rounds N]
//   lwbench instructions --data DIR     (under callgrind: each prefix through engine and floor)
//   lwbench report    RESULTS [--machine TEXT]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "SqliteCatalogue.h"
#include "catalogue/CatalogueWriter.h"
#include "catalogue/ReverseScan.h"
#include "catalogue/modLwInTl.h"

namespace fs = std::filesystem;
using namespace lwbench;

namespace {

// Holds the parsed command line: the mode word, each "--name value" pair under its name without
// the dashes, and every other argument in order. Get returns the fallback when an option is
// absent; Int does the same, else converts the text with std::stoi.
struct Args {
    std::string mode;
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
    std::string Get(const std::string& name, const std::string& fallback = {}) const {
        const auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
    int Int(const std::string& name, int fallback) const {
        const auto it = options.find(name);
        return it == options.end() ? fallback : std::stoi(it->second);
    }
};

// Prints the message with the program's prefix and returns 1, so a mode can end with `return
// Fail(...)` and that becomes the process's exit status.
int Fail(const std::string& text) {
    std::fprintf(stderr, "lwbench: %s\n", text.c_str());
    return 1;
}

// Closes whatever catalogue is open before setting the new paths, so the same process can switch
// between the source data and the copies ColdOpen writes; the result is whether both files opened.
bool OpenCatalogue(const std::string& dir) {
    lw::CloseCatalogue();
    lw::SetCataloguePaths(dir + "/Models", dir + "/Parts");
    return lw::OpenPartsLookupFiles();
}

// Decimal megabytes with one decimal, e.g. 2,500,000 bytes gives "2.5 MB".
std::string Mb(double bytes) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f MB", bytes / 1e6);
    return buf;
}

// ---------------------------------------------------------------------------------------
// makedb: the SQLite databases, built once per catalogue; their build report is kept beside
// them so later runs can show it again.

int MakeDb(const Args& a) {
    // The build report sits beside the link database under the same name plus ".build".
    const std::string modelsDb = a.Get("models-db"), linksDb = a.Get("links-db");
    const std::string size = a.Get("size");
    const std::string sidecar = linksDb + ".build";
    // Only when both databases and the report exist is the build skipped and the stored report
    // replayed; the report is written only after a successful build, so an interrupted build is
    // redone on the next run.
    if (fs::exists(modelsDb) && fs::exists(linksDb) && fs::exists(sidecar)) {
        std::ifstream in(sidecar);
        std::string line;
        while (std::getline(in, line)) std::cout << line << '\n';
        return 0;
    }
    if (!OpenCatalogue(a.Get("data"))) return Fail("cannot open the catalogue in " + a.Get("data"));
    std::cout << "Building the SQLite databases for " << size << " (once; kept in "
              << fs::path(modelsDb).parent_path().string() << ")\n";
    SqliteBuild b;
    if (!BuildSqliteCatalogue(modelsDb, linksDb, b)) return Fail("building the SQLite databases failed");
    std::ostringstream out;
    // Formats one "V|key|size|value|unit|label" line, the six fields Report splits V lines into;
    // %.6g keeps six significant digits.
    auto value = [&](const std::string& key, double v, const std::string& unit, const std::string& label) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "V|%s|%s|%.6g|%s|%s\n", key.c_str(), size.c_str(), v,
                      unit.c_str(), label.c_str());
        out << buf;
    };
    value("db.models.build", b.ModelsSeconds, "s", "SQLite models table: load time");
    value("db.models.size", static_cast<double>(b.ModelsBytes), "B", "SQLite models table: size");
    value("db.links.build", b.LinksSeconds, "s", "SQLite link table: load time");
    value("db.links.rows", static_cast<double>(b.LinkRows), "rows", "SQLite link table: rows");
    // The link table's size is taken before its index is built, so the index's own bytes are
    // reported separately under db.index.size.
    value("db.links.size", static_cast<double>(b.LinksBytesBeforeIndex), "B", "SQLite link table: size");
    value("db.index.build", b.IndexSeconds, "s", "SQLite index on part: build time");
    value("db.index.size", static_cast<double>(b.IndexBytes), "B", "SQLite index on part: size");
    // The report goes to the sidecar first, then to stdout, so a later run prints exactly what
    // this one printed.
    std::ofstream(sidecar) << out.str();
    std::cout << out.str();
    return 0;
}

// ---------------------------------------------------------------------------------------
// keystroke: the engine and both SQLite forms, interleaved query by query so drift on a shared
// machine hits all three alike. Before timing, two checks that the comparison is fair: SQLite's
// NOCASE order is the catalogue's key order over every key, and both answer every prefix alike.

int Keystroke(const Args& a) {
    const std::string size = a.Get("size");
    if (!OpenCatalogue(a.Get("data"))) return Fail("cannot open the catalogue in " + a.Get("data"));
    SqliteKeystroke sql;
    if (!sql.Open(a.Get("models-db"))) return Fail("cannot open " + a.Get("models-db"));

    // Order check and the characters the keys use.
    {
        // Every key as SQLite returns it, compared position by position with the catalogue's
        // records 1 through ModelCount() - 1.
        const std::vector<std::string> keys = sql.AllKeys();
        const std::int32_t listed = lw::ModelCount() - 1;
        bool same = static_cast<std::int32_t>(keys.size()) == listed;
        std::set<char> chars;
        lw::ModelRecord rec;
        // The loop stops at the first mismatch because `same` is part of its condition; the
        // character set then covers only the keys read up to that point.
        for (std::int32_t n = 1; n <= listed && same; ++n) {
            lw::PeekModel(n, rec);
            const std::string_view key = lw::Trimmed(rec.MdlNmbr);
            for (const char c : key) chars.insert(c);
            same = key == keys[static_cast<std::size_t>(n - 1)];
        }
        std::string set;
        for (const char c : chars) set += c;
        // Characters between 'Z' and 'a' ([ \ ] ^ _ `) sort differently when NOCASE folds to
        // lower case while the catalogue folds to upper case; none may occur.
        const bool noneBetween = set.find_first_of("[\\]^_`") == std::string::npos;
        EmitCheck("sqlite.order", size, same && noneBetween,
                  "SQLite NOCASE order = catalogue key order over all " + std::to_string(listed) +
                      " keys; key characters: " + set + (noneBetween ? " (none of [\\]^_`)" : " (contains [\\]^_`!)"));
    }

    // The same prefix list feeds the agreement checks and the timed passes below.
    const std::vector<std::string> prefixes = KeystrokePrefixes(7);
    {
        // agree counts prefixes answered identically, recordOne those where SQLite counts exactly
        // one more and the prefix matches record 1's key, empty those the engine finds nothing
        // for.
        int agree = 0, recordOne = 0, empty = 0;
        lw::ModelRecord first;
        lw::PeekModel(1, first);
        const std::string firstKey(lw::Trimmed(first.MdlNmbr));
        for (const auto& p : prefixes) {
            const std::int64_t engine = EngineKeystroke(p);
            const std::int64_t sqlite = sql.CountAndFirst40(p);
            if (engine == 0) ++empty;
            if (engine == sqlite) {
                ++agree;
            } else if (sqlite == engine + 1 && lw::CompareKeys(p, firstKey, true) == 0) {
                // Record 1 is the searches' lower bound, reported only when it alone matches.
                ++recordOne;
            }
        }
        // Holds only if every prefix is either equal or explained by the record-1 case; prefixes
        // that match nothing count as agreeing when SQLite also returns 0.
        EmitCheck("sqlite.agree", size, agree + recordOne == static_cast<int>(prefixes.size()),
                  "match counts agree for " + std::to_string(agree) + " of " +
                      std::to_string(prefixes.size()) + " prefixes (" + std::to_string(empty) +
                      " match nothing); " + std::to_string(recordOne) +
                      " differ only by record 1, the searches' lower bound");
    }

    // The floor answers every prefix as the engine does.
    {
        int same = 0;
        // Each prefix adds 1 when the engine's and the floor's results are equal.
        for (const auto& p : prefixes) same += EngineKeystroke(p) == FloorKeystroke(p) ? 1 : 0;
        EmitCheck("floor.agree", size, same == static_cast<int>(prefixes.size()),
                  "the floor's match count equals the engine's for " + std::to_string(same) + " of " +
                      std::to_string(prefixes.size()) + " prefixes");
    }

    // Cold: each query of each kind runs right after the others' traffic, so caches and the
    // page-table entries it needs have been pushed out by SQLite's and the other's reads. At
    // each step the four kinds answer four different texts (a quarter of the list apart), so
    // none finds the pages of its text freshly touched by another; over a pass each kind
    // answers every text once.
    const int passes = a.Int("passes", 5);
    // One sample set per kind; the index of each matches the `which` value that fills it below.
    Samples engine, floor, first40, count40;
    constexpr int kKinds = 4;
    // With warm-only set, the cold loop starts at pass = passes and so runs not at all; the cold
    // sample sets stay empty.
    const bool warmOnly = a.Int("warm-only", 0) != 0;  // a quick look while tuning
    const std::size_t n = prefixes.size();
    // Pass -1 runs every query once untimed so the maps and SQLite's statements are in use before
    // measuring.
    for (int pass = warmOnly ? passes : -1; pass < passes; ++pass) {  // pass -1 warms up
        for (std::size_t i = 0; i < n; ++i) {
            // Rotate which goes first so none always runs right after the same other one.
            for (int k = 0; k < kKinds; ++k) {
                // The starting kind shifts by one per text: at i = 0 the order is 0,1,2,3, at i =
                // 1 it is 1,2,3,0.
                const int which = static_cast<int>((i + static_cast<std::size_t>(k)) % kKinds);
                // Each kind reads a text offset by which * n / 4; with 1,000 prefixes, kind 2 at i
                // = 0 answers prefixes[500]. The offset is constant per kind, so over i = 0 to n -
                // 1 each kind still answers every text once.
                const std::string& p = prefixes[(i + static_cast<std::size_t>(which) * n / kKinds) % n];
                const auto t0 = Clock::now();
                switch (which) {
                    case 0: benchmark::DoNotOptimize(EngineKeystroke(p)); break;
                    case 1: benchmark::DoNotOptimize(FloorKeystroke(p)); break;
                    case 2: benchmark::DoNotOptimize(sql.First40(p)); break;
                    default: benchmark::DoNotOptimize(sql.CountAndFirst40(p)); break;
                }
                const auto t1 = Clock::now();
                if (pass < 0) continue;
                // The order here must match the switch above: 0 engine, 1 floor, 2 first 40, 3
                // count + 40.
                Samples* into[kKinds] = {&engine, &floor, &first40, &count40};
                into[which]->Add(ElapsedNs(t0, t1));
            }
        }
    }
    // Warm: the same query twice in a row, the second timed.
    Samples engineWarm, floorWarm;
    // Cold samples number passes times prefixes per kind; the warm loop gives the same count to
    // each of its two kinds.
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < prefixes.size(); ++i) {
            const std::string& p = prefixes[i];
            for (int k = 0; k < 2; ++k) {
                // Even i runs the engine at k = 0 and the floor at k = 1, odd i the reverse, so
                // each prefix goes through both in every pass and neither always comes second.
                const bool engineFirst = ((i + static_cast<std::size_t>(k)) % 2) == 0;
                auto run = [&] { return engineFirst ? EngineKeystroke(p) : FloorKeystroke(p); };
                // The untimed call brings the text's pages into cache; only the repeat right after
                // it is measured.
                benchmark::DoNotOptimize(run());
                const auto t0 = Clock::now();
                benchmark::DoNotOptimize(run());
                (engineFirst ? engineWarm : floorWarm).Add(ElapsedNs(t0, Clock::now()));
            }
        }
    }
    // The labels name 39 records, the rows the lookup shows for a screen of 38 plus one.
    EmitSamples("ks.engine", size, engine, "Lookwise: FindModels + 39 records, cold");
    EmitSamples("ks.floor", size, floor, "floor: minimal bisection + 39 records, cold");
    EmitSamples("ks.sqlite40", size, first40, "SQLite: first 40 rows, cold");
    EmitSamples("ks.sqlitecount40", size, count40, "SQLite: count + first 40 rows, cold");
    EmitSamples("ks.engine.warm", size, engineWarm, "Lookwise: FindModels + 39 records, warm");
    EmitSamples("ks.floor.warm", size, floorWarm, "floor: minimal bisection + 39 records, warm");
    return 0;
}

// ---------------------------------------------------------------------------------------
// memory: the engine's keystroke workload alone, then the process's memory. The files are
// mapped, not read: what the searches touched is shared page cache (file-backed), and
// private memory stays what the program itself allocates.

int MemoryRun(const Args& a) {
    // Unlike Keystroke, no SQLite database is opened, so the memory read afterwards belongs to the
    // engine's work alone.
    const std::string size = a.Get("size");
    const std::string dir = a.Get("data");
    if (!OpenCatalogue(dir)) return Fail("cannot open the catalogue in " + dir);
    const std::vector<std::string> prefixes = KeystrokePrefixes(7);
    const int passes = a.Int("passes", 5);
    Samples engine;
    for (int pass = 0; pass < passes; ++pass) {
        for (const auto& p : prefixes) {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(EngineKeystroke(p));
            engine.Add(ElapsedNs(t0, Clock::now()));
        }
    }
    // Read after the workload so the peak and the resident split include every page the searches
    // touched.
    const Memory m = ReadMemory();
    // The on-disk size of both files, the yardstick the memory goals in Report divide by.
    const double files = static_cast<double>(FileSize(dir + "/Models") + FileSize(dir + "/Parts"));
    EmitSamples("mem.engine", size, engine, "Lookwise keystrokes, alone in the process");
    // Labels name the kernel figures behind each value: ru_maxrss for the peak, RssAnon and
    // RssFile for the split.
    EmitValue("mem.peak", size, static_cast<double>(m.PeakResident), "B", "peak resident (ru_maxrss)");
    EmitValue("mem.anon", size, static_cast<double>(m.Anonymous), "B", "of it private (RssAnon)");
    EmitValue("mem.file", size, static_cast<double>(m.FileBacked), "B", "of it mapped file pages (RssFile)");
    EmitValue("mem.files", size, files, "B", "Models + Parts on disk");
    return 0;
}

// ---------------------------------------------------------------------------------------
// scan: the reverse lookup's full scan against the floor (both files read once, warm) and
// SQLite's link table without and with its index, interleaved round by round.

std::int64_t EngineScan(const std::string& target) {
    // Steps the scan in batches of up to 65,536 until Done, adding up how many matches each batch
    // returns; only the count is kept, so no list is built during timing.
    lw::ReverseScan scan(target);
    std::int64_t found = 0;
    while (!scan.Done()) found += static_cast<std::int64_t>(scan.Step(65536).size());
    return found;
}

// Same stepping as EngineScan, but keeps every matching record number in order, so it can be
// compared whole against SQLite's two answers.
std::vector<std::int32_t> EngineScanList(const std::string& target) {
    lw::ReverseScan scan(target);
    std::vector<std::int32_t> all;
    while (!scan.Done()) {
        const auto part = scan.Step(65536);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Touches every line of both mapped files; the sum is returned so DoNotOptimize keeps the reads
// from being dropped.
std::uint64_t Floor() {
    return TouchEveryLine(lw::ModelsData(), lw::ModelsLength()) +
           TouchEveryLine(lw::PartsData(), lw::PartsLength());
}

// Each target is checked for agreement first, then timed round by round against the floor and both
// SQLite forms.
int Scan(const Args& a) {
    const std::string size = a.Get("size");
    if (!OpenCatalogue(a.Get("data"))) return Fail("cannot open the catalogue in " + a.Get("data"));
    SqliteReverse sql;
    if (!sql.Open(a.Get("links-db"))) return Fail("cannot open " + a.Get("links-db"));

    // Targets: the part numbers of links of randomly drawn models, and one that nothing uses.
    Rng rng{11};
    std::vector<std::string> targets;
    lw::ModelRecord m;
    lw::PartRecord p;
    const std::int32_t listed = lw::ModelCount() - 1;
    // Models whose first link is 0 are skipped and drawn again; a part number may appear more than
    // once among the eight.
    while (targets.size() < 8) {
        lw::PeekModel(static_cast<std::int32_t>(rng.Below(static_cast<std::uint32_t>(listed))) + 1, m);
        if (m.PrtRcrdNmbr[0] == 0) continue;
        lw::PeekPart(m.PrtRcrdNmbr[0], p);
        // Untrimmed keeps the stored padded form, the same shape PadPartNumber gives the ninth
        // target that no model uses.
        targets.emplace_back(lw::Untrimmed(p.PrtNmbr));
    }
    // Gives one target with no matches at all, so agreement is also checked on an empty result.
    targets.push_back(lw::PadPartNumber("NOSUCHPART"));

    // Every target: the same models in the same order, three ways.
    {
        bool same = true;
        std::size_t matches = 0;
        for (const auto& t : targets) {
            const auto engine = EngineScanList(t);
            matches += engine.size();
            // Vector equality demands the same models in the same order from all three, not just
            // the same count.
            same = same && engine == sql.ScanWithoutIndex(t) && engine == sql.WithIndex(t);
        }
        EmitCheck("scan.agree", size, same,
                  "scan, SQLite without and with index list the same models for " +
                      std::to_string(targets.size()) + " part numbers (" + std::to_string(matches) +
                      " matches)");
    }

    // Rounds cycle through the nine targets: with 15 rounds, targets 0 to 5 run twice and 6 to 8
    // once.
    const int rounds = a.Int("rounds", 15);
    // With sqlite-every = 3, the unindexed SQLite scan runs only on rounds 0, 3, 6, ...; the
    // default 1 runs it every round.
    const int sqliteEvery = a.Int("sqlite-every", 1);
    Samples engine, floor, noIndex, index;
    // One untimed floor pass maps both files' pages in before the first timed round.
    benchmark::DoNotOptimize(Floor());  // warm the maps
    for (int round = 0; round < rounds; ++round) {
        const std::string& t = targets[static_cast<std::size_t>(round) % targets.size()];
        // Rotate the order: whatever runs first meets caches left cold by the one before.
        for (int k = 0; k < 3; ++k) {
            // In round 0 the order is engine, floor, SQLite; round 1 floor, SQLite, engine; round
            // 2 SQLite, engine, floor.
            const int which = (round + k) % 3;
            // Skipping drops only that round's unindexed sample; engine and floor still run.
            if (which == 2 && round % sqliteEvery != 0) continue;
            const auto t0 = Clock::now();
            if (which == 0) {
                benchmark::DoNotOptimize(EngineScan(t));
            } else if (which == 1) {
                benchmark::DoNotOptimize(Floor());
            } else {
                benchmark::DoNotOptimize(sql.ScanWithoutIndex(t));
            }
            (which == 0 ? engine : which == 1 ? floor : noIndex).Add(ElapsedNs(t0, Clock::now()));
        }
        // The indexed query is fast enough that 20 are timed per round, cycling the targets from
        // the first each time, so it gets 20 samples for every round.
        for (int k = 0; k < 20; ++k) {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(sql.WithIndex(targets[static_cast<std::size_t>(k) % targets.size()]));
            index.Add(ElapsedNs(t0, Clock::now()));
        }
    }
    EmitSamples("scan.engine", size, engine, "Lookwise: ReverseScan, whole file");
    EmitSamples("scan.floor", size, floor, "floor: both files read once (warm)");
    EmitSamples("scan.sqlite", size, noIndex, "SQLite: link table, no index");
    EmitSamples("scan.sqliteindex", size, index, "SQLite: link table, index on part");
    return 0;
}

// ---------------------------------------------------------------------------------------
// process: `lwcat reverse` as a whole process against `cat` of both files, interleaved run by
// run; both read files that are in the page cache, so what differs is how the bytes reach the
// process (a map filled in large requests against read copies) and the scan itself.

std::int64_t RunProcess(const std::vector<std::string>& argv) {
    // Timing starts before fork, so each sample covers fork, exec, the child's whole run, its exit
    // and the wait.
    const auto t0 = Clock::now();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // The child's stdout and stderr go to /dev/null, so output writing is not part of the
        // timed run; if the open fails the child writes where the parent does.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // execvp needs a null-terminated array of char pointers; the strings stay owned by argv,
        // which outlives the call.
        std::vector<char*> args;
        for (const auto& s : argv) args.push_back(const_cast<char*>(s.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Any exit other than a normal exit with status 0 gives -1, which callers treat as a failed
    // run.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return ElapsedNs(t0, Clock::now());
}

// Whole-process timing of `lwcat reverse` for one part number against `cat` of both files,
// alternating which starts each round.
int Process(const Args& a) {
    const std::string size = a.Get("size");
    const std::string dir = a.Get("data");
    if (!OpenCatalogue(dir)) return Fail("cannot open the catalogue in " + dir);
    Rng rng{13};
    lw::ModelRecord m;
    lw::PartRecord p;
    // Draws models until one has a first link, so the chosen part number is used by at least one
    // model.
    do {
        lw::PeekModel(static_cast<std::int32_t>(rng.Below(static_cast<std::uint32_t>(lw::ModelCount() - 1))) + 1, m);
    } while (m.PrtRcrdNmbr[0] == 0);
    lw::PeekPart(m.PrtRcrdNmbr[0], p);
    // Trimmed, since it is passed as a command-line word to lwcat.
    const std::string part(lw::Trimmed(p.PrtNmbr));
    // The catalogue is closed before the runs; from here on the children do all the reading.
    lw::CloseCatalogue();
    const std::vector<std::string> lwcat = {a.Get("lwcat"), "reverse", dir, part};
    const std::vector<std::string> cat = {"cat", dir + "/Models", dir + "/Parts"};
    // One untimed run of each fills the page cache and stops the mode early if either command
    // fails.
    if (RunProcess(lwcat) < 0 || RunProcess(cat) < 0) return Fail("lwcat reverse or cat failed");
    Samples engine, floor;
    const int rounds = a.Int("rounds", 15);
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            // Round 0 runs lwcat then cat, round 1 cat then lwcat, and so on.
            const bool engineNow = (round + k) % 2 == 0;
            const std::int64_t ns = RunProcess(engineNow ? lwcat : cat);
            if (ns < 0) return Fail("a run failed");
            (engineNow ? engine : floor).Add(ns);
        }
    }
    EmitSamples("proc.lwcat", size, engine, "lwcat reverse, whole process");
    EmitSamples("proc.cat", size, floor, "cat Models Parts, whole process");
    return 0;
}

// ---------------------------------------------------------------------------------------
// coldopen: files written by this process (through the same temporary-and-rename set a data
// update uses, synced), then opened and searched once. The written pages are still in the
// page cache, so "cold" here is a fresh map with no pages mapped yet, not a disk read. The
// second variant then evicts the files' pages with posix_fadvise(DONTNEED) (no privilege
// needed, only these files), so the first search reads from the disk.

bool CopyInto(const std::string& from, lw::CatalogueFileSet& set, std::size_t index) {
    // Copies in 1 MiB reads into the file set's entry at `index`.
    std::ifstream in(from, std::ios::binary);
    std::vector<char> buf(1 << 20);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        // The last read returns fewer bytes than the buffer; only the bytes actually read are
        // written.
        if (got > 0 && !set.Write(index, buf.data(), got)) return false;
    }
    // True only when the loop ended at end of file; a file that could not be opened fails the
    // first test and returns false.
    return in.eof();
}

// Opens a file set for all names in toDir, copies each source into its slot, then commits; any
// failed copy returns before Commit.
bool WriteFiles(const std::string& fromDir, const std::vector<std::string>& names,
                const std::string& toDir) {
    lw::CatalogueFileSet set;
    if (!set.Open(toDir, names)) return false;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!CopyInto(fromDir + "/" + names[i], set, i)) return false;
    return set.Commit();
}

// Opens read-only and asks the kernel to drop the whole file's cached pages (offset 0, length 0
// means to the end); if the open fails nothing is evicted.
void Evict(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Each rep writes fresh copies, then times open plus the first query for the engine and SQLite,
// first with pages cached, then evicted.
int ColdOpen(const Args& a) {
    const std::string size = a.Get("size");
    const std::string dir = a.Get("data");
    // The work directory is per size, so runs for different sizes do not share files; it is
    // removed at the end.
    const std::string work = a.Get("work") + "/cold-" + size;
    fs::create_directories(work);
    // The source catalogue is opened only to build the prefix list, then closed before any timing.
    if (!OpenCatalogue(dir)) return Fail("cannot open the catalogue in " + dir);
    const std::vector<std::string> prefixes = KeystrokePrefixes(7);
    lw::CloseCatalogue();

    // The database is copied from its own directory under the same file name into the work
    // directory.
    const fs::path dbFrom = a.Get("models-db");
    const std::string dbName = dbFrom.filename().string();
    const std::string db = work + "/" + dbName;
    const int reps = a.Int("reps", 10);
    Samples engineWarm, engineEvicted, sqliteWarm, sqliteEvicted;
    std::size_t writtenBytes = 0;
    for (int rep = 0; rep < reps; ++rep) {
        // Steps 97 prefixes per rep through the list: rep 3 uses prefix 291, wrapping at the
        // list's size.
        const std::string& prefix = prefixes[static_cast<std::size_t>(rep) * 97 % prefixes.size()];
        if (!WriteFiles(dir, {"Models", "Parts"}, work)) return Fail("cannot write into " + work);
        if (!WriteFiles(dbFrom.parent_path().string(), {dbName}, work)) return Fail("cannot write " + db);
        // Overwritten each rep; the value reported is the last rep's Models plus Parts.
        writtenBytes = FileSize(work + "/Models") + FileSize(work + "/Parts");

        // The cached variant runs first, right after writing; then the evicted one on the same
        // files.
        for (const bool evict : {false, true}) {
            if (evict) {
                Evict(work + "/Models");
                Evict(work + "/Parts");
                Evict(db);
            }
            // Closing and resetting the paths makes the next search open the written copies with
            // no pages mapped yet.
            lw::CloseCatalogue();
            lw::SetCataloguePaths(work + "/Models", work + "/Parts");
            auto t0 = Clock::now();
            const std::int32_t count = EngineKeystroke(prefix);  // opens first
            (evict ? engineEvicted : engineWarm).Add(ElapsedNs(t0, Clock::now()));
            lw::CloseCatalogue();
            // A negative count means the open failed; it is checked after the sample was added.
            if (count < 0) return Fail("cannot open the written catalogue");

            SqliteKeystroke sql;
            t0 = Clock::now();
            // The open is inside the timed span, matching the engine, whose search opens the files
            // itself.
            if (!sql.Open(db)) return Fail("cannot open " + db);
            benchmark::DoNotOptimize(sql.CountAndFirst40(prefix));
            (evict ? sqliteEvicted : sqliteWarm).Add(ElapsedNs(t0, Clock::now()));
            sql.Close();
        }
    }
    EmitValue("cold.written", size, static_cast<double>(writtenBytes), "B", "catalogue written each time");
    EmitSamples("cold.engine", size, engineWarm, "Lookwise: open + first keystroke, just written");
    EmitSamples("cold.sqlite", size, sqliteWarm, "SQLite: open + prepare + count + 40, just written");
    EmitSamples("cold.engine.evicted", size, engineEvicted, "Lookwise: the same, pages evicted");
    EmitSamples("cold.sqlite.evicted", size, sqliteEvicted, "SQLite: the same, pages evicted");
    fs::remove_all(work);
    return 0;
}

// ---------------------------------------------------------------------------------------
// report: one table of medians, p99s and ratios from the collected result lines.

struct Row {
    // One timed series for one key and size: its label, sample count and the median and p99 in
    // nanoseconds.
    std::string label;
    std::size_t n = 0;
    double median = 0, p99 = 0;
};

struct Results {
    // Keyed by (key, size); a later line with the same pair replaces the earlier one.
    std::map<std::pair<std::string, std::string>, Row> rows;          // (key, size)
    // Each value with its label; the unit in the V line is not kept, the printing code supplies
    // it.
    std::map<std::pair<std::string, std::string>, std::pair<double, std::string>> values;
    // Each check as (key, size, held, text), in file order; duplicates are all kept.
    std::vector<std::tuple<std::string, std::string, bool, std::string>> checks;
    // Sizes in the order first seen in R lines; the last is the one the goals treat as the
    // largest.
    std::vector<std::string> sizes;

    const Row* Get(const std::string& key, const std::string& size) const {
        const auto it = rows.find({key, size});
        return it == rows.end() ? nullptr : &it->second;
    }
    std::optional<double> Value(const std::string& key, const std::string& size) const {
        const auto it = values.find({key, size});
        if (it == values.end()) return std::nullopt;
        return it->second.first;
    }
};

// Splits into at most `parts` fields; the last keeps every remaining separator, so a label with
// '|' in it stays whole. Split("a|b|c|d", '|', 3) gives "a", "b", "c|d". With fewer separators it
// returns fewer fields.
std::vector<std::string> Split(const std::string& line, char sep, std::size_t parts) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (out.size() + 1 < parts) {
        const std::size_t at = line.find(sep, from);
        if (at == std::string::npos) break;
        out.push_back(line.substr(from, at - from));
        from = at + 1;
    }
    out.push_back(line.substr(from));
    return out;
}

std::string Time(double ns) {
    char buf[32];
    if (ns <= 0) return "-";
    if (ns < 1e3) std::snprintf(buf, sizeof buf, "%.0f ns", ns);
    else if (ns < 1e4) std::snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
    else if (ns < 1e6) std::snprintf(buf, sizeof buf, "%.1f us", ns / 1e3);
    else if (ns < 1e7) std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
    else if (ns < 1e9) std::snprintf(buf, sizeof buf, "%.1f ms", ns / 1e6);
    else std::snprintf(buf, sizeof buf, "%.2f s", ns / 1e9);
    return buf;
}

// Two decimals under 10, none above: 1.234 gives "1.23x", 12.6 gives "13x"; zero or less prints
// "-".
std::string Ratio(double r) {
    char buf[32];
    if (r <= 0) return "-";
    std::snprintf(buf, sizeof buf, r < 10 ? "%.2fx" : "%.0fx", r);
    return buf;
}

// Reads the result lines, prints the table by sections, the goals at the largest size and the
// checks; only the checks decide the exit status.
int Report(const Args& a) {
    if (a.positional.empty()) return Fail("report takes the results file");
    std::ifstream in(a.positional[0]);
    if (!in) return Fail("cannot read " + a.positional[0]);
    Results r;
    std::string line;
    auto noteSize = [&](const std::string& s) {
        if (std::find(r.sizes.begin(), r.sizes.end(), s) == r.sizes.end()) r.sizes.push_back(s);
    };
    while (std::getline(in, line)) {
        // R lines carry R|key|size|n|median|p99|label, seven fields; shorter lines are skipped.
        if (line.rfind("R|", 0) == 0) {
            const auto f = Split(line, '|', 7);
            if (f.size() < 7) continue;
            r.rows[{f[1], f[2]}] = Row{f[6], std::stoul(f[3]), std::stod(f[4]), std::stod(f[5])};
            noteSize(f[2]);
        } else if (line.rfind("V|", 0) == 0) {
            const auto f = Split(line, '|', 6);
            if (f.size() < 6) continue;
            // V lines carry V|key|size|value|unit|label; only the value and label are kept.
            r.values[{f[1], f[2]}] = {std::stod(f[3]), f[5]};
        } else if (line.rfind("C|", 0) == 0) {
            const auto f = Split(line, '|', 5);
            if (f.size() < 5) continue;
            // C lines carry C|key|size|held|text; held is true only for the text "1".
            r.checks.emplace_back(f[1], f[2], f[3] == "1", f[4]);
        }
    }

    // Width of the label column; each row indents by two, so labels get kLabel - 2 characters.
    constexpr int kLabel = 52;
    std::printf("%s\n", a.Get("machine").c_str());
    std::printf("%-*s", kLabel, "");
    // One header per size, in the order sizes were first seen.
    for (const auto& s : r.sizes) std::printf("  %-30s", (s + " models + " + s + " parts").c_str());
    std::printf("\n%-*s", kLabel, "");
    for (std::size_t i = 0; i < r.sizes.size(); ++i) std::printf("  %10s %10s %8s", "median", "p99", "n");
    std::printf("\n");

    auto heading = [&](const char* text) { std::printf("%s\n", text); };
    // The label comes from the last size that has the key; a key absent at every size prints no
    // row.
    auto row = [&](const std::string& key) {
        std::string label;
        for (const auto& s : r.sizes)
            if (const Row* x = r.Get(key, s)) label = x->label;
        if (label.empty()) return;
        std::printf("  %-*s", kLabel - 2, label.c_str());
        for (const auto& s : r.sizes) {
            if (const Row* x = r.Get(key, s)) {
                // A blank count marks rows with no samples, such as the inserted frame row.
                const std::string n = x->n > 0 ? std::to_string(x->n) : "";
                std::printf("  %10s %10s %8s", Time(x->median).c_str(), Time(x->p99).c_str(), n.c_str());
            } else {
                std::printf("  %10s %10s %8s", "-", "-", "");
            }
        }
        std::printf("\n");
    };
    // Ratio of two rows: slow / fast, at the median and at p99.
    auto ratio = [&](const std::string& label, const std::string& slow, const std::string& fast) {
        std::printf("  %-*s", kLabel - 2, label.c_str());
        for (const auto& s : r.sizes) {
            const Row* a1 = r.Get(slow, s);
            const Row* b1 = r.Get(fast, s);
            // Both rows must exist and the fast one's median and p99 be positive, else the cell
            // prints "-".
            if (a1 && b1 && b1->median > 0 && b1->p99 > 0) {
                std::printf("  %10s %10s %8s", Ratio(a1->median / b1->median).c_str(),
                            Ratio(a1->p99 / b1->p99).c_str(), "");
            } else {
                std::printf("  %10s %10s %8s", "-", "-", "");
            }
        }
        std::printf("\n");
    };
    // Prints a value row per size: seconds with one decimal, bytes as decimal MB, rows as a whole
    // number; an unknown unit or missing value prints "-".
    auto value = [&](const std::string& key, const std::string& unit) {
        std::string label;
        for (const auto& s : r.sizes)
            if (const auto it = r.values.find({key, s}); it != r.values.end()) label = it->second.second;
        if (label.empty()) return;
        std::printf("  %-*s", kLabel - 2, label.c_str());
        for (const auto& s : r.sizes) {
            const auto v = r.Value(key, s);
            char buf[48] = "-";
            if (v && unit == "s") std::snprintf(buf, sizeof buf, "%.1f s", *v);
            if (v && unit == "B") std::snprintf(buf, sizeof buf, "%.1f MB", *v / 1e6);
            if (v && unit == "rows") std::snprintf(buf, sizeof buf, "%.0f", *v);
            std::printf("  %-30s", buf);
        }
        std::printf("\n");
    };

    heading("1. Keystroke search (1,000 typed texts: 900 cut from keys, lengths 1-8; 100 matching nothing)");
    row("ks.engine");
    row("ks.floor");
    row("ks.sqlite40");
    row("ks.sqlitecount40");
    row("ks.engine.warm");
    row("ks.floor.warm");
    ratio("ratio Lookwise / floor, cold  (goal <= 1.1x)", "ks.engine", "ks.floor");
    ratio("ratio Lookwise / floor, warm  (goal <= 1.1x)", "ks.engine.warm", "ks.floor.warm");
    ratio("ratio SQLite first 40 / Lookwise, cold", "ks.sqlite40", "ks.engine");
    ratio("ratio SQLite count + 40 / Lookwise, cold  (goal >= 4x)", "ks.sqlitecount40", "ks.engine");
    heading("2. Keystroke to pixels (lookup window offscreen, RowQty 38)");
    row("pix.window");
    // The frame row is added only for sizes that have a window result, so the ratio line below has
    // both rows there.
    for (const auto& s : r.sizes) {
        if (!r.Get("pix.window", s)) continue;
        // 16.667e6 ns is one frame at 60 Hz; frame / window gives how many keystrokes fit in a
        // frame, e.g. a 4 ms p99 gives 4.17x.
        r.rows[{"pix.frame", s}] = Row{"one screen frame at 60 Hz (the anchor)", 0, 16.667e6, 16.667e6};
    }
    row("pix.frame");
    ratio("ratio frame / window", "pix.frame", "pix.window");
    heading("3. Reverse scan (one part number, every Models record, links followed)");
    row("scan.engine");
    row("scan.floor");
    row("scan.sqlite");
    row("scan.sqliteindex");
    row("scan.window");
    ratio("ratio Lookwise / floor  (goal <= 1.5x)", "scan.engine", "scan.floor");
    row("proc.lwcat");
    row("proc.cat");
    ratio("ratio lwcat reverse / cat  (goal <= 1.5x)", "proc.lwcat", "proc.cat");
    ratio("ratio SQLite no index / Lookwise", "scan.sqlite", "scan.engine");
    value("db.links.rows", "rows");
    value("db.links.build", "s");
    value("db.links.size", "B");
    value("db.index.build", "s");
    value("db.index.size", "B");
    heading("4. Cold open (files just written by the process, then open + first keystroke)");
    row("cold.engine");
    row("cold.sqlite");
    ratio("ratio SQLite / Lookwise", "cold.sqlite", "cold.engine");
    row("cold.engine.evicted");
    row("cold.sqlite.evicted");
    ratio("ratio SQLite / Lookwise, evicted", "cold.sqlite.evicted", "cold.engine.evicted");
    heading("SQLite models table (built once from the same catalogue)");
    value("db.models.build", "s");
    value("db.models.size", "B");
    heading("Memory of the keystroke run (engine alone in its process, 5,000 keystrokes)");
    value("mem.peak", "B");
    value("mem.anon", "B");
    value("mem.file", "B");
    value("mem.files", "B");

    std::printf("\nGoals (at the largest size, ratios from one run)\n");
    // With no sizes, big is empty, no row matches it and no goal is printed.
    const std::string big = r.sizes.empty() ? "" : r.sizes.back();
    auto goal = [&](bool held, const std::string& text) {
        std::printf("  [%s] %s\n", held ? "held" : "NOT HELD", text.c_str());
    };
    // A goal line for slow / fast within a limit at both the median and p99; missing rows print
    // nothing.
    auto within = [&](const char* slow, const char* fast, double limit, const std::string& what) {
        const Row* e = r.Get(slow, big);
        const Row* f = r.Get(fast, big);
        if (!e || !f) return;
        const double m = e->median / f->median, p = e->p99 / f->p99;
        goal(m <= limit && p <= limit, what + ": " + Ratio(m) + " at the median, " + Ratio(p) + " at p99");
    };
    within("ks.engine", "ks.floor", 1.1, "keystroke within 1.1x of the minimal bisection, cold");
    within("ks.engine.warm", "ks.floor.warm", 1.1, "keystroke within 1.1x of the minimal bisection, warm");
    // The SQLite goal is judged at the median only; the p99 ratio is shown but not tested.
    if (const Row *e = r.Get("ks.engine", big), *s = r.Get("ks.sqlitecount40", big); e && s) {
        const double m = s->median / e->median;
        goal(m >= 4, "keystroke >= 4x faster than SQLite count + 40 rows, cold: " + Ratio(m) +
                         " at the median (" + Ratio(s->p99 / e->p99) + " at p99)");
    }
    // 8e6 ns is half of a 60 Hz frame.
    if (const Row* w = r.Get("pix.window", big)) {
        goal(w->p99 < 8e6, "keystroke to pixels p99 under 8 ms (half a frame): " + Time(w->p99) +
                               " (median " + Time(w->median) + ")");
    }
    if (const Row *e = r.Get("scan.engine", big), *f = r.Get("scan.floor", big); e && f) {
        const double m = e->median / f->median;
        goal(m <= 1.5, "reverse scan in process within 1.5x of its floor: " + Ratio(m) + " at the median");
    }
    if (const Row *e = r.Get("scan.engine", big), *s = r.Get("scan.sqlite", big); e && s) {
        const double m = s->median / e->median;
        goal(m >= 10, "reverse scan >= 10x faster than SQLite without an index: " + Ratio(m) +
                          " at the median");
    }
    if (const Row *e = r.Get("proc.lwcat", big), *f = r.Get("proc.cat", big); e && f) {
        const double m = e->median / f->median;
        goal(m <= 1.5, "lwcat reverse within 1.5x of cat of both files, whole process: " + Ratio(m) +
                           " at the median");
    }
    // All four values must be present; for 2 GB of files the goals are private memory under 20 MB
    // and peak resident under 200 MB.
    if (const auto peak = r.Value("mem.peak", big), anon = r.Value("mem.anon", big),
        files = r.Value("mem.files", big), file = r.Value("mem.file", big);
        peak && anon && files && file) {
        goal(*anon < *files / 100, "keystroke run's private memory far below the files (the map is not "
                                   "copied): " + Mb(*anon) + " of " + Mb(*files));
        goal(*peak < *files / 10,
             "keystroke run's peak resident (ru_maxrss) far below the files: " + Mb(*peak) + " of " +
                 Mb(*files) + " (" + Mb(*file) + " of it mapped page-cache pages the searches touched)");
    }
    std::printf("\nChecks\n");
    for (const auto& [key, size, held, text] : r.checks)
        std::printf("  [%s] %s: %s\n", held ? "ok" : "FAILED", size.c_str(), text.c_str());
    // Exit status 2 if any check failed, 0 otherwise; goals that are not held do not change it.
    bool allHeld = true;
    for (const auto& c : r.checks) allHeld = allHeld && std::get<2>(c);
    return allHeld ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    // With no mode at all, only the usage text is printed.
    if (argc < 2) return Fail("usage: lwbench makedb|keystroke|memory|scan|coldopen|report ...");
    a.mode = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string s = argv[i];
        // An option takes the next argument as its value; a "--name" in last place has none and is
        // kept as a positional argument.
        if (s.rfind("--", 0) == 0 && i + 1 < argc) {
            a.options[s.substr(2)] = argv[++i];
        } else {
            a.positional.push_back(s);
        }
    }
    // Empty hooks are installed before any mode opens the catalogue.
    lw::SetCatalogueHooks({});
    if (a.mode == "makedb") return MakeDb(a);
    if (a.mode == "keystroke") return Keystroke(a);
    if (a.mode == "memory") return MemoryRun(a);
    if (a.mode == "scan") return Scan(a);
    if (a.mode == "coldopen") return ColdOpen(a);
    if (a.mode == "process") return Process(a);
    // Runs every prefix once through each search with no timing, so an instruction count covers
    // only the searches.
    if (a.mode == "instructions") {
        // For callgrind: every prefix once through the engine and once through the floor.
        if (!OpenCatalogue(a.Get("data"))) return Fail("cannot open the catalogue");
        const auto prefixes = KeystrokePrefixes(7);
        std::int64_t sum = 0;
        for (const auto& p : prefixes) sum += EngineKeystroke(p);
        for (const auto& p : prefixes) sum += FloorKeystroke(p);
        // Printing the sum keeps both loops' results in use.
        std::printf("%lld\n", static_cast<long long>(sum));
        return 0;
    }
    if (a.mode == "report") return Report(a);
    // Any other mode word ends with status 1.
    return Fail("unknown mode " + a.mode);
}
