// The error reporter: advisories, the classification of errors, the interview and the report
// mail, with scripted boxes, scripted picker answers and a fixed clock.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <deque>

#include "LwBuildSettings.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/SystemFolders.h"
#include "shared/ErrorReporter.h"
#include "shared/ModSharedItems.h"
#include "shared/frmOptions.h"
#include "support/ScriptedPrompt.h"

using namespace lw;

namespace {

struct Mail {
    QString sendTo, subject, text;
};
struct Picker {
    QString strng, title;
};

const QString kAdvisoryTitle = "Error Advisory -- Lookwise";
const QString kQuestion = "\n\nDo you wish to send an email to Kelbrook informing of the problem.";

class Reporter : public testing::Test {
protected:
    void SetUp() override {
        ReporterState() = ErrorReporterState{};
        SetReportMailer([this](QString& to, const QString& subject, const QString& text) {
            mails.push_back({to, subject, text});
            return true;
        });
        SetEndProgramHook([this] { ++ended; });
        SetSelectOptionHook([this](const QString& strng, const QString& title) -> short {
            pickers.push_back({strng, title});
            if (picks.empty()) return 0;
            const short a = picks.front();
            picks.pop_front();
            return a;
        });
        SetFixedNow(QDateTime(QDate(2024, 3, 5), QTime(15, 7, 42)));
        programFile = dir.path() + "/Lookwise";
        QFile f(programFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("program");
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2023, 11, 20), QTime(8, 5, 30)),
                                  QFileDevice::FileModificationTime));
        SharedPaths().PrgrmPath = programFile;
        SharedPaths().OprtvAppPath = dir.path() + "/";
        QDir(dir.path()).mkpath("sys");
        SharedPaths().WinSysPath = dir.path() + "/sys/";
        SetExecutableFolder("/opt/lookwise");
    }
    void TearDown() override {
        SetReportMailer(nullptr);
        SetEndProgramHook(nullptr);
        SetSelectOptionHook(nullptr);
        SetFixedNow(std::nullopt);
        SharedPaths() = SharedProgramPaths{};
        SetExecutableFolder("");
    }

    // Answers the interview: action, first time, [reproducible], name, business.
    void AnswerInterview(const QStringList& answers) {
        for (const QString& a : answers) script->inputs.push_back(a);
    }
    QStringList InputPrompts() {
        QStringList out;
        for (const auto& b : script->shown)
            if (b.isInput) out << b.text;
        return out;
    }
    QStringList PickerTitles() const {
        QStringList out;
        for (const auto& p : pickers) out << p.title;
        return out;
    }

    QTemporaryDir dir;
    QString programFile;
    lwtest::PromptScript script;
    std::vector<Mail> mails;
    std::deque<short> picks;
    std::vector<Picker> pickers;
    int ended = 0;
};

TEST_F(Reporter, PlainAdvisoryForAGenericError) {
    DoErrorMessage(LwError(13), "frmPartsLookup.Form_Load", 3);
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_EQ(script->shown[0].title, kAdvisoryTitle);
    EXPECT_EQ(script->shown[0].text,
              "Encountered an error:\n\n     Type 13 (Type mismatch)\n\n"
              "while at step 3 in the frmPartsLookup.Form_Load procedure.  " + kQuestion);
    EXPECT_EQ(ButtonsOf(script->shown[0].style), vbYesNoCancel);
    EXPECT_TRUE(mails.empty());
    EXPECT_TRUE(pickers.empty());
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(ReporterState().Busy);
}

TEST_F(Reporter, PlainAdvisoryVariants) {
    struct Case {
        const char* what;
        LwError error;
        Step step;
        QString extra, title;
        bool repeated, terminate, inform;
        QString description;
        QString text;
        QString boxTitle;
        int buttons;
        int ends;
    };
    const Case cases[] = {
        {"no step", LwError(13), std::nullopt, "", "", false, false, false, "",
         "Encountered an error:\n\n     Type 13 (Type mismatch)\n\nwhile in the "
         "modX.Go procedure.  " + kQuestion,
         kAdvisoryTitle, vbYesNoCancel, 0},
        {"repeated, decimal step, extra text", LwError(13), 2.1, "More here.", "", true, false,
         false, "",
         "Encountered repeated errors:\n\n     Type 13  (Type mismatch)\n\nwhile at step 2.1 "
         "in the modX.Go procedure.  \n\nMore here." + kQuestion,
         kAdvisoryTitle, vbYesNoCancel, 0},
        {"terminate after", LwError(9), 4, "", "", false, true, false, "",
         "Encountered an error:\n\n     Type 9 (Subscript out of range)\n\nwhile at step 4 in "
         "the modX.Go procedure.  \n\nSince this is potentially fatal to proper program "
         "operation, Lookwise will terminate itself." + kQuestion,
         kAdvisoryTitle, vbYesNoCancel, 1},
        {"inform only, own title, source", LwError(53, "", "Catalogue"), 1, "", "Oops", false,
         false, true, "",
         "Encountered an error:\n\n     Type 53 (File not found - Catalogue)\n\nwhile at step 1 "
         "in the modX.Go procedure.  ",
         "Oops", vbOKOnly, 0},
        {"description replaced", LwError(13), 1, "", "", false, false, true, "Bad row",
         "Encountered an error:\n\n     Type 13 (Bad row)\n\nwhile at step 1 in the modX.Go "
         "procedure.  ",
         kAdvisoryTitle, vbOKOnly, 0},
        {"application-defined takes the system's text", LwError(2), 1, "", "", false, false, true,
         "",
         "Encountered an error:\n\n     Type 2 (No such file or directory)\n\nwhile at step 1 in "
         "the modX.Go procedure.  ",
         kAdvisoryTitle, vbOKOnly, 0},
    };
    for (const Case& c : cases) {
        script->shown.clear();
        ended = 0;
        DoErrorMessage(c.error, "modX.Go", c.step, c.extra, c.title, c.repeated, c.terminate, "",
                       false, c.inform, c.description);
        ASSERT_EQ(script->shown.size(), 1u) << c.what;
        EXPECT_EQ(script->shown[0].text, c.text) << c.what;
        EXPECT_EQ(script->shown[0].title, c.boxTitle) << c.what;
        EXPECT_EQ(ButtonsOf(script->shown[0].style), c.buttons) << c.what;
        EXPECT_EQ(ended, c.ends) << c.what;
    }
    EXPECT_TRUE(mails.empty());
}

TEST_F(Reporter, QuietOnlyShowsNothing) {
    DoErrorMessage(LwError(13), "modX.Go", 1, "", "", false, true, "", true);
    EXPECT_TRUE(script->shown.empty());
    EXPECT_EQ(ended, 0);
}

// A prompt that raises a second error while the first advisory is on screen.
class ReenteringPrompt : public lwtest::ScriptedPrompt {
public:
    int MsgBox(const QString& text, int style, const QString& title) override {
        if (shown.empty()) {
            lwtest::ScriptedPrompt::MsgBox(text, style, title);
            DoErrorMessage(LwError(5), "modY.Inner", 1);
            return lw::vbNo;
        }
        return lwtest::ScriptedPrompt::MsgBox(text, style, title);
    }
};

TEST_F(Reporter, ErrorWhileAnAdvisoryIsOpenIsDropped) {
    auto owned = std::make_unique<ReenteringPrompt>();
    ReenteringPrompt* prompt = owned.get();
    auto previous = SetPrompt(std::move(owned));
    DoErrorMessage(LwError(13), "modX.Outer", 1);
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_TRUE(prompt->shown[0].text.contains("modX.Outer"));

    DoErrorMessage(LwError(13), "modX.Next", 2);  // after it closed: reported normally
    ASSERT_EQ(prompt->shown.size(), 2u);
    EXPECT_TRUE(prompt->shown[1].text.contains("modX.Next"));
    SetPrompt(std::move(previous));
}

TEST_F(Reporter, InterviewSendsTheExactReport) {
    script->answers = {vbYes};
    AnswerInterview({"Printing a parts list", "No, twice before", "Yes, every time", "Pat Doe",
                     "Doe Appliance"});
    DoErrorMessage(LwError(13), "frmPartsLookup.Form_Load", 3);

    EXPECT_TRUE(pickers.empty());  // no warning for a generic error
    EXPECT_EQ(InputPrompts(),
              QStringList({"To help us fix the problem, please describe what you were doing "
                           "(i.e., the particular action or sequence, in what context, etc.)?",
                           "Was this was a first-time occurrence?",
                           "Have you noticed, does this error happen consistently if you repeat "
                           "the same sequence that produced it this time?",
                           "What is your name?", "And what's the name of your business?"}));
    EXPECT_EQ(script->shown[1].title, "Details Can Be Very Important");
    EXPECT_EQ(script->shown[1].defaultText, "?");

    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].sendTo, QString::fromUtf8(lwbuild::SupportEmail));
    EXPECT_EQ(mails[0].subject, "Error in Lookwise (Pat Doe, Doe Appliance)");
    const QString expected =
        "OPERATING AS FOLLOWS:\r\n"
        "\r\n"
        "     Lookwise version " + VersionString() + "\r\n"
        "     located at /opt/lookwise\r\n"
        "     modified 11/20/23 8:05\r\n"
        "     operating in " + QSysInfo::prettyProductName() + "\r\n"
        "     at 3:07 pm on Tue 3/5/24\r\n"
        "\r\n"
        "\r\n"
        "I RECEIVED THE FOLLOWING ERROR MESSAGE:\r\n"
        "\r\n"
        "\"Encountered an error:\r\n"
        "\r\n"
        "     Type 13 (Type mismatch)\r\n"
        "\r\n"
        "while at step 3 in the frmPartsLookup.Form_Load procedure.  \r\n"
        "\r\n"
        "Do you wish to send an email to Kelbrook informing of the problem.\"\r\n"
        "\r\n"
        "\r\n"
        "THESE WERE THE CIRCUMSTANCES:\r\n"
        "\r\n"
        "     Action was . . . Printing a parts list\r\n"
        "\r\n"
        "     First Time? . . . No, twice before\r\n"
        "\r\n"
        "     Reproducible? . . . Yes, every time\r\n"
        "\r\n"
        "PLEASE TAKE STEPS TO PREVENT THIS FROM HAPPENING IN THE FUTURE.\r\n"
        "\r\n"
        "THANK YOU";
    EXPECT_EQ(mails[0].text.toStdString(), expected.toStdString());
    EXPECT_EQ(ReporterState().UserName, "Pat Doe");
    EXPECT_FALSE(ReporterState().Busy);
}

TEST_F(Reporter, ReproducibleQuestionOnlyWhenTheAnswerSaysNo) {
    struct {
        QString firstTime;
        bool asked;
    } const cases[] = {{"I don't know", true}, {"not sure", true}, {"NO", true},
                       {"Yes", false},         {"first time", false}};
    for (const auto& c : cases) {
        script->shown.clear();
        mails.clear();
        script->answers = {vbYes};
        if (c.asked)
            AnswerInterview({"act", c.firstTime, "maybe", "Pat", "Shop"});
        else
            AnswerInterview({"act", c.firstTime, "Pat", "Shop"});
        DoErrorMessage(LwError(13), "modX.Go", 1);
        ASSERT_EQ(mails.size(), 1u) << c.firstTime.toStdString();
        EXPECT_EQ(mails[0].text.contains("Reproducible? . . . maybe"), c.asked);
        EXPECT_EQ(mails[0].text.contains("     First Time? . . . " + c.firstTime +
                                         (c.asked ? "\r\n\r\n" : "\r\n\r\nPLEASE")),
                  true)
            << c.firstTime.toStdString();
    }
}

TEST_F(Reporter, EscapingAQuestionSendsNothingAndSaysSo) {
    for (int escapeAt = 0; escapeAt < 3; ++escapeAt) {
        script->shown.clear();
        script->inputs.clear();
        script->answers = {vbYes};
        const QStringList answers = {"act", "no", "often"};
        for (int i = 0; i < escapeAt; ++i) script->inputs.push_back(answers[i]);
        script->inputs.push_back("");  // Esc
        DoErrorMessage(LwError(13), "modX.Go", 1);
        EXPECT_TRUE(mails.empty());
        EXPECT_EQ(script->shown.back().title, "So that you know . . .");
        EXPECT_EQ(script->shown.back().text,
                  "Since you Esc'd out of the ErrorMessage-Email-Forwarding Sequence, no message "
                  "will be sent");
    }
}

TEST_F(Reporter, EmptyNameOrBusinessEndsSilently) {
    for (const QStringList& answers : {QStringList{"act", "yes", ""}, {"act", "yes", "Pat", ""}}) {
        script->shown.clear();
        script->answers = {vbYes};
        AnswerInterview(answers);
        DoErrorMessage(LwError(13), "modX.Go", 1);
        EXPECT_TRUE(mails.empty());
        EXPECT_TRUE(script->shown.back().isInput);  // nothing shown after the empty answer
        EXPECT_FALSE(ReporterState().Busy);
    }
}

TEST_F(Reporter, OwnErrorIsShownAndClearsTheBusyMark) {
    SetReportMailer([](QString&, const QString&, const QString&) -> bool { throw LwError(5); });
    script->answers = {vbYes};
    AnswerInterview({"act", "yes", "Pat", "Shop"});
    DoErrorMessage(LwError(13), "modX.Go", 1);
    EXPECT_EQ(script->shown.back().text,
              "Encountered Error Type 5 (Invalid procedure call or argument) at point & 7 in the "
              "modSharedItems.DoErrorMessage procedure.");
    EXPECT_FALSE(ReporterState().Busy);
}

TEST_F(Reporter, OutOfMemory) {
    picks = {1};
    DoErrorMessage(LwError(7), "modX.Go", 2, "Big picture.");
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(pickers[0].title, "Out of Memory Fault");
    EXPECT_TRUE(pickers[0].strng.startsWith(
        "Encountered an 'Out of Memory' fault while at step 2 in the modX.Go procedure.\n\n"
        "From experience, we've learned this particular fault is almost always caused by some "
        "SYSTEM failure, and not by any fault in Lookwise.  Please consider the following:"));
    EXPECT_TRUE(pickers[0].strng.contains("512 MB"));
    EXPECT_TRUE(pickers[0].strng.endsWith(
        "|I'm working to solve the problem within my system;|I've worked with all the points "
        "suggested, and am neverthless convinced Lookwise is at fault."));
    EXPECT_EQ(script.Titles(), QStringList({"Further Information . . ."}));
    EXPECT_EQ(script->shown[0].text, "Please also note the following:\n\nBig picture.");

    // Convinced it is the program: straight to the interview, no warning.
    script->shown.clear();
    pickers.clear();
    picks = {2};
    AnswerInterview({"act", "yes", "Pat", "Shop"});
    DoErrorMessage(LwError(7), "modX.Go", 2);
    EXPECT_EQ(PickerTitles(), QStringList({"Out of Memory Fault"}));
    EXPECT_EQ(script->shown[0].text,
              "In that case, we'll ask you to email a message to Kelbrook informing of the "
              "circumstances.");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails[0].text.contains("\"Encountered an 'Out of Memory' fault while at step 2"));
}

TEST_F(Reporter, PermissionDeniedSteps) {
    struct {
        short choice;
        QString boxTitle;
    } const cases[] = {
        {1, "Working to solve Permission Denied problem, Step 1"},
        {2, "Working to solve Permission Denied problem, Step 2"},
        {3, "Working to Solve Permission Denied problem -- Suggestions for Step 3"},
        {4, "Working to solve Permission Denied problem, Step 4"},
    };
    for (const auto& c : cases) {
        script->shown.clear();
        pickers.clear();
        picks = {c.choice};
        DoErrorMessage(LwError(70), "modX.Save", 5, "", "", false, false, "Parts");
        ASSERT_EQ(pickers.size(), 1u);
        EXPECT_EQ(pickers[0].title, "Permission Denied Problem");
        EXPECT_TRUE(pickers[0].strng.startsWith(
            "When Lookwise attempted to access your 'Parts' file, Windows returned this "
            "response:\n\n     'Permission denied'\n\nThis happened at step 5 in the modX.Save "
            "procedure.  \n\nIt means, simply, Windows is REFUSING access to that file.  There "
            "are numerous possible reasons:"));
        EXPECT_TRUE(pickers[0].strng.endsWith(
            "|&1. Demand that other Tasklane stations close all files;|&2. Demand that other "
            "instances of Tasklane close -- period;|&3. Physically check other stations;|&4. "
            "Reboot my server; or|&5. Give me some other option, please."));
        EXPECT_EQ(script.Titles(), QStringList({c.boxTitle})) << c.choice;
        EXPECT_TRUE(mails.empty());
    }
    EXPECT_TRUE(script->shown[0].text.startsWith(
        "Rebooting your server is a lousy thing to be forced into."));
    EXPECT_TRUE(script->shown[0].text.endsWith("You must do it manually."));
}

TEST_F(Reporter, PermissionDeniedStepFiveLeadsToTheWarningAndReport) {
    picks = {5, 2, 2};
    AnswerInterview({"act", "yes", "Pat", "Shop"});
    DoErrorMessage(LwError(70), "modX.Save", 5);
    EXPECT_EQ(PickerTitles(), QStringList({"Permission Denied Problem",
                                           "Permission Denied Problem, Step 5",
                                           "STOP BEFORE PROCEEDING!"}));
    EXPECT_TRUE(pickers[1].strng.startsWith(
        "No software program on earth can succeed in working with data -- when it's in a "
        "computing environment that refuses to grant access to that data."));
    EXPECT_TRUE(pickers[1].strng.endsWith(
        "|No email needed; I've no reason to suspect a wayward Kelbrook app|Yes, I want to email "
        "you the details."));
    EXPECT_EQ(pickers[2].strng,
              "Please understand, when you forward this message to Kelbrook, you'll cause "
              "significant work there -- which is not right if you don't have a reasonable basis "
              "to believe the fault is in Tasklane.  Again, this particular situatation is VERY "
              "LIKELY the fault of something in your local system -- and NOT IN TASKLANE.  If "
              "otherwise, of course, we DO want to be informed -- but we hope you'll spare us the "
              "investment of chasing problems you should solve on your end.\n\nPlease consider "
              "carefully before choosing.|I'm going to pursue the possibility the fault is local; "
              "or|I've reviewed the circumstances, and am convinced the problem merits Kelbrook's "
              "attention.");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails[0].text.contains("\"When Lookwise attempted to access a file, Windows"));
}

TEST_F(Reporter, AccessDenialWarningCanStopTheReport) {
    picks = {2, 1};
    DoErrorMessage(LwError(75), "modX.Save", 1, "", "", false, true);
    EXPECT_EQ(PickerTitles(), QStringList({"Access Denial Problem", "STOP BEFORE PROCEEDING!"}));
    EXPECT_TRUE(pickers[0].strng.contains(
        "This happened at step 1 in the modX.Save procedure.  Lookwise will have to terminate "
        "until the needed access is granted.\n\nPlease note, this is not likely the fault of "
        "Lookwise."));
    EXPECT_TRUE(pickers[0].strng.contains("('" + dir.path() + "/')"));
    EXPECT_TRUE(script->shown.empty());  // no interview
    EXPECT_TRUE(mails.empty());
    EXPECT_EQ(ended, 1);  // terminate-after still ends the program
}

TEST_F(Reporter, PathNotFoundEndsTheProgram) {
    DoErrorMessage(LwError(76), "modX.Open", 2, "Looking for Models.");
    EXPECT_TRUE(pickers.empty());
    EXPECT_EQ(script.Titles(), QStringList({"Further Information . . ."}));
    EXPECT_EQ(script->shown[0].text, "Please also note the following:\n\nLooking for Models.");
    EXPECT_EQ(ended, 1);

    script->shown.clear();
    DoErrorMessage(LwError(76), "modX.Open", 2);
    EXPECT_TRUE(script->shown.empty());
    EXPECT_EQ(ended, 2);
    EXPECT_FALSE(ReporterState().Busy);
}

TEST_F(Reporter, MissingRuntimeComponent) {
    // Any other description: advice to run the utility, then the warning before the interview.
    script->answers = {vbYes};
    picks = {1};
    DoErrorMessage(LwError(429), "modX.Go", 3);
    ASSERT_GE(script->shown.size(), 1u);
    EXPECT_EQ(script->shown[0].text,
              "Encountered an error:\n\n     Type 429 (ActiveX component can't create object)\n\n"
              "while at step 3 in the modX.Go procedure.  \n\nFYI, this kind of error results "
              "from the fact this computer does not have the underlying Windows runtime file "
              "properly installed and/or registered.\n\nThere is likely a very easy fix.\n\nJust "
              "run the Pellworth utility as found on the Tasklane downloads page." + kQuestion);
    EXPECT_EQ(PickerTitles(), QStringList({"STOP BEFORE PROCEEDING!"}));

    // A named component that is in place: the plain advisory, and the report without warning.
    QFile f(dir.path() + "/sys/MsXml3.DLL");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    script->shown.clear();
    pickers.clear();
    script->answers = {vbYes};
    AnswerInterview({"act", "yes", "Pat", "Shop"});
    DoErrorMessage(LwError(339, "Component 'msxml3.dll' or one of its dependencies not correctly "
                                "registered"),
                   "modX.Go", 3);
    EXPECT_TRUE(pickers.empty());
    EXPECT_EQ(mails.size(), 1u);

    // The component cannot be put in place: nothing more is said.
    QFile::remove(dir.path() + "/sys/MsXml3.DLL");
    QFile prog(dir.path() + "/MsXml3.DLL");
    ASSERT_TRUE(prog.open(QIODevice::WriteOnly));
    prog.close();
    SharedPaths().WinSysPath = programFile + "/";  // a file, not a folder: the copy fails
    script->shown.clear();
    DoErrorMessage(LwError(339, "Component 'MsXml3.DLL' not correctly registered"), "modX.Go", 3);
    EXPECT_TRUE(script->shown.empty());
    EXPECT_FALSE(ReporterState().Busy);
}

TEST_F(Reporter, OkOnlyAdvisories) {
    struct {
        int number;
        QString title;
        int icon;
        QString start;
    } const cases[] = {
        {480, "Insufficient Memory!", vbExclamation,
         "Lookwise was attempting to display a form when Windows returned an error that "
         "indicates it's short on memory.\n\nPlease consider either increasing your RAM or "
         "reducing the number of applications that are running."},
        {521, "Other Application Fault", 0,
         "Lookwise attempted to place some text in your Windows clipboard.  However, another "
         "application has improperly locked that object."},
        {12031, "Internet Connection Failure", vbExclamation,
         "Windows returned the following response:\n\n     'The connection with the server was "
         "reset'\n\nwhen Tasklane attempted to make an internet connection.  This happened at "
         "step 4.5 in the modX.Net procedure, and is likely caused by interference from some "
         "third-party firewall that is operating in your system.\n\nWe suggest you disable the "
         "firewall (or give Tasklane needed rights there), and try again."},
        {32026, "Email Connection Failure", vbExclamation,
         "Windows returned the following response:\n\n     'Not supported'\n\nwhen this program "
         "attempted to use email.  This happened at step 4.5 in the modX.Net procedure.\n\nThe "
         "most likely cause is that you do not have a MAPI-compliant email program installed"},
    };
    for (const auto& c : cases) {
        script->shown.clear();
        DoErrorMessage(LwError(c.number), "modX.Net", 4.5);
        ASSERT_EQ(script->shown.size(), 1u) << c.number;
        EXPECT_EQ(script->shown[0].title, c.title);
        EXPECT_EQ(IconOf(script->shown[0].style), c.icon) << c.number;
        EXPECT_EQ(ButtonsOf(script->shown[0].style), vbOKOnly);
        EXPECT_TRUE(script->shown[0].text.startsWith(c.start)) << c.number;
    }
    EXPECT_TRUE(pickers.empty());
    EXPECT_TRUE(mails.empty());
}

TEST_F(Reporter, PrinterFaultWithoutProofAsksForTheTest) {
    const QString conduct =
        "As the prior message indicated, absent proof (via currently conducting such a test) that "
        "operation of that printer is presently fully functional, chances are overwhelming that "
        "your problem must be worked out locally.\n\nPlease conduct the test.";
    struct {
        std::deque<short> picks;
        std::deque<int> answers;
        QStringList titles;
    } const cases[] = {
        {{1}, {}, {"Lookwise"}},
        {{3}, {}, {"Lookwise"}},
        {{0}, {}, {"Lookwise"}},
        {{2}, {vbNo}, {"Did You Really Do It?", "Lookwise"}},
        {{2}, {vbCancel}, {"Did You Really Do It?", "Lookwise"}},
        {{2, 1}, {vbYes}, {"Did You Really Do It?"}},
    };
    for (const auto& c : cases) {
        script->shown.clear();
        pickers.clear();
        picks = c.picks;
        script->answers = c.answers;
        DoErrorMessage(LwError(482), "modPrint.Go", 2, "Paper jam.");
        EXPECT_EQ(script.Titles(), c.titles);
        if (c.titles.last() == "Lookwise") {
            EXPECT_EQ(script->shown.back().text, conduct);
        }
        EXPECT_TRUE(mails.empty());
    }
    EXPECT_EQ(PickerTitles(), QStringList({"Printer Malfunction", "Working with Printer Fault"}));
    EXPECT_TRUE(pickers[0].strng.startsWith(
        "Windows is indicating there's a fault with your printer setup or its connection.\n\n"
        "This caused an extended concern, as follows: \n\nPaper jam.\n\nPlease note that Lookwise "
        "uses Windows for all its printing functions."));
    EXPECT_TRUE(pickers[1].strng.startsWith(
        "Please understand that, even in this circumstance, it's a near certainty the fault is "
        "caused by something in your system -- something having to do with your printer, your "
        "printer driver, or your computer's connection thereto."));
    EXPECT_TRUE(pickers[1].strng.endsWith(
        "|No need; I understand the above and will work on addressing the matter locally.|Yes, I "
        "think the problem is likely in execution of Lookwise program code, and want to ask "
        "Kelbrook to work on the issue."));
}

TEST_F(Reporter, CertifiedPrinterTestReportsTheExtendedText) {
    picks = {2, 2};
    script->answers = {vbYes};
    AnswerInterview({"printing", "yes", "Pat", "Shop"});
    DoErrorMessage(LwError(484), "modPrint.Go", 2);
    EXPECT_EQ(PickerTitles(), QStringList({"Printer Malfunction", "Working with Printer Fault"}));
    ASSERT_EQ(mails.size(), 1u);
    const QString text = mails[0].text;
    EXPECT_TRUE(text.contains("\"Windows is indicating there's a fault with your printer setup or "
                              "its connection.\r\n\r\nPlease note that Lookwise"));
    EXPECT_TRUE(text.contains(
        "Again, there is no basis to suspect a problem in Tasklane -- unless that test succeeds."
        "\r\n\r\nIn response, I certified having performed the printer test, and that it "
        "succeeded."));
    EXPECT_TRUE(text.contains(
        "(For Kelbrook: the specific underlying code was 484\r\n\r\n(Problem getting printer "
        "information from the system. Make sure the printer is set up correctly)\r\n\r\n"
        "encountered while at step 2 in the modPrint.Go procedure).\"\r\n"));
}

}  // namespace
