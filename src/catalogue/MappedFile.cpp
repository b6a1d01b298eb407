#include "catalogue/MappedFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>


namespace lw {

namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::int64_t MtimeNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// --- the SIGBUS guard --------------------------------------------------------------------
//
// A fixed table of the live maps, read by the handler without locks. A slot is claimed and
// released only outside the handler (on the thread that opens and closes maps); the handler
// reads begin/end and sets the damaged flag.

constexpr int kSlots = 64;

struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> damaged{false};
    std::atomic<bool> used{false};
};

Slot g_slots[kSlots];
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previous {};
std::once_flag g_installed;

void OnSigbus(int sig, siginfo_t* info, void* context) {
    const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& s : g_slots) {
        const std::uintptr_t begin = s.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = s.end.load(std::memory_order_acquire);
        if (begin == 0 || addr < begin || addr >= end) continue;
        // A page of our map is gone: put zeros in its place and let the read go on.
        void* page = reinterpret_cast<void*>(addr & ~(g_pageSize - 1));
        const int saved = errno;
        void* p = ::mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = saved;
        if (p != MAP_FAILED) {
            s.damaged.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    // Not ours (or beyond repair): whatever handled SIGBUS before us, else the default.
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(sig, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN &&
        g_previous.sa_handler != nullptr) {
        g_previous.sa_handler(sig);
        return;
    }
    // Back to the default: the faulting read runs again and ends the process as it would have.
    ::signal(SIGBUS, SIG_DFL);
}

void InstallHandler() {
    std::call_once(g_installed, [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page > 0) g_pageSize = static_cast<std::uintptr_t>(page);
        struct sigaction sa {};
        sa.sa_sigaction = OnSigbus;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGBUS, &sa, &g_previous);
    });
}

// Exactly length bytes from offset, or false (shorter file, read error).
bool ReadFully(int fd, std::uint64_t offset, void* into, std::size_t length) {
    auto* out = static_cast<unsigned char*>(into);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int ClaimSlot(const void* data, std::uint64_t length) {
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (!g_slots[i].used.compare_exchange_strong(expected, true)) continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(data);
        g_slots[i].damaged.store(false, std::memory_order_relaxed);
        g_slots[i].end.store(begin + length, std::memory_order_release);
        g_slots[i].begin.store(begin, std::memory_order_release);
        return i;
    }
    return -1;
}

void ReleaseSlot(int i) {
    if (i < 0) return;
    g_slots[i].begin.store(0, std::memory_order_release);
    g_slots[i].end.store(0, std::memory_order_release);
    g_slots[i].damaged.store(false, std::memory_order_relaxed);
    g_slots[i].used.store(false, std::memory_order_release);
}

}  // namespace

int OpenRegularFile(const std::string& path, FileProblem& problem, struct stat* status) {
    problem = {};
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        problem.Errno = errno;
        problem.Reason = std::strerror(errno);
        problem.Text = "cannot open " + Quoted(path) + ": " + problem.Reason;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        problem.Errno = errno;
        problem.Reason = std::strerror(errno);
        problem.Text = "cannot read " + Quoted(path) + ": " + problem.Reason;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        problem.NotRegular = true;
        problem.Reason = "is " + KindOf(st.st_mode) + ", not a regular file";
        problem.Text = Quoted(path) + " " + problem.Reason;
        ::close(fd);
        return -1;
    }
    // Regular files never block; reads should wait for the disk as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (status) *status = st;
    return fd;
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::uint64_t maxBytes,
                                           FileProblem& problem, bool firstPartOnly) {
    struct stat st {};
    const int fd = OpenRegularFile(path, problem, &st);
    if (fd < 0) return std::nullopt;
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes && !firstPartOnly) {
        problem.TooLarge = true;
        problem.Reason = "is too large (" + std::to_string(st.st_size) + " bytes; at most " +
                         std::to_string(maxBytes) + ")";
        problem.Text = Quoted(path) + " " + problem.Reason;
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(st.st_size, maxBytes)));
    char buffer[65536];
    while (true) {
        const std::uint64_t room = firstPartOnly ? maxBytes - bytes.size() : sizeof buffer;
        if (room == 0) break;
        const ssize_t n = ::read(fd, buffer, std::min<std::uint64_t>(sizeof buffer, room));
        if (n < 0) {
            if (errno == EINTR) continue;
            problem.Errno = errno;
            problem.Reason = std::strerror(errno);
            problem.Text = "cannot read " + Quoted(path) + ": " + problem.Reason;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) {  // grew while we read
            problem.TooLarge = true;
            problem.Reason = "is too large (more than " + std::to_string(maxBytes) + " bytes)";
            problem.Text = Quoted(path) + " " + problem.Reason;
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
}

MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        data_ = std::exchange(other.data_, nullptr);
        length_ = std::exchange(other.length_, 0);
        slot_ = std::exchange(other.slot_, -1);
        damaged_ = std::exchange(other.damaged_, nullptr);
        path_ = std::move(other.path_);
        dev_ = other.dev_;
        ino_ = other.ino_;
        mtimeNs_ = other.mtimeNs_;
    }
    return *this;
}

bool MappedFile::Open(const std::string& path, FileProblem& problem, std::uint64_t maxLength) {
    Close();
    struct stat st {};
    const int fd = OpenRegularFile(path, problem, &st);
    if (fd < 0) return false;
    const auto length = static_cast<std::uint64_t>(st.st_size);
    if (length > maxLength) {
        problem.TooLarge = true;
        problem.Reason = "is too large (" + std::to_string(length) + " bytes)";
        problem.Text = Quoted(path) + " " + problem.Reason;
        ::close(fd);
        return false;
    }
    const unsigned char* data = nullptr;
    int slot = -1;
    if (length > 0) {
        InstallHandler();
        void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            problem.Errno = errno;
            problem.TooLarge = errno == ENOMEM || errno == EOVERFLOW;
            problem.Reason = std::strerror(errno);
            problem.Text = "cannot map " + Quoted(path) + ": " + problem.Reason;
            ::close(fd);
            return false;
        }
        data = static_cast<const unsigned char*>(p);
        slot = ClaimSlot(data, length);
        if (slot < 0) {
            ::munmap(p, length);
            ::close(fd);
            problem.Errno = EMFILE;
            problem.Reason = "too many files mapped at once";
            problem.Text = "cannot map " + Quoted(path) + ": " + problem.Reason;
            return false;
        }
        ::madvise(p, length, MADV_RANDOM);  // probes far apart: no read-ahead around each
    }
    fd_ = fd;
    data_ = data;
    length_ = length;
    slot_ = slot;
    damaged_ = slot >= 0 ? &g_slots[slot].damaged : nullptr;
    path_ = path;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    mtimeNs_ = MtimeNs(st);
    return true;
}

void MappedFile::Close() {
    if (data_ != nullptr) {
        ReleaseSlot(slot_);
        ::munmap(const_cast<unsigned char*>(data_), length_);
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    data_ = nullptr;
    length_ = 0;
    slot_ = -1;
    damaged_ = nullptr;
    path_.clear();
}

bool MappedFile::ChangedOnDisk() const {
    if (fd_ < 0) return false;
    struct stat st {};
    // Gone from its folder: the map still holds the whole file, which is safe to read on.
    if (::stat(path_.c_str(), &st) != 0) return errno != ENOENT;
    return st.st_dev != dev_ || st.st_ino != ino_ ||
           static_cast<std::uint64_t>(st.st_size) != length_ || MtimeNs(st) != mtimeNs_;
}

bool MappedFile::ReadAt(std::uint64_t offset, void* into, std::size_t length) const {
    return ReadFully(fd_, offset, into, length);
}

// --- FilePass ------------------------------------------------------------------------------

FilePass::FilePass(const std::string& path, std::size_t recordLength, FileProblem& problem)
    : recordLength_(recordLength) {
    struct stat st {};
    fd_ = OpenRegularFile(path, problem, &st);
    if (fd_ < 0) {
        failed_ = true;
        return;
    }
    ownFd_ = true;
    length_ = static_cast<std::uint64_t>(st.st_size);
    end_ = length_ / recordLength_ * recordLength_;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FilePass::FilePass(const MappedFile& file, std::size_t recordLength, std::uint64_t first,
                   std::uint64_t last)
    : fd_(file.Descriptor()), recordLength_(recordLength), firstRecord_(first) {
    length_ = file.Length();
    offset_ = first >= 1 ? (first - 1) * recordLength : 0;
    end_ = std::min<std::uint64_t>(length_ / recordLength * recordLength, last * recordLength);
    if (fd_ < 0) end_ = offset_;
}

bool FilePass::ReadAt(std::uint64_t offset, void* into, std::size_t length) const {
    return ReadFully(fd_, offset, into, length);
}

FilePass::~FilePass() {
    if (ownFd_ && fd_ >= 0) ::close(fd_);
}

bool FilePass::Next() {
    firstRecord_ += records_;
    records_ = 0;
    if (failed_ || offset_ >= end_) return false;
    const std::size_t perPiece = std::max<std::size_t>(1, kPieceBytes / recordLength_) * recordLength_;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(perPiece, end_ - offset_));
    buffer_.resize(std::max(buffer_.size(), perPiece));
    if (!ReadFully(fd_, offset_, buffer_.data(), want)) {
        failed_ = true;  // the file is shorter than when the pass began, or cannot be read
        return false;
    }
    offset_ += want;
    records_ = want / recordLength_;
    return records_ > 0;
}

}  // namespace lw
