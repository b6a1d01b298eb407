// Replacing a catalogue's files is all or nothing: at every instant the names hold the old set
// or the new one, a failure puts the old set back, and what a killed writer leaves is cleaned up.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "catalogue/CatalogueFileSet.h"
#include "catalogue/CatalogueWriter.h"
#include "support/FixtureCatalogue.h"

namespace lw {
namespace {

using test::FixtureDir;

// Every test writes and compares the set under these four names.
const std::vector<std::string> kNames = {"Models", "Parts", "Brands", "Types"};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Returns the whole file as bytes. A file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> Contents(const FixtureDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& name : dir.Entries())
        files[name] = std::filesystem::is_directory(dir.File(name)) ? "<folder>" : ReadFile(dir.File(name));
    return files;
}

void WriteOldSet(const FixtureDir& dir) {
    for (const auto& name : kNames) ASSERT_TRUE(WriteBytes(dir.File(name), "old " + name));
}

// Writes the new set through the file set and commits it.
bool WriteNewSet(const FixtureDir& dir, std::string& error) {
    CatalogueFileSet set;
    // Only a failed Open copies its error. A failed Write returns false and leaves error as it
    // was.
    if (!set.Open(dir.Path(), kNames)) {
        error = set.Error();
        return false;
    }
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (!set.Write(i, "new " + kNames[i])) return false;
    const bool ok = set.Commit();
    error = set.Error();
    return ok;
}

// g_renames counts every rename made through the hook. g_failAt chooses which call, counting from
// 1, goes wrong.
int g_renames = 0;
int g_failAt = 0;
int CountedRename(const char* from, const char* to) {
    // Only the chosen call fails, with EIO and without renaming; every other call renames for
    // real. A g_failAt of 0 never matches, because the count starts at 1.
    if (++g_renames == g_failAt) {
        errno = EIO;
        return -1;
    }
    return std::rename(from, to);
}
int DieAtRename(const char* from, const char* to) {
    // _exit skips destructors and atexit handlers, so the file set gets no chance to tidy up. This
    // leaves the folder as a killed process would.
    if (++g_renames == g_failAt) ::_exit(9);  // as if killed between two renames
    return std::rename(from, to);
}

class CatalogueFileSetTest : public ::testing::Test {
protected:
    // Puts back the real rename, so later tests are not affected by a hook left in place.
    void TearDown() override { CatalogueFileSet::SetRenameForTesting(nullptr); }
};

TEST_F(CatalogueFileSetTest, NewSetReplacesTheOldAndLeavesNothingBeside) {
    FixtureDir dir;
    WriteOldSet(dir);
    std::string error;
    ASSERT_TRUE(WriteNewSet(dir, error)) << error;
    const auto files = Contents(dir);
    // Exactly four entries means no temporary or backup file was left behind.
    ASSERT_EQ(files.size(), 4u);
    for (const auto& name : kNames) EXPECT_EQ(files.at(name), "new " + name);
}

TEST_F(CatalogueFileSetTest, AFailedRenamePutsEveryOldFileBack) {
    // Makes each of the first four renames fail in turn, each in a fresh folder.
    for (int failAt = 1; failAt <= 4; ++failAt) {
        SCOPED_TRACE("rename " + std::to_string(failAt) + " fails");
        FixtureDir dir;
        WriteOldSet(dir);
        const auto before = Contents(dir);
        g_renames = 0;
        g_failAt = failAt;
        CatalogueFileSet::SetRenameForTesting(&CountedRename);
        std::string error;
        EXPECT_FALSE(WriteNewSet(dir, error));
        EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
        EXPECT_EQ(Contents(dir), before);  // same names, same bytes, nothing hidden left
    }
}

TEST_F(CatalogueFileSetTest, AFailedRenameIntoAnEmptyFolderLeavesItEmpty) {
    FixtureDir dir;
    g_renames = 0;
    // The folder starts empty, so after the failure nothing may remain, not even the new files
    // already moved in.
    g_failAt = 3;
    CatalogueFileSet::SetRenameForTesting(&CountedRename);
    std::string error;
    EXPECT_FALSE(WriteNewSet(dir, error));
    EXPECT_TRUE(dir.Entries().empty());
}

TEST_F(CatalogueFileSetTest, WriterKilledBetweenRenamesIsUndoneByTheNextRun) {
    for (int dieAt : {1, 3, 4}) {
        SCOPED_TRACE("killed at rename " + std::to_string(dieAt));
        FixtureDir dir;
        WriteOldSet(dir);
        const auto before = Contents(dir);
        // The death happens in a forked child. The parent sees exit status 9 only when the chosen
        // rename was actually reached.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_renames = 0;
            g_failAt = dieAt;
            CatalogueFileSet::SetRenameForTesting(&DieAtRename);
            std::string error;
            // If the chosen rename is never reached, the child exits 0 and the status check fails.
            WriteNewSet(dir, error);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
        EXPECT_NE(Contents(dir), before);  // a mixture, and hidden files beside it

        // Returns a line for each thing it undid. A second run that returns nothing shows the
        // cleanup is complete.
        const auto done = CleanUpInterruptedWrite(dir.Path());
        EXPECT_FALSE(done.empty());
        EXPECT_EQ(Contents(dir), before);
        EXPECT_TRUE(CleanUpInterruptedWrite(dir.Path()).empty());  // nothing left to do
    }
}

TEST_F(CatalogueFileSetTest, FolderInPlaceOfAnyTargetRefusesTheSetBeforeAnythingMoves) {
    for (const auto& name : kNames) {
        SCOPED_TRACE(name + " is a folder");
        FixtureDir dir;
        WriteOldSet(dir);
        std::filesystem::remove(dir.File(name));
        std::filesystem::create_directory(dir.File(name));
        const auto before = Contents(dir);
        std::string error;
        EXPECT_FALSE(WriteNewSet(dir, error));
        // The message must match exactly, and Contents must be unchanged, because the folder is
        // refused before any rename.
        EXPECT_EQ(error, "cannot replace '" + dir.File(name) + "': it is a folder");
        EXPECT_EQ(Contents(dir), before);
    }
}

TEST_F(CatalogueFileSetTest, CleanUpRemovesOnlyTheWritersOwnHiddenFiles) {
    FixtureDir dir;
    WriteOldSet(dir);
    // These cover the shapes that decide what is removed: a name without the leading dot, a suffix
    // that is not six characters, an unrelated hidden file, and a folder.
    for (const char* name : {".Models.tmp-a1B2c3", ".Parts.old-Zz9yX8", ".notes", ".Models.tmp-short",
                             "Models.tmp-a1B2c3"})
        ASSERT_TRUE(WriteBytes(dir.File(name), "x"));
    std::filesystem::create_directory(dir.File(".Types.tmp-q1w2e3"));  // a folder is left alone
    EXPECT_EQ(CleanUpInterruptedWrite(dir.Path()),
              (std::vector<std::string>{"removed leftover '.Models.tmp-a1B2c3'",
                                        "removed leftover '.Parts.old-Zz9yX8'"}));
    // The expected list is in byte order, which puts hidden names before capitalised ones.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{".Models.tmp-short", ".Types.tmp-q1w2e3", ".notes",
                                                       "Brands", "Models", "Models.tmp-a1B2c3",
                                                       "Parts", "Types"}));
}

}  // namespace
}  // namespace lw
