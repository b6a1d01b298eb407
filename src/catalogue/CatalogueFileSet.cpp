/*
 * Replaces several files in one folder together, so that a reader finds either the whole old set
 * or the whole new one at the names. Open reserves a hidden temporary per name and Write appends
 * to one by its index. Commit syncs the temporaries and keeps each existing target under a hidden
 * ".old-" name. It then syncs a journal of name and kept-name pairs and renames the temporaries
 * in; deleting the journal is the point from which the new set stands. Any failure rolls renamed
 * targets back, records the error and aborts, which leaves the object empty.
 * CleanUpInterruptedWrite reads the same journal after a crash to undo a cut-off replacement, then
 * deletes leftover temporaries and kept files.
 */
#include "catalogue/CatalogueFileSet.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace lw {

namespace {

// Present only between the journal's sync and the end of Commit; while it exists,
// CleanUpInterruptedWrite treats the replacement as unfinished and puts the old files back.
constexpr const char* kJournal = ".lwcat-replacing";

// Shared by every set and used only for renaming temporaries in; RollBack and the cleanup call
// std::rename directly, so a test hook cannot make undoing fail.
CatalogueFileSet::RenameFunction g_rename = &std::rename;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Why a target cannot be replaced by a new file, or empty when it can (absent, a file, a link).
std::string InTheWay(const std::string& path) {
    // lstat looks at a link itself, so a symbolic link counts as replaceable (the rename replaces
    // the link, not what it points to); a path lstat cannot read counts as absent.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (S_ISFIFO(st.st_mode)) return "it is a FIFO";
    return "it is not a regular file";
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Makes renames, links and unlinks in the folder durable; a folder that cannot be opened is
// skipped as well.
void SyncFolder(const std::string& dir) {
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);  // durability only: nothing to undo if it fails
    ::close(dfd);
}

// A fresh hidden name ".NAME.KIND-XXXXXX" in dir that no file has yet.
std::string FreshName(const std::string& dir, const std::string& name, const char* kind) {
    // mkstemp reserves a name no file has; the file is closed and removed again because link()
    // refuses to create a name that exists.
    std::string pattern = dir + "/." + name + "." + kind + "-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return {};
    ::close(fd);
    ::unlink(pattern.c_str());
    return pattern;
}

// ".NAME.tmp-XXXXXX" or ".NAME.old-XXXXXX": what a writer of a set leaves while it works.
bool IsLeftoverName(const std::string& name) {
    // At least 13 characters: the dot, one name character, ".tmp-" or ".old-", and six suffix
    // characters. For ".Parts.old-ab12Cd" the last 11 characters are ".old-ab12Cd", which passes.
    if (name.size() < 1 + 1 + 5 + 6 || name[0] != '.') return false;
    const std::string tail = name.substr(name.size() - 11);
    if (tail.compare(0, 5, ".tmp-") != 0 && tail.compare(0, 5, ".old-") != 0) return false;
    return std::all_of(tail.begin() + 5, tail.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

void CatalogueFileSet::SetRenameForTesting(RenameFunction rename) {
    // A null function puts std::rename back.
    g_rename = rename != nullptr ? rename : &std::rename;
}

// A set destroyed without Commit leaves no temporaries behind.
CatalogueFileSet::~CatalogueFileSet() { Abort(); }

bool CatalogueFileSet::Fail(const std::string& what, const std::string& path, int err) {
    // err is taken by the caller before any later call can change errno; Abort below closes and
    // unlinks, which may overwrite it.
    error_ = what + " " + Quoted(path) + ": " + std::strerror(err);
    Abort();
    return false;
}

// Runs in Open before any temporary exists and again in Commit after writing, before anything is
// moved.
bool CatalogueFileSet::CheckTargets() {
    for (const auto& e : entries_) {
        if (const std::string why = InTheWay(e.finalPath); !why.empty()) {
            error_ = "cannot replace " + Quoted(e.finalPath) + ": " + why;
            Abort();
            return false;
        }
    }
    return true;
}

bool CatalogueFileSet::Open(const std::string& dir, const std::vector<std::string>& names) {
    // Drops any earlier set, so a second Open starts clean; entries are pushed in the order of
    // names, which fixes the indexes Write takes.
    Abort();
    dir_ = dir;
    error_.clear();
    for (const auto& name : names) {
        Entry e;
        e.name = name;
        e.finalPath = dir + "/" + name;
        entries_.push_back(e);
    }
    if (!CheckTargets()) return false;
    for (auto& e : entries_) {
        std::string pattern = dir + "/." + e.name + ".tmp-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        // Temporaries already created for earlier names are removed by the Abort inside Fail.
        if (fd < 0) return Fail("cannot create a file in", dir, errno);
        e.tempPath = pattern;
        ::fchmod(fd, 0644);
        e.file = ::fdopen(fd, "wb");
        if (e.file == nullptr) {
            const int err = errno;
            ::close(fd);
            return Fail("cannot write", e.tempPath, err);
        }
        // One megabyte of buffer per file, set before any I/O as setvbuf requires.
        std::setvbuf(e.file, nullptr, _IOFBF, 1 << 20);
    }
    return true;
}

bool CatalogueFileSet::Write(std::size_t index, const void* data, std::size_t size) {
    // A bad index, or a write after Commit or Abort, fails the whole set, not just this call.
    if (index >= entries_.size() || entries_[index].file == nullptr) {
        error_ = "write to a file that is not open";
        Abort();
        return false;
    }
    Entry& e = entries_[index];
    if (size > 0 && std::fwrite(data, 1, size, e.file) != size) {
        return Fail("cannot write", e.tempPath, errno);
    }
    return true;
}

void CatalogueFileSet::RollBack() {
    // Newest first: every target gets back what it held, or nothing if it held nothing.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        Entry& e = *it;
        // Entries with a kept file get it back; entries that had no old file but were renamed in
        // are deleted; others are untouched, their temporaries left for Abort.
        if (!e.keptPath.empty()) {
            // Renaming a link of the very file onto it changes nothing; then drop the link.
            if (std::rename(e.keptPath.c_str(), e.finalPath.c_str()) == 0 && Exists(e.keptPath))
                ::unlink(e.keptPath.c_str());
            e.keptPath.clear();
        } else if (e.renamedIn) {
            ::unlink(e.finalPath.c_str());
        }
        e.renamedIn = false;
    }
    ::unlink((dir_ + "/" + kJournal).c_str());
    SyncFolder(dir_);
}

bool CatalogueFileSet::Commit() {
    for (auto& e : entries_) {
        if (e.file == nullptr) {
            error_ = "nothing to commit";
            Abort();
            return false;
        }
        // Flush, fsync and close each file before anything moves, so a renamed-in file never has
        // unwritten data.
        if (std::fflush(e.file) != 0) return Fail("cannot write", e.tempPath, errno);
        if (::fsync(::fileno(e.file)) != 0) return Fail("cannot sync", e.tempPath, errno);
        const int rc = std::fclose(e.file);
        e.file = nullptr;
        if (rc != 0) return Fail("cannot write", e.tempPath, errno);
    }
    // Something may have taken a name while the files were written.
    if (!CheckTargets()) return false;

    // Keep every old file under a hidden name. A second link keeps the old file at its name
    // too, so a reader never finds it missing; where links are not possible, move it aside.
    std::ostringstream journal;
    for (auto& e : entries_) {
        // A missing target gets no kept file; its journal line has an empty second field.
        if (Exists(e.finalPath)) {
            e.keptPath = FreshName(dir_, e.name, "old");
            if (e.keptPath.empty()) {
                const int err = errno;
                RollBack();
                return Fail("cannot create a file in", dir_, err);
            }
            // After link() the old file stays at its name as well; the rename fallback leaves the
            // name empty until the new file arrives.
            if (::link(e.finalPath.c_str(), e.keptPath.c_str()) != 0 &&
                std::rename(e.finalPath.c_str(), e.keptPath.c_str()) != 0) {
                const int err = errno;
                // Cleared so RollBack skips this entry, which still holds its old file; earlier
                // entries are restored.
                e.keptPath.clear();
                RollBack();
                return Fail("cannot keep the old", e.finalPath, err);
            }
        }
        // One line per name, kept name relative to the folder, e.g. "Parts\t.Parts.old-ab12Cd";
        // the cleanup reads exactly this form.
        journal << e.name << '\t'
                << (e.keptPath.empty() ? std::string() : e.keptPath.substr(dir_.size() + 1))
                << '\n';
    }
    {
        const std::string path = dir_ + "/" + kJournal;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const std::string text = journal.str();
        // The journal must be on disk before the first rename, or a crash could leave a mixed set
        // with nothing to undo it.
        const bool wrote = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size() &&
                           std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
        const int err = errno;
        if (f != nullptr) std::fclose(f);
        if (!wrote) {
            RollBack();
            return Fail("cannot write", path, err);
        }
    }
    SyncFolder(dir_);

    for (auto& e : entries_) {
        // On failure RollBack undoes the renames already done, and Abort (inside Fail) deletes the
        // temporaries not yet moved.
        if (g_rename(e.tempPath.c_str(), e.finalPath.c_str()) != 0) {
            const int err = errno;
            const std::string path = e.finalPath;
            RollBack();
            return Fail("cannot replace", path, err);
        }
        e.renamedIn = true;
        // Cleared so Abort cannot unlink the file that now holds the final name.
        e.tempPath.clear();
    }
    SyncFolder(dir_);
    // The new set is in place once the journal is gone; the kept old files are then garbage.
    ::unlink((dir_ + "/" + kJournal).c_str());
    SyncFolder(dir_);
    // Failures here are ignored; the kept files match IsLeftoverName, so a later
    // CleanUpInterruptedWrite removes them.
    for (auto& e : entries_)
        if (!e.keptPath.empty()) ::unlink(e.keptPath.c_str());
    entries_.clear();
    return true;
}

// Touches only temporaries, never final or kept files; entries_ is emptied, so calling it again
// does nothing.
void CatalogueFileSet::Abort() {
    for (auto& e : entries_) {
        if (e.file != nullptr) std::fclose(e.file);
        e.file = nullptr;
        if (!e.tempPath.empty()) ::unlink(e.tempPath.c_str());
    }
    entries_.clear();
}

std::vector<std::string> CleanUpInterruptedWrite(const std::string& dir) {
    std::vector<std::string> done;
    const std::string journalPath = dir + "/" + kJournal;
    // A journal means Commit stopped between writing it and deleting it, so every listed name is
    // put back as the journal says.
    if (Exists(journalPath)) {
        // Cut off while renaming: put back every old file (and remove new ones that had none).
        std::ifstream in(journalPath, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            const auto tab = line.find('\t');
            if (tab == std::string::npos) continue;
            const std::string name = line.substr(0, tab);
            const std::string kept = line.substr(tab + 1);
            // Lines with a slash, an empty name or a kept name of another form are skipped, so the
            // journal can only touch hidden leftovers and names inside dir.
            if (name.empty() || name.find('/') != std::string::npos ||
                kept.find('/') != std::string::npos || (!kept.empty() && !IsLeftoverName(kept)))
                continue;  // not a line this writer wrote
            const std::string target = dir + "/" + name;
            if (!kept.empty() && Exists(dir + "/" + kept)) {
                if (std::rename((dir + "/" + kept).c_str(), target.c_str()) == 0) {
                    // If the kept name was a second link of the file at the target, the rename
                    // does nothing and the kept name still exists, so it is removed here.
                    if (Exists(dir + "/" + kept)) ::unlink((dir + "/" + kept).c_str());
                    done.push_back("restored '" + name + "' as it was before an interrupted write");
                } else {
                    done.push_back("cannot restore '" + name + "': " + std::strerror(errno));
                }
            } else if (kept.empty() && Exists(target)) {
                if (::unlink(target.c_str()) == 0)
                    done.push_back("removed '" + name + "' of an interrupted write (there was none before)");
            }
        }
        ::unlink(journalPath.c_str());
        SyncFolder(dir);
    }
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return done;
    std::vector<std::string> names;
    while (const dirent* ent = ::readdir(d)) {
        const std::string name = ent->d_name;
        if (IsLeftoverName(name)) names.push_back(name);
    }
    ::closedir(d);
    // Sorted so the report lists leftovers in a fixed order regardless of directory order.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        struct stat st {};
        const std::string path = dir + "/" + name;
        // Only regular files are deleted; a folder or link with a leftover-like name is left
        // alone.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0)
            done.push_back("removed leftover '" + name + "'");
        else
            done.push_back("cannot remove leftover '" + name + "': " + std::strerror(errno));
    }
    return done;
}

}  // namespace lw
