// A set of files in one folder replaced together, wholly or not at all: a catalogue's four
// files, or Parts alone after a price revision.
//
// Each new file is written under a hidden temporary name beside its target and synced. Commit
// then checks every target first (a folder in the way refuses the whole set before anything
// moves), keeps each old file under a hidden name, records the replacement in a journal file,
// renames the new files in and only then drops the journal and the old files. A failure while
// renaming puts every old file back. A process killed at any instant leaves either the old set
// or the new one at the names; what it leaves beside them (temporaries, kept old files, the
// journal) is cleaned up by CleanUpInterruptedWrite, which also finishes an interrupted
// replacement by putting the old set back.
//
// Hidden names: ".NAME.tmp-XXXXXX" (new, being written), ".NAME.old-XXXXXX" (old, kept while
// replacing), ".lwcat-replacing" (the journal).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

class CatalogueFileSet {
public:
    CatalogueFileSet() = default;
    CatalogueFileSet(const CatalogueFileSet&) = delete;
    CatalogueFileSet& operator=(const CatalogueFileSet&) = delete;
    ~CatalogueFileSet();

    // Creates one temporary per name in dir. False (with Error set) on failure, and when a
    // target name is taken by a folder or anything else that is no file to replace.
    bool Open(const std::string& dir, const std::vector<std::string>& names);
    // Appends bytes to the file of that index (order of names given to Open).
    bool Write(std::size_t index, const void* data, std::size_t size);
    bool Write(std::size_t index, std::string_view bytes) {
        return Write(index, bytes.data(), bytes.size());
    }
    // Syncs the new files and replaces the old ones with them, all or none.
    bool Commit();
    void Abort();
    const std::string& Error() const { return error_; }

    // How the set renames, replaceable so a test can make one rename fail.
    using RenameFunction = int (*)(const char* from, const char* to);
    static void SetRenameForTesting(RenameFunction rename);

private:
    struct Entry {
        std::string name;
        std::string finalPath;
        std::string tempPath;
        std::string keptPath;  // the old file while replacing; empty when there was none
        std::FILE* file = nullptr;
        bool renamedIn = false;
    };
    bool Fail(const std::string& what, const std::string& path, int err);
    bool CheckTargets();
    void RollBack();
    std::string dir_;
    std::vector<Entry> entries_;
    std::string error_;
};

// What a killed writer left in dir: removes hidden temporaries and kept old files, and where a
// replacement was cut off part-way, puts the old files back first. Returns one line per thing
// done ("removed leftover '.Models.tmp-ab12Cd'"), empty when there was nothing; failures to
// clean up are lines too.
std::vector<std::string> CleanUpInterruptedWrite(const std::string& dir);

}  // namespace lw
