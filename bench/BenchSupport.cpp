#include "BenchSupport.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

#include "catalogue/Records.h"
#include "catalogue/modLwInTl.h"

namespace lwbench {

double Samples::Percentile(double p) const {
    if (ns_.empty()) return 0;
    std::vector<std::int64_t> sorted = ns_;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return static_cast<double>(sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1]);
}

void EmitSamples(const std::string& key, const std::string& size, const Samples& s,
                 const std::string& label) {
    std::printf("R|%s|%s|%zu|%.0f|%.0f|%s\n", key.c_str(), size.c_str(), s.Size(), s.Median(),
                s.P99(), label.c_str());
    std::fflush(stdout);
}

void EmitValue(const std::string& key, const std::string& size, double value,
               const std::string& unit, const std::string& label) {
    std::printf("V|%s|%s|%.6g|%s|%s\n", key.c_str(), size.c_str(), value, unit.c_str(),
                label.c_str());
    std::fflush(stdout);
}

void EmitCheck(const std::string& key, const std::string& size, bool held, const std::string& text) {
    std::printf("C|%s|%s|%d|%s\n", key.c_str(), size.c_str(), held ? 1 : 0, text.c_str());
    std::fflush(stdout);
}

std::int32_t EngineKeystroke(const std::string& prefix) {
    if (!lw::OpenPartsLookupFiles()) return -1;
    std::int32_t Last = 0, First = 0, Count = 0;
    lw::FindModels(prefix, Last, First, Count);
    if (Count > 0) {
        const std::int32_t lastToRead = Count > RowQty ? First + RowQty : Last;
        for (std::int32_t r = First; r <= lastToRead; ++r) {
            lw::ReadModel(r);
            benchmark::DoNotOptimize(lw::CurModel());
        }
    }
    benchmark::ClobberMemory();
    return Count;
}

namespace {

// Prefix-mode key order of a prepared text against a key in place (see CompareKeys).
int FloorCompare(const unsigned char* text, std::size_t length, const unsigned char* key) {
    constexpr std::size_t W = sizeof(lw::ModelRecord::MdlNmbr);
    std::size_t k = 0;
    while (k < W && key[k] == ' ') ++k;
    for (std::size_t i = 0; i < length; ++i, ++k) {
        if (k == W) return 1;
        unsigned char c = key[k];
        if (c == ' ') {
            std::size_t j = k + 1;
            while (j < W && key[j] == ' ') ++j;
            if (j == W) return 1;
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<unsigned char>(c - 'a' + 'A');
        }
        if (text[i] != c) return text[i] < c ? -1 : 1;
    }
    return 0;
}

}  // namespace

std::int32_t FloorKeystroke(const std::string& prefix) {
    const unsigned char* base = lw::ModelsData();
    const std::int32_t count = lw::ModelCount();
    constexpr std::uint64_t L = sizeof(lw::ModelRecord);
    const std::string_view trimmed = lw::TrimSpaces(prefix);
    if (trimmed.empty()) return 0;
    unsigned char text[32];
    const std::size_t length = std::min<std::size_t>(trimmed.size(), sizeof text);
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(trimmed[i]);
        text[i] = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
    }
    auto at = [&](std::int32_t n) { return base + static_cast<std::uint64_t>(n - 1) * L; };
    std::int32_t low = 1, high = count, before = 1, firstMatch = INT32_MAX;
    while (high - low >= 2) {
        const std::int32_t mid = low + (high - low) / 2;
        const int c = FloorCompare(text, length, at(mid));
        if (c == -1) {
            high = mid;
        } else {
            low = mid;
            if (c == 1) before = mid;
            else if (firstMatch > mid) firstMatch = mid;
        }
    }
    const std::int32_t last = low;
    low = before;
    high = std::min(last, firstMatch);
    while (high - low >= 2) {
        const std::int32_t mid = low + (high - low) / 2;
        if (FloorCompare(text, length, at(mid)) == 1) low = mid;
        else high = mid;
    }
    const std::int32_t first = high;
    std::int32_t matches = last - first + 1;
    if (matches == 1) {
        const std::size_t n = std::min(prefix.size(), sizeof(lw::ModelRecord::MdlNmbr));
        if (first > count || prefix.size() > n || std::memcmp(at(first), prefix.data(), n) != 0) matches = 0;
    }
    if (matches > 0) {
        const std::int32_t lastToRead = matches > RowQty ? first + RowQty : last;
        lw::ModelRecord rec;
        for (std::int32_t r = first; r <= lastToRead; ++r) {
            std::memcpy(&rec, at(r), sizeof rec);
            benchmark::DoNotOptimize(rec);
        }
    }
    benchmark::ClobberMemory();
    return matches;
}

std::uint64_t Rng::Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint32_t Rng::Below(std::uint32_t n) {
    return static_cast<std::uint32_t>((static_cast<unsigned __int128>(Next()) * n) >> 64);
}

std::vector<std::string> KeystrokePrefixes(std::uint64_t seed, std::size_t real, std::size_t none) {
    Rng rng{seed};
    std::vector<std::string> out;
    const std::int32_t listed = lw::ModelCount() - 1;  // the end record is no key to type
    lw::ModelRecord rec;
    for (std::size_t i = 0; i < real && listed >= 1; ++i) {
        lw::PeekModel(static_cast<std::int32_t>(rng.Below(static_cast<std::uint32_t>(listed))) + 1,
                      rec);
        const std::string_view key = lw::Trimmed(rec.MdlNmbr);
        const std::size_t length = 1 + i % 8;
        out.emplace_back(key.substr(0, std::min(length, key.size())));
    }
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::size_t made = 0;
    for (int tries = 0; made < none && tries < 1'000'000; ++tries) {
        std::string text(3 + made % 6, ' ');
        for (char& c : text) c = kChars[rng.Below(sizeof kChars - 1)];
        std::int32_t Last = 0, First = 0, Count = 0;
        lw::FindModels(text, Last, First, Count);
        if (Count != 0) continue;
        out.push_back(std::move(text));
        ++made;
    }
    for (std::size_t i = out.size(); i > 1; --i)
        std::swap(out[i - 1], out[rng.Below(static_cast<std::uint32_t>(i))]);
    return out;
}

Memory ReadMemory() {
    Memory m;
    rusage ru{};
    if (getrusage(RUSAGE_SELF, &ru) == 0) m.PeakResident = static_cast<std::int64_t>(ru.ru_maxrss) * 1024;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        long kb = 0;
        if (std::sscanf(line.c_str(), "RssAnon: %ld kB", &kb) == 1) m.Anonymous = kb * 1024;
        if (std::sscanf(line.c_str(), "RssFile: %ld kB", &kb) == 1) m.FileBacked = kb * 1024;
    }
    return m;
}

std::uint64_t TouchEveryLine(const unsigned char* data, std::uint64_t length) {
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < length; i += 64) sum += data[i];
    return sum;
}

std::uint64_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace lwbench
