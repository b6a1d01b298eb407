#include "catalogue/modLwInTl.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <iostream>
#include <type_traits>
#include <utility>

namespace lw {

namespace {

// One read-only map of a record file. An empty file maps to nothing.
struct MappedFile {
    int fd = -1;
    const unsigned char* data = nullptr;
    std::uint64_t length = 0;

    void Close() {
        if (data != nullptr) munmap(const_cast<unsigned char*>(data), length);
        if (fd >= 0) ::close(fd);
        fd = -1;
        data = nullptr;
        length = 0;
    }
};

struct CatalogueState {
    std::string ModelsPath;
    std::string PartsPath;
    CatalogueHooks Hooks;
    bool CatalogueOpen = false;
    MappedFile Models;
    MappedFile Parts;
    std::int32_t ModelCount = 0;
    std::int32_t PartCount = 0;
    ModelRecord CurModel = BlankModel();
    PartRecord CurPart = BlankPart();
};

CatalogueState& State() {
    static CatalogueState state;
    return state;
}

void ShowMessage(const std::string& title, const std::string& text) {
    auto& hooks = State().Hooks;
    if (hooks.ShowMessage) {
        hooks.ShowMessage(title, text);
    } else {
        std::cerr << title << ": " << text << '\n';
    }
}

void ReportError(int number, const std::string& description) {
    static const std::string kProc = "modLwInTl.OpenPartsLookupFiles";
    auto& hooks = State().Hooks;
    if (hooks.ReportError) {
        hooks.ReportError(kProc, number, description);
    } else {
        std::cerr << kProc << ": error " << number << ": " << description << '\n';
    }
}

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

// False when the path names no existing regular file (a folder is no file either).
// Any other failure to look is left for the open to report.
bool FileIsMissing(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    return S_ISDIR(st.st_mode);
}

void ShowFileMissing(const std::string& path) {
    ShowMessage("File Missing", "Unable to locate the file '" + path + "'.\n\n" +
                                    "This is essential for Lookwise operation.");
}

// Opens and maps one file read-only; reports and returns false on failure.
bool OpenMapped(const std::string& path, MappedFile& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const auto [number, text] = ClassicError(errno);
        ReportError(number, text);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const auto [number, text] = ClassicError(errno);
        ::close(fd);
        ReportError(number, text);
        return false;
    }
    out.fd = fd;
    out.length = static_cast<std::uint64_t>(st.st_size);
    if (out.length > 0) {
        void* p = ::mmap(nullptr, out.length, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            const auto [number, text] = ClassicError(errno);
            out.data = nullptr;
            out.Close();
            ReportError(number, text);
            return false;
        }
        out.data = static_cast<const unsigned char*>(p);
    }
    return true;
}

// Copies record n of a mapped file into rec. Outside 1..count the record stays blank;
// a partial last record keeps the bytes that exist and blank for the rest.
template <typename Record>
void ReadRecord(const MappedFile& file, std::int32_t count, std::int32_t n, Record& rec,
                const Record& blank) {
    rec = blank;
    if (n < 1 || n > count || file.data == nullptr) return;
    const std::uint64_t offset = static_cast<std::uint64_t>(n - 1) * sizeof(Record);
    if (offset >= file.length) return;
    const std::uint64_t avail = std::min<std::uint64_t>(sizeof(Record), file.length - offset);
    std::memcpy(&rec, file.data + offset, avail);
}

template <typename Record, std::size_t KeyWidth>
void FindRecords(const MappedFile& file, std::int32_t count, Record& buffer,
                 char (Record::*key)[KeyWidth], std::string_view text, std::int32_t& Last,
                 std::int32_t& First, std::int32_t& Count) {
    static const Record kBlank = [] {
        if constexpr (std::is_same_v<Record, ModelRecord>) {
            return BlankModel();
        } else {
            return BlankPart();
        }
    }();
    if (text.empty()) {
        Count = 0;
        return;
    }
    auto compareAt = [&](std::int32_t mid) {
        ReadRecord(file, count, mid, buffer, kBlank);
        return CompareKeys(text, Untrimmed(buffer.*key), true);
    };

    // The first bisection also learns where the matches can begin: every probe that sorted
    // before the text is a lower bound for the second one, and the first probe that matched
    // an upper bound. On a sorted file the second bisection then finds the same First while
    // reading only the records around the start of the range, which is what keeps a keystroke
    // at a handful of page touches on a large catalogue.
    std::int32_t low = 1;
    std::int32_t high = count;
    std::int32_t before = 1;
    std::int32_t firstMatch = std::numeric_limits<std::int32_t>::max();
    while (high - low >= 2) {
        const std::int32_t mid = low + (high - low) / 2;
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
        ReadRecord(file, count, First, buffer, kBlank);
        const std::string_view stored = Untrimmed(buffer.*key);
        const std::string_view lead = stored.substr(0, std::min(stored.size(), text.size()));
        // A file with no records at all has no record 1 to report, even for a text
        // of spaces that its blank stand-in would begin with.
        if (First > count || lead != text) Count = 0;
    }
}

}  // namespace

void SetCataloguePaths(std::string modelsPath, std::string partsPath) {
    State().ModelsPath = std::move(modelsPath);
    State().PartsPath = std::move(partsPath);
}

void SetCatalogueHooks(CatalogueHooks hooks) { State().Hooks = std::move(hooks); }

bool OpenPartsLookupFiles() {
    auto& s = State();
    if (s.CatalogueOpen) return true;

    if (FileIsMissing(s.ModelsPath)) {
        ShowFileMissing(s.ModelsPath);
        return false;
    }
    if (FileIsMissing(s.PartsPath)) {
        ShowFileMissing(s.PartsPath);
        return false;
    }

    MappedFile models;
    if (!OpenMapped(s.ModelsPath, models)) return false;
    MappedFile parts;
    if (!OpenMapped(s.PartsPath, parts)) {
        models.Close();
        return false;
    }

    const std::int64_t modelCount = RecordCountOf(models.length, sizeof(ModelRecord));
    const std::int64_t partCount = RecordCountOf(parts.length, sizeof(PartRecord));
    if (modelCount > INT32_MAX || partCount > INT32_MAX) {
        models.Close();
        parts.Close();
        ReportError(75, "Path/File access error");
        return false;
    }
    s.Models = models;
    s.Parts = parts;
    s.ModelCount = static_cast<std::int32_t>(modelCount);
    s.PartCount = static_cast<std::int32_t>(partCount);
    s.CatalogueOpen = true;
    return true;
}

void CloseCatalogue() {
    auto& s = State();
    s.Models.Close();
    s.Parts.Close();
    s.ModelCount = 0;
    s.PartCount = 0;
    s.CatalogueOpen = false;
}

bool CatalogueIsOpen() { return State().CatalogueOpen; }

std::int32_t ModelCount() { return State().ModelCount; }
std::int32_t PartCount() { return State().PartCount; }

std::int64_t RecordCountOf(std::uint64_t fileLength, std::uint32_t recordLength) {
    if (recordLength == 0) return 0;
    std::uint64_t whole = fileLength / recordLength;
    const std::uint64_t rest = fileLength % recordLength;
    // Nearest whole number, halves to even.
    if (rest * 2 > recordLength || (rest * 2 == recordLength && (whole & 1) != 0)) ++whole;
    return static_cast<std::int64_t>(whole);
}

ModelRecord& CurModel() { return State().CurModel; }
PartRecord& CurPart() { return State().CurPart; }

void ReadModel(std::int32_t n) {
    static const ModelRecord kBlank = BlankModel();
    auto& s = State();
    ReadRecord(s.Models, s.ModelCount, n, s.CurModel, kBlank);
}

void ReadPart(std::int32_t n) {
    static const PartRecord kBlank = BlankPart();
    auto& s = State();
    ReadRecord(s.Parts, s.PartCount, n, s.CurPart, kBlank);
}

void PeekModel(std::int32_t n, ModelRecord& rec) {
    static const ModelRecord kBlank = BlankModel();
    auto& s = State();
    ReadRecord(s.Models, s.ModelCount, n, rec, kBlank);
}

void PeekPart(std::int32_t n, PartRecord& rec) {
    static const PartRecord kBlank = BlankPart();
    auto& s = State();
    ReadRecord(s.Parts, s.PartCount, n, rec, kBlank);
}

const unsigned char* ModelsData() { return State().Models.data; }
const unsigned char* PartsData() { return State().Parts.data; }
std::uint64_t ModelsLength() { return State().Models.length; }
std::uint64_t PartsLength() { return State().Parts.length; }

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
    auto& s = State();
    FindRecords(s.Models, s.ModelCount, s.CurModel, &ModelRecord::MdlNmbr, text, Last, First,
                Count);
}

void FindParts(std::string_view text, std::int32_t& Last, std::int32_t& First,
               std::int32_t& Count) {
    auto& s = State();
    FindRecords(s.Parts, s.PartCount, s.CurPart, &PartRecord::PrtNmbr, text, Last, First, Count);
}

}  // namespace lw
