// Reading catalogue files without being fooled by what lies at their names.
//
// Only regular files are opened, and never in a way that can block: a FIFO, a device or a
// folder at a catalogue name is refused at once with a reason. A file read whole has a size
// limit, so a huge or sparse file is refused rather than swallowing the memory.
//
// MappedFile is a read-only map of one file that survives the file being truncated or
// replaced under it. The kernel answers a read of a page that no longer exists with SIGBUS;
// the handler installed here maps a page of zeros over the vanished one and marks the map
// damaged, so the read finishes with meaningless bytes instead of ending the process, and the
// owner checks Damaged() after each piece of work and reports an ordinary read error.
// ChangedOnDisk() notices a replaced, truncated or rewritten file before anything is read.
//
// For whole-file passes (a scan, a check, a dump, a price revision) the map asks the kernel
// for a range at once (WillRead) instead of taking one page fault per 4 KiB.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace lw {

// Why a file could not be opened or read. Errno is 0 where the refusal is ours (not a regular
// file, too large); Text is one line naming the file.
struct FileProblem {
    int Errno = 0;
    std::string Text;    // "cannot open '/x/Models': Permission denied"
    std::string Reason;  // the same without the file: "Permission denied"
    bool NotRegular = false;
    bool TooLarge = false;
};

// Opens path read-only, refusing anything that is not a regular file without blocking on it.
// Returns the descriptor (close-on-exec) or -1 with problem set.
int OpenRegularFile(const std::string& path, FileProblem& problem);

// The whole of a regular file, at most maxBytes long; nullopt with problem set otherwise.
// With firstPartOnly a longer file is not refused: its first maxBytes are returned.
std::optional<std::string> ReadRegularFile(const std::string& path, std::uint64_t maxBytes,
                                           FileProblem& problem, bool firstPartOnly = false);

class MappedFile {
public:
    enum class Access {
        Random,     // a few records here and there: pages come in as they are touched
        WholeFile,  // one pass from start to end: the kernel fills the map ahead of the reader
    };

    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;

    // Maps a regular file read-only. An empty file maps to nothing (Data() is nullptr). A file
    // longer than maxLength is refused as too large before anything is mapped.
    bool Open(const std::string& path, Access access, FileProblem& problem,
              std::uint64_t maxLength = UINT64_MAX);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    const unsigned char* Data() const { return data_; }
    std::uint64_t Length() const { return length_; }
    const std::string& Path() const { return path_; }

    // Some read met a page that had vanished (the file shrank under the map) or could not be
    // read; what was read since is meaningless. Stays set until the map is closed.
    // The flag behind Damaged(), for a reader that keeps its own view of the map.
    const std::atomic<bool>* DamagedFlag() const { return damaged_; }
    bool Damaged() const {
        return damaged_ != nullptr && damaged_->load(std::memory_order_acquire);
    }

    // The file at the path is no longer what was mapped: another file, another size or another
    // modification time. A file deleted from its folder is not a change: the map still holds
    // all of it. One stat call.
    bool ChangedOnDisk() const;

    // Asks the kernel to bring [offset, offset + length) in now, in large reads, and to map it.
    void WillRead(std::uint64_t offset, std::uint64_t length) const;

private:
    int fd_ = -1;
    const unsigned char* data_ = nullptr;
    std::uint64_t length_ = 0;
    int slot_ = -1;  // in the table the SIGBUS handler consults
    const std::atomic<bool>* damaged_ = nullptr;  // that slot's flag
    std::string path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::int64_t mtimeNs_ = 0;
};

}  // namespace lw
