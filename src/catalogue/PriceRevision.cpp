/*
 * Applies a price file to a Parts file through one Revision object whose Run calls its steps in a
 * fixed order. Open takes an exclusive flock on the Parts folder and opens both files, then
 * CheckTrailer and CheckRecords validate the whole price file. WriteCleared streams Parts into a
 * hidden temporary with prices zeroed, InsertPrices writes the prices into it through a shared
 * map, and Replace syncs it and renames it over Parts. Each step records its fault, step and
 * context in r_ and returns false, and Run stops at the first false. The destructor deletes the
 * temporary unless Replace cleared tempPath_, and the free functions share the temporary-name
 * prefix with the revision.
 */
#include "catalogue/PriceRevision.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <cstring>
#include <ctime>
#include <vector>

#include "catalogue/PriceFile.h"
#include "catalogue/Records.h"

namespace lw {

namespace {

using namespace std::chrono;

// Counted in Parts records: the buffer in WriteCleared holds this many records, and each chunk is
// read, cleared and written before the next one.
constexpr std::size_t kPartsChunkRecords = 32768;   // 4 MiB of Parts per read and write
// 52428 records of 20 bytes are 1,048,560 bytes; one vector of this many records is reused for
// every chunk of a pass.
constexpr std::size_t kPriceChunkRecords = 52428;   // about 1 MiB of price records per read

// Owns one descriptor and closes it on destruction. It cannot be copied, so a descriptor is never
// closed twice, and setting fd to -1 after a close keeps the destructor from closing it again.
struct FileHandle {
    int fd = -1;
    FileHandle() = default;
    explicit FileHandle(int f) : fd(f) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// The directory part of a path, used for the folder lock and the temporary: "a/b" gives "a", "/b"
// gives "/", and a bare name gives ".".
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// For a Parts file named P the prefix is ".P.revised-", and mkostemp appends six characters to it.
std::string TempPrefix(const std::string& partsName) { return "." + partsName + ".revised-"; }

// Reads up to size bytes at offset; the count read (short only at the end of the file), or
// -1 with errno set.
ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < size) {
        // pread leaves the descriptor's file offset untouched, and the loop goes on after a
        // partial read; a return of 0 is the end of the file.
        const ssize_t n = ::pread(fd, p + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Writes the whole buffer at the descriptor's current offset, retrying after EINTR and continuing
// after partial writes. Any other failure returns false with errno set.
bool WriteAll(int fd, const void* buffer, std::size_t size) {
    const auto* p = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Removes each entry of folder that IsRevisionTemporary accepts for partsName, and counts
// successful unlinks in removed when it is given. Unlink failures are ignored, and an unreadable
// folder removes nothing.
void RemoveStaleIn(const std::string& folder, const std::string& partsName, int* removed) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
        if (IsRevisionTemporary(e->d_name, partsName)) stale.emplace_back(e->d_name);
    }
    ::closedir(dir);
    // Names are collected and the directory closed before unlinking, so the listing is not read
    // while entries are being removed.
    for (const auto& name : stale) {
        if (::unlink((folder + "/" + name).c_str()) == 0 && removed != nullptr) ++*removed;
    }
}

// True when both stats give the same device, inode, size and modification time to the nanosecond.
// A file replaced by rename has another inode, and one rewritten in place normally has another
// mtime.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Date in the local time zone; tm_year counts from 1900 and tm_mon from 0, so both are shifted.
std::optional<year_month_day> LocalDate(time_t when) {
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr) return std::nullopt;
    return year_month_day{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                          day{static_cast<unsigned>(local.tm_mday)}};
}

// One revision run. The reference members point at RevisePrices' arguments, which outlive the
// temporary Revision made there.
class Revision {
public:
    Revision(const std::string& partsPath, const std::string& pricePath, const RevisionCallbacks& cb)
        : partsPath_(partsPath), pricePath_(pricePath), cb_(cb),
          folder_(FolderOf(partsPath)), partsName_(NameOf(partsPath)) {}

    // A run that did not reach the rename ends here with the map released and the temporary
    // deleted. The FileHandle members close afterwards, which also releases the folder lock.
    ~Revision() {
        if (map_ != nullptr) ::munmap(map_, mapLength_);
        temp_.Close();
        if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    }

    // Every check comes before the first write, so a refused price file never creates a temporary.
    // Converted leaves out the trailer: a 101-record price file applies 100 prices.
    RevisionResult Run() {
        if (!Open() || !CheckTrailer() || !CheckRecords()) return r_;
        Phase(RevisionPhase::Checked);
        if (!WriteCleared() || !InsertPrices() || !Replace()) return r_;
        r_.Converted = r_.PriceCount - 1;
        return r_;
    }

private:
    const std::string& partsPath_;
    const std::string& pricePath_;
    const RevisionCallbacks& cb_;
    std::string folder_;
    std::string partsName_;
    RevisionResult r_;
    // lock_ holds the flock on the folder for the whole run; parts_ and prices_ are read with
    // pread, and temp_ is the temporary being built.
    FileHandle lock_, parts_, prices_, temp_;
    // Taken through the open descriptors in Open; InsertPrices and Replace compare later stats
    // against these to notice a change.
    struct stat partsStat_ {}, pricesStat_ {};
    std::string tempPath_;
    void* map_ = nullptr;
    std::size_t mapLength_ = 0;

    void Phase(RevisionPhase p) {
        if (cb_.Phase) cb_.Phase(p);
    }
    void Progress(RevisionPhase p, std::int64_t done, std::int64_t total) {
        if (cb_.Progress) cb_.Progress(p, done, total);
    }

    // Records the fault and step and returns false, so a step can end with return Fail(...).
    bool Fail(RevisionFault fault, int step) {
        r_.Fault = fault;
        r_.Step = step;
        return false;
    }
    // Adds the errno, operation and path that Describe's Io message uses; err defaults to errno as
    // it stands at the call.
    bool FailIo(int step, const std::string& op, const std::string& path, int err = errno) {
        r_.Errno = err;
        r_.Operation = op;
        r_.Path = path;
        return Fail(RevisionFault::Io, step);
    }

    // Step 1: the folder lock, both files, their sizes.
    bool Open() {
        // The exclusive, non-blocking flock on the folder's own descriptor makes a second revision
        // of the same folder fail at once with Busy instead of waiting.
        lock_.fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock_.fd < 0) return FailIo(1, "open the folder", folder_);
        if (::flock(lock_.fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return Fail(RevisionFault::Busy, 1);
            return FailIo(1, "lock the folder", folder_);
        }
        // Leftovers are removed only while the lock is held, so one revision never deletes another
        // running revision's temporary.
        RemoveStaleIn(folder_, partsName_, nullptr);

        struct stat st {};
        // The stat by path tells a missing file apart from other failures. The regular-file test
        // is repeated with fstat on the opened descriptor, because that descriptor is what the
        // later reads use.
        if (::stat(pricePath_.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                r_.Path = pricePath_;
                return Fail(RevisionFault::PriceFileMissing, 1);
            }
            return FailIo(1, "look at", pricePath_);
        }
        r_.Path = pricePath_;
        if (!S_ISREG(st.st_mode)) return Fail(RevisionFault::PriceFileNotAFile, 1);
        // Never block on a pipe put in the file's place between the look and the open.
        prices_.fd = ::open(pricePath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (prices_.fd < 0) return FailIo(1, "open", pricePath_);
        if (::fstat(prices_.fd, &pricesStat_) != 0) return FailIo(1, "look at", pricePath_);
        if (!S_ISREG(pricesStat_.st_mode)) return Fail(RevisionFault::PriceFileNotAFile, 1);
        // Whole records only: a 45-byte price file counts 2 records and its last 5 bytes are
        // ignored. Fewer than 20 bytes give 0 records, which is refused because there is no
        // trailer.
        r_.PriceCount = static_cast<std::int64_t>(pricesStat_.st_size) /
                        static_cast<std::int64_t>(PriceRecordLength);
        if (r_.PriceCount < 1) return Fail(RevisionFault::PriceFileTooShort, 1);

        // r_.Path is set before each check that may fail, so the fault names the right file; it is
        // cleared once both files are open.
        r_.Path = partsPath_;
        if (::stat(partsPath_.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return Fail(RevisionFault::PartsMissing, 1);
            return FailIo(1, "look at", partsPath_);
        }
        if (!S_ISREG(st.st_mode)) return Fail(RevisionFault::PartsNotAFile, 1);
        parts_.fd = ::open(partsPath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (parts_.fd < 0) return FailIo(1, "open", partsPath_);
        if (::fstat(parts_.fd, &partsStat_) != 0) return FailIo(1, "look at", partsPath_);
        if (!S_ISREG(partsStat_.st_mode)) return Fail(RevisionFault::PartsNotAFile, 1);
        // Integer division, so a trailing partial record is not counted.
        r_.PartsCount = static_cast<std::int64_t>(partsStat_.st_size) /
                        static_cast<std::int64_t>(sizeof(PartRecord));
        r_.Path.clear();
        return true;
    }

    // Step 2: the trailer names this Parts edition.
    bool CheckTrailer() {
        PriceTrailer trailer{};
        // The trailer is the last whole record: with PriceCount 3 it starts at byte 40.
        const off_t at = static_cast<off_t>((r_.PriceCount - 1) * PriceRecordLength);
        const ssize_t got = ReadAt(prices_.fd, &trailer, sizeof trailer, at);
        if (got < 0) return FailIo(2, "read", pricePath_);
        // A short read means the file shrank after the fstat in Open.
        if (got != static_cast<ssize_t>(sizeof trailer)) {
            r_.Path = pricePath_;
            return Fail(RevisionFault::Changed, 2);
        }
        // Currency holds ten-thousandths, so a count of 5000 is stored as 50000000; the remainder
        // test below refuses any fractional count.
        r_.TrailerCount = trailer.PartsCount.raw / 10000;
        const auto made = TrailerDate(trailer.PartsDate);
        if (!made) {
            r_.Path = pricePath_;
            return Fail(RevisionFault::BadTrailerDate, 2);
        }
        // The Parts edition's date is its modification date in local time. When that cannot be
        // computed, only the count is compared.
        const auto partsDate = LocalDate(partsStat_.st_mtim.tv_sec);
        const bool countDiffers =
            trailer.PartsCount.raw % 10000 != 0 || r_.TrailerCount != r_.PartsCount;
        // A file made for a later edition than the one installed (by at least a day).
        const bool later = partsDate && sys_days(*made) - sys_days(*partsDate) >= days{1};
        // A trailer dated one day after the Parts file's modification day is refused. A trailer
        // dated that day or any earlier day passes if its count matches.
        if (countDiffers || later) return Fail(RevisionFault::DifferentVersion, 2);
        return true;
    }

    // Every price record names a Parts record; read in large pieces. On the second pass a bad
    // record is no longer a refusal of the file but the file changing underneath.
    template <typename Each>
    bool ForEachPriceRecord(int step, bool second, Each each) {
        // Every record before the trailer, numbered from 1 as from + i + 1.
        const std::int64_t count = r_.PriceCount - 1;
        std::vector<PriceRecord> chunk(kPriceChunkRecords);
        for (std::int64_t from = 0; from < count;) {
            const std::int64_t n = std::min<std::int64_t>(count - from, kPriceChunkRecords);
            const std::size_t bytes = static_cast<std::size_t>(n) * PriceRecordLength;
            const ssize_t got = ReadAt(prices_.fd, chunk.data(), bytes,
                                       static_cast<off_t>(from * PriceRecordLength));
            if (got < 0) return FailIo(step, "read", pricePath_);
            // Both passes read the same byte ranges, so a short read means the file is now shorter
            // than when it was measured.
            if (got != static_cast<ssize_t>(bytes)) {
                r_.Path = pricePath_;
                return Fail(RevisionFault::Changed, step);
            }
            for (std::int64_t i = 0; i < n; ++i) {
                const std::int32_t target = chunk[static_cast<std::size_t>(i)].PrtRcrdNmbr;
                // Each target is checked before each is called, so InsertPrices never writes
                // outside the map.
                if (target < 1 || target > r_.PartsCount) {
                    r_.BadPriceRecord = from + i + 1;
                    r_.BadPartRecord = target;
                    r_.Path = pricePath_;
                    return Fail(second ? RevisionFault::Changed : RevisionFault::BadRecord, 4);
                }
                each(from + i + 1, chunk[static_cast<std::size_t>(i)]);
            }
            from += n;
        }
        return true;
    }

    bool CheckRecords() {
        // This first pass only validates, so a bad record is reported before any temporary exists.
        return ForEachPriceRecord(4, false, [](std::int64_t, const PriceRecord&) {});
    }

    // Step 3: Parts copied into the temporary with every price cleared.
    bool WriteCleared() {
        std::string pattern = folder_ + "/" + TempPrefix(partsName_) + "XXXXXX";
        // mkostemp replaces the six X's and creates the file exclusively. The name is stored at
        // once so the destructor removes the file if a later step fails, and the temporary then
        // takes Parts' permission bits because the rename makes it Parts.
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return FailIo(3, "create a file in", folder_);
        temp_.fd = fd;
        tempPath_ = pattern;
        ::fchmod(fd, partsStat_.st_mode & 07777);

        Phase(RevisionPhase::Zeroing);
        const std::int64_t total = r_.PartsCount;
        const auto length = static_cast<std::uint64_t>(partsStat_.st_size);
        std::vector<unsigned char> buffer(kPartsChunkRecords * sizeof(PartRecord));
        std::uint64_t offset = 0;
        std::int64_t record = 0;
        // Parts is copied chunk by chunk in order, so WriteAll's sequential writes land at the
        // same offsets that were read.
        while (offset < length) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - offset));
            const ssize_t got = ReadAt(parts_.fd, buffer.data(), want, static_cast<off_t>(offset));
            if (got < 0) return FailIo(3, "read", partsPath_);
            if (static_cast<std::size_t>(got) != want) {
                r_.Path = partsPath_;
                return Fail(RevisionFault::Changed, 3);
            }
            // Only whole records are cleared; a trailing partial record, which PartsCount does not
            // count, is copied unchanged.
            const std::size_t whole = want / sizeof(PartRecord);
            for (std::size_t i = 0; i < whole; ++i) {
                // Three eight-byte prices from offset 38 span bytes 38 to 61, which covers the
                // cost, list and third price of each record.
                std::memset(buffer.data() + i * sizeof(PartRecord) + CostPriceOffset, 0,
                            3 * sizeof(Currency));
                if (++record % 1000 == 0) Progress(RevisionPhase::Zeroing, record, total);
            }
            if (!WriteAll(temp_.fd, buffer.data(), want)) return FailIo(3, "write", tempPath_);
            offset += want;
        }
        Progress(RevisionPhase::Zeroing, total, total);
        Phase(RevisionPhase::Zeroed);
        return true;
    }

    // Step 4: each price written into the record it names, in the mapped temporary.
    bool InsertPrices() {
        Phase(RevisionPhase::Inserting);
        const std::int64_t total = r_.PriceCount;
        // An empty Parts file is not mapped, since mmap refuses length 0. Every price record is
        // then out of range, and CheckRecords has already refused it.
        mapLength_ = static_cast<std::size_t>(partsStat_.st_size);
        if (mapLength_ > 0) {
            // MAP_SHARED so the stores reach the temporary file that Replace syncs and renames.
            void* p = ::mmap(nullptr, mapLength_, PROT_READ | PROT_WRITE, MAP_SHARED, temp_.fd, 0);
            if (p == MAP_FAILED) {
                mapLength_ = 0;
                return FailIo(4, "map", tempPath_);
            }
            map_ = p;
        }
        auto* base = static_cast<unsigned char*>(map_);
        // This second pass applies records in file order, so when two records name the same part
        // the later one's prices remain. PrtRcrdNmbr 3 writes into the record at 2 ×
        // sizeof(PartRecord), with cost at +38 and list at +46; the third price stays cleared.
        const bool ok = ForEachPriceRecord(4, true, [&](std::int64_t n, const PriceRecord& rec) {
            unsigned char* part = base + static_cast<std::size_t>(rec.PrtRcrdNmbr - 1) * sizeof(PartRecord);
            std::memcpy(part + ListPriceOffset, &rec.ListPrice, sizeof(Currency));
            std::memcpy(part + CostPriceOffset, &rec.CostPrice, sizeof(Currency));
            if (n % 400 == 0) Progress(RevisionPhase::Inserting, n, total);
        });
        if (!ok) return false;
        Progress(RevisionPhase::Inserting, total, total);
        // The price file must be unchanged since Open, or the prices just applied could mix two
        // versions of it.
        struct stat now {};
        if (::fstat(prices_.fd, &now) != 0) return FailIo(4, "look at", pricePath_);
        if (!SameFile(now, pricesStat_)) {
            r_.Path = pricePath_;
            return Fail(RevisionFault::Changed, 4);
        }
        // map_ is cleared after unmapping so the destructor does not unmap it again.
        if (map_ != nullptr && ::munmap(map_, mapLength_) != 0) return FailIo(4, "unmap", tempPath_);
        map_ = nullptr;
        Phase(RevisionPhase::Inserted);
        return true;
    }

    // Step 5: on disk, then in place by one rename, unless Parts changed meanwhile.
    bool Replace() {
        // The data reaches the disk before the rename, so a crash after the rename cannot expose
        // an incomplete temporary. A failing close is reported too, because it can carry a delayed
        // write error; fd becomes -1 either way so the handle does not close it again.
        if (::fsync(temp_.fd) != 0) return FailIo(5, "write", tempPath_);
        if (::close(temp_.fd) != 0) {
            temp_.fd = -1;
            return FailIo(5, "write", tempPath_);
        }
        temp_.fd = -1;
        Phase(RevisionPhase::Synced);
        struct stat now {};
        // Parts is checked again just before the rename. If it was replaced or rewritten after
        // Open, the rename would discard that change, so the run stops and the destructor deletes
        // the temporary.
        if (::stat(partsPath_.c_str(), &now) != 0) return FailIo(5, "look at", partsPath_);
        if (!SameFile(now, partsStat_)) {
            r_.Path = partsPath_;
            return Fail(RevisionFault::Changed, 5);
        }
        if (::rename(tempPath_.c_str(), partsPath_.c_str()) != 0) return FailIo(5, "replace", partsPath_);
        // Cleared so the destructor does not unlink the file that is now Parts.
        tempPath_.clear();
        Phase(RevisionPhase::Replaced);
        ::fsync(lock_.fd);  // the rename made durable; nothing to undo if this fails
        return true;
    }
};

}  // namespace

bool IsRevisionTemporary(const std::string& name, const std::string& partsName) {
    const std::string prefix = TempPrefix(partsName);
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

RevisionResult RevisePrices(const std::string& partsPath, const std::string& pricePath,
                            const RevisionCallbacks& callbacks) {
    // The Revision lives only for this call, so its reference members stay valid.
    return Revision(partsPath, pricePath, callbacks).Run();
}

int RemoveStaleRevisionFiles(const std::string& partsPath) {
    const std::string folder = FolderOf(partsPath);
    FileHandle lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // When the folder cannot be opened or another revision holds the lock, nothing is removed and
    // 0 is returned. The lock is released when lock goes out of scope.
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) return 0;
    int removed = 0;
    RemoveStaleIn(folder, NameOf(partsPath), &removed);
    return removed;
}

std::string RevisionResult::Describe() const {
    const auto number = [](std::int64_t n) { return std::to_string(n); };
    // Path, Operation and the counts are filled only by the step that failed and only for the
    // faults that use them.
    switch (Fault) {
        case RevisionFault::None:
            return "converted " + number(Converted) + " part listings";
        case RevisionFault::PriceFileMissing:
            return "there is no price file '" + Path + "'";
        case RevisionFault::PriceFileNotAFile:
            return "'" + Path + "' is not an ordinary file";
        case RevisionFault::PriceFileTooShort:
            return "the price file '" + Path + "' is shorter than one record (" +
                   number(static_cast<std::int64_t>(PriceRecordLength)) + " bytes)";
        case RevisionFault::PartsMissing:
            return "there is no Parts file '" + Path + "'";
        case RevisionFault::PartsNotAFile:
            return "'" + Path + "' is not an ordinary file";
        case RevisionFault::BadTrailerDate:
            return "the price file's last record holds no valid date";
        case RevisionFault::DifferentVersion:
            return "the price file was made for a different edition of the Parts file (it names " +
                   number(TrailerCount) + " records and its date; this Parts file has " +
                   number(PartsCount) + " records)";
        case RevisionFault::BadRecord:
            return "price record " + number(BadPriceRecord) + " names part record " +
                   number(BadPartRecord) + ", outside 1 to " + number(PartsCount) +
                   "; nothing was changed";
        case RevisionFault::Busy:
            return "another price revision of this catalogue is running";
        case RevisionFault::Changed:
            return "'" + Path + "' changed while the revision ran; nothing was changed";
        case RevisionFault::Io:
            return "cannot " + Operation + " '" + Path + "': " + std::strerror(Errno);
    }
    // Reached only for a value outside the listed enumerators.
    return "failed";
}

}  // namespace lw
