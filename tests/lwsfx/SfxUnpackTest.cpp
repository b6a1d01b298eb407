// The real self-extractor, run as `lwsfx --to DIR` on updates made by the real make-update
// script or assembled from archives written here, and signed with the real minisign.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <random>

#include "support/UpdateFixtures.h"

using lwtest::MakeSfx;
using lwtest::MakeTar;
using lwtest::ReadAll;
using lwtest::RunResult;
using lwtest::Snapshot;
using lwtest::TarEntry;
using lwtest::WriteAll;

namespace {

// Fills size bytes with pseudo-random values from a generator seeded by seed. The same seed gives
// the same bytes on every run, and different seeds give contents that differ. A size of zero
// yields an empty array.
QByteArray Noise(int size, quint32 seed) {
    QByteArray b(size, '\0');
    QRandomGenerator gen(seed);
    for (char& c : b) c = static_cast<char>(gen.bounded(256));
    return b;
}

// Each test gets its own QTemporaryDir, which is removed with everything in it when the fixture is
// destroyed. Updates, sources and targets therefore never carry over from one test to the next.
class Sfx : public ::testing::Test {
protected:
    // Tests are skipped rather than failed when minisign or the signing key is not available,
    // because every update built here must be signed.
    void SetUp() override {
        if (!lwtest::HaveProgram("minisign")) GTEST_SKIP() << "minisign is not installed";
        key = lwtest::DevSecretKey();
        if (key.isEmpty()) GTEST_SKIP() << lwtest::kNoDevKey;
        // The target lies inside "outside", so anything written beside it is seen.
        outside = dir.filePath("outside");
        // The target's name holds a space and a non-ASCII letter, so every unpack here also
        // exercises such a folder name, including where messages quote it back.
        target = outside + "/Look wise prögram";
        ASSERT_TRUE(QDir().mkpath(target));
    }

    // EXPECT is used here rather than ASSERT because an ASSERT cannot return from a function that
    // returns a value. The path comes back even if building failed, and the unpack that follows
    // then fails visibly. With the default name, each call overwrites the same file in dir.
    QString Update(const QByteArray& archive, const QString& name = "LwUpdate.Exe") {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(MakeSfx(archive, "~/Lookwise", key, path));
        return path;
    }

    // The update is run as a program in its own right; its output, error text and exit code come
    // back in the RunResult.
    RunResult Unpack(const QString& update, const QString& to) {
        return lwtest::Run(update, {"--to", to});
    }

    QTemporaryDir dir;
    QString key;
    QString outside;
    QString target;
};

// Six files reach the target: Models, Parts, Lookwise, the quoted note, empty and the hard-linked
// Parts again. Models and Parts already exist there, hence "2 replaced".
TEST_F(Sfx, MakeUpdateBuildsASignedUpdateThatUnpacksEveryFileWithItsTimeAndRights) {
    const QString source = dir.filePath("release");
    ASSERT_TRUE(QDir().mkpath(source + "/sub folder"));
    ASSERT_TRUE(WriteAll(source + "/Models", Noise(5000, 1)));
    ASSERT_TRUE(WriteAll(source + "/Parts", Noise(3000, 2)));
    ASSERT_TRUE(WriteAll(source + "/Lookwise", "#!/bin/sh\necho new program\n"));
    ASSERT_TRUE(QFile::setPermissions(source + "/Lookwise", QFile::permissions(source + "/Lookwise") |
                                                                QFileDevice::ExeOwner));
    ASSERT_TRUE(WriteAll(source + "/sub folder/Notizen ü \"quoted\" \\ back.txt", "héllo"));
    ASSERT_TRUE(WriteAll(source + "/empty", QByteArray()));
    // The hard link gives the second name the same bytes as Parts. The count of six and the
    // snapshot show that it arrives as a file of its own.
    ASSERT_TRUE(::link(QFile::encodeName(source + "/Parts").constData(),
                       QFile::encodeName(source + "/sub folder/Parts again").constData()) == 0);
    ASSERT_TRUE(lwtest::SetModified(source + "/Models", 1735732800));  // 2025-01-01 12:00 UTC
    ASSERT_TRUE(lwtest::SetModified(source + "/Lookwise", 1577836800));  // 2020-01-01 00:00 UTC

    // An older program folder: two files to be replaced, one the update does not touch.
    ASSERT_TRUE(WriteAll(target + "/Models", "old models"));
    ASSERT_TRUE(WriteAll(target + "/Parts", "old parts"));
    ASSERT_TRUE(WriteAll(target + "/ScrnMsgCnt", "5\r\n"));

    const QString update = dir.filePath("LwUpdate.Exe");
    const RunResult made = lwtest::Run(lwtest::MakeUpdateScript(),
                               {source, update, "--key", key, "--default-dir", "~/Lookwise",
                                "--sfx", lwtest::LwsfxProgram()});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The tag file is written beside the update in dir. Its day comes from Models' time, and its
    // number is the update's size in bytes.
    const QByteArray tag = ReadAll(dir.filePath("DateTagForLwUpdate.htm"));
    EXPECT_EQ(tag, "01/01/2025," + QByteArray::number(QFileInfo(update).size()));
    EXPECT_TRUE(QFileInfo(update).isExecutable());

    const RunResult r = Unpack(update, target);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(),
              QString("6 files unzipped into '%1'; 2 replaced.").arg(target));

    // The target must equal the source plus ScrnMsgCnt, which the update does not carry and must
    // leave as it was.
    auto expected = Snapshot(source);
    expected["ScrnMsgCnt"] = "5\r\n";
    EXPECT_EQ(Snapshot(target), expected);
    // The program keeps its time; the catalogue is dated by its day (below).
    EXPECT_EQ(QFileInfo(target + "/Lookwise").lastModified().toSecsSinceEpoch(), 1577836800);
    // 1735729200 is Models' 1735732800 less 3600: the catalogue arrives at 11:00 UTC of its day,
    // not with its own 12:00 time.
    EXPECT_EQ(QFileInfo(target + "/Models").lastModified().toSecsSinceEpoch(), 1735729200);
    EXPECT_TRUE(QFileInfo(target + "/Lookwise").isExecutable());
    EXPECT_FALSE(QFileInfo(target + "/Models").isExecutable());
}

// The catalogue's date is a calendar day the maker names (the date tag); the program reads it
// back as the local date of Models' time. The catalogue files therefore arrive dated 11:00 UTC
// of that day (that day from UTC-11 to UTC+12), whichever side of UTC the maker built the
// update on, and every other file keeps its own time.
TEST_F(Sfx, TheCatalogueArrivesDatedTheTagsDayWhereverTheMakerBuiltIt) {
    constexpr long long kJune1 = 1748775600;  // 2025-06-01 11:00 UTC
    // Case one: Models at kJune1 less 19 hours is 16:00 UTC the day before, which is 01:00 of the
    // next day in the +09 zone, so the tag names that day and the files arrive at kJune1 itself.
    // Case two: kJune1 less 6 hours is 05:00 UTC, which is 22:00 the evening before in the -07
    // zone, so the tag names the earlier day and the files arrive 86400 seconds earlier. Case
    // three: --date overrides Models' time, the tag keeps the date as written, and 33 days after
    // kJune1 is that day at 11:00 UTC.
    struct Case {
        const char* what;
        const char* makerZone;  // POSIX TZ: "<+09>-9" lies nine hours east of UTC
        long long models;       // Models' time in the maker's folder
        QStringList dateArg;
        QByteArray tagDate;
        long long arrives;
    } cases[] = {
        // 01:00 on June 1 at the maker's, 16:00 on May 31 in UTC.
        {"east of UTC, just past local midnight", "<+09>-9", kJune1 - 19 * 3600, {}, "06/01/2025", kJune1},
        // 22:00 on May 31 at the maker's, 05:00 on June 1 in UTC.
        {"west of UTC, late in the evening", "<-07>7", kJune1 - 6 * 3600, {}, "05/31/2025", kJune1 - 86400},
        {"a date given", "UTC0", kJune1, {"--date", "7/4/2025"}, "7/4/2025", kJune1 + 33 * 86400},
    };
    const long long kProgramTime = 1577836800;  // 2020-01-01 00:00 UTC
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = dir.filePath("release");
        // Source and target are wiped on each round, so files and times left by the previous case
        // cannot satisfy this case's checks.
        QDir(source).removeRecursively();
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(source + "/sub folder"));
        ASSERT_TRUE(QDir().mkpath(target));
        // All four catalogue files get the case's time and must all arrive at c.arrives, not just
        // Models.
        for (const char* name : {"Models", "Parts", "Brands", "Types"}) {
            ASSERT_TRUE(WriteAll(source + "/" + name, name));
            ASSERT_TRUE(lwtest::SetModified(source + "/" + name, c.models));
        }
        ASSERT_TRUE(WriteAll(source + "/Lookwise", "program"));
        ASSERT_TRUE(lwtest::SetModified(source + "/Lookwise", kProgramTime));
        // Only the catalogue at the top is the catalogue.
        ASSERT_TRUE(WriteAll(source + "/sub folder/Models", "notes"));
        // It is dated with the program's time, so if the nested Models were taken for the
        // catalogue, the check below would see c.arrives instead.
        ASSERT_TRUE(lwtest::SetModified(source + "/sub folder/Models", kProgramTime));

        const QString update = dir.filePath("LwUpdate.Exe");
        // TZ is set only in the maker's environment, while the unpack below runs in the test's own
        // zone. Each case thus shows that the arrival time does not follow the maker's zone.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TZ", c.makerZone);
        const RunResult made =
            lwtest::Run(lwtest::MakeUpdateScript(),
                        QStringList{source, update, "--key", key, "--sfx", lwtest::LwsfxProgram()} + c.dateArg,
                        60000, QString(), env);
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        // The size part must match the update just built, so a stale tag left from an earlier case
        // would fail this check.
        EXPECT_EQ(ReadAll(dir.filePath("DateTagForLwUpdate.htm")),
                  c.tagDate + "," + QByteArray::number(QFileInfo(update).size()));
        const RunResult r = Unpack(update, target);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const char* name : {"Models", "Parts", "Brands", "Types"})
            EXPECT_EQ(QFileInfo(target + "/" + name).lastModified().toSecsSinceEpoch(), c.arrives) << name;
        EXPECT_EQ(QFileInfo(target + "/Lookwise").lastModified().toSecsSinceEpoch(), kProgramTime);
        EXPECT_EQ(QFileInfo(target + "/sub folder/Models").lastModified().toSecsSinceEpoch(), kProgramTime);
        EXPECT_EQ(Snapshot(target), Snapshot(source));
    }
}

TEST_F(Sfx, MakeUpdateRefusesLinksAndBadArguments) {
    const QString source = dir.filePath("release");
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(WriteAll(source + "/Models", "m"));
    ASSERT_TRUE(QFile::link("/etc/passwd", source + "/link"));
    // The plain folder holds no link, so in the date case the date is the only thing left to
    // refuse.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("plain")));
    ASSERT_TRUE(WriteAll(dir.filePath("plain/Models"), "m"));
    const QString out = dir.filePath("LwUpdate.Exe");
    struct Case {
        const char* what;
        QStringList args;
        const char* says;
    } cases[] = {
        {"a link in the folder", {source, out, "--key", key, "--sfx", lwtest::LwsfxProgram()},
         "neither a file nor a folder"},
        {"no key", {source, out}, "usage"},
        {"missing key", {dir.filePath("release"), out, "--key", dir.filePath("nokey")}, "cannot be read"},
        {"not a folder", {source + "/Models", out, "--key", key}, "is not a folder"},
        {"output inside the folder", {source, source + "/LwUpdate.Exe", "--key", key}, "must not lie inside"},
        {"a date that is none",
         {dir.filePath("plain"), out, "--key", key, "--sfx", lwtest::LwsfxProgram(), "--date", "13/45/2025"},
         "is not a date"},
    };
    // Every case must fail with its own message and leave nothing at out. Since no case succeeds,
    // a file left behind by one case would also fail every later case.
    for (const Case& c : cases) {
        const RunResult r = lwtest::Run(lwtest::MakeUpdateScript(), c.args);
        EXPECT_NE(r.exitCode, 0) << c.what;
        EXPECT_TRUE(r.err.contains(c.says)) << c.what << ": " << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out)) << c.what;
    }
}

// Each case packs the same good entry ahead of one bad entry. The whole archive must be refused
// with exit code 2, and not even the good entry may be written.
TEST_F(Sfx, UnsafeEntriesRefuseTheWholeArchiveAndNothingIsWritten) {
    ASSERT_TRUE(WriteAll(target + "/Models", "old models"));
    ASSERT_TRUE(WriteAll(outside + "/x", "outside file"));
    const TarEntry good{"Models", TarEntry::File, "new models"};
    struct Case {
        const char* what;
        TarEntry bad;
        const char* says;
    } cases[] = {
        {"dot-dot", {"../x", TarEntry::File, "evil"}, "leading out"},
        {"deep dot-dot", {"sub/../../x", TarEntry::File, "evil"}, "leading out"},
        {"absolute path", {"/tmp/lwsfx-absolute-test", TarEntry::File, "evil"}, "absolute path"},
        {"symbolic link", {"link", TarEntry::Symlink, {}, "/etc"}, "symbolic link"},
        {"hard link", {"hard", TarEntry::Hardlink, {}, "../x"}, "hard link"},
        {"device", {"null", TarEntry::CharDevice}, "character device"},
        {"fifo", {"pipe", TarEntry::Fifo}, "FIFO"},
    };
    // outside holds both target and x, so one snapshot covers the old Models, the file that a
    // dot-dot entry would reach, and anything written beside the target.
    const auto before = Snapshot(outside);
    for (const Case& c : cases) {
        // The good entry comes first: it must not be written either.
        const QString update = Update(MakeTar({good, c.bad}));
        const RunResult r = Unpack(update, target);
        EXPECT_EQ(r.exitCode, 2) << c.what;
        EXPECT_TRUE(r.err.contains(c.says)) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Nothing was unpacked")) << c.what;
        EXPECT_EQ(Snapshot(outside), before) << c.what;
        // The absolute-path entry points outside dir entirely, so it is checked by its name.
        EXPECT_FALSE(QFileInfo::exists("/tmp/lwsfx-absolute-test"));
    }
}

TEST_F(Sfx, ALinkAlreadyInTheTargetIsNeverFollowed) {
    // A folder of the update's exists in the target as a link to elsewhere.
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, target + "/data"));
    ASSERT_TRUE(WriteAll(target + "/Models", "old models"));
    const QString update = Update(MakeTar({{"Models", TarEntry::File, "new models"},
                                           {"data/Parts", TarEntry::File, "new parts"}}));
    // A snapshot of the whole temporary dir covers the target, the linked-to folder and the update
    // itself. Models, listed before data/Parts, must stay old as well.
    const auto before = Snapshot(dir.path());
    const RunResult r = Unpack(update, target);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("'data' in the target folder is a file or a link")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Nothing was replaced"));
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(Sfx, AFolderWhereAFileShouldBeStopsBeforeAnythingIsReplaced) {
    // Brands comes first and could be replaced, yet the test expects the refusal over Models
    // before Brands is touched; the snapshot of outside includes the target.
    ASSERT_TRUE(WriteAll(target + "/Brands", "old brands"));
    ASSERT_TRUE(QDir().mkpath(target + "/Models"));
    const QString update = Update(MakeTar({{"Brands", TarEntry::File, "new brands"},
                                           {"Models", TarEntry::File, "new models"}}));
    const auto before = Snapshot(outside);
    const RunResult r = Unpack(update, target);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("A folder named 'Models' is in the way")) << r.err.toStdString();
    EXPECT_EQ(Snapshot(outside), before);
}

// A path that is a file is refused with exit 2 and left unchanged. A missing path is created
// together with its parents. --to given no folder is a usage error, exit 64, the sysexits usage
// code.
TEST_F(Sfx, ABadTargetIsToldAndAMissingOneIsMade) {
    const QString update = Update(MakeTar({{"Models", TarEntry::File, "new models"}}));
    ASSERT_TRUE(WriteAll(outside + "/a file", "x"));
    RunResult r = Unpack(update, outside + "/a file");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("is not a folder")) << r.err.toStdString();
    EXPECT_EQ(ReadAll(outside + "/a file"), "x");

    r = Unpack(update, outside + "/new folder/deeper");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(outside + "/new folder/deeper/Models"), "new models");

    r = lwtest::Run(update, {"--to"});
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_TRUE(r.err.contains("usage"));
}

TEST_F(Sfx, AnUpdateNotSignedByTheMakerUnpacksNothing) {
    const QByteArray archive = MakeTar({{"Models", TarEntry::File, "new models"}});
    const QString good = Update(archive);
    const QByteArray bytes = ReadAll(good);
    // The update is the lwsfx program with further bytes appended, so archiveAt is where those
    // bytes begin. Flipping one bit 20 bytes past it changes the appended part, not the program.
    const int archiveAt = static_cast<int>(QFileInfo(lwtest::LwsfxProgram()).size());

    auto otherKey = lwtest::MakeKeyPair(dir.path(), "stranger");
    ASSERT_TRUE(otherKey);
    const QString stranger = dir.filePath("stranger.exe");
    ASSERT_TRUE(MakeSfx(archive, "~/Lookwise", otherKey->secretFile, stranger));

    QByteArray flipped = bytes;
    flipped[archiveAt + 20] = static_cast<char>(flipped[archiveAt + 20] ^ 0x10);
    const QString tampered = dir.filePath("tampered.exe");
    ASSERT_TRUE(WriteAll(tampered, flipped));
    const QString truncated = dir.filePath("truncated.exe");
    // Cutting 40 bytes off the end is expected to leave no signature to find, the same message
    // given for the bare lwsfx program with nothing appended.
    ASSERT_TRUE(WriteAll(truncated, bytes.left(bytes.size() - 40)));
    // The good update's permissions are copied so the two rewritten files can be run just as it
    // is.
    for (const QString& f : {tampered, truncated})
        ASSERT_TRUE(QFile::setPermissions(f, QFile::permissions(good)));

    struct Case {
        QString program;
        const char* says;
    } cases[] = {
        {tampered, "does not match the maker's signature"},
        {truncated, "carries no signature"},
        {stranger, "signed with another key"},
        {lwtest::LwsfxProgram(), "carries no signature"},
    };
    ASSERT_TRUE(WriteAll(target + "/Models", "old models"));
    const auto before = Snapshot(outside);
    for (const Case& c : cases) {
        const RunResult r = Unpack(c.program, target);
        // Signature failures exit with 1, unlike the exit 2 that the other tests expect for
        // archive and target problems, and the old Models in the target must survive each one.
        EXPECT_EQ(r.exitCode, 1) << c.program.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(Snapshot(outside), before);
    }
}

TEST_F(Sfx, ASignedButDamagedArchiveUnpacksNothing) {
    QByteArray archive = MakeTar({{"Models", TarEntry::File, Noise(200000, 3)},
                                  {"Parts", TarEntry::File, Noise(200000, 4)}});
    // The tar is cut in half before it is signed, so the signature holds and only the archive's
    // content is broken.
    archive.truncate(archive.size() / 2);
    ASSERT_TRUE(WriteAll(target + "/Models", "old models"));
    const auto before = Snapshot(outside);
    const RunResult r = Unpack(Update(archive), target);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("damaged")) << r.err.toStdString();
    EXPECT_EQ(Snapshot(outside), before);
}

TEST_F(Sfx, LeftoversOfAKilledUnpackAreRemovedByTheNext) {
    // The first name has the form of an unpack's temporary, with twelve characters between
    // ".lwsfx-" and ".part", and must be removed. The second shares the prefix but not that form,
    // so it must stay.
    ASSERT_TRUE(WriteAll(target + "/.lwsfx-0123456789ab.part", "half"));
    ASSERT_TRUE(WriteAll(target + "/.lwsfx-notes.txt", "the user's own"));
    const RunResult r = Unpack(Update(MakeTar({{"Models", TarEntry::File, "new models"}})), target);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target + "/.lwsfx-0123456789ab.part"));
    EXPECT_EQ(ReadAll(target + "/.lwsfx-notes.txt"), "the user's own");
}

// Killed at random instants, again and again: every file is wholly the old one or wholly the
// new one (or, for a file the update adds, absent), never a mixture or a stump.
TEST_F(Sfx, AnUnpackKilledAtAnyInstantLeavesEachFileWhollyOldOrWhollyNew) {
    std::vector<TarEntry> entries;
    std::map<QString, QByteArray> oldFiles, newFiles;
    // Sixteen large files run from file000 at 1000 bytes to file015 at 136000, giving kills time
    // to land mid-write. The 48 small ones, 612 to 941 bytes, give many renames for a kill to land
    // between.
    for (int i = 0; i < 64; ++i) {
        const QString name = QString("file%1").arg(i, 3, 10, QChar('0'));
        const int size = i < 16 ? 1000 + i * 9000 : 500 + i * 7;  // a few large, many small
        newFiles[name] = Noise(size, 100 + i);
        // Old versions are half the new size plus 17 bytes and come from other seeds, so old and
        // new never compare equal. The 16 files with i%4 == 3 have no old version and start out
        // absent.
        if (i % 4 != 3) oldFiles[name] = Noise(size / 2 + 17, 200 + i);  // every 4th is new
        entries.push_back({name.toStdString(), TarEntry::File, newFiles[name]});
    }
    const QString update = Update(MakeTar(entries));
    const QByteArray firstPath = QFile::encodeName(target + "/file000");
    const auto firstNewSize = static_cast<off_t>(newFiles["file000"].size());

    auto reset = [&] {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        for (const auto& [name, data] : oldFiles) WriteAll(target + "/" + name, data);
    };
    // Counts the files that are wholly new. A missing file is allowed only if it had no old
    // version, and a file that is present must equal either its new bytes or its old bytes.
    auto check = [&](const char* when) {
        int changed = 0;
        for (const auto& [name, data] : newFiles) {
            const QString path = target + "/" + name;
            const auto old = oldFiles.find(name);
            if (!QFileInfo::exists(path)) {
                EXPECT_EQ(old, oldFiles.end()) << when << ": " << name.toStdString() << " vanished";
                continue;
            }
            const QByteArray now = ReadAll(path);
            const bool isNew = now == data;
            const bool isOld = old != oldFiles.end() && now == old->second;
            EXPECT_TRUE(isNew || isOld) << when << ": " << name.toStdString() << " is a mixture";
            changed += isNew;
        }
        return changed;
    };

    // How long a whole unpack takes here, so kills fall across all of it.
    reset();
    QElapsedTimer whole;
    whole.start();
    ASSERT_EQ(Unpack(update, target).exitCode, 0);
    // The measured time, at least 1000 microseconds, bounds the random delays so that kills fall
    // anywhere from just after the start to about the end.
    const qint64 wholeUs = std::max<qint64>(whole.nsecsElapsed() / 1000, 1000);
    EXPECT_EQ(check("after a whole unpack"), static_cast<int>(newFiles.size()));

    std::mt19937 gen(20240615);
    int allOld = 0, allNew = 0, mixed = 0;
    for (int round = 0; round < 12; ++round) {
        reset();
        QProcess p;
        p.setProgram(update);
        p.setArguments({"--to", target});
        p.start();
        ASSERT_TRUE(p.waitForStarted(10000));
        // Every third round waits, for up to 20 seconds, until file000 has its new 1000 bytes
        // instead of its old 517, then kills at that instant, a point a random delay could easily
        // miss.
        if (round % 3 == 2) {
            // The instant the first file is replaced: the others are being renamed now.
            QElapsedTimer waited;
            waited.start();
            struct stat st;
            while (waited.elapsed() < 20000 &&
                   !(::stat(firstPath.constData(), &st) == 0 && st.st_size == firstNewSize))
                ;
        } else {
            QThread::usleep(std::uniform_int_distribution<qint64>(0, wholeUs)(gen));
        }
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        // waitForFinished reaps the killed child before the target's files are read.
        p.waitForFinished(10000);
        const int changed = check("after a kill");
        // The three tallies are only printed, never asserted, since how many rounds fall in each
        // depends on timing.
        if (changed == 0) ++allOld;
        else if (changed == static_cast<int>(newFiles.size())) ++allNew;
        else ++mixed;
    }
    // Then an unpack that finishes puts every new file in place and no leftover stays.
    ASSERT_EQ(Unpack(update, target).exitCode, 0);
    EXPECT_EQ(check("after finishing"), static_cast<int>(newFiles.size()));
    // Hidden entries are listed too, so a .lwsfx temporary from any killed round that the
    // finishing unpack did not remove would show up here.
    for (const QString& name : QDir(target).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(newFiles.count(name)) << "left behind: " << name.toStdString();
    std::printf("whole unpack %lld us; after 12 kills: %d all old, %d some new, %d all new\n",
                static_cast<long long>(wholeUs), allOld, mixed, allNew);
}

}  // namespace
