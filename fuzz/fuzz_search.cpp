// Fuzz target: the engine's prefix searches, record reads and reverse scan on catalogue files
// made from arbitrary bytes, checked against plain models of what they must answer.
//
// First byte even: the bytes are the files themselves (Models, then Parts), in any order,
// any length; the searches must answer as the plain algorithm does on the same records, and
// the reverse scan, read either way, must list exactly the models a brute-force walk finds.
// First byte odd: the bytes are key lines, sorted and written as a proper Models file; every
// search must then agree with a brute-force look at every key.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "catalogue/CatalogueWriter.h"
#include "catalogue/ReverseScan.h"
#include "catalogue/modLwInTl.h"

namespace {

using namespace lw;

struct Found {
    std::int32_t last = -7, first = -7, count = -7;
};

std::string Show(std::string_view text) {
    std::string s;
    for (unsigned char c : text) {
        static const char* digits = "0123456789ABCDEF";
        s += "\\x";
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// The searches as the algorithm states them: two bisections, the second starting from what
// the first learned, each probe a copied record compared with CompareKeys.
Found Plain(std::string_view text) {
    Found f;
    if (text.empty()) {
        f.count = 0;
        return f;
    }
    const std::int32_t count = ModelCount();
    ModelRecord rec;
    auto cmp = [&](std::int32_t n) {
        PeekModel(n, rec);
        return CompareKeys(text, Untrimmed(rec.MdlNmbr), true);
    };
    std::int32_t low = 1, high = count, before = 1, firstMatch = INT32_MAX;
    while (high - low >= 2) {
        const std::int32_t mid = low + (high - low) / 2;
        const int c = cmp(mid);
        if (c == -1) {
            high = mid;
        } else {
            low = mid;
            if (c == 1) before = mid;
            else firstMatch = std::min(firstMatch, mid);
        }
    }
    f.last = low;
    low = before;
    high = std::min(f.last, firstMatch);
    while (high - low >= 2) {
        const std::int32_t mid = low + (high - low) / 2;
        if (cmp(mid) == 1) low = mid;
        else high = mid;
    }
    f.first = high;
    f.count = f.last - f.first + 1;
    if (f.count == 1) {
        PeekModel(f.first, rec);
        const std::string_view stored = Untrimmed(rec.MdlNmbr);
        if (f.first > count || stored.substr(0, std::min(stored.size(), text.size())) != text) f.count = 0;
    }
    return f;
}

Found Engine(std::string_view text) {
    Found f;
    FindModels(text, f.last, f.first, f.count);
    return f;
}

// Every model whose links (up to the first empty slot) name a part record, other than the end
// record, whose number is the target.
std::vector<std::int32_t> BruteReverse(const std::string& target) {
    std::vector<std::int32_t> out;
    ModelRecord m;
    PartRecord p;
    for (std::int32_t n = 1; n <= ModelCount(); ++n) {
        PeekModel(n, m);
        for (int k = 0; k < MaxPartsPerModel && m.PrtRcrdNmbr[k] != 0; ++k) {
            const std::int32_t link = m.PrtRcrdNmbr[k];
            if (link < 1 || link >= PartCount()) continue;
            PeekPart(link, p);
            if (std::memcmp(p.PrtNmbr, target.data(), PartNumberWidth) == 0) out.push_back(n);
        }
    }
    return out;
}

std::vector<std::int32_t> Scan(const std::string& target, ReverseScan::Reading reading, std::int32_t slice) {
    ReverseScan scan(target, reading);
    std::vector<std::int32_t> all;
    while (!scan.Done()) {
        const auto part = scan.Step(slice);
        all.insert(all.end(), part.begin(), part.end());
    }
    LWFUZZ_CHECK(!scan.Failed(), "a scan failed on files nobody changed");
    return all;
}

void Open() {
    const std::string dir = lwfuzz::Scratch();
    SetCataloguePaths(dir + "/Models", dir + "/Parts");
    CloseCatalogue();
    LWFUZZ_CHECK(OpenPartsLookupFiles(), "the files just written do not open");
}

// Texts to search for, taken from the input: slices at places the input chooses.
std::vector<std::string> Texts(std::string_view data) {
    std::vector<std::string> texts = {"", " ", "A", "0", "\xFF"};
    for (std::size_t i = 0; i + 2 < data.size() && texts.size() < 24;
         i += 1 + static_cast<unsigned char>(data[i]) % 7) {
        const std::size_t length = 1 + static_cast<unsigned char>(data[i + 1]) % 9;
        texts.emplace_back(data.substr(i + 2, length));
    }
    return texts;
}

void RawFiles(std::string_view data) {
    const std::size_t split = data.size() < 2 ? 0
        : (static_cast<unsigned char>(data[0]) | static_cast<unsigned char>(data[1]) << 8) % (data.size() - 1);
    const std::string_view files = data.substr(std::min<std::size_t>(2, data.size()));
    lwfuzz::WriteScratch("Models", files.substr(0, std::min(split, files.size())));
    lwfuzz::WriteScratch("Parts", files.substr(std::min(split, files.size())));
    Open();

    for (const auto& text : Texts(data)) {
        const Found e = Engine(text);
        const Found p = Plain(text);
        LWFUZZ_CHECK(e.count == p.count && (e.count == 0 || (e.first == p.first && e.last == p.last)),
                     "text " + Show(text) + ": engine " + std::to_string(e.first) + ".." + std::to_string(e.last) +
                         " (" + std::to_string(e.count) + "), plain " + std::to_string(p.first) + ".." +
                         std::to_string(p.last) + " (" + std::to_string(p.count) + ")");
        if (e.count > 0) {
            LWFUZZ_CHECK(e.first >= 1 && e.first <= e.last && e.count == e.last - e.first + 1,
                         "a range out of order for " + Show(text));
            LWFUZZ_CHECK(ModelCount() <= 1 || e.last < ModelCount(), "the end record reported");
        }
    }
    // Reads anywhere, in the file and out of it.
    for (std::int32_t n : {-1, 0, 1, 2, ModelCount() - 1, ModelCount(), ModelCount() + 1, INT32_MAX}) {
        ReadModel(n);
        ReadPart(n);
    }
    // The reverse scan for part numbers that exist, and one made up.
    std::vector<std::string> targets = {PadPartNumber(data.substr(0, std::min<std::size_t>(data.size(), 16)))};
    PartRecord p;
    for (std::int32_t n = 1; n < PartCount() && targets.size() < 4; n += 1 + PartCount() / 3) {
        PeekPart(n, p);
        targets.emplace_back(p.PrtNmbr, PartNumberWidth);
    }
    for (const auto& target : targets) {
        const auto expected = BruteReverse(target);
        for (const auto reading : {ReverseScan::Reading::ThroughMap, ReverseScan::Reading::InPieces}) {
            LWFUZZ_CHECK(Scan(target, reading, 3) == expected, "reverse scan of " + Show(target));
        }
        LWFUZZ_CHECK(Scan(target, ReverseScan::Reading::ThroughMap, 1 << 20) == expected, "one slice");
    }
    CloseCatalogue();
}

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

void SortedKeys(std::string_view data) {
    // Keys: the input's lines, trimmed and cut to the width, distinct in the key order.
    std::vector<std::string> keys;
    std::set<std::string> seen;
    std::size_t start = 0;
    while (start <= data.size() && keys.size() < 200) {
        std::size_t end = data.find('\n', start);
        if (end == std::string_view::npos) end = data.size();
        std::string key(TrimSpaces(data.substr(start, end - start).substr(0, 26)));
        key = std::string(TrimSpaces(key));
        const bool reserved = key.size() == 26 && key.find_first_not_of('\xFF') == std::string::npos;
        if (!key.empty() && !reserved && seen.insert(Upper(key)).second) keys.push_back(key);
        start = end + 1;
    }
    std::sort(keys.begin(), keys.end(),
              [](const std::string& a, const std::string& b) { return CompareKeys(a, b, false) < 0; });
    std::vector<ModelRecord> records;
    for (const auto& k : keys) records.push_back(MakeModelRecord(k));
    records.push_back(EndModelRecord());
    std::string bytes(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(ModelRecord));
    lwfuzz::WriteScratch("Models", bytes);
    const PartRecord end = EndPartRecord();
    lwfuzz::WriteScratch("Parts", std::string_view(reinterpret_cast<const char*>(&end), sizeof end));
    Open();

    const std::int32_t count = ModelCount();
    std::vector<std::string> stored(static_cast<std::size_t>(count) + 1);
    ModelRecord rec;
    for (std::int32_t n = 1; n <= count; ++n) {
        PeekModel(n, rec);
        stored[static_cast<std::size_t>(n)] = std::string(Untrimmed(rec.MdlNmbr));
    }
    std::vector<std::string> texts = Texts(data);
    for (const auto& k : keys) {
        texts.push_back(k.substr(0, 1 + k.size() / 2));
        texts.push_back(" " + k);
        texts.push_back(Upper(k) + " ");
    }
    for (const auto& text : texts) {
        const std::string trimmed = Upper(TrimSpaces(text));
        std::vector<std::int32_t> matches;
        for (std::int32_t n = 2; n <= count - 1; ++n)
            if (Upper(TrimSpaces(stored[static_cast<std::size_t>(n)])).rfind(trimmed, 0) == 0) matches.push_back(n);
        const Found f = Engine(text);
        auto begins = [&](std::int32_t n) {
            const std::string& s = stored[static_cast<std::size_t>(n)];
            return s.substr(0, std::min(s.size(), text.size())) == text;
        };
        const std::string what = "text " + Show(text) + " over " + std::to_string(keys.size()) + " keys";
        if (text.empty()) {
            LWFUZZ_CHECK(f.count == 0, what);
        } else if (matches.size() >= 2) {
            LWFUZZ_CHECK(f.count == static_cast<std::int32_t>(matches.size()) && f.first == matches.front() &&
                             f.last == matches.back(),
                         what);
        } else if (matches.size() == 1) {
            LWFUZZ_CHECK(f.first == matches[0] && f.last == matches[0] && f.count == (begins(matches[0]) ? 1 : 0), what);
        } else {
            const bool recordOne = count >= 1 && begins(1) && f.first == 1;
            LWFUZZ_CHECK(f.count == (recordOne ? 1 : 0), what);
        }
    }
    CloseCatalogue();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const bool quiet = [] {
        // The engine tells its errors through hooks; here there must be none to tell.
        SetCatalogueHooks({[](const std::string& t, const std::string& x) { lwfuzz::Failed("message", t + ": " + x); },
                           [](const std::string& p, int n, const std::string& d) {
                               lwfuzz::Failed("error", p + " " + std::to_string(n) + " " + d);
                           }});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const std::string_view data(reinterpret_cast<const char*>(bytes + 1), size - 1);
    if (bytes[0] % 2 == 0) {
        RawFiles(data);
    } else {
        SortedKeys(data);
    }
    return 0;
}
