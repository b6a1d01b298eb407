// A screen-reminder counter that cannot be read or kept, at start-up and on a later resize:
// reported once through the error reporter with the routine and step, and the program goes
// on with its window fitted.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTest>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/MDILookwise.h"
#include "frame/ModLookwise.h"
#include "lookup/frmPartsLookup.h"
#include "shared/ErrorReporter.h"
#include "shared/frmOptions.h"
#include "support/FixtureCatalogue.h"
#include "support/ProgramSandbox.h"
#include "support/ScriptedPrompt.h"
#include "support/TestScreens.h"

namespace {

using lw::test::M;
using lw::test::P;

// The name serves both as the printed parameter and, with its non-alphanumerics dropped, as the
// test name.
struct BadCounter {
    const char* name;
    // Spoils the counter in the program folder; returns false to skip (with the reason set).
    std::function<bool(const QString& folder, std::string& skip)> spoil;
};

// Makes gtest print the case name rather than the struct's bytes.
void PrintTo(const BadCounter& c, std::ostream* os) { *os << c.name; }

// True only when the file opens and every byte is written. An existing file is truncated first.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}

// Each entry leaves ScrnMsgCnt unusable as a count in a different way: text with no number, a
// number followed by other characters, a folder, a FIFO, or a counter that cannot be written.
const BadCounter kBadCounters[] = {
    {"no number", [](const QString& d, std::string&) { return WriteFile(d + "/ScrnMsgCnt", "two\r\n"); }},
    {"a number cut by garbage",
     [](const QString& d, std::string&) { return WriteFile(d + "/ScrnMsgCnt", "3\\x\"\r\n"); }},
    {"a folder of that name", [](const QString& d, std::string&) { return QDir(d).mkdir("ScrnMsgCnt"); }},
    {"a pipe of that name",
     [](const QString& d, std::string&) {
         // With no writer, an open of this FIFO for reading would block, so it also checks that
         // the program does not wait on it. 0 means mkfifo succeeded.
         return ::mkfifo(QFile::encodeName(d + "/ScrnMsgCnt").constData(), 0600) == 0;
     }},
    {"a folder that cannot be written",
     [](const QString& d, std::string& skip) {
         // Permission bits do not stop root, so for root the counter becomes a dangling symlink
         // into a folder that does not exist.
         if (::geteuid() == 0) {
             // Root writes any folder; a counter that leads into a missing folder cannot be
             // written by anyone.
             return QFile::link(d + "/gone/ScrnMsgCnt", d + "/ScrnMsgCnt");
         }
         // Leaves the folder readable but not writable. When chmod fails, the comma expression
         // sets the skip reason and still yields false.
         return QFile::setPermissions(d, QFile::ReadOwner | QFile::ExeOwner) || (skip = "chmod", false);
     }},
};

class ReminderCounter : public ::testing::TestWithParam<BadCounter> {
protected:
    void SetUp() override {
        ASSERT_TRUE(lw::test::WriteFixture(sandbox.ProgramDir(), {M("A100").Parts({"P1"})},
                                           {P("P1").Desc("PUMP")}, {"GE"}, {"Washer"}));
        // A fresh reporter state, so nothing reported in an earlier test affects this one.
        lw::ReporterState() = lw::ErrorReporterState{};
        // A report may come as a picker as well as a box. The hook records its title and text and
        // answers 0.
        lw::SetSelectOptionHook([this](const QString& strng, const QString& title) -> short {
            pickers << title + "\n" + strng;
            return 0;
        });
    }
    void TearDown() override {
        // Write permission comes back first, because the unwritable-folder case would otherwise
        // leave the sandbox unable to delete its files.
        QFile::setPermissions(sandbox.Program(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner);
        lw::SetSelectOptionHook(nullptr);
    }
    // Every report of the counter's failure that the user saw, box or picker.
    QStringList Reports(const lwtest::PromptScript& script) const {
        QStringList out;
        for (const QString& t : script.Texts() + pickers)
            if (t.contains("MDILookwise.DoSizing")) out << t;
        return out;
    }
    void Spoil() {
        // Any existing counter is removed first, since mkdir, mkfifo and link all fail on an
        // existing name.
        QFile::remove(sandbox.ProgramFile("ScrnMsgCnt"));
        std::string skip;
        // GTEST_SKIP here ends only this helper, which is why each caller checks IsSkipped
        // straight after.
        if (!GetParam().spoil(sandbox.Program(), skip)) {
            if (!skip.empty()) GTEST_SKIP() << skip;
            FAIL() << "could not spoil the counter";
        }
    }

    lwtest::ProgramSandbox sandbox;
    QStringList pickers;
};

TEST_P(ReminderCounter, AtStartUpItIsReportedOnceAndTheProgramRuns) {
    Spoil();
    if (IsSkipped()) return;
    lwtest::PromptScript script;
    lw::MDILookwise frame;
    // At 1366 x 768 fewer than 38 rows fit, so start-up takes the reminder path that reads the
    // counter.
    frame.setScreen(lwtest::ScreenOfSize({1366, 768}));
    ASSERT_TRUE(frame.Form_Load()) << "start-up ended over a reminder counter";
    // The program ender was never called.
    EXPECT_FALSE(sandbox.endedWith.has_value());
    EXPECT_TRUE(frame.StartupDone);
    lw::frmPartsLookup* f = frame.PartsLookup();
    EXPECT_TRUE(f->isVisible());
    ASSERT_LT(f->RowQty, 38) << "a screen that fits 38 rows never reads the counter";
    const QStringList reports = Reports(script);
    ASSERT_EQ(reports.size(), 1) << (script.Texts() + pickers).join("\n---\n").toStdString();
    EXPECT_TRUE(reports[0].contains("at step 15 in the MDILookwise.DoSizing procedure"))
        << reports[0].toStdString();

    // Later fittings go on without reminders and without the same report again.
    frame.showNormal();
    lwtest::Settle(frame);
    EXPECT_EQ(lw::Ctx().FrameWdth, 12000);
    EXPECT_EQ(Reports(script).size(), 1);
    EXPECT_FALSE(sandbox.endedWith.has_value());
}

TEST_P(ReminderCounter, OnALaterResizeItIsReportedAndTheWindowIsFitted) {
    lw::MDILookwise frame;
    // Nothing reads the counter during start-up here, so it is spoiled only afterwards. The first
    // read comes with the move to the smaller screen.
    frame.setScreen(lwtest::ScreenOfSize({1920, 1080}));  // 38 rows and more: no reminder
    {
        // Start-up messages go to this scope's script and so are left out of the count.
        lwtest::PromptScript quiet;
        ASSERT_TRUE(frame.Form_Load());
    }
    Spoil();
    if (IsSkipped()) return;
    lwtest::PromptScript script;
    frame.showNormal();
    lwtest::Settle(frame);
    QScreen* laptop = lwtest::ScreenOfSize({1366, 768});
    lwtest::PutOnScreen(&frame, laptop);
    frame.showMaximized();
    lwtest::Settle(frame);
    lw::frmPartsLookup* f = frame.PartsLookup();
    ASSERT_LT(f->RowQty, 38) << frame.isMaximized() << " " << frame.width() << "x" << frame.height() << " " << frame.screen()->name().toStdString() << " ctx " << lw::Ctx().FrameWdth << "x" << lw::Ctx().FrameHght;
    EXPECT_EQ(lw::Ctx().FrameWdth, std::lround(lw::PxToTwips(frame.width())));
    // The fitted width is the frame's less 60 twips, which is 4 pixels at 15 twips a pixel.
    EXPECT_NEAR(f->width(), frame.width() - 4, 1.0) << "the window is fitted all the same";
    const QStringList reports = Reports(script);
    ASSERT_EQ(reports.size(), 1) << (script.Texts() + pickers).join("\n---\n").toStdString();
    EXPECT_TRUE(reports[0].contains("at step 15 in the MDILookwise.DoSizing procedure"));
    frame.showNormal();
    lwtest::Settle(frame);
    // Restoring and maximising again fits twice more without a second report.
    frame.showMaximized();
    lwtest::Settle(frame);
    EXPECT_EQ(Reports(script).size(), 1);
    EXPECT_FALSE(sandbox.endedWith.has_value());
}

// gtest test names allow only letters, digits and underscores. Stripping the rest turns "no
// number" into "nonumber".
INSTANTIATE_TEST_SUITE_P(Counters, ReminderCounter, ::testing::ValuesIn(kBadCounters),
                         [](const ::testing::TestParamInfo<BadCounter>& info) {
                             std::string n;
                             for (char c : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c))) n += c;
                             return n;
                         });

// The counter is kept whole: a restore is one fitting and counts one reminder, and the file
// then holds the count and nothing else.
TEST(ReminderCount, AMaximiseCountsOneReminder) {
    lwtest::ProgramSandbox sandbox;
    ASSERT_TRUE(lw::test::WriteFixture(sandbox.ProgramDir(), {M("A100").Parts({"P1"})},
                                       {P("P1").Desc("PUMP")}, {"GE"}, {"Washer"}));
    lw::MDILookwise frame;
    frame.setScreen(lwtest::ScreenOfSize({1920, 1080}));
    {
        lwtest::PromptScript quiet;
        ASSERT_TRUE(frame.Form_Load());
        frame.showNormal();
        lwtest::Settle(frame);
    }
    // The counter holds 1 before the move, so the one maximise should leave 2.
    ASSERT_TRUE(WriteFile(sandbox.ProgramFile("ScrnMsgCnt"), "1\r\n"));
    lwtest::PromptScript script;
    lwtest::PutOnScreen(&frame, lwtest::ScreenOfSize({1366, 768}));
    frame.showMaximized();
    lwtest::Settle(frame);
    ASSERT_TRUE(frame.isMaximized());
    ASSERT_FALSE(script.Titles().isEmpty());
    ASSERT_LT(frame.PartsLookup()->RowQty, 38);
    // Every box the fitting showed carries the same count, so one fitting added exactly one.
    for (const QString& title : script.Titles())
        EXPECT_EQ(title, "Screen Setting Issues (2 of 5 reminders)");
    QFile f(sandbox.ProgramFile("ScrnMsgCnt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "2\r\n");
    // filter matches substrings, and Hidden includes dot files, so a temporary copy named after
    // the counter would show up here.
    EXPECT_EQ(QDir(sandbox.Program()).entryList(QDir::Files | QDir::Hidden).filter("ScrnMsgCnt"),
              QStringList{"ScrnMsgCnt"})
        << "no temporary file left beside it";
}

}  // namespace
