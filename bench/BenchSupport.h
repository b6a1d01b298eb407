// What every benchmark program shares: per-query timing, order statistics, the result lines
// that bench/run collects into one table, the keystroke workload and the prefixes it types.
//
// Result lines on stdout (one per measurement, '|' separated, read back by `lwbench report`):
//   R|key|size|n|median_ns|p99_ns|label      per-query latencies
//   V|key|size|value|unit|label              a single number (build time, size, memory)
//   C|key|size|held|text                     a check that holds (1) or not (0)
// Anything else on stdout is commentary and is passed through by bench/run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace lwbench {

using Clock = std::chrono::steady_clock;

inline std::int64_t ElapsedNs(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
}

// Latencies of one measured operation, one sample per query.
class Samples {
public:
    void Add(std::int64_t ns) { ns_.push_back(ns); }
    std::size_t Size() const { return ns_.size(); }
    // Nearest-rank percentile (0 < p <= 100) of the samples so far.
    double Percentile(double p) const;
    double Median() const { return Percentile(50); }
    double P99() const { return Percentile(99); }

private:
    std::vector<std::int64_t> ns_;
};

void EmitSamples(const std::string& key, const std::string& size, const Samples& s,
                 const std::string& label);
void EmitValue(const std::string& key, const std::string& size, double value,
               const std::string& unit, const std::string& label);
void EmitCheck(const std::string& key, const std::string& size, bool held, const std::string& text);

// The keystroke a user sees answered: the prefix search, then the first RowQty + 1 records
// of the range read into the shared buffer, as the lookup window lists them. Returns the
// match count. The catalogue must be open.
inline constexpr int RowQty = 38;
std::int32_t EngineKeystroke(const std::string& prefix);

// The floor of this design for the same keystroke: the same two bisections with the same
// probes as FindModels, the typed text trimmed and upper-cased once, each key compared where
// it lies in the map, nothing copied and nothing prefetched; then the same first RowQty + 1
// records copied out as a caller reads them. Returns the match count.
std::int32_t FloorKeystroke(const std::string& prefix);

// The typed texts of the keystroke rows: 900 prefixes of lengths 1 to 8 cut from the keys of
// randomly drawn models, then 100 texts of lengths 3 to 8 that begin no key, shuffled. The same
// seed gives the same list on the same catalogue. The catalogue must be open.
std::vector<std::string> KeystrokePrefixes(std::uint64_t seed, std::size_t real = 900,
                                           std::size_t none = 100);

// Fixed-seed generator for the benchmarks' own draws (splitmix64).
struct Rng {
    std::uint64_t state;
    std::uint64_t Next();
    std::uint32_t Below(std::uint32_t n);
};

// The process's peak resident set (getrusage ru_maxrss) and its current anonymous and
// file-backed parts (/proc/self/status), in bytes.
struct Memory {
    std::int64_t PeakResident = 0;
    std::int64_t Anonymous = 0;
    std::int64_t FileBacked = 0;
};
Memory ReadMemory();

// Sum of one byte per cache line over [data, data + length): the least work that still
// brings every line of the range through the caches.
std::uint64_t TouchEveryLine(const unsigned char* data, std::uint64_t length);

std::uint64_t FileSize(const std::string& path);

}  // namespace lwbench
