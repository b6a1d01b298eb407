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
// Whole-file passes (a check, a dump, lwcat's reverse scan, a price revision) read with
// FilePass instead, in large plain reads.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
// Returns the descriptor (close-on-exec) or -1 with problem set; the file's status in *status
// when asked for.
int OpenRegularFile(const std::string& path, FileProblem& problem, struct stat* status = nullptr);

// The whole of a regular file, at most maxBytes long; nullopt with problem set otherwise.
// With firstPartOnly a longer file is not refused: its first maxBytes are returned.
std::optional<std::string> ReadRegularFile(const std::string& path, std::uint64_t maxBytes,
                                           FileProblem& problem, bool firstPartOnly = false);

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;

    // Maps a regular file read-only for reads here and there (a whole pass reads it with
    // FilePass). An empty file maps to nothing (Data() is nullptr). A file longer than
    // maxLength is refused as too large before anything is mapped.
    bool Open(const std::string& path, FileProblem& problem, std::uint64_t maxLength = UINT64_MAX);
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

    // Copies length bytes from offset with plain reads, not through the map; false (nothing
    // meaningful copied) when the file has become shorter than that or cannot be read.
    bool ReadAt(std::uint64_t offset, void* into, std::size_t length) const;
    int Descriptor() const { return fd_; }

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

// One pass over the whole records of a file, or a stretch of them, from start to end in large
// plain reads, each piece handed over in one buffer. A partial last record is left to the
// caller.
//
// This is how whole-file work reads here: a process that reads a file once pays for each
// page of a fresh map on its first touch (the cost of a new page-table entry and of its
// translation), which on a virtual machine made the pass three to four times slower than
// `cat` of the same files, even with the map populated in advance; 1 MiB reads into a buffer
// that stays in the cache run at `cat`'s speed. A file cut short under the pass ends it with
// Failed() rather than a signal.
//
//   FilePass pass(path, sizeof(PartRecord), problem);
//   while (pass.Next()) for (std::size_t i = 0; i < pass.Records(); ++i) use(pass.Data() + i * 128);
//   if (pass.Failed()) ...
class FilePass {
public:
    static constexpr std::size_t kPieceBytes = 1u << 20;

    // Over a whole regular file (refused as with OpenRegularFile); Failed() if it cannot open.
    FilePass(const std::string& path, std::size_t recordLength, FileProblem& problem);
    // Over records [first, last] (from 1) of an open map's file, read through its descriptor.
    FilePass(const MappedFile& file, std::size_t recordLength, std::uint64_t first, std::uint64_t last);
    ~FilePass();
    FilePass(const FilePass&) = delete;
    FilePass& operator=(const FilePass&) = delete;

    // The next piece: false at the end, or when the file turned out shorter than it was.
    bool Next();
    const unsigned char* Data() const { return buffer_.data(); }
    std::size_t Records() const { return records_; }
    std::uint64_t FirstRecord() const { return firstRecord_; }  // record number of Data()
    bool Failed() const { return failed_; }
    std::uint64_t FileLength() const { return length_; }
    // One stretch of the file read on its own, outside the pass's order.
    bool ReadAt(std::uint64_t offset, void* into, std::size_t length) const;

private:
    int fd_ = -1;
    bool ownFd_ = false;
    std::size_t recordLength_;
    std::uint64_t offset_ = 0;  // of the next piece
    std::uint64_t end_ = 0;     // where the pass stops
    std::uint64_t length_ = 0;  // of the file when the pass began
    std::vector<unsigned char> buffer_;
    std::size_t records_ = 0;
    std::uint64_t firstRecord_ = 1;
    bool failed_ = false;
};

}  // namespace lw
