// lwcat meets what a data maker can hand it: folders and FIFOs at file names, huge and
// truncated files, builds cut off part-way, odd command lines. Every run ends with one line
// on standard error and its documented exit status, never a signal, a hang or a half-written
// catalogue.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "lwcat/LwcatRun.h"
#include "support/FixtureCatalogue.h"

namespace lw {
namespace {

using test::FixtureDir;

// The four catalogue file names, each of which the build test replaces with a folder in turn.
const std::vector<std::string> kNames = {"Models", "Parts", "Brands", "Types"};

// True only when err begins with prefix and its first newline is its last byte, that is, exactly
// one newline-terminated line. An empty err fails the prefix test.
bool OneLineStartingWith(const std::string& err, const std::string& prefix) {
    return err.rfind(prefix, 0) == 0 && err.find('\n') == err.size() - 1;
}

class LwcatRobustTest : public ::testing::Test {
protected:
    // A one-model catalogue in cat, plus a valid set of build inputs in src whose model NEW1 uses
    // the part P9 defined in parts.csv. Loops call this again to restore a known state between
    // cases.
    void SetUp() override {
        ASSERT_TRUE(test::WriteFixture(cat.Path(), {test::M("WTW5000").Brand("GE").Parts({"P1"})},
                                       {test::P("P1")}, {"GE"}, {"Washer"}));
        WriteText(src.File("brands.txt"), "GE\n");
        WriteText(src.File("types.txt"), "Washer\n");
        WriteText(src.File("models.csv"), "model,type,brand,fiche,parts\nNEW1,Washer,GE,,P9\n");
        WriteText(src.File("parts.csv"), "part,description,brand,cost,list,third,note,substitutes\nP9,,,,,,,\n");
    }
    std::vector<std::string> BuildArgs(const std::string& target) {
        return {"build",    target,                 "--models", src.File("models.csv"), "--parts",
                src.File("parts.csv"), "--brands", src.File("brands.txt"), "--types",
                src.File("types.txt")};
    }
    // Maps each entry to its bytes, or to "<folder>" for a directory, so comparing two snapshots
    // checks both names and contents.
    std::map<std::string, std::string> Snapshot(const FixtureDir& dir) {
        std::map<std::string, std::string> files;
        for (const auto& name : dir.Entries())
            files[name] = std::filesystem::is_directory(dir.File(name)) ? "<folder>" : ReadFile(dir.File(name));
        return files;
    }
    FixtureDir cat;
    FixtureDir src;
};

// Each case swaps one catalogue file, or one build input, for a folder or FIFO. A FIFO must not
// make the program block until the 60-second timeout in Lwcat.
TEST_F(LwcatRobustTest, FoldersAndFifosInPlaceOfFilesEndWithOneLineAndExitOne) {
    const struct {
        std::string name;      // replaced in cat (or src for an input)
        bool fifo;
        bool input;
        std::vector<std::string> args;  // "%" stands for the folder
        // Input cases leave args empty because they run BuildArgs instead.
        std::string said;               // in the output; "" for "is a folder/FIFO, not a regular file"
    } cases[] = {
        {"Models", false, false, {"check", "%"}, ""},
        // The program's own rule: a folder at a catalogue name is a missing file.
        {"Models", false, false, {"reverse", "%", "P1"}, "Unable to locate the file"},
        {"Brands", false, false, {"reverse", "%", "P1"}, ""},
        {"Parts", false, false, {"dump", "%", "parts"}, ""},
        {"Models", true, false, {"find", "%", "models", "W"}, ""},
        {"Parts", true, false, {"dump", "%", "parts"}, ""},
        {"Types", true, false, {"check", "%"}, ""},
        {"Models", true, false, {"reverse", "%", "P1"}, ""},
        {"models.csv", false, true, {}, ""},
        {"brands.txt", true, true, {}, ""},
    };
    for (const auto& c : cases) {
        // Restores the files, since the previous case removed its folder or FIFO at the end of the
        // loop.
        SetUp();
        const FixtureDir& where = c.input ? src : cat;
        // The regular file has to go first; neither mkfifo nor create_directory replaces an
        // existing name.
        std::filesystem::remove(where.File(c.name));
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(where.File(c.name).c_str(), 0644), 0);
        } else {
            std::filesystem::create_directory(where.File(c.name));
        }
        std::vector<std::string> args = c.input ? BuildArgs(cat.Path()) : c.args;
        for (auto& a : args)
            if (a == "%") a = cat.Path();
        const Ran run = Lwcat(args);
        const std::string what = c.name + (c.fifo ? " as a FIFO: " : " as a folder: ") + args[0];
        EXPECT_EQ(run.exit, 1) << what << "\n" << run.err;
        // An explicit expected text wins; otherwise the default wording is picked by whether this
        // case made a FIFO or a folder.
        const std::string kind = !c.said.empty() ? c.said
                                 : c.fifo        ? "is a FIFO, not a regular file"
                                                 : "is a folder, not a regular file";
        EXPECT_NE((run.out + run.err).find(kind), std::string::npos) << what << "\n" << run.out << run.err;
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_FALSE(lines.empty()) << what;
        // The last stderr line must start with "lwcat " and the form name, e.g. "lwcat check: ".
        EXPECT_EQ(lines.back().rfind("lwcat " + args[0] + ": ", 0), 0u) << what << "\n" << run.err;
        // remove_all is needed because the name may now be a directory.
        std::filesystem::remove_all(where.File(c.name));
    }
}

// For each of the four names, a build that would have to replace a folder must fail before
// touching anything. It must print exactly the path error plus the problem count, and leave the
// old catalogue byte-identical.
TEST_F(LwcatRobustTest, BuildWithAFolderAtAnyTargetNameChangesNothing) {
    for (const auto& name : kNames) {
        SCOPED_TRACE(name + " is a folder");
        FixtureDir target;
        ASSERT_TRUE(test::WriteFixture(target.Path(), {test::M("OLD")}, {test::P("OLDP")}, {"B"}, {"T"}));
        std::filesystem::remove(target.File(name));
        std::filesystem::create_directory(target.File(name));
        const auto before = Snapshot(target);
        const Ran run = Lwcat(BuildArgs(target.Path()));
        EXPECT_EQ(run.exit, 1);
        EXPECT_EQ(run.err, target.Path() + ": cannot replace '" + target.File(name) +
                               "': it is a folder\nlwcat build: nothing written (1 problem)\n");
        EXPECT_EQ(Snapshot(target), before);
    }
}

// The shell's exec replaces sh with lwcat, so the pid from fork is lwcat itself and SIGKILL stops
// it mid-write rather than killing only the shell.
TEST_F(LwcatRobustTest, KilledBuildLeavesHiddenFilesThatTheNextRunRemovesAndTells) {
    FixtureDir target;
    // A large demo takes long enough to be killed while it writes.
    const std::string cmd = "exec " + Quote(LW_LWCAT_PATH) + " demo " + Quote(target.Path()) +
                            " --models 1000000 --parts 10 >/dev/null 2>&1";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool writing = false;
    // Polls for up to 6000 × 10 ms = 60 s until a ".Types.tmp-" temporary appears, the sign that
    // writing has begun.
    for (int i = 0; i < 6000 && !writing; ++i) {
        for (const auto& name : target.Entries()) writing = writing || name.rfind(".Types.tmp-", 0) == 0;
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(writing) << "the demo never started writing";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the demo finished before it could be killed";
    const std::vector<std::string> left = target.Entries();
    // The target started empty and nothing was renamed into place, so only the temporaries remain.
    ASSERT_EQ(left.size(), 4u);  // four hidden temporaries, nothing at the real names

    // check must delete each leftover and report it, then exit 1. After that the folder is empty
    // and a normal build produces exactly the four real files.
    const Ran check = Lwcat({"check", target.Path()});
    EXPECT_EQ(check.exit, 1);
    for (const auto& name : left)
        EXPECT_NE(check.err.find("lwcat check: removed leftover '" + name + "'\n"), std::string::npos) << check.err;
    EXPECT_TRUE(target.Entries().empty());
    EXPECT_EQ(Lwcat(BuildArgs(target.Path())).exit, 0);
    EXPECT_EQ(target.Entries(), (std::vector<std::string>{"Brands", "Models", "Parts", "Types"}));
}

TEST_F(LwcatRobustTest, FileSizeLimitEndsTheBuildCleanly) {
    FixtureDir target;
    ASSERT_TRUE(test::WriteFixture(target.Path(), {test::M("OLD")}, {test::P("OLDP")}, {"B"}, {"T"}));
    const auto before = Snapshot(target);
    // 100 blocks of 512 bytes: far less than 20,000 models.
    const Ran run = Lwcat({"demo", target.Path(), "--models", "20000"}, "ulimit -f 100; ");
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(OneLineStartingWith(run.err, "lwcat demo: ")) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(target), before);
}

TEST_F(LwcatRobustTest, HugeSparseModelsIsTooLargeAndCheckedInBoundedMemory) {
    // Makes Models a sparse 500,000,000,000-byte file. 500,000,000,000 / 192 is 2,604,166,666.67,
    // which the expected message rounds up to 2604166667 records.
    ASSERT_EQ(::truncate(cat.File("Models").c_str(), 500LL * 1000 * 1000 * 1000), 0);
    // Half a gigabyte of address space: reading the file into memory could never fit. (An
    // AddressSanitizer build reserves terabytes of address space for itself and cannot run so.)
#if defined(__SANITIZE_ADDRESS__)
    const std::string limit;
#else
    // 500,000 KB of virtual memory, about half a gigabyte, so check only passes if it never loads
    // the file whole.
    const std::string limit = "ulimit -v 500000; ";
#endif
    const Ran check = Lwcat({"check", cat.Path()}, limit);
    EXPECT_EQ(check.exit, 1) << check.err;
    EXPECT_NE(check.out.find("Models: 2604166667 records are more than a record number can hold"),
              std::string::npos) << check.out;
    EXPECT_EQ(check.err, "lwcat check: 1 problem found\n");
    // find has no problem report; it must stop with one line naming the file as too large.
    const Ran find = Lwcat({"find", cat.Path(), "models", "W"});
    EXPECT_EQ(find.exit, 1);
    EXPECT_TRUE(OneLineStartingWith(find.err, "lwcat find: The file '" + cat.File("Models") +
                                                  "' is too large for a catalogue"))
        << find.err;
}

// A 20,000-model file is cut to zero bytes while dump is still reading it. dump must end with exit
// 1 and one message, not crash or print garbage.
TEST_F(LwcatRobustTest, DumpOfAFileCutShortUnderItEndsWithAMessage) {
    FixtureDir big;
    std::vector<std::string> keys;
    for (int i = 0; i < 20000; ++i) keys.push_back("M" + std::to_string(100000 + i));
    ASSERT_TRUE(test::WriteModelKeys(big.Path(), keys));
    // lwcat blocks on the full pipe after its first screenfuls; the file is cut meanwhile.
    const std::string errPath = big.File("err");
    // stderr goes to a file and the shell appends "exit N", so the exit status arrives at the end
    // of the piped stdout.
    const std::string cmd = Quote(LW_LWCAT_PATH) + " dump " + Quote(big.Path()) + " models 2>" + Quote(errPath) +
                            "; echo \"exit $?\"";
    std::FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    ASSERT_GT(std::fread(buffer, 1, sizeof buffer, pipe), 0u);
    // After the first read, this pause lets lwcat fill the pipe and block, so the truncation lands
    // while the file is still open.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it fill the pipe
    ASSERT_EQ(::truncate(big.File("Models").c_str(), 0), 0);
    std::string rest;
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) rest.append(buffer, n);
    ::pclose(pipe);
    // On failure, shows only the last 200 characters of the long dump.
    EXPECT_NE(rest.find("exit 1\n"), std::string::npos) << rest.substr(rest.size() > 200 ? rest.size() - 200 : 0);
    EXPECT_EQ(ReadFile(errPath), "lwcat dump: '" + big.File("Models") +
                                     "' was cut short or replaced while it was read\n");
}

TEST_F(LwcatRobustTest, DoubleDashEndsTheOptions) {
    FixtureDir dir;
    ASSERT_TRUE(test::WriteModelKeys(dir.Path(), {"--A", "--H-U1", "--H-U2", "-Z"}));
    // "--" stops option parsing, so "--H-U" is the search text. The output "2 3 2" is first
    // record, last record and match count: --H-U1 and --H-U2 sit at records 2 and 3 after --A.
    const Ran run = Lwcat({"find", dir.Path(), "models", "--limit", "5", "--", "--H-U"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out, "2 3 2\n2\t--H-U1\n3\t--H-U2\n");
}

// Help goes to stdout with exit 0, and per-form help shows only that form's usage. A missing
// argument exits 2 with three stderr lines. Input that is not valid UTF-8 exits 1 and gives the
// 1-based byte position.
TEST_F(LwcatRobustTest, HelpVersionAndErrorsFollowTheUsualConventions) {
    const Ran help = Lwcat({"--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_TRUE(help.err.empty());
    for (const char* form : {"demo", "build", "check", "dump", "find", "reverse"})
        EXPECT_NE(help.out.find(std::string("  lwcat ") + form + " "), std::string::npos) << form;

    const Ran formHelp = Lwcat({"find", "--help"});
    EXPECT_EQ(formHelp.exit, 0);
    EXPECT_NE(formHelp.out.find("usage: lwcat find DIR models|parts [--limit N] [--] TEXT\n"), std::string::npos);
    EXPECT_EQ(formHelp.out.find("lwcat build"), std::string::npos);  // its own usage only

    const Ran version = Lwcat({"--version"});
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out.rfind("lwcat (Lookwise) ", 0), 0u) << version.out;

    const Ran wrong = Lwcat({"find", cat.Path(), "models"});
    EXPECT_EQ(wrong.exit, 2);
    EXPECT_EQ(Lines(wrong.err), (std::vector<std::string>{"lwcat find: TEXT is required",
                                                          "usage: lwcat find DIR models|parts [--limit N] [--] TEXT",
                                                          "Try 'lwcat find --help' for more."}));
    const Ran bad = Lwcat({"find", cat.Path(), "models", "\xE9"});
    EXPECT_EQ(bad.exit, 1);
    EXPECT_EQ(bad.err, "lwcat find: the text is not valid UTF-8 (byte 1)\n");
}

TEST_F(LwcatRobustTest, ManPageIsWrittenFromTheHelpTexts) {
    // The man page installed beside the binary must equal what --man-page prints now.
    const std::string man = ReadFile(std::filesystem::path(LW_LWCAT_PATH).parent_path() / "lwcat.1");
    ASSERT_FALSE(man.empty()) << "lwcat.1 beside lwcat";
    EXPECT_EQ(man, Lwcat({"--man-page"}).out);
    EXPECT_EQ(man.rfind(".TH LWCAT 1", 0), 0u);
    for (const char* form : {"demo", "build", "check", "dump", "find", "reverse"}) {
        // Each form's description in --help appears in the page (as roff escapes it).
        const std::string help = Lwcat({form, "--help"}).out;
        // Takes the first help line, a form's description, and looks for its first 40 characters
        // in the page.
        const std::string first = help.substr(0, help.find('\n'));
        std::string escaped;
        // Writes each '-' as "\-", as the page text escapes it.
        for (char c : first.substr(0, 40)) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.find(escaped), std::string::npos) << form << ": " << first;
        EXPECT_NE(man.find(std::string(".SS \"lwcat ") + form), std::string::npos) << form;
    }
}

}  // namespace
}  // namespace lw
