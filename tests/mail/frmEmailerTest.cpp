// Mail hand-over through real processes: recording stand-ins for xdg-email and xdg-mime are
// put first on PATH, and what they received is read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include "mail/frmEmailer.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "mail/modGetDefaultMailClient.h"
#include "support/ScriptedPrompt.h"

namespace {

void WriteScript(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class MailHandOver : public ::testing::Test {
protected:
    // The real xdg-email in place of the recording one, found after this fixture's xdg-mime;
    // its documented hook writes the URL it would open into the file returned. Empty when
    // xdg-utils is not installed.
    QString UseRealXdgEmail() {
        const QString real = QStandardPaths::findExecutable("xdg-email", {"/usr/bin", "/bin"});
        if (real.isEmpty()) return QString();
        QFile::remove(bin + "/xdg-email");
        const QString urlFile = tmp.path() + "/url";
        // printf '%s' writes the first argument, the mailto URL, without reading any escape in it;
        // the URL file's path sits inside single quotes, so it must not contain one.
        WriteScript(bin + "/xdg-email-hook.sh", "#!/bin/sh\nprintf '%s' \"$1\" > '" + urlFile + "'\n");
        // The real xdg-email runs other system tools, so its own folder and the system folders
        // follow bin on PATH.
        qputenv("PATH", (bin + ":" + QFileInfo(real).absolutePath() + ":/usr/bin:/bin").toLocal8Bit());
        return urlFile;
    }

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The caller's PATH is kept here and put back in TearDown, because every test replaces it.
        savedPath = qgetenv("PATH");
        bin = tmp.path() + "/bin";
        calls = tmp.path() + "/calls";
        QDir().mkpath(bin);
        QDir().mkpath(calls);
        // Each call leaves its arguments, NUL-separated, in calls/callN; exit codes are taken
        // one per call from exitcodes (0 when it runs out).
        WriteScript(bin + "/xdg-email",
                    "#!/bin/sh\n"
                    "d='" +
                        tmp.path() +
                        "'\n"
                        "n=$(/usr/bin/ls \"$d/calls\" | /usr/bin/wc -l)\n"
                        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/calls/call$n\"\n"
                        // With a "hold" file it keeps running, as a mail program that holds
                        // xdg-email while its compose window is open, until "go" gives the
                        // exit code.
                        "if [ -e \"$d/hold\" ]; then\n"
                        "  while [ ! -e \"$d/go\" ]; do /usr/bin/sleep 0.05; done\n"
                        "  exit $(/usr/bin/cat \"$d/go\")\n"
                        "fi\n"
                        "code=$(/usr/bin/sed -n \"$((n+1))p\" \"$d/exitcodes\" 2>/dev/null)\n"
                        "exit ${code:-0}\n");
        // xdg-mime succeeds and prints the handler file only for the exact query 'query default
        // x-scheme-handler/mailto'; with the file missing it prints nothing, and any other query
        // exits 1.
        WriteScript(bin + "/xdg-mime",
                    "#!/bin/sh\n"
                    "[ \"$1 $2 $3\" = 'query default x-scheme-handler/mailto' ] || exit 1\n"
                    "/usr/bin/cat '" +
                        tmp.path() +
                        "/handler' 2>/dev/null\n"
                        "exit 0\n");
        // Every test starts with a mailto handler set, so the hand-over can go ahead unless a test
        // removes it.
        SetHandler("thunderbird.desktop\n");
        qputenv("PATH", bin.toLocal8Bit());
    }
    void TearDown() override {
        Release("0");  // no stand-in is left waiting
        qputenv("PATH", savedPath);
    }
    // Lets a held stand-in end with the given exit code.
    void Release(const QByteArray& code) {
        QFile f(tmp.path() + "/go");
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(code);
    }

    void SetHandler(const QString& text) {
        QFile f(tmp.path() + "/handler");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // With the handler file removed, xdg-mime prints nothing; an empty handler file has the same
    // effect.
    void NoHandler() { QFile::remove(tmp.path() + "/handler"); }
    // Line n+1 of this file is the exit code of call n, so '4\n4\n0\n' fails twice and then
    // succeeds; any call past the last line exits 0.
    void ExitCodes(const QString& lines) {
        QFile f(tmp.path() + "/exitcodes");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.toUtf8());
    }
    QString MakeFile(const QString& name) {
        const QString p = tmp.path() + "/" + name;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("attachment");
        return p;
    }
    // The message each xdg-email call received: its one argument, a mailto URL, read back.
    struct Handed {
        QStringList to;
        QString subject, body;
        QStringList attach;
        QString url;
    };
    // Each call must carry exactly one argument, and a call with none is flagged and skipped. The
    // recipients come from the URL path split on commas, and stay empty when the path is empty;
    // the attachments are every attach query item, in order.
    QList<Handed> Mails() const {
        QList<Handed> out;
        for (const QStringList& args : Calls()) {
            Handed h;
            EXPECT_EQ(args.size(), 1) << args.join(" | ").toStdString();
            if (args.isEmpty()) continue;
            h.url = args[0];
            // StrictMode makes a stray unencoded character or a broken percent escape fail
            // isValid.
            const QUrl url(h.url, QUrl::StrictMode);
            EXPECT_TRUE(url.isValid()) << h.url.toStdString();
            EXPECT_EQ(url.scheme(), "mailto");
            if (!url.path().isEmpty()) h.to = url.path(QUrl::FullyDecoded).split(',');
            const QUrlQuery q(url);
            h.subject = q.queryItemValue("subject", QUrl::FullyDecoded);
            h.body = q.queryItemValue("body", QUrl::FullyDecoded);
            h.attach = q.allQueryItemValues("attach", QUrl::FullyDecoded);
            out << h;
        }
        return out;
    }
    // Arguments of every xdg-email call, in order.
    QList<QStringList> Calls() const {
        QList<QStringList> out;
        // Reads call0, call1 and so on until the first number whose file will not open, so the
        // list keeps the call order and stops at any gap.
        for (int n = 0;; ++n) {
            QFile f(calls + QString("/call%1").arg(n));
            if (!f.open(QIODevice::ReadOnly)) break;
            QStringList args = QString::fromUtf8(f.readAll()).split(QChar(0));
            // Every argument ends with a NUL, which leaves one empty piece after the last one, and
            // that piece is dropped; an argument that was itself empty still shows as an empty
            // string.
            if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
            out << args;
        }
        return out;
    }

    QTemporaryDir tmp;
    QByteArray savedPath;
    QString bin, calls;
    // Records every prompt shown, with its title, text and style, and supplies the scripted
    // answers and inputs.
    lwtest::PromptScript script;
};

TEST_F(MailHandOver, ComposeWindowGetsSubjectBodyAttachmentsAndAllRecipientsExactly) {
    const QString a1 = MakeFile("report one.txt");
    const QString a2 = MakeFile("two.log");
    QString sendTo = "a@x.com, b@y.com";
    const QString subject = "Error in Lookwise (Bob, Bob's Parts)";
    const QString body =
        "OPERATING AS FOLLOWS:\r\n\r\n     Grüße \"quoted\" $HOME `x`\r\nTHANK YOU";
    // An empty attachment entry is skipped without a prompt, and the comma-and-space list in
    // sendTo is rewritten in place as '; '; the quotes, $HOME and backticks in the body arrive
    // unchanged.
    EXPECT_TRUE(lw::TakeEmailRequest(sendTo, subject, body, true, {a1, "", a2}));
    EXPECT_EQ(sendTo, "a@x.com; b@y.com");
    const auto m = Mails();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].to, (QStringList{"a@x.com", "b@y.com"}));
    EXPECT_EQ(m[0].subject, subject);
    EXPECT_EQ(m[0].body, body);
    EXPECT_EQ(m[0].attach, (QStringList{a1, a2}));
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(MailHandOver, WithoutComposeWindowEachRecipientGetsItsOwnMessage) {
    const QString a1 = MakeFile("a.txt");
    QString sendTo = "one@x.com\r\ntwo@y.com\r\nthree@z.com";
    // Without the compose window each recipient gets a call of its own, and the CR LF separated
    // list is rewritten as ';' with no spaces.
    EXPECT_TRUE(lw::TakeEmailRequest(sendTo, "S", "B", false, {a1}));
    EXPECT_EQ(sendTo, "one@x.com;two@y.com;three@z.com");
    const auto m = Mails();
    ASSERT_EQ(m.size(), 3);
    const QStringList addresses{"one@x.com", "two@y.com", "three@z.com"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m[i].to, QStringList{addresses[i]});
        EXPECT_EQ(m[i].subject, "S");
        EXPECT_EQ(m[i].body, "B");
        EXPECT_EQ(m[i].attach, QStringList{a1});
    }
}

TEST_F(MailHandOver, NoAddressWithoutComposeWindowIsRefused) {
    QString sendTo = "   ";
    // A recipient list of spaces only counts as no address at all.
    EXPECT_FALSE(lw::TakeEmailRequest(sendTo, "S", "B", false, {}));
    EXPECT_EQ(script.Texts(), QStringList{"Must have an email address to send to."});
    EXPECT_TRUE(Calls().isEmpty());

    // With the compose window the user may fill in the address there.
    QString none;
    EXPECT_TRUE(lw::TakeEmailRequest(none, "S", "", true, {}));
    ASSERT_EQ(Calls().size(), 1);
    // With no recipients and an empty body, the URL has an empty path and carries only the subject
    // item.
    EXPECT_EQ(Calls()[0], QStringList{"mailto:?subject=S"});
}

TEST_F(MailHandOver, MissingAttachmentIsToldAndTheMailGoesWithoutIt) {
    const QString there = MakeFile("there.txt");
    const QString missing = tmp.path() + "/not-there.txt";
    QString sendTo = "a@x.com";
    // A missing attachment is told once and left out, and the mail still goes with the rest, so
    // the call reports success.
    EXPECT_TRUE(lw::TakeEmailRequest(sendTo, "S", "B", true, {missing, there}));
    EXPECT_EQ(script.Texts(), QStringList{"Did not find the expected file to attach: " + missing});
    const auto m = Mails();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].attach, QStringList{there});
    EXPECT_EQ(m[0].to, QStringList{"a@x.com"});
}

TEST_F(MailHandOver, TwentyAttachmentsGoAndATwentyFirstIsAnError) {
    QStringList files;
    for (int i = 0; i < 21; ++i) files << MakeFile(QString("f%1.txt").arg(i));
    QString sendTo = "a@x.com";
    // Twenty attachments are the most that are accepted.
    EXPECT_TRUE(lw::TakeEmailRequest(sendTo, "S", "B", true, files.mid(0, 20)));
    ASSERT_EQ(Mails().size(), 1);
    EXPECT_EQ(Mails()[0].attach.size(), 20);
    EXPECT_TRUE(script->shown.empty());

    // Twenty-one attachments are refused before any call and reported as an error at step 2 of
    // TakeEmailRequest.
    EXPECT_FALSE(lw::TakeEmailRequest(sendTo, "S", "B", true, files));
    EXPECT_EQ(Calls().size(), 1);  // nothing more handed over
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_TRUE(script->shown[0].text.contains("frmEmailer.TakeEmailRequest"));
    EXPECT_TRUE(script->shown[0].text.contains(" at step 2"));
}

TEST_F(MailHandOver, NoMailtoHandlerGivesTheSetupMessageNamingNone) {
    // With no handler, the client reads as None and the hand-over is refused before xdg-email ever
    // runs.
    NoHandler();
    QString sendTo = "a@x.com";
    EXPECT_FALSE(lw::TakeEmailRequest(sendTo, "S", "B", true, {}));
    EXPECT_TRUE(Calls().isEmpty());
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_EQ(script->shown[0].title, "Can't Send Mail with Present Windows Setup . . .");
    EXPECT_EQ(script->shown[0].style, lw::vbOKOnly | lw::vbInformation);
    EXPECT_TRUE(script->shown[0].text.endsWith(
        "\n\n(NOTE: The system presently detects 'None' as your email client.)"));
}

TEST_F(MailHandOver, DefaultClientIsTheMailtoHandlerOrNone) {
    SetHandler("evolution.desktop\n");
    EXPECT_EQ(lw::GetDefaultMailClient(), "evolution.desktop");
    SetHandler("");
    EXPECT_EQ(lw::GetDefaultMailClient(), "None");
    // With PATH pointing at a folder that does not exist, xdg-mime cannot run, and that also reads
    // as None.
    qputenv("PATH", (tmp.path() + "/nowhere").toLocal8Bit());
    EXPECT_EQ(lw::GetDefaultMailClient(), "None");
}

TEST_F(MailHandOver, MissingXdgEmailIsTheMissingComponentMessage) {
    // Without xdg-email on PATH, the refusal is the missing-component message, which names
    // xdg-email.
    QFile::remove(bin + "/xdg-email");
    QString sendTo = "a@x.com";
    EXPECT_FALSE(lw::TakeEmailRequest(sendTo, "S", "B", true, {}));
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_EQ(script->shown[0].title, "Cannot Email Without Critical Windows Component");
    EXPECT_EQ(script->shown[0].style, lw::vbOKOnly | lw::vbExclamation);
    EXPECT_TRUE(script->shown[0].text.contains("xdg-email"));
    EXPECT_TRUE(script->shown[0].text.endsWith(
        "Normally, the installer for Lookwise would have done this for you.  You may want to run "
        "the installer again, or consult with Kelbrook."));
}

TEST_F(MailHandOver, FailedHandOverShowsTheMappedNumberAndOffersTroubleshooting) {
    // Exit codes 1, 2, 3 and 5 each map to the number and text shown; code 4 is left out here
    // because the retry test shows it is retried.
    struct Case {
        const char* exitCode;
        const char* shown;
    } cases[] = {
        {"1", "     32017 (Invalid message)"},
        {"2", "     32011 (Attachment not found)"},
        {"3", "     32026 (No mail program is set to handle 'mailto' links)"},
        {"5", "     32012 (Cannot open attachment)"},
    };
    for (const auto& c : cases) {
        QDir(calls).removeRecursively();
        QDir().mkpath(calls);
        ExitCodes(QString(c.exitCode) + "\n");
        script->shown.clear();
        // Yes to the failure prompt brings up the troubleshooting prompt, so two prompts are
        // expected, and the single call shows that these codes are never retried.
        script->answers = {lw::vbYes};
        QString sendTo = "a@x.com";
        EXPECT_FALSE(lw::TakeEmailRequest(sendTo, "S", "B", true, {})) << c.exitCode;
        EXPECT_EQ(Calls().size(), 1) << "no retry for exit " << c.exitCode;
        ASSERT_EQ(script->shown.size(), 2u) << c.exitCode;
        EXPECT_EQ(script->shown[0].title, "Email Failed . . . Important, PLEASE READ!");
        EXPECT_EQ(script->shown[0].style, lw::vbYesNoCancel | lw::vbExclamation);
        EXPECT_TRUE(script->shown[0].text.contains(QString("following response:\n\n") + c.shown +
                                                   "\n\nThis means"))
            << script->shown[0].text.toStdString();
        EXPECT_EQ(script->shown[1].title,
                  "Troubleshooting a Failure by Windows to Execute an Application-Initiated Email "
                  "Request");
        EXPECT_TRUE(script->shown[1].text.startsWith("Suggested Steps:\n\n1.  Make sure"));
    }
    // No: the advisory alone.
    QDir(calls).removeRecursively();
    QDir().mkpath(calls);
    script->shown.clear();
    // No to the same prompt shows only the first one; exitcodes still holds the last case's 5, so
    // this call fails again.
    script->answers = {lw::vbNo};
    QString sendTo = "a@x.com";
    EXPECT_FALSE(lw::TakeEmailRequest(sendTo, "S", "B", true, {}));
    EXPECT_EQ(script->shown.size(), 1u);
}

TEST_F(MailHandOver, UnspecifiedFailureIsRetriedUntilItWorks) {
    // Exit 4 is retried: two failures and then a success make three calls and no prompt.
    ExitCodes("4\n4\n0\n");
    QString sendTo = "a@x.com";
    EXPECT_TRUE(lw::TakeEmailRequest(sendTo, "S", "B", true, {}));
    EXPECT_EQ(Calls().size(), 3);
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(MailHandOver, RecipientsThatAreNotAddressesNeverReachTheCommandLine) {
    // Each of these is refused before any call, told once as error 32025 at step 5 of
    // TakeEmailRequest: names with spaces, option-like text, query or scheme parts, line breaks,
    // display-name forms, a missing local part or domain, a double @ or dot, and a quoted local
    // part.
    for (const QString& bad :
         {QString("Bob Smith"), QString("--attach=/etc/passwd"), QString("a@x.com?cc=c@z.com"),
          QString("mailto:a@x.com"), QString("a @x.com"), QString("a@x.com\nBcc: c@z.com"),
          QString("a@x.com\r"), QString("Bob <a@x.com>"), QString("a@"), QString("@x.com"),
          QString("a@@x.com"), QString("a@x..com"), QString("\"a b\"@x.com")}) {
        script->shown.clear();
        QString sendTo = bad;
        EXPECT_FALSE(lw::TakeEmailRequest(sendTo, "S", "B", true, {}));
        ASSERT_EQ(script->shown.size(), 1u) << bad.toStdString();
        EXPECT_TRUE(script->shown[0].text.contains("Type 32025 (Invalid recipients)"))
            << script->shown[0].text.toStdString();
        EXPECT_TRUE(script->shown[0].text.contains("frmEmailer.TakeEmailRequest"));
        EXPECT_TRUE(script->shown[0].text.contains(" at step 5"));
    }
    EXPECT_TRUE(Calls().isEmpty());
    // Addresses of other forms and scripts go, and one that starts with "-" is never an
    // option: it travels inside the URL.
    QString fine = "-x@y.com; o'brien+parts@example.co.uk; jürgen@bücher.example";
    // Semicolon-separated recipients with a leading '-', an apostrophe and a plus, and non-ASCII
    // letters all pass and keep their exact text in the URL path.
    EXPECT_TRUE(lw::TakeEmailRequest(fine, "S", "B", true, {}));
    ASSERT_EQ(Mails().size(), 1);
    EXPECT_EQ(Mails()[0].to,
              (QStringList{"-x@y.com", "o'brien+parts@example.co.uk", "jürgen@bücher.example"}));
    EXPECT_TRUE(Mails()[0].url.startsWith("mailto:"));
}

// A mail program that keeps xdg-email running while its compose window is open: the mail
// counts as handed over after a short wait, the error reporter is free again at once, and a
// failure exit that comes later is still told.
TEST_F(MailHandOver, AStillRunningHandOverIsDoneAndALaterFailureIsStillTold) {
    QFile hold(tmp.path() + "/hold");
    ASSERT_TRUE(hold.open(QIODevice::WriteOnly));
    hold.close();
    // The reporter state is reset, so no earlier report can leave it busy.
    lw::ReporterState() = lw::ErrorReporterState{};
    // The error reporter mails through the real hand-over, as the program wires it.
    lw::SetReportMailer([](QString& to, const QString& subject, const QString& text) {
        return lw::TakeEmailRequest(to, subject, text, true, {});
    });
    script->answers = {lw::vbYes};
    script->inputs = {"Typing", "yes", "Pat", "Pat's Parts"};
    lw::DoErrorMessage(lw::LwError(13), "frmPartsLookup.txtModel_Change");
    // The mailer is cleared as soon as this report has gone, before any assertion can end the
    // test.
    lw::SetReportMailer(nullptr);
    ASSERT_EQ(Calls().size(), 1) << "the report was handed over";
    EXPECT_FALSE(lw::ReporterState().Busy) << "the reporter waits on no mail program";

    // Another error meanwhile is reported, not dropped.
    script->shown.clear();
    lw::DoErrorMessage(lw::LwError(5), "frmPartsLookup.txtPart_Change");
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_TRUE(script->shown[0].text.contains("frmPartsLookup.txtPart_Change"));

    // The mail program then fails: the user is told, with its classic number.
    script->shown.clear();
    script->answers = {lw::vbNo};
    Release("4");
    // The failure only arrives later through the event loop, so the test waits up to ten seconds
    // for a prompt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !script->shown.empty(); }, 10000))
        << "the later failure was never told";
    EXPECT_EQ(script->shown[0].title, "Email Failed . . . Important, PLEASE READ!");
    EXPECT_TRUE(script->shown[0].text.contains("     32002 (Unspecified failure has occurred)"));
}

// The real xdg-email with its documented hook: the mailto URL it builds carries the text
// intact, whatever the locale.
TEST_F(MailHandOver, RealXdgEmailBuildsTheMailtoUrlFromOurArguments) {
    const QString urlFile = UseRealXdgEmail();
    if (urlFile.isEmpty()) GTEST_SKIP() << "xdg-utils not installed";
    const QByteArray savedLang = qgetenv("LC_ALL");
    // LC_ALL is set to C just for the call and restored before any assertion, so the result does
    // not depend on a UTF-8 locale.
    qputenv("LC_ALL", "C");
    QString sendTo = "a@x.com, b@y.com";
    const QString body = "Grüße\r\nline two & more";
    const bool ok = lw::TakeEmailRequest(sendTo, "Error in Lookwise (Bob)", body, true, {});
    qputenv("LC_ALL", savedLang);
    EXPECT_TRUE(ok);
    QFile f(urlFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QUrl url(QString::fromUtf8(f.readAll()));
    EXPECT_EQ(url.scheme(), "mailto");
    // The recipients, given as a comma-and-space list, come out joined by a plain comma.
    EXPECT_EQ(url.path(), "a@x.com,b@y.com");
    const QUrlQuery q(url);
    EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded), "Error in Lookwise (Bob)");
    EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded), body);
}

// Every character of subject and body arrives through the real xdg-email, whatever the shell
// might read into it: backslash sequences, URL and shell characters, quotes, line breaks,
// letters beyond ASCII. Compared byte for byte.
TEST_F(MailHandOver, RealXdgEmailPassesEveryCharacterIntact) {
    const QString urlFile = UseRealXdgEmail();
    if (urlFile.isEmpty()) GTEST_SKIP() << "xdg-utils not installed";
    const QByteArray savedLang = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    const QString subject = QString::fromUtf8(
        "Re: 50% off & more? #1 + \"quoted\" 'single' C:\\new\\cut \\c Grüße $HOME `x`");
    const QString body = QString::fromUtf8(
        "The answer was C:\\new\\table\\cut and \\c then \\n literally.\r\n"
        "Percent 100% & ampersand ? question # hash + plus = equals\r\n"
        "\"double\" 'single' `back` $PATH ; | < > * ~\r\n"
        "Ünïcödé: Grüße, café, naïve, 日本語, ελληνικά\r\n"
        "\r\n"
        "last line\\");
    QString sendTo = "support@example.com";
    const bool ok = lw::TakeEmailRequest(sendTo, subject, body, true, {});
    qputenv("LC_ALL", savedLang);
    ASSERT_TRUE(ok) << script.Texts().join("\n").toStdString();
    QFile f(urlFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray recorded = f.readAll();
    // The URL itself holds nothing a shell or URL reader could take for something else.
    for (char c : recorded)
        EXPECT_TRUE(QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%@:?=&,")
                        .contains(c))
            << "unexpected '" << c << "' in " << recorded.toStdString();
    // Reading as Latin-1 is exact here, since the check above leaves only ASCII bytes.
    const QUrl url(QString::fromLatin1(recorded), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.path(), "support@example.com");
    const QUrlQuery q(url);
    // Subject and body are compared as UTF-8 bytes, so a change in normalization or a lost
    // character fails.
    EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded).toUtf8(), subject.toUtf8());
    EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded).toUtf8(), body.toUtf8());
    EXPECT_TRUE(recorded.contains("%0D%0A")) << "line breaks go as CR LF";
}

}  // namespace
