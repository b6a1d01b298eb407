// The distributor price revision against the machine's floor: copying Parts once with cp(1).
//
//   lwbench_prices run --data DIR --size LABEL --work DIR [--reps N]
//       copies DIR/Parts into WORK, writes a price file naming every part once (in a shuffled
//       order, the worst case for the inserting pass), then times, rep by rep and interleaved:
//       cp of Parts; cp of Parts followed by an fsync of the copy; the whole revision (which
//       syncs its file before the rename). Result lines as BenchSupport.h describes.
//   lwbench_prices report RESULTS
//       the section of the table for those rows.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "catalogue/PriceFile.h"
#include "catalogue/PriceRevision.h"

extern char** environ;

namespace {

using lwbench::Clock;
using lwbench::ElapsedNs;

int Fail(const std::string& text) {
    std::fprintf(stderr, "lwbench_prices: %s\n", text.c_str());
    return 1;
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return in.good() && out.good();
}

// cp(1) as a shell would run it; true when it succeeded.
bool RunCp(const std::string& from, const std::string& to) {
    const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

int Run(const std::map<std::string, std::string>& o) {
    const std::string data = o.at("data"), size = o.at("size");
    const std::string work = o.at("work") + "/prices-" + size;
    const int reps = o.count("reps") ? std::stoi(o.at("reps")) : 7;
    std::error_code ec;
    std::filesystem::create_directories(work, ec);
    if (ec) return Fail("cannot make " + work + ": " + ec.message());
    const std::string parts = work + "/Parts", prices = work + "/Dstrbtr.Prc", copy = work + "/Parts.cp";
    if (!CopyFile(data + "/Parts", parts)) return Fail("cannot copy " + data + "/Parts");

    // Every part once, in a shuffled order, with made-up prices.
    const auto length = lwbench::FileSize(parts);
    const auto count = static_cast<std::int32_t>(length / sizeof(lw::PartRecord));
    std::vector<lw::PriceRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    lwbench::Rng rng{42};
    for (std::int32_t n = 1; n <= count; ++n)
        records.push_back({n, lw::Currency{static_cast<std::int64_t>(rng.Below(5'000'000)) * 100},
                           lw::Currency{static_cast<std::int64_t>(rng.Below(3'000'000)) * 100}});
    for (std::size_t i = records.size(); i > 1; --i) std::swap(records[i - 1], records[rng.Below(static_cast<std::uint32_t>(i))]);
    if (const auto errors = lw::WritePriceFile(prices, parts, records); !errors.empty())
        return Fail(errors.front().Text());

    lwbench::Samples cp, cpSync, revision;
    bool ok = true;
    for (int rep = 0; rep < reps; ++rep) {
        auto t0 = Clock::now();
        ok = RunCp(parts, copy) && ok;
        cp.Add(ElapsedNs(t0, Clock::now()));
        ::unlink(copy.c_str());

        t0 = Clock::now();
        ok = RunCp(parts, copy) && SyncFile(copy) && ok;
        cpSync.Add(ElapsedNs(t0, Clock::now()));
        ::unlink(copy.c_str());

        t0 = Clock::now();
        const lw::RevisionResult r = lw::RevisePrices(parts, prices);
        revision.Add(ElapsedNs(t0, Clock::now()));
        if (!r.Ok()) return Fail(r.Describe());
        ok = ok && r.Converted == count;
    }
    lwbench::EmitSamples("prices.revision", size, revision, "Lookwise: price revision, every part priced");
    lwbench::EmitSamples("prices.cp", size, cp, "floor: cp of Parts");
    lwbench::EmitSamples("prices.cpsync", size, cpSync, "floor: cp of Parts, then fsync of the copy");
    lwbench::EmitCheck("prices.ok", size, ok, "price revision converted every part; cp succeeded");
    std::filesystem::remove_all(work, ec);
    return 0;
}

int Report(const std::string& path) {
    std::ifstream in(path);
    if (!in) return Fail("cannot read " + path);
    struct Row {
        std::string label;
        double median = 0, p99 = 0;
        std::string n;
    };
    std::map<std::pair<std::string, std::string>, Row> rows;
    std::vector<std::string> sizes;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("R|prices.", 0) != 0) continue;
        std::vector<std::string> f;
        std::size_t from = 0;
        for (int i = 0; i < 6; ++i) {
            const auto at = line.find('|', from);
            f.push_back(line.substr(from, at - from));
            from = at + 1;
        }
        f.push_back(line.substr(from));
        rows[{f[1], f[2]}] = Row{f[6], std::stod(f[4]), std::stod(f[5]), f[3]};
        if (std::find(sizes.begin(), sizes.end(), f[2]) == sizes.end()) sizes.push_back(f[2]);
    }
    if (rows.empty()) return 0;
    auto time = [](double ns) {
        char b[32];
        if (ns < 1e6) std::snprintf(b, sizeof b, "%.1f us", ns / 1e3);
        else if (ns < 1e9) std::snprintf(b, sizeof b, "%.1f ms", ns / 1e6);
        else std::snprintf(b, sizeof b, "%.2f s", ns / 1e9);
        return std::string(b);
    };
    std::printf("5. Distributor price revision (Parts rewritten whole, synced, renamed in; every part priced)\n");
    for (const char* key : {"prices.revision", "prices.cp", "prices.cpsync"}) {
        std::string label;
        for (const auto& s : sizes)
            if (rows.count({key, s})) label = rows[{key, s}].label;
        std::printf("  %-50s", label.c_str());
        for (const auto& s : sizes) {
            const auto it = rows.find({key, s});
            if (it == rows.end()) std::printf("  %10s %10s %8s", "-", "-", "");
            else std::printf("  %10s %10s %8s", time(it->second.median).c_str(), time(it->second.p99).c_str(), it->second.n.c_str());
        }
        std::printf("\n");
    }
    for (const auto& [label, floor] : {std::pair{"ratio Lookwise / cp  (goal <= 2x)", "prices.cp"},
                                       std::pair{"ratio Lookwise / cp + fsync", "prices.cpsync"}}) {
        std::printf("  %-50s", label);
        for (const auto& s : sizes) {
            const auto a = rows.find({"prices.revision", s}), b = rows.find({floor, s});
            if (a == rows.end() || b == rows.end()) std::printf("  %10s %10s %8s", "-", "-", "");
            else std::printf("  %9.2fx %9.2fx %8s", a->second.median / b->second.median, a->second.p99 / b->second.p99, "");
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: lwbench_prices run --data DIR --size LABEL --work DIR [--reps N] | report RESULTS");
    const std::string mode = argv[1];
    if (mode == "report") return argc > 2 ? Report(argv[2]) : Fail("report takes the results file");
    std::map<std::string, std::string> o;
    for (int i = 2; i + 1 < argc; i += 2) o[std::string(argv[i]).substr(2)] = argv[i + 1];
    if (mode != "run" || !o.count("data") || !o.count("size") || !o.count("work"))
        return Fail("run takes --data DIR --size LABEL --work DIR");
    return Run(o);
}
