// Path and file routines against real files in a temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "shared/LwError.h"
#include "shared/ModSharedItems.h"

using namespace lw;

namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray Read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

void SetModified(const QString& path, const QDateTime& t) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

QDateTime Modified(const QString& path) {
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

class FileFixture : public testing::Test {
protected:
    void TearDown() override { SetFixedNow(std::nullopt); }
    QString P(const QString& name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
    const QDateTime base{QDate(2024, 3, 5), QTime(10, 0, 0)};
};

TEST(UtilitiesPath, JoinParentAndFileName) {
    EXPECT_EQ(JoinPath("/a/b", "c.txt"), "/a/b/c.txt");
    EXPECT_EQ(JoinPath("/a/b/", "c.txt"), "/a/b/c.txt");
    EXPECT_EQ(ParentFolder("/c/a/b.txt"), "/c/a");
    EXPECT_EQ(ParentFolder("b.txt"), "b.txt");
    EXPECT_EQ(FileNameOfPath("/c/a/b.txt"), "b.txt");
    EXPECT_EQ(FileNameOfPath("b.txt"), "b.txt");
}

TEST_F(FileFixture, PathExistsForFilesAndFoldersOnly) {
    Write(P("f"), "x");
    EXPECT_TRUE(PathExists(P("f")));
    EXPECT_TRUE(PathExists(dir.path()));
    EXPECT_FALSE(PathExists(P("nothing")));
    EXPECT_FALSE(PathExists(""));
}

TEST_F(FileFixture, IsFileOlderByMinutesAndDays) {
    Write(P("one"), "1");
    Write(P("two"), "2");
    SetModified(P("one"), base);
    struct {
        int secondsLater;
        std::optional<int> days, minutes;
        bool older;
    } const cases[] = {
        {29 * 60, {}, 30, false}, {30 * 60, {}, 30, true},   {45 * 60, {}, 30, true},
        {-60, {}, 0, false},      {0, {}, 0, true},          {13 * 3600, 1, {}, false},
        {14 * 3600, 1, {}, true},  // past midnight: one day boundary
        {0, {}, {}, true},         // no limits: the same time counts as older-or-equal
    };
    for (const auto& c : cases) {
        SetModified(P("two"), base.addSecs(c.secondsLater));
        EXPECT_EQ(IsFileOlder(P("one"), P("two"), c.days, c.minutes), c.older)
            << "seconds later " << c.secondsLater;
    }
    EXPECT_TRUE(IsFileOlder(P("missing"), P("two")));
    EXPECT_FALSE(IsFileOlder(P("one"), P("missing")));
}

TEST_F(FileFixture, ReadWholeTextFileDropsOneFinalLineEnd) {
    struct {
        QByteArray bytes;
        QString text;
    } const cases[] = {
        {"abc\r\n\r\n", "abc\r\n"},
        {"abc\r\n", "abc"},
        {"\r\n", "\r\n"},  // too short to lose it
        {"caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},
        {"caf\xe9", QString::fromLatin1("caf\xe9")},  // an old Windows-code-page file
    };
    for (const auto& c : cases) {
        Write(P("t"), c.bytes);
        QString text = "unchanged";
        EXPECT_TRUE(ReadWholeTextFile(P("t"), text));
        EXPECT_EQ(text, c.text);
    }
    QString text = "unchanged";
    EXPECT_FALSE(ReadWholeTextFile(P("missing"), text));
    EXPECT_EQ(text, "unchanged");
}

TEST_F(FileFixture, CopyOneFileKeepsTimeAndHonoursFailIfExists) {
    Write(P("src"), "new contents");
    SetModified(P("src"), base);
    EXPECT_TRUE(CopyOneFile(P("src"), P("dst"), true));
    EXPECT_EQ(Read(P("dst")), "new contents");
    EXPECT_EQ(Modified(P("dst")), Modified(P("src")));

    Write(P("dst"), "keep me");
    try {
        CopyOneFile(P("src"), P("dst"), true);
        FAIL() << "an existing target with fail-if-exists must raise";
    } catch (const LwError& e) {
        EXPECT_EQ(e.Number(), 58);
    }
    EXPECT_EQ(Read(P("dst")), "keep me");

    EXPECT_TRUE(CopyOneFile(P("src"), P("dst"), false));
    EXPECT_EQ(Read(P("dst")), "new contents");
}

TEST_F(FileFixture, CopyOneFileRaisesWhenBothWaysFail) {
    Write(P("src"), "x");
    try {
        CopyOneFile(P("src"), P("no/such/folder/dst"), false);
        FAIL() << "a copy into a missing folder must raise";
    } catch (const LwError& e) {
        EXPECT_EQ(e.Number(), 53);
    }
    try {
        CopyOneFile(P("src"), P("src"), false);  // onto itself: never truncates the source
        FAIL();
    } catch (const LwError&) {
    }
    EXPECT_EQ(Read(P("src")), "x");
}

TEST_F(FileFixture, CopyFileVerifiedCases) {
    struct Case {
        const char* what;
        bool sourceExists;
        bool targetExists;
        int sourceAgeMinutes;   // before "now"
        int targetAgeMinutes;
        int hours;
        bool onlyIfNewer;
        bool missingIsFailure;
        bool result;
        bool copied;
    };
    const Case cases[] = {
        {"missing source, not a failure", false, false, 0, 0, 0, false, false, true, false},
        {"missing source, a failure", false, false, 0, 0, 0, false, true, false, false},
        {"plain copy", true, true, 10, 100, 0, false, true, true, true},
        {"no target: ages do not matter", true, false, 1, 0, 5, true, true, true, true},
        {"source too young", true, true, 4 * 60 - 1, 500, 5, false, true, false, false},
        {"source too young, skip counts as done", true, true, 60, 500, 5, false, false, true, false},
        {"source old enough", true, true, 5 * 60 + 1, 500, 5, false, true, true, true},
        {"not a minute newer", true, true, 10, 10, 0, true, true, false, false},
        {"one minute newer", true, true, 10, 11, 0, true, true, true, true},
        {"older than target", true, true, 20, 10, 0, true, false, true, false},
    };
    const QDateTime now = base.addDays(1);
    SetFixedNow(now);
    for (const Case& c : cases) {
        QFile::remove(P("s"));
        QFile::remove(P("t"));
        if (c.sourceExists) {
            Write(P("s"), "source bytes");
            SetModified(P("s"), now.addSecs(-60 * c.sourceAgeMinutes));
        }
        if (c.targetExists) {
            Write(P("t"), "old");
            SetModified(P("t"), now.addSecs(-60 * c.targetAgeMinutes));
        }
        EXPECT_EQ(CopyFileVerified(P("s"), P("t"), c.hours, c.onlyIfNewer, c.missingIsFailure),
                  c.result)
            << c.what;
        EXPECT_EQ(Read(P("t")) == "source bytes", c.copied) << c.what;
    }
}

}  // namespace
