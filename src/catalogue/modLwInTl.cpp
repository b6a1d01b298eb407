#include "catalogue/modLwInTl.h"

#include "catalogue/MappedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <limits>
#include <iostream>
#include <utility>

namespace lw {

namespace {

struct CatalogueState {
    std::string ModelsPath;
    std::string PartsPath;
    CatalogueHooks Hooks;
    bool CatalogueOpen = false;
    MappedFile Models;
    MappedFile Parts;
    // When the files were last compared with the disk (steady clock, nanoseconds).
    std::int64_t CheckedAt = 0;
};

CatalogueState& State() {
    static CatalogueState state;
    return state;
}

using detail::g_read;
using detail::RecordView;

constexpr ModelRecord kBlankModel = BlankModel();
constexpr PartRecord kBlankPart = BlankPart();

RecordView ViewOf(const MappedFile& file, std::int32_t count) {
    return {file.Data(), file.Length(), count, file.DamagedFlag()};
}


void ShowMessage(const std::string& title, const std::string& text) {
    auto& hooks = State().Hooks;
    if (hooks.ShowMessage) {
        hooks.ShowMessage(title, text);
    } else {
        std::cerr << title << ": " << text << '\n';
    }
}

void ReportError(const std::string& proc, int number, const std::string& description) {
    auto& hooks = State().Hooks;
    if (hooks.ReportError) {
        hooks.ReportError(proc, number, description);
    } else {
        std::cerr << proc << ": error " << number << ": " << description << '\n';
    }
}

const std::string kOpenProc = "modLwInTl.OpenPartsLookupFiles";

// The classic run-time error for a failed open.
std::pair<int, std::string> ClassicError(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return {70, "Permission denied"};
        case ENOENT:
            return {53, "File not found"};
        default:
            return {75, "Path/File access error"};
    }
}

// False when the path names no existing file, or a folder (no file either). Anything else
// that is not a regular file (a FIFO, a device) is refused by the open with its own reason.
bool FileIsMissing(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    return S_ISDIR(st.st_mode);
}

void ShowFileMissing(const std::string& path) {
    ShowMessage("File Missing", "Unable to locate the file '" + path + "'.\n\n" +
                                    "This is essential for Lookwise operation.");
}

std::string TooLargeText(const std::string& path) {
    return "The file '" + path +
           "' is too large for a catalogue: it holds more records than a record number can hold";
}

// Maps one record file and counts its records; reports and returns false on failure.
bool OpenRecordFile(const std::string& path, std::uint32_t recordLength, MappedFile& out,
                    std::int32_t& count) {
    FileProblem problem;
    if (!out.Open(path, problem, MaxRecordFileLength(recordLength))) {
        if (problem.NotRegular) {
            ReportError(kOpenProc, 54, "Bad file mode: " + problem.Text);
        } else if (problem.TooLarge) {
            ReportError(kOpenProc, 6, TooLargeText(path));
        } else {
            const auto [number, text] = ClassicError(problem.Errno);
            ReportError(kOpenProc, number, text);
        }
        return false;
    }
    const std::int64_t records = RecordCountOf(out.Length(), recordLength);
    if (records > INT32_MAX) {
        out.Close();
        ReportError(kOpenProc, 6, TooLargeText(path));
        return false;
    }
    count = static_cast<std::int32_t>(records);
    return true;
}

// A coarse clock (a few milliseconds of resolution) read without a system call: enough to
// space out the look at the disk, and cheap enough to ask on every keystroke.
std::int64_t NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::string CutShortText(const std::string& path) {
    return "Input past end of file: '" + path + "' was cut short or replaced while it was being read";
}

// A read met a page of a file that shrank under the map (or failed on the disk): whatever was
// read is meaningless. Say so once, and close, so the next use opens the files as they are now.
[[gnu::noinline]] bool ReportBrokenRead(const char* proc) {
    auto& s = State();
    const MappedFile* broken = s.Models.Damaged() ? &s.Models : s.Parts.Damaged() ? &s.Parts : nullptr;
    if (broken == nullptr) return false;
    const std::string path = broken->Path();
    CloseCatalogue();
    ReportError(proc, 62, CutShortText(path));
    return true;
}

[[gnu::always_inline]] inline bool ReadWentWrong(const char* proc) {
    if (!g_read.Models.Damaged() && !g_read.Parts.Damaged()) [[likely]]
        return false;
    return ReportBrokenRead(proc);
}

// Copies record n of a mapped file into rec. Outside 1..count the record stays blank;
// a partial last record keeps the bytes that exist and blank for the rest.
template <typename Record>
void ReadRecord(const RecordView& file, std::int32_t count, std::int32_t n, Record& rec,
                const Record& blank) {
    const std::uint64_t offset = static_cast<std::uint64_t>(n - 1) * sizeof(Record);
    if (n >= 1 && n <= count && offset + sizeof(Record) <= file.Length) [[likely]] {
        std::memcpy(&rec, file.Data + offset, sizeof(Record));  // a whole record: one copy
        return;
    }
    rec = blank;
    if (n < 1 || n > count || file.Data == nullptr || offset >= file.Length) return;
    std::memcpy(&rec, file.Data + offset, file.Length - offset);
}

// The end record of Parts holds no part: a link that names it reads as no part at all.
void ReadPartRecord(std::int32_t n, PartRecord& rec) {
    const RecordView& parts = g_read.Parts;
    ReadRecord(parts, n == parts.Count ? 0 : parts.Count, n, rec, kBlankPart);
}

// The typed text as the bisection compares it: trimmed and upper-cased once per search.
// Keys are at most 26 characters, so a longer text compares exactly as its first 27 do.
struct SearchText {
    static constexpr std::size_t kMax = 32;
    unsigned char Bytes[kMax];
    std::size_t Length = 0;

    explicit SearchText(std::string_view typed) {
        typed = TrimSpaces(typed);
        Length = std::min(typed.size(), kMax);
        for (std::size_t i = 0; i < Length; ++i) {
            unsigned char c = static_cast<unsigned char>(typed[i]);
            if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
            Bytes[i] = c;
        }
    }
};

// CompareKeys(typed, key, prefix mode) with the text prepared and the key read where it lies.
template <std::size_t W>
int ComparePrepared(const SearchText& text, const unsigned char* key) {
    std::size_t k = 0;
    while (k < W && key[k] == ' ') ++k;  // leading blanks of the key do not count
    for (std::size_t i = 0; i < text.Length; ++i, ++k) {
        if (k == W) return 1;  // the key ended first: the text sorts after it
        unsigned char c = key[k];
        if (c == ' ') {
            // Trailing padding ends the key; a blank inside it is a character like any other.
            std::size_t j = k + 1;
            while (j < W && key[j] == ' ') ++j;
            if (j == W) return 1;
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<unsigned char>(c - 'a' + 'A');
        }
        const unsigned char t = text.Bytes[i];
        if (t != c) return t < c ? -1 : 1;
    }
    return 0;  // every typed character matched: the key begins with the text
}

inline void Prefetch(const unsigned char* base, std::uint32_t recordLength, std::int32_t n) {
    __builtin_prefetch(base + static_cast<std::uint64_t>(n - 1) * recordLength);
}

template <typename Record, std::size_t KeyWidth>
void FindRecords(const RecordView& file, std::int32_t count, Record& buffer, const Record& blank,
                 char (Record::*key)[KeyWidth], std::string_view text, std::int32_t& Last,
                 std::int32_t& First, std::int32_t& Count) {
    if (text.empty()) {
        Count = 0;
        return;
    }
    const SearchText typed(text);
    const unsigned char* const base = file.Data;
    constexpr std::uint32_t kLength = sizeof(Record);
    const Record layout{};
    const auto keyOffset = static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(layout.*key)) -
                                                    reinterpret_cast<const unsigned char*>(&layout));
    static_assert(sizeof(Record) % 64 == 0, "a key must never straddle a cache line");
    // Every probe lies strictly between record 1 and the end record, so it is a whole record
    // of the map: the count rounds a partial tail up by at most one record.
    std::int32_t lastRead = 0;
    auto compareAt = [&](std::int32_t mid) {
        lastRead = mid;
        return ComparePrepared<KeyWidth>(
            typed, base + static_cast<std::uint64_t>(mid - 1) * kLength + keyOffset);
    };

    // The first bisection also learns where the matches can begin: every probe that sorted
    // before the text is a lower bound for the second one, and the first probe that matched
    // an upper bound. On a sorted file the second bisection then finds the same First while
    // reading only the records around the start of the range. Each step asks for both records
    // the next step may read, so their cache lines are on the way while this one compares.
    std::int32_t low = 1;
    std::int32_t high = count;
    std::int32_t before = 1;
    std::int32_t firstMatch = std::numeric_limits<std::int32_t>::max();
    // Once the range fits in a few pages its records are cached together; asking ahead no
    // longer pays for itself.
    constexpr std::int32_t kWorthAsking = 64;
    while (high - low >= 2) {
        const std::int32_t mid = low + (high - low) / 2;
        if (high - low > kWorthAsking) {
            Prefetch(base, kLength, low + (mid - low) / 2);
            Prefetch(base, kLength, mid + (high - mid) / 2);
        }
        const int c = compareAt(mid);
        if (c == -1) {
            high = mid;
        } else {
            low = mid;
            if (c == 1) before = mid;
            else if (firstMatch > mid) firstMatch = mid;
        }
    }
    Last = low;

    low = before;
    high = std::min(Last, firstMatch);
    while (high - low >= 2) {
        const std::int32_t mid = low + (high - low) / 2;
        if (high - low > kWorthAsking) {
            Prefetch(base, kLength, low + (mid - low) / 2);
            Prefetch(base, kLength, mid + (high - mid) / 2);
        }
        if (compareAt(mid) == 1) {
            low = mid;
        } else {
            high = mid;
        }
    }
    First = high;

    Count = Last - First + 1;
    if (Count == 1) {
        // The lone candidate was never confirmed by the bisection (it may be the lower
        // bound); it must begin with the text exactly, letter case included.
        ReadRecord(file, count, First, buffer, blank);
        const std::string_view stored = Untrimmed(buffer.*key);
        const std::string_view lead = stored.substr(0, std::min(stored.size(), text.size()));
        // A file with no records at all has no record 1 to report, even for a text
        // of spaces that its blank stand-in would begin with.
        if (First > count || lead != text) Count = 0;
        return;
    }
    // The caller lists the range next: have its first rows on the way. One request per page
    // they span is enough to have the pages' translations walked; the lines within a page
    // then come in the order the caller reads them.
    if (Count > 1) {
        const std::uint64_t from = static_cast<std::uint64_t>(First - 1) * kLength;
        const std::uint64_t to = std::min(from + static_cast<std::uint64_t>(std::min(Count, 40)) * kLength,
                                          file.Length);
        __builtin_prefetch(base + from);
        for (std::uint64_t at = (from | 4095) + 1; at < to; at += 4096) __builtin_prefetch(base + at);
    }
    // The buffer ends holding the last record read, as every reader of the catalogue expects.
    if (lastRead > 0) ReadRecord(file, count, lastRead, buffer, blank);
}

}  // namespace

void SetCataloguePaths(std::string modelsPath, std::string partsPath) {
    State().ModelsPath = std::move(modelsPath);
    State().PartsPath = std::move(partsPath);
}

void SetCatalogueHooks(CatalogueHooks hooks) { State().Hooks = std::move(hooks); }

bool OpenPartsLookupFiles() {
    auto& s = State();
    if (s.CatalogueOpen) {
        // A file copied over in place, cut short, or replaced by another: open it again rather
        // than read pages that are gone. One look at the disk per keystroke burst is enough;
        // a read that still meets a vanished page becomes a read error, never a signal.
        constexpr std::int64_t kCheckEveryNs = 25'000'000;
        const std::int64_t now = NowNs();
        if (now - s.CheckedAt < kCheckEveryNs && !s.Models.Damaged() && !s.Parts.Damaged())
            return true;
        s.CheckedAt = now;
        if (!s.Models.Damaged() && !s.Parts.Damaged() && !s.Models.ChangedOnDisk() &&
            !s.Parts.ChangedOnDisk())
            return true;
        CloseCatalogue();
    }

    if (FileIsMissing(s.ModelsPath)) {
        ShowFileMissing(s.ModelsPath);
        return false;
    }
    if (FileIsMissing(s.PartsPath)) {
        ShowFileMissing(s.PartsPath);
        return false;
    }

    MappedFile models;
    MappedFile parts;
    std::int32_t modelCount = 0;
    std::int32_t partCount = 0;
    if (!OpenRecordFile(s.ModelsPath, sizeof(ModelRecord), models, modelCount)) return false;
    if (!OpenRecordFile(s.PartsPath, sizeof(PartRecord), parts, partCount)) return false;

    s.Models = std::move(models);
    s.Parts = std::move(parts);
    g_read.Models = ViewOf(s.Models, modelCount);
    g_read.Parts = ViewOf(s.Parts, partCount);
    s.CatalogueOpen = true;
    s.CheckedAt = NowNs();
    return true;
}

void CloseCatalogue() {
    auto& s = State();
    g_read.Models = {};
    g_read.Parts = {};
    s.Models.Close();
    s.Parts.Close();
    s.CatalogueOpen = false;
}

bool CatalogueIsOpen() { return State().CatalogueOpen; }


std::int64_t RecordCountOf(std::uint64_t fileLength, std::uint32_t recordLength) {
    if (recordLength == 0) return 0;
    std::uint64_t whole = fileLength / recordLength;
    const std::uint64_t rest = fileLength % recordLength;
    // Nearest whole number, halves to even.
    if (rest * 2 > recordLength || (rest * 2 == recordLength && (whole & 1) != 0)) ++whole;
    return static_cast<std::int64_t>(whole);
}

std::uint64_t MaxRecordFileLength(std::uint32_t recordLength) {
    // INT32_MAX is odd: a half record more would round up past it.
    return static_cast<std::uint64_t>(INT32_MAX) * recordLength + recordLength / 2 - 1;
}

namespace detail {

// Initialised before anything runs: a read may come from any static initialiser.
constinit Readers g_read{{}, {}, BlankModel(), BlankPart()};

void ReadModelSlow(std::int32_t n, ModelRecord& rec, const char* proc) {
    ReadRecord(g_read.Models, g_read.Models.Count, n, rec, kBlankModel);
    if (ReadWentWrong(proc)) rec = kBlankModel;
}

void ReadPartSlow(std::int32_t n, PartRecord& rec, const char* proc) {
    ReadPartRecord(n, rec);
    if (ReadWentWrong(proc)) rec = kBlankPart;
}

}  // namespace detail

bool CatalogueReadFailed(const char* proc) { return ReadWentWrong(proc); }

const unsigned char* ModelsData() { return g_read.Models.Data; }
const unsigned char* PartsData() { return g_read.Parts.Data; }
std::uint64_t ModelsLength() { return g_read.Models.Length; }
std::uint64_t PartsLength() { return g_read.Parts.Length; }

const MappedFile* CatalogueFile(bool models) {
    auto& s = State();
    if (!s.CatalogueOpen) return nullptr;
    return models ? &s.Models : &s.Parts;
}

void ReportCatalogueCutShort(const char* procedure, bool models) {
    auto& s = State();
    const std::string path = models ? s.ModelsPath : s.PartsPath;
    CloseCatalogue();
    ReportError(procedure, 62, CutShortText(path));
}

int CompareKeys(std::string_view a, std::string_view b, bool prefixMode) {
    a = TrimSpaces(a);
    b = TrimSpaces(b);
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
        if (ca < cb) return -1;
        if (ca > cb) return 1;
    }
    if (prefixMode) return a.size() > b.size() ? 1 : 0;
    if (a.size() < b.size()) return -1;
    if (a.size() > b.size()) return 1;
    return 0;
}

void FindModels(std::string_view text, std::int32_t& Last, std::int32_t& First,
                std::int32_t& Count) {
    FindRecords(g_read.Models, g_read.Models.Count, g_read.CurModel, kBlankModel,
                &ModelRecord::MdlNmbr, text, Last, First, Count);
    if (ReadWentWrong("modLwInTl.FindModels")) {
        Count = 0;
        g_read.CurModel = kBlankModel;
    }
}

void FindParts(std::string_view text, std::int32_t& Last, std::int32_t& First,
               std::int32_t& Count) {
    FindRecords(g_read.Parts, g_read.Parts.Count, g_read.CurPart, kBlankPart, &PartRecord::PrtNmbr,
                text, Last, First, Count);
    if (ReadWentWrong("modLwInTl.FindParts")) {
        Count = 0;
        g_read.CurPart = kBlankPart;
    }
}

}  // namespace lw
