// An error report from end to end: the reporter's interview, the program's own wiring to the
// mail hand-over, the real xdg-email, and the mailto URL its documented hook receives.
#include <gtest/gtest.h>

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include "LwBuildSettings.h"
#include "frame/ProgramHooks.h"
#include "platform/Clock.h"
#include "platform/SystemFolders.h"
#include "shared/ErrorReporter.h"
#include "shared/ModSharedItems.h"
#include "support/RecordingMailProgram.h"
#include "support/ScriptedPrompt.h"

namespace {

// Runs the error reporter end to end with scripted answers and a recording mail program, then
// checks the mailto URL that the real xdg-email hands over, line by line. The program file's
// modification time, the executable folder and the clock are fixed first, so the version, location
// and time lines of the body are predictable. The reporter state is reset and the program hooks
// are installed, so the report takes the program's own mail wiring. The fixed values are undone
// right after the report, before any assertion can end the test early.
TEST(ErrorReportMail, ReachesTheMailProgramLineForLine) {
    lwtest::RecordingMailProgram mail;
    if (!mail.Ready()) GTEST_SKIP() << "xdg-utils not installed";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());

    // The program file, its folder and the moment of the report.
    const QString programFile = tmp.path() + "/Lookwise";
    {
        QFile f(programFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("program");
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2023, 11, 20), QTime(8, 5, 30)),
                                  QFileDevice::FileModificationTime));
    }
    // The program paths point into the temporary folder and at the file whose time was just set;
    // the body's 'modified' line is read from that file.
    lw::SharedPaths() = lw::SharedProgramPaths{tmp.path() + "/", programFile, tmp.path() + "/"};
    lw::SetExecutableFolder("/opt/lookwise");
    lw::SetFixedNow(QDateTime(QDate(2024, 3, 5), QTime(9, 41, 12)));
    lw::ReporterState() = lw::ErrorReporterState{};
    lw::InstallProgramHooks();

    lwtest::PromptScript prompts;
    // One Yes accepts the offer to mail; the inputs answer, in order, the action, first time and
    // reproducible questions, then the name and company that end up in the subject.
    prompts->answers = {lw::vbYes};
    prompts->inputs = {"Typing a model number", "no, it happened yesterday", "Yes", "Pat Doe",
                      "Doe Appliance"};
    // Error 13 at step 2.1 of the named procedure; the body quotes both, as 'Type 13 (Type
    // mismatch)' and 'at step 2.1'.
    lw::DoErrorMessage(lw::LwError(13), "frmPartsLookup.ShowModelsForTypedString", 2.1);

    lw::SetFixedNow(std::nullopt);
    lw::SetExecutableFolder(QString());
    lw::SharedPaths() = lw::SharedProgramPaths{};

    const QUrl url = mail.HandedUrl();
    // An empty URL means the hook never ran, so every prompt text shown is printed to reveal where
    // the interview stopped.
    ASSERT_FALSE(url.isEmpty())
        << "xdg-email never handed the mail over: " << prompts.Texts().join("\n").toStdString();
    const QUrlQuery q(url);
    EXPECT_EQ(url.path(), QString::fromUtf8(lwbuild::SupportEmail));
    EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded),
              "Error in Lookwise (Pat Doe, Doe Appliance)");
    // The body is split on CR LF, so the lines only match if the body uses CR LF line breaks.
    const QStringList lines = q.queryItemValue("body", QUrl::FullyDecoded).split("\r\n");
    const QStringList expected = {
        "OPERATING AS FOLLOWS:",
        "",
        "     Lookwise version " + lw::VersionString(),
        "     located at /opt/lookwise",
        "     modified 11/20/23 8:05",
        "     operating in " + QSysInfo::prettyProductName(),
        "     at 9:41 am on Tue 3/5/24",
        "",
        "",
        "I RECEIVED THE FOLLOWING ERROR MESSAGE:",
        "",
        "\"Encountered an error:",
        "",
        "     Type 13 (Type mismatch)",
        "",
        "while at step 2.1 in the frmPartsLookup.ShowModelsForTypedString procedure.  ",
        "",
        "Do you wish to send an email to Kelbrook informing of the problem.\"",
        "",
        "",
        "THESE WERE THE CIRCUMSTANCES:",
        "",
        "     Action was . . . Typing a model number",
        "",
        "     First Time? . . . no, it happened yesterday",
        "",
        "     Reproducible? . . . Yes",
        "",
        "PLEASE TAKE STEPS TO PREVENT THIS FROM HAPPENING IN THE FUTURE.",
        "",
        "THANK YOU"};
    // The sizes are compared first, so a missing or extra line prints the whole body joined with
    // '|' before the line-by-line checks run.
    ASSERT_EQ(lines.size(), expected.size()) << lines.join("|").toStdString();
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

}  // namespace
