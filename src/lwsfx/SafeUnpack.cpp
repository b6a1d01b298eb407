/*
 * Unpacks a tar archive, read from a byte range of a file descriptor, into a target folder in two
 * passes over the same range. CheckArchive reads every header without writing and refuses the
 * whole archive at the first name, entry kind or file/folder clash it does not allow; it also
 * totals the file bytes for progress. UnpackArchive then reads the range again from its start. A
 * Writer makes folders without following links and writes each regular file to a synced temporary
 * beside its place. Only when every entry is written does PutInPlace rename the temporaries over
 * their final names, and the Writer's destructor unlinks any temporary still pending.
 */
#include "lwsfx/SafeUnpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace lwsfx {

namespace {

// ---- Reading the archive out of a stretch of the file -------------------------------------

struct Stretch {
    // Borrowed; the read callbacks use pread only, so the descriptor's own file position is
    // neither used nor moved.
    int fd;
    std::uint64_t offset;
    std::uint64_t length;
    // Bytes already handed to libarchive, counted from offset; never exceeds length.
    std::uint64_t pos = 0;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(1 << 16);
    // Set when a read fails or the file ends before offset + length, so callers can report it
    // after their loops.
    bool failed = false;
};

// Read callback: hands libarchive up to 64 KiB from offset + pos, retrying on EINTR. Returning 0
// once length bytes are consumed is libarchive's end of data. A zero-byte read before then means
// the file is shorter than the range, so it counts as a failure.
la_ssize_t ReadStretch(struct archive* a, void* data, const void** out) {
    auto* s = static_cast<Stretch*>(data);
    const std::uint64_t left = s->length - s->pos;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, s->buffer.size()));
    if (want == 0) return 0;
    ssize_t n;
    do {
        n = ::pread(s->fd, s->buffer.data(), want, static_cast<off_t>(s->offset + s->pos));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        s->failed = true;
        archive_set_error(a, EIO, "the update file could not be read");
        return -1;
    }
    s->pos += static_cast<std::uint64_t>(n);
    *out = s->buffer.data();
    return n;
}

// Skip callback: only moves pos, clamped to what is left. With 100 bytes left and a request of
// 4096 it returns 100, so pos never passes length.
la_int64_t SkipStretch(struct archive*, void* data, la_int64_t request) {
    auto* s = static_cast<Stretch*>(data);
    const std::uint64_t left = s->length - s->pos;
    const std::uint64_t skip = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(request));
    s->pos += skip;
    return static_cast<la_int64_t>(skip);
}

// Lets ArchivePtr free the reader on every return path, including early refusals.
struct ArchiveCloser {
    void operator()(struct archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveCloser>;

// Only tar, and only compressions built into the library: nothing that would start an
// outside program on the archive's bytes.
ArchivePtr OpenArchive(Stretch& s, std::string& error) {
    ArchivePtr a(archive_read_new());
    archive_read_support_format_tar(a.get());
    archive_read_support_format_gnutar(a.get());
    archive_read_support_filter_none(a.get());
    archive_read_support_filter_gzip(a.get());
    archive_read_support_filter_xz(a.get());
    archive_read_support_filter_zstd(a.get());
    archive_read_support_filter_bzip2(a.get());
    // No open or close callbacks, so the descriptor stays the caller's; the Stretch is used by
    // address and must outlive the returned reader.
    if (archive_read_open2(a.get(), &s, nullptr, ReadStretch, SkipStretch, nullptr) != ARCHIVE_OK) {
        const char* e = archive_error_string(a.get());
        error = e ? e : "unknown format";
        return nullptr;
    }
    return a;
}

std::string ArchiveError(struct archive* a) {
    const char* e = archive_error_string(a);
    return e ? e : "unknown error";
}

// ---- Names --------------------------------------------------------------------------------

// Splits an entry name into its parts relative to the target. Returns why it is refused, or
// an empty text.
std::string SplitName(const char* raw, std::vector<std::string>& parts) {
    // Splits on '/' and drops empty and "." parts, so "a/./b//c/" gives a, b, c and "./" gives no
    // parts. A ".." anywhere refuses the name; a leading '/' is refused before splitting.
    parts.clear();
    if (!raw || !*raw) return "an entry without a name";
    const std::string name(raw);
    if (name.front() == '/') return "an absolute path";
    std::size_t start = 0;
    // Runs while start <= size so the last part, after the final slash, is also examined; start
    // becomes size + 1 after it.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        const std::string part = name.substr(start, slash - start);
        if (part == "..") return "a path leading out of the folder";
        if (!part.empty() && part != ".") parts.push_back(part);
        start = slash + 1;
    }
    return {};
}

// Joins the first count parts with '/'; count is clamped to parts.size(). Join({a,b,c}, 2) is
// "a/b". These strings are the keys of the folder and file sets and of Writer::dirs_.
std::string Join(const std::vector<std::string>& parts, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i) s += '/';
        s += parts[i];
    }
    return s;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Only reached for refused kinds, to name them in messages.
std::string KindOf(mode_t type) {
    switch (type) {
        case AE_IFLNK: return "a symbolic link";
        case AE_IFCHR: return "a character device";
        case AE_IFBLK: return "a block device";
        case AE_IFIFO: return "a FIFO";
        case AE_IFSOCK: return "a socket";
        default: return "an entry of an unknown kind";
    }
}

// ---- The plan: what the archive holds, checked before anything is written -------------------

struct Plan {
    // Sum of the declared sizes of regular files; the total passed to progress.
    std::uint64_t fileBytes = 0;
    // Counts every regular entry, duplicates included, for the partly-done message.
    int files = 0;
};

UnpackResult Refused(UnpackStatus status, std::string message) {
    UnpackResult r;
    r.status = status;
    r.message = std::move(message);
    return r;
}

// A full pass over the archive that writes nothing. It returns Done only when every entry is a
// regular file or folder with an acceptable name, and no path is both a file and a folder.
UnpackResult CheckArchive(int fd, std::uint64_t offset, std::uint64_t length, Plan& plan) {
    const std::string nothing = " Nothing was unpacked.";
    Stretch s{fd, offset, length};
    std::string error;
    ArchivePtr a = OpenArchive(s, error);
    if (!a) return Refused(UnpackStatus::Damaged, "The update's archive cannot be read: " + error + "." + nothing);

    std::set<std::string> files;
    std::set<std::string> folders;
    std::vector<std::string> parts;
    for (;;) {
        struct archive_entry* e = nullptr;
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) break;
        // Warnings are tolerated; only failed and fatal results refuse the archive.
        if (r < ARCHIVE_WARN)
            return Refused(UnpackStatus::Damaged,
                           "The update's archive is damaged: " + ArchiveError(a.get()) + "." + nothing);
        const char* raw = archive_entry_pathname(e);
        const std::string shown = raw ? raw : "";
        const std::string why = SplitName(raw, parts);
        if (!why.empty())
            return Refused(UnpackStatus::Unsafe, "The update holds " + Quoted(shown) + ", " + why +
                                                     ", which is not unpacked." + nothing);
        const mode_t type = archive_entry_filetype(e);
        // A hard link is refused whatever kind it reports.
        if (archive_entry_hardlink(e))
            return Refused(UnpackStatus::Unsafe, "The update holds " + Quoted(shown) +
                                                     ", a hard link, which is not unpacked." + nothing);
        if (type == AE_IFDIR) {
            // A folder entry with no parts, such as "./", is the target itself and needs nothing.
            if (!parts.empty()) folders.insert(Join(parts, parts.size()));
        } else if (type == AE_IFREG) {
            if (parts.empty())
                return Refused(UnpackStatus::Unsafe, "The update holds " + Quoted(shown) +
                                                         ", a file without a name." + nothing);
            files.insert(Join(parts, parts.size()));
            const la_int64_t size = archive_entry_size(e);
            // A negative (unknown) size counts as zero bytes.
            plan.fileBytes += size > 0 ? static_cast<std::uint64_t>(size) : 0;
            ++plan.files;
            // Records every ancestor: "a/b/c" adds "a" and "a/b", so a file named "a" elsewhere is
            // caught below.
            for (std::size_t i = 1; i < parts.size(); ++i) folders.insert(Join(parts, i));
        } else {
            return Refused(UnpackStatus::Unsafe, "The update holds " + Quoted(shown) + ", " +
                                                     KindOf(type) + ", which is not unpacked." + nothing);
        }
        // Data is passed over, through SkipStretch where possible, so this pass writes nothing.
        if (archive_read_data_skip(a.get()) < ARCHIVE_WARN)
            return Refused(UnpackStatus::Damaged,
                           "The update's archive is damaged: " + ArchiveError(a.get()) + "." + nothing);
    }
    // A failed read of the range refuses the archive even when the header loop reached its end.
    if (s.failed)
        return Refused(UnpackStatus::Damaged, "The update file could not be read." + nothing);
    // Compared only after all entries, since a file and a folder of the same path may come in
    // either order.
    for (const std::string& f : files)
        if (folders.count(f))
            return Refused(UnpackStatus::Unsafe, "The update holds " + Quoted(f) +
                                                     " both as a file and as a folder." + nothing);
    UnpackResult ok;
    ok.status = UnpackStatus::Done;
    return ok;
}

// ---- Writing ------------------------------------------------------------------------------

struct Pending {
    // Not owned: either the root descriptor or one held in Writer::dirs_.
    int dirFd;
    std::string tempName;
    std::string finalName;
    std::string shown;  // relative path for messages
};

// The generator is seeded once and kept. Twelve hex digits take the low 48 bits of one 64-bit
// draw, least significant digit first, between kTempPrefix and kTempSuffix.
std::string RandomTempName() {
    static std::random_device device;
    static std::mt19937_64 gen(device());
    static const char hex[] = "0123456789abcdef";
    std::string s = kTempPrefix;
    std::uint64_t v = gen();
    for (int i = 0; i < 12; ++i, v >>= 4) s += hex[v & 15];
    return s + kTempSuffix;
}

// Requires at least one character between prefix and suffix, so ".lwsfx-.part" alone is not
// matched.
bool IsOurTemp(const char* name) {
    const std::size_t n = std::strlen(name);
    const std::size_t p = std::strlen(kTempPrefix);
    const std::size_t q = std::strlen(kTempSuffix);
    return n > p + q && std::strncmp(name, kTempPrefix, p) == 0 &&
           std::strcmp(name + n - q, kTempSuffix) == 0;
}

// Leftovers of an unpack that was killed; they are ours by name and ordinary files.
void RemoveStaleTemps(int dirFd) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // listed and dirFd stays open. Names are gathered first and unlinked after the listing is
    // closed; unlink failures are ignored.
    const int copy = ::dup(dirFd);
    if (copy < 0) return;
    DIR* d = ::fdopendir(copy);
    if (!d) {
        ::close(copy);
        return;
    }
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(d)) {
        if (!IsOurTemp(e->d_name)) continue;
        struct stat st;
        // Without following links: a link or folder that merely has a temporary's name is left
        // alone.
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            stale.push_back(e->d_name);
    }
    ::closedir(d);
    for (const std::string& name : stale) ::unlinkat(dirFd, name.c_str(), 0);
}

class Writer {
public:
    // rootFd is not owned; the caller must keep it open until the Writer is gone.
    explicit Writer(int rootFd) : rootFd_(rootFd) {}
    ~Writer() {
        // On success PutInPlace has emptied pending_, so this removes only the temporaries of a
        // failed or unfinished unpack. It must run before the folder descriptors they refer to are
        // closed.
        for (const Pending& p : pending_) ::unlinkat(p.dirFd, p.tempName.c_str(), 0);
        for (auto& [key, fd] : dirs_) ::close(fd);
    }

    // The folder of parts[0..count), made where missing; -1 with error set when a part is in
    // the way (a file, or a link, which is never followed).
    int Folder(const std::vector<std::string>& parts, std::size_t count, std::string& error) {
        int parent = rootFd_;
        // The root is cleaned of stale temporaries once, on the first call.
        if (!rootCleaned_) {
            RemoveStaleTemps(rootFd_);
            rootCleaned_ = true;
        }
        for (std::size_t i = 0; i < count; ++i) {
            // dirs_ caches one descriptor per path, so each folder is made, opened and cleaned
            // only once.
            const std::string key = Join(parts, i + 1);
            auto it = dirs_.find(key);
            if (it != dirs_.end()) {
                parent = it->second;
                continue;
            }
            // EEXIST is accepted; whether the existing entry is really a folder is settled by the
            // open below.
            if (::mkdirat(parent, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
                error = "Could not make the folder " + Quoted(key) + ": " + std::strerror(errno) + ".";
                return -1;
            }
            // O_NOFOLLOW with O_DIRECTORY fails with ELOOP on a link and ENOTDIR on a file, so no
            // descriptor can lead outside the target.
            const int fd = ::openat(parent, parts[i].c_str(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                const int err = errno;
                error = (err == ENOTDIR || err == ELOOP)
                            ? Quoted(key) + " in the target folder is a file or a link, not a folder."
                            : "Could not open the folder " + Quoted(key) + ": " + std::strerror(err) + ".";
                return -1;
            }
            RemoveStaleTemps(fd);
            dirs_[key] = fd;
            parent = fd;
        }
        return parent;
    }

    // Writes one file's data to a synced temporary beside its place.
    bool WriteFile(struct archive* a, struct archive_entry* e, const std::vector<std::string>& parts,
                   const UnpackProgress& progress, std::uint64_t& done, std::uint64_t total,
                   std::string& error) {
        const std::string shown = Join(parts, parts.size());
        // The file's parent: all parts but the last; parts is never empty here because the check
        // pass refused nameless files.
        const int dirFd = Folder(parts, parts.size() - 1, error);
        if (dirFd < 0) return false;
        const std::string& name = parts.back();
        struct stat st;
        // Only a folder blocks the file. A file or link at that name is later replaced by the
        // rename itself; a link is never written through.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            error = "A folder named " + Quoted(shown) + " is in the way of the update's file.";
            return false;
        }

        // Owner may always read and write; no set-id or sticky bits; the umask applies.
        const mode_t mode = (archive_entry_perm(e) & 0777) | 0600;
        std::string temp;
        int fd = -1;
        // O_EXCL makes a name clash fail with EEXIST, which tries a fresh name, up to 16 times;
        // any other error stops at once.
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            temp = RandomTempName();
            fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) {
            error = "Could not write " + Quoted(shown) + ": " + std::strerror(errno) + ".";
            return false;
        }
        // Known from here on, so a failure below removes it.
        pending_.push_back({dirFd, temp, name, shown});
        auto fail = [&](const std::string& what, int err) {
            ::close(fd);
            error = "Could not " + what + " " + Quoted(shown) + ": " + std::strerror(err) + ".";
            return false;
        };

        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int r = archive_read_data_block(a, &block, &size, &offset);
            if (r == ARCHIVE_EOF) break;
            // damaged_ marks the fault as the archive's, so the result is Damaged rather than
            // TargetFault.
            if (r < ARCHIVE_WARN) {
                ::close(fd);
                error = "The update's archive is damaged at " + Quoted(shown) + ": " + ArchiveError(a) + ".";
                damaged_ = true;
                return false;
            }
            const auto* p = static_cast<const unsigned char*>(block);
            std::size_t left = size;
            // Each block is written at its own offset, so gaps in a sparse entry stay holes; the
            // ftruncate below sets the final size, including a trailing hole.
            off_t at = static_cast<off_t>(offset);
            while (left > 0) {
                const ssize_t n = ::pwrite(fd, p, left, at);
                if (n < 0 && errno == EINTR) continue;
                // A write of zero bytes is reported as ENOSPC.
                if (n <= 0) return fail("write", n < 0 ? errno : ENOSPC);
                p += n;
                left -= static_cast<std::size_t>(n);
                at += n;
            }
            done += size;
            if (progress) progress(done, total);
        }
        const la_int64_t entrySize = archive_entry_size(e);
        if (entrySize >= 0 && ::ftruncate(fd, static_cast<off_t>(entrySize)) != 0)
            return fail("write", errno);
        if (archive_entry_mtime_is_set(e)) {
            // The catalogue's date is its file's date, so the archive's time must survive.
            struct timespec times[2];
            // Access time becomes now and modification time comes from the archive; a failure of
            // futimens is ignored.
            times[0].tv_sec = 0;
            times[0].tv_nsec = UTIME_NOW;
            times[1].tv_sec = archive_entry_mtime(e);
            times[1].tv_nsec = archive_entry_mtime_nsec(e);
            ::futimens(fd, times);
        }
        // Synced before any rename, so a name that is renamed into place already has its full
        // data.
        if (::fsync(fd) != 0) return fail("write", errno);
        if (::close(fd) != 0) {
            error = "Could not write " + Quoted(shown) + ": " + std::strerror(errno) + ".";
            return false;
        }
        return true;
    }

    // Renames every written file into place, then syncs the folders so the renames last.
    bool PutInPlace(int& replaced, int& written, std::string& error) {
        // A name that came twice in the archive: the later one wins, the earlier is dropped.
        std::map<std::pair<int, std::string>, std::size_t> last;
        // Keys are (folder descriptor, name); since dirs_ gives one descriptor per path, the same
        // path always has the same key. If "a" is pending at 0 and 3, only 3 is kept and 0's
        // temporary is unlinked.
        for (std::size_t i = 0; i < pending_.size(); ++i)
            last[{pending_[i].dirFd, pending_[i].finalName}] = i;
        std::set<std::size_t> keep;
        for (auto& [key, i] : last) keep.insert(i);

        std::size_t i = 0;
        for (; i < pending_.size(); ++i) {
            const Pending& p = pending_[i];
            if (!keep.count(i)) {
                ::unlinkat(p.dirFd, p.tempName.c_str(), 0);
                continue;
            }
            struct stat st;
            // Checked before the rename, only to count replacements.
            const bool existed = ::fstatat(p.dirFd, p.finalName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            // renameat replaces an existing file atomically, so each name is wholly old or wholly
            // new at every instant.
            if (::renameat(p.dirFd, p.tempName.c_str(), p.dirFd, p.finalName.c_str()) != 0) {
                error = "Could not put " + Quoted(p.shown) + " in place: " + std::strerror(errno) + ".";
                break;
            }
            ++written;
            if (existed) ++replaced;
        }
        // Only entries handled before a failure are dropped; the rest stay pending and the
        // destructor unlinks them, leaving those files old.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
        ::fsync(rootFd_);
        // The folders are synced even after a failure, so the renames already done last; sync
        // errors are ignored.
        for (auto& [key, fd] : dirs_) ::fsync(fd);
        return error.empty();
    }

    bool Damaged() const { return damaged_; }

private:
    int rootFd_;
    bool rootCleaned_ = false;
    bool damaged_ = false;
    std::map<std::string, int> dirs_;
    std::vector<Pending> pending_;
};

}  // namespace

// Nothing is written unless CheckArchive accepts the whole archive; the range is then read again
// from its start.
UnpackResult UnpackArchive(int fd, std::uint64_t offset, std::uint64_t length,
                           const std::string& targetFolder, const UnpackProgress& progress) {
    Plan plan;
    UnpackResult checked = CheckArchive(fd, offset, length, plan);
    if (!checked.Ok()) return checked;

    // The target itself may be reached through a link; only folders below it are opened without
    // following links.
    const int rootFd = ::open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return Refused(UnpackStatus::TargetFault, "The folder " + Quoted(targetFolder) +
                                                      " cannot be opened: " + std::strerror(errno) +
                                                      ". Nothing was unpacked.");
    UnpackResult result;
    {
        Writer writer(rootFd);
        // A fresh Stretch starts at pos 0, so this pass reads the same bytes the check read.
        Stretch s{fd, offset, length};
        std::string error;
        ArchivePtr a = OpenArchive(s, error);
        std::uint64_t done = 0;
        std::vector<std::string> parts;
        bool ok = a != nullptr;
        while (ok) {
            struct archive_entry* e = nullptr;
            const int r = archive_read_next_header(a.get(), &e);
            if (r == ARCHIVE_EOF) break;
            if (r < ARCHIVE_WARN) {
                error = "The update's archive is damaged: " + ArchiveError(a.get()) + ".";
                ok = false;
                break;
            }
            // The result is not needed: the check pass already refused every name this would
            // refuse, for the same bytes.
            SplitName(archive_entry_pathname(e), parts);
            // Anything not a folder is a regular file here, since the check refused every other
            // kind.
            if (archive_entry_filetype(e) == AE_IFDIR) {
                if (!parts.empty() && writer.Folder(parts, parts.size(), error) < 0) ok = false;
            } else {
                ok = writer.WriteFile(a.get(), e, parts, progress, done, plan.fileBytes, error);
            }
        }
        if (ok && s.failed) {
            error = "The update file could not be read.";
            ok = false;
        }
        if (!ok) {
            // The Writer's destructor, at the end of this block, removes every temporary, so the
            // folder is left as it was.
            result = Refused(writer.Damaged() ? UnpackStatus::Damaged : UnpackStatus::TargetFault,
                             error + " Nothing was replaced.");
        } else if (!writer.PutInPlace(result.filesReplaced, result.filesWritten, error)) {
            result.status = UnpackStatus::PartlyDone;
            // Example: if the fourth of 10 renames fails, the message says 3 of 10 files were
            // replaced.
            result.message = error + " " + std::to_string(result.filesWritten) + " of " +
                             std::to_string(plan.files) +
                             " files were replaced; each file is either wholly old or wholly new.";
        } else {
            result.status = UnpackStatus::Done;
        }
    }
    ::close(rootFd);
    // The root descriptor was closed only after the Writer was gone, because pending temporaries
    // may live in the root.
    return result;
}

}  // namespace lwsfx
