// The error reporter: explains a trapped error, offers next steps for the errors that are
// usually the user's own system, and can mail a structured report to the maker.
//
// Line breaks: every text shown on screen uses "\n" (a blank line is "\n\n"), which the
// message boxes and the option picker show as such. The report mail is built with CR LF line
// ends throughout; the advisory it quotes is converted from "\n" to CR LF when it is put in.
#include "shared/ErrorReporter.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QVariant>

#include "LwBuildSettings.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/SystemFolders.h"
#include "shared/ModLookwiseHooks.h"
#include "shared/ModSharedItems.h"
#include "shared/RunTimeAddOns.h"
#include "shared/TypedInput.h"
#include "shared/frmOptions.h"

namespace lw {

QString StepText(double step) { return QString::number(step, 'g', 15); }

namespace {

const QString NL = QStringLiteral("\n");
const QString BL = QStringLiteral("\n\n");
const QString CRLF = QStringLiteral("\r\n");
const QString Indent = QStringLiteral("     ");

MailHandOver& Mailer() {
    static MailHandOver mailer;
    return mailer;
}


// The picker's request text: the prompt, then each option after a "|".
QString Request(const QString& prompt, const QStringList& options) {
    return prompt + QLatin1Char('|') + options.join(QLatin1Char('|'));
}

// m/d/yy h:nn and friends, always in English.
QString MdyHnn(const QDateTime& t) {
    return QLocale::c().toString(t, QStringLiteral("M/d/yy H:mm"));
}
QString TimeAmPm(const QTime& t) {
    int h = t.hour() % 12;
    if (h == 0) h = 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}
QString DddMdy(const QDate& d) { return QLocale::c().toString(d, QStringLiteral("ddd M/d/yy")); }

enum class Next { Finish, PlainAdvisory, Report };

class Reporter {
public:
    Reporter(const LwError& e, const QString& procName, Step step, const QString& extraInfo,
             const QString& advisoryTitle, bool repeated, bool terminateAfter,
             const QString& fileLabel, const QString& descriptionText)
        : err_(e),
          proc_(procName),
          step_(step),
          extra_(extraInfo),
          advisoryTitle_(advisoryTitle),
          repeated_(repeated),
          terminateAfter_(terminateAfter),
          fileLabel_(fileLabel),
          descriptionText_(descriptionText) {}

    double ownStep = 2;

    void Run() {
        ownStep = 2;
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        BuildTexts();

        ownStep = 4;
        const Next next = Classify();

        if (next == Next::PlainAdvisory) {
            ownStep = 6;
            if (PlainAdvisory()) {
                ownStep = 7;
                Report();
            }
        } else if (next == Next::Report) {
            ownStep = 7;
            Report();
        }

        ownStep = 8;
        if (terminateAfter_ && !ended_) EndProgram();
    }

private:
    const LwError& err_;
    QString proc_;
    Step step_;
    QString extra_;
    QString advisoryTitle_;
    bool repeated_;
    bool terminateAfter_;
    QString fileLabel_;
    QString descriptionText_;

    const QString title_ = AppTitle;
    QString description_;
    QString stepPhrase_;
    QString filePhrase_;
    QString advisory_;     // the advisory that a report quotes
    bool warnFirst_ = false;
    bool ended_ = false;

    int Number() const { return err_.Number(); }

    void BuildTexts() {
        description_ = descriptionText_.isEmpty() ? err_.Description() : descriptionText_;
        if (!err_.Source().isEmpty()) description_ += QStringLiteral(" - ") + err_.Source();
        stepPhrase_ = step_ ? QStringLiteral(" at step ") + StepText(*step_) : QString();
        filePhrase_ = fileLabel_.isEmpty() ? QStringLiteral("a")
                                           : QStringLiteral("your '") + fileLabel_ + QLatin1Char('\'');
    }

    QString Preamble() const {
        QString t = QStringLiteral("When ") + title_ + QStringLiteral(" attempted to access ") +
                    filePhrase_ + QStringLiteral(" file, Windows returned this response:") + BL +
                    Indent + QLatin1Char('\'') + description_ + QLatin1Char('\'') + BL +
                    QStringLiteral("This happened") + stepPhrase_ + QStringLiteral(" in the ") +
                    proc_ + QStringLiteral(" procedure.  ");
        if (terminateAfter_)
            t += title_ + QStringLiteral(" will have to terminate until the needed access is granted.");
        return t + extra_;
    }

    short Pick(const QString& prompt, const QStringList& options, const QString& title,
               short minWdth = 0) {
        return SelectOption(Request(prompt, options), HostMainWindow(), 0, title, 0, QString(),
                            nullptr, std::nullopt, QString(), 0, minWdth);
    }

    void FurtherInformation() {
        if (!extra_.isEmpty())
            MsgBox(QStringLiteral("Please also note the following:") + extra_, vbOKOnly,
                   QStringLiteral("Further Information . . ."));
    }

    Next Classify() {
        switch (Number()) {
            case 7: return OutOfMemory();
            case 70: return PermissionDenied();
            case 75: return AccessDenial();
            case 76: return PathNotFound();
            case 339:
            case 429: return MissingComponent();
            case 480:
                MsgBox(title_ + QStringLiteral(" was attempting to display a form when Windows "
                                               "returned an error that indicates it's short on "
                                               "memory.") +
                           BL +
                           QStringLiteral("Please consider either increasing your RAM or "
                                          "reducing the number of applications that are running."),
                       vbOKOnly | vbExclamation, QStringLiteral("Insufficient Memory!"));
                return Next::Finish;
            case 482:
            case 484: return PrinterMalfunction();
            case 521:
                MsgBox(title_ + QStringLiteral(" attempted to place some text in your Windows "
                                               "clipboard.  However, another application has "
                                               "improperly locked that object."),
                       vbOKOnly, QStringLiteral("Other Application Fault"));
                return Next::Finish;
            case 12031:
                MsgBox(WindowsResponse() +
                           QStringLiteral("when Tasklane attempted to make an internet "
                                          "connection.  This happened at step ") +
                           StepOnly() + QStringLiteral(" in the ") + proc_ +
                           QStringLiteral(" procedure, and is likely caused by interference from "
                                          "some third-party firewall that is operating in your "
                                          "system.") +
                           BL +
                           QStringLiteral("We suggest you disable the firewall (or give Tasklane "
                                          "needed rights there), and try again."),
                       vbOKOnly | vbExclamation, QStringLiteral("Internet Connection Failure"));
                return Next::Finish;
            case 32026:
                MsgBox(WindowsResponse() +
                           QStringLiteral("when this program attempted to use email.  This "
                                          "happened at step ") +
                           StepOnly() + QStringLiteral(" in the ") + proc_ +
                           QStringLiteral(" procedure.") + BL +
                           QStringLiteral("The most likely cause is that you do not have a "
                                          "MAPI-compliant email program installed and operational "
                                          "on this machine (examples of MAPI-compliant programs "
                                          "are Outlook, Outlook Express and Eudora).") +
                           BL +
                           QStringLiteral("Please assure that a MAPI-compliant email program is "
                                          "installed, operational, and set (within your 'Internet "
                                          "Properties' window) as the 'default' email program.."),
                       vbOKOnly | vbExclamation, QStringLiteral("Email Connection Failure"));
                return Next::Finish;
            default: warnFirst_ = false; return Next::PlainAdvisory;
        }
    }

    QString StepOnly() const { return step_ ? StepText(*step_) : QString(); }

    QString WindowsResponse() const {
        return QStringLiteral("Windows returned the following response:") + BL + Indent +
               QLatin1Char('\'') + description_ + QLatin1Char('\'') + BL;
    }

    Next OutOfMemory() {
        advisory_ =
            QStringLiteral("Encountered an 'Out of Memory' fault while") + stepPhrase_ +
            QStringLiteral(" in the ") + proc_ + QStringLiteral(" procedure.") + BL +
            QStringLiteral("From experience, we've learned this particular fault is almost always "
                           "caused by some SYSTEM failure, and not by any fault in ") +
            title_ + QStringLiteral(".  Please consider the following:") + BL +
            QStringLiteral("1.  Does this computer have too little RAM?  (For smooth operation, we "
                           "recommend a minimum of 512 MB.)") +
            NL +
            QStringLiteral("2.  Are too many applications running at the same time?") + NL +
            QStringLiteral("3.  Has it been a long time since the last re-boot?") + BL +
            QStringLiteral("If you've considered the above, reacted appropriately, and the problem "
                           "still persists, it may indeed be a fault in ") +
            title_ + QStringLiteral(".  Otherwise, you should try to solve it on your own.");
        const short choice =
            Pick(advisory_,
                 {QStringLiteral("I'm working to solve the problem within my system;"),
                  QStringLiteral("I've worked with all the points suggested, and am neverthless "
                                 "convinced ") +
                      title_ + QStringLiteral(" is at fault.")},
                 QStringLiteral("Out of Memory Fault"));
        if (choice == 1) {
            FurtherInformation();
            return Next::Finish;
        }
        if (choice == 2) {
            MsgBox(QStringLiteral("In that case, we'll ask you to email a message to Kelbrook "
                                  "informing of the circumstances."));
            FurtherInformation();
            warnFirst_ = false;
            return Next::Report;
        }
        return Next::Finish;
    }

    Next PermissionDenied() {
        advisory_ =
            Preamble() + BL +
            QStringLiteral("It means, simply, Windows is REFUSING access to that file.  There are "
                           "numerous possible reasons:") +
            BL + Indent +
            QStringLiteral("(a)  Your network permissions may not include access to the place "
                           "where the file is kept;") +
            NL + Indent +
            QStringLiteral("(b)  The files or folders may not be set to allow access by the user "
                           "you're presently logged in as;") +
            NL + Indent +
            QStringLiteral("(c)  Virus protection may be interdicting the access;") + NL + Indent +
            QStringLiteral("(d)  Another program may have locked the file, through some fault in "
                           "its own programming;") +
            NL + Indent + QStringLiteral("(e)  Windows messed up.") + BL +
            QStringLiteral("Of the above, (a) and (b) would be most suspect in a new/changed-server "
                           "or new/changed-user situation.  If that fits, it's where you should "
                           "investigate.  If you use Norton or McAfee for virus protection, (c) "
                           "would be quite likely.  Otherwise, if you suspect it may be (d) or (e), "
                           "we suggest the following, in order of escalation:");
        const short choice = Pick(
            advisory_,
            {QStringLiteral("&1. Demand that other Tasklane stations close all files;"),
             QStringLiteral("&2. Demand that other instances of Tasklane close -- period;"),
             QStringLiteral("&3. Physically check other stations;"),
             QStringLiteral("&4. Reboot my server; or"),
             QStringLiteral("&5. Give me some other option, please.")},
            QStringLiteral("Permission Denied Problem"), 10000);
        switch (choice) {
            case 1:
                HostAction(QStringLiteral("DemandStationsCloseFiles"));
                MsgBox(QStringLiteral("Hopefully, what you just did will solve the problem.") + BL +
                           QStringLiteral("If not, we suggest (in the next instance) that you "
                                          "escalate to Step 2."),
                       vbOKOnly, QStringLiteral("Working to solve Permission Denied problem, Step 1"));
                return Next::Finish;
            case 2:
                HostAction(QStringLiteral("DemandStationsCloseProgram"));
                MsgBox(QStringLiteral("Now we'll hope that Step 2 (just taken) solves your "
                                      "problem.") +
                           BL + QStringLiteral("If not, we suggest escalating to Step 3."),
                       vbOKOnly, QStringLiteral("Working to solve Permission Denied problem, Step 2"));
                return Next::Finish;
            case 3:
                MsgBox(QStringLiteral("Go to each of the other stations that use Tasklane, and "
                                      "make sure the program is fully closed there -- including "
                                      "any instance that may be minimized or hidden behind other "
                                      "windows.") +
                           BL +
                           QStringLiteral("While at each station, also close any other program "
                                          "that may be holding the same file open (a spreadsheet, "
                                          "a backup or synchronizing program, and so on).") +
                           BL +
                           QStringLiteral("Then come back here and try again.  The system cannot "
                                          "reach into other stations to do this for you.  You "
                                          "must do this manually."),
                       vbOKOnly,
                       QStringLiteral("Working to Solve Permission Denied problem -- Suggestions "
                                      "for Step 3"));
                return Next::Finish;
            case 4:
                MsgBox(QStringLiteral("Rebooting your server is a lousy thing to be forced into.  "
                                      "Still, when Windows has lost track of who holds a file, it "
                                      "is often the only cure.") +
                           BL +
                           QStringLiteral("Before you do it, have every user at every station "
                                          "close Tasklane and any other program that works with "
                                          "files on the server, so nothing is lost when it goes "
                                          "down.") +
                           BL +
                           QStringLiteral("Then restart the server, wait until it is fully up and "
                                          "its shared folders are available again, and start "
                                          "Tasklane again at each station.") +
                           BL +
                           QStringLiteral("The system cannot reboot your server for you.  You "
                                          "must do it manually."),
                       vbOKOnly, QStringLiteral("Working to solve Permission Denied problem, Step 4"));
                return Next::Finish;
            case 5: {
                const short again = Pick(
                    QStringLiteral("No software program on earth can succeed in working with data "
                                   "-- when it's in a computing environment that refuses to grant "
                                   "access to that data.  That is the situation here: Windows "
                                   "itself is refusing the access.") +
                        BL +
                        QStringLiteral("So the remedy must come from within your own system: your "
                                       "network permissions, your file and folder settings, your "
                                       "virus protection, or the other programs and stations that "
                                       "may be holding the file.") +
                        BL +
                        QStringLiteral("If you've worked through all of those and still believe "
                                       "the fault is in Tasklane's own code, we DO want to know -- "
                                       "but please be sure, since chasing a local problem from "
                                       "here costs a great deal of work to no one's benefit.") +
                        BL + QStringLiteral("Do you wish to email Kelbrook the details?"),
                    {QStringLiteral("No email needed; I've no reason to suspect a wayward "
                                    "Kelbrook app"),
                     QStringLiteral("Yes, I want to email you the details.")},
                    QStringLiteral("Permission Denied Problem, Step 5"));
                if (again == 2) {
                    warnFirst_ = true;
                    return Next::Report;
                }
                return Next::Finish;
            }
            default: return Next::Finish;
        }
    }

    Next AccessDenial() {
        const QString folder = OperativeFolder();
        advisory_ =
            Preamble() + BL + QStringLiteral("Please note, this is not likely the fault of ") +
            title_ + QStringLiteral(".  More likely causes are any of the following:") + BL +
            QStringLiteral("1.  You (as the user presently logged in) may lack read and write "
                           "permission for the program's folder ('") +
            folder +
            QStringLiteral("') and/or the network share it is on;") + NL +
            QStringLiteral("2.  Files in '") + folder +
            QStringLiteral("' or its subfolders may have the Read-Only or Hidden property set;") +
            NL +
            QStringLiteral("3.  Something else, such as virus protection, may be blocking access "
                           "to the file.") +
            BL +
            QStringLiteral("Bottom line is this is likely a situation you need to solve locally, "
                           "and not something Kelbrook can remedy by changing the program code.  "
                           "However, if the problem is happening repeatedly in a manner that makes "
                           "you believe there's a fault in the program itself, please do forward "
                           "an email informing us.");
        const short choice =
            Pick(advisory_,
                 {QStringLiteral("This was an isolated incident; I understand and am dealing with "
                                 "it on my own;"),
                  QStringLiteral("It's happened repeatedly.  I think there may be a fault in the "
                                 "program and wish to forward Kelbrook an email informing them.")},
                 QStringLiteral("Access Denial Problem"));
        if (choice == 2) {
            warnFirst_ = true;
            return Next::Report;
        }
        return Next::Finish;
    }

    Next PathNotFound() {
        QString closing =
            QStringLiteral("The system encountered an Error Type 76 (Path Not Found) when "
                           "attempting to access a file.  For such reason, ") +
            title_ + QStringLiteral(" will close.");
        if (!CodeCheck(closing)) {
            FurtherInformation();
            ended_ = true;
            EndProgram();
            return Next::Finish;
        }
        advisory_ =
            Preamble() + BL +
            QStringLiteral("This means there is either a fault in your own setup (such as, for "
                           "example, perhaps you are running an instance of the program file that "
                           "is not located within the expected folder environment), or a flaw in "
                           "program code.");
        const short choice = Pick(
            advisory_,
            {QStringLiteral("I'll review my setup, and be sure it's correct;"),
             QStringLiteral("I've verified my my setup is correct, and so am sure any fault is in "
                            "the program.")},
            QStringLiteral("File Access Failure"));
        if (choice == 2) {
            warnFirst_ = true;
            return Next::Report;
        }
        return Next::Finish;
    }

    Next MissingComponent() {
        for (const QString& component :
             {QStringLiteral("MsgHoo32.OCX"), QStringLiteral("MsXml3.DLL")}) {
            if (description_.contains(QLatin1Char('\'') + component + QLatin1Char('\''),
                                      Qt::CaseInsensitive)) {
                if (!ManageRunTimeAddOns(component, false, false, false)) return Next::Finish;
                warnFirst_ = false;
                return Next::PlainAdvisory;
            }
        }
        extra_ += BL +
                  QStringLiteral("FYI, this kind of error results from the fact this computer "
                                 "does not have the underlying Windows runtime file properly "
                                 "installed and/or registered.") +
                  BL + QStringLiteral("There is likely a very easy fix.") + BL +
                  QStringLiteral("Just run the Pellworth utility as found on the Tasklane "
                                 "downloads page.");
        warnFirst_ = true;
        return Next::PlainAdvisory;
    }

    Next PrinterMalfunction() {
        QString text =
            QStringLiteral("Windows is indicating there's a fault with your printer setup or its "
                           "connection.") +
            BL;
        if (!extra_.isEmpty())
            text += QStringLiteral("This caused an extended concern, as follows: ") + extra_ + BL;
        text += QStringLiteral("Please note that ") + title_ +
                QStringLiteral(" uses Windows for all its printing functions.  If Windows can't "
                               "use the selected printer, neither can Tasklane.") +
                BL +
                QStringLiteral("To prove this is indeed a printer problem, please do the "
                               "following:") +
                BL + QStringLiteral("1.  Click on your Windows 'Start' button;") + NL +
                QStringLiteral("2.  Select 'Printers and Faxes';") + NL +
                QStringLiteral("3.  From the list, locate and right-click on the same printer "
                               "you're attempting to print from here;") +
                NL + QStringLiteral("4.  Select 'Properties';") + NL +
                QStringLiteral("5.  Under the 'General' tab, click on 'Do a Test Print'.") + BL +
                QStringLiteral("If the test print FAILS, it proves Tasklane is INNOCENT, and "
                               "you've got to fix the printer problem elsewhere (i.e., make sure "
                               "the printer is plugged in and connected, make sure it's properly "
                               "installed to Windows, etc.).") +
                BL +
                QStringLiteral("Again, there is no basis to suspect a problem in Tasklane -- "
                               "unless that test succeeds.");
        advisory_ = text;
        const short choice = Pick(
            text,
            {QStringLiteral("You're right, the Windows Test Print function also failed;"),
             QStringLiteral("You're wrong, the Windows Test Print function worked perfectly;"),
             QStringLiteral("I don't know which is the case, but I'm baggin' it for now.")},
            QStringLiteral("Printer Malfunction"), 8000);
        if (choice != 2) {
            ConductTheTest();
            return Next::Finish;
        }
        const int certified =
            MsgBox(QStringLiteral("Do you certify that, in fact, you presently conducted the "
                                  "printer test (as described in the preceding message), and in "
                                  "fact the test succeeded?"),
                   vbYesNoCancel | vbQuestion, QStringLiteral("Did You Really Do It?"));
        if (certified != vbYes) {
            ConductTheTest();
            return Next::Finish;
        }
        const short ask = Pick(
            QStringLiteral("Please understand that, even in this circumstance, it's a near "
                           "certainty the fault is caused by something in your system -- something "
                           "having to do with your printer, your printer driver, or your "
                           "computer's connection thereto.") +
                BL + title_ +
                QStringLiteral(" does not drive your printer itself.  It simply hands the print "
                               "job to Windows, which passes it through the printer driver to the "
                               "printer.  When anything along that path fails, it is Windows that "
                               "reports the error back, and ") +
                title_ + QStringLiteral(" can only relay it to you.") + BL +
                QStringLiteral("A test print that succeeds shows the printer can work, but not "
                               "that the driver and connection are right for every job.  Even "
                               "so, do you want to ask Kelbrook to look into it?"),
            {QStringLiteral("No need; I understand the above and will work on addressing the "
                            "matter locally."),
             QStringLiteral("Yes, I think the problem is likely in execution of ") + title_ +
                 QStringLiteral(" program code, and want to ask Kelbrook to work on the issue.")},
            QStringLiteral("Working with Printer Fault"));
        if (ask != 2) return Next::Finish;
        advisory_ =
            text + BL +
            QStringLiteral("In response, I certified having performed the printer test, and that "
                           "it succeeded.  I further read a secondary long message explaining why "
                           "the problem is likely in my local system, and not in ") +
            title_ +
            QStringLiteral(".  Regardless, I think there's a significant chance the fault is in ") +
            title_ +
            QStringLiteral(" program code, and I want Kelbrook to work on fixing it there.") + BL +
            QStringLiteral("(For Kelbrook: the specific underlying code was ") +
            QString::number(Number()) + BL + QLatin1Char('(') + description_ + QLatin1Char(')') +
            BL + QStringLiteral("encountered while") + stepPhrase_ + QStringLiteral(" in the ") +
            proc_ + QStringLiteral(" procedure).  ");
        warnFirst_ = false;
        return Next::Report;
    }

    void ConductTheTest() {
        MsgBox(QStringLiteral("As the prior message indicated, absent proof (via currently "
                              "conducting such a test) that operation of that printer is "
                              "presently fully functional, chances are overwhelming that your "
                              "problem must be worked out locally.") +
               BL + QStringLiteral("Please conduct the test."));
    }

    // The plain advisory; true when the user asks to send a report.
    bool PlainAdvisory() {
        QString description = description_;
        if (description.left(19).compare(QStringLiteral("Application-defined"),
                                         Qt::CaseInsensitive) == 0) {
            QString system = SystemErrorText(Number());
            if (system != QStringLiteral("Error not found.")) {
                system.remove(QLatin1Char('\r'));
                system.replace(QLatin1Char('\n'), QLatin1Char(' '));
                description = system;
            }
        }
        QString text = (repeated_ ? QStringLiteral("Encountered repeated errors:")
                                  : QStringLiteral("Encountered an error:")) +
                       BL + Indent + QStringLiteral("Type ") + QString::number(Number()) +
                       (repeated_ ? QStringLiteral("  (") : QStringLiteral(" (")) + description +
                       QLatin1Char(')') + BL + QStringLiteral("while") + stepPhrase_ +
                       QStringLiteral(" in the ") + proc_ + QStringLiteral(" procedure.  ") + extra_;
        if (terminateAfter_)
            text += BL +
                    QStringLiteral("Since this is potentially fatal to proper program operation, ") +
                    title_ + QStringLiteral(" will terminate itself.");
        const QString boxTitle = advisoryTitle_.isEmpty()
                                     ? QStringLiteral("Error Advisory -- ") + title_
                                     : advisoryTitle_;
        if (informOnly) {
            advisory_ = text;
            MsgBox(text, vbOKOnly, boxTitle);
            return false;
        }
        text += BL + QStringLiteral("Do you wish to send an email to Kelbrook informing of the problem.");
        advisory_ = text;
        return MsgBox(text, vbYesNoCancel, boxTitle) == vbYes;
    }

public:
    bool informOnly = false;

private:
    void EscapedNotice() {
        ForwardNotice(QStringLiteral("Since you Esc'd out of the ErrorMessage-Email-Forwarding "
                                     "Sequence, no message will be sent"),
                      0, QStringLiteral("So that you know . . ."), QString());
    }

    bool Ask(QVariant& answer, const QString& question) {
        return AskTypedInput(answer, question, QStringLiteral("8"),
                             QStringLiteral("Details Can Be Very Important"), QStringLiteral("?"));
    }

    void Report() {
        if (warnFirst_) {
            const short choice = Pick(
                QStringLiteral("Please understand, when you forward this message to Kelbrook, "
                               "you'll cause significant work there -- which is not right if you "
                               "don't have a reasonable basis to believe the fault is in Tasklane.  "
                               "Again, this particular situatation is VERY LIKELY the fault of "
                               "something in your local system -- and NOT IN TASKLANE.  If "
                               "otherwise, of course, we DO want to be informed -- but we hope "
                               "you'll spare us the investment of chasing problems you should "
                               "solve on your end.") +
                    BL + QStringLiteral("Please consider carefully before choosing."),
                {QStringLiteral("I'm going to pursue the possibility the fault is local; or"),
                 QStringLiteral("I've reviewed the circumstances, and am convinced the problem "
                                "merits Kelbrook's attention.")},
                QStringLiteral("STOP BEFORE PROCEEDING!"));
            if (choice != 2) return;
        }

        QVariant action, firstTime, reproducible;
        if (!Ask(action, QStringLiteral("To help us fix the problem, please describe what you were "
                                        "doing (i.e., the particular action or sequence, in what "
                                        "context, etc.)?"))) {
            EscapedNotice();
            return;
        }
        if (!Ask(firstTime, QStringLiteral("Was this was a first-time occurrence?"))) {
            EscapedNotice();
            return;
        }
        const bool askReproducible =
            firstTime.toString().contains(QStringLiteral("no"), Qt::CaseInsensitive);
        if (askReproducible &&
            !Ask(reproducible,
                 QStringLiteral("Have you noticed, does this error happen consistently if you "
                                "repeat the same sequence that produced it this time?"))) {
            EscapedNotice();
            return;
        }

        ErrorReporterState& st = ReporterState();
        if (title_ == QStringLiteral("Lookwise")) {
            const QString name = InputBox(QStringLiteral("What is your name?"));
            if (name.isEmpty()) return;
            const QString business = InputBox(QStringLiteral("And what's the name of your business?"));
            if (business.isEmpty()) return;
            st.UserName = name;
            st.BusinessName = business;
        }

        const QString subject = QStringLiteral("Error in ") + title_ + QStringLiteral(" (") +
                                st.UserName + QStringLiteral(", ") + st.BusinessName +
                                QLatin1Char(')');

        QString circumstances = Indent + QStringLiteral("Action was . . . ") + action.toString() +
                                CRLF + CRLF + Indent + QStringLiteral("First Time? . . . ") +
                                firstTime.toString();
        if (askReproducible)
            circumstances += CRLF + CRLF + Indent + QStringLiteral("Reproducible? . . . ") +
                             reproducible.toString();

        // The program file's time; a program started from elsewhere than its operative
        // folder has no file there, so the running executable stands in.
        QString programFile = ProgramFilePath();
        if (!QFileInfo::exists(programFile)) programFile = QCoreApplication::applicationFilePath();
        const QDateTime modified =
            QFileInfo(programFile).fileTime(QFileDevice::FileModificationTime);
        const QDateTime now = Now();

        QString quoted = TrimBlanks(advisory_);
        quoted.replace(QStringLiteral("\r\n"), NL);
        quoted.replace(NL, CRLF);

        const QString body =
            QStringLiteral("OPERATING AS FOLLOWS:") + CRLF + CRLF + Indent + title_ +
            QStringLiteral(" version ") + VersionString() + CRLF + Indent +
            QStringLiteral("located at ") + ExecutableFolder() + CRLF + Indent +
            QStringLiteral("modified ") + MdyHnn(modified) + CRLF + Indent +
            QStringLiteral("operating in ") + WindowsVersionName() + CRLF + Indent +
            QStringLiteral("at ") + TimeAmPm(now.time()) + QStringLiteral(" on ") +
            DddMdy(now.date()) + CRLF + CRLF + CRLF +
            QStringLiteral("I RECEIVED THE FOLLOWING ERROR MESSAGE:") + CRLF + CRLF +
            QLatin1Char('"') + quoted + QLatin1Char('"') + CRLF + CRLF + CRLF +
            QStringLiteral("THESE WERE THE CIRCUMSTANCES:") + CRLF + CRLF + circumstances + CRLF +
            CRLF + QStringLiteral("PLEASE TAKE STEPS TO PREVENT THIS FROM HAPPENING IN THE FUTURE.") +
            CRLF + CRLF + QStringLiteral("THANK YOU");

        QString sendTo = QString::fromUtf8(lwbuild::SupportEmail);
        if (Mailer()) Mailer()(sendTo, subject, body);
    }
};

}  // namespace

ErrorReporterState& ReporterState() {
    static ErrorReporterState state;
    return state;
}

void SetReportMailer(MailHandOver mailer) { Mailer() = std::move(mailer); }

void DoErrorMessage(const LwError& error, const QString& ProcName, Step step, QString ExtraInfo,
                    const QString& AdvisoryTitle, bool Repeated, bool TerminateAfter,
                    const QString& FileLabel, bool QuietOnly, bool InformOnly,
                    const QString& DescriptionText) {
    if (QuietOnly) return;
    if (!ExtraInfo.isEmpty()) ExtraInfo = BL + ExtraInfo;
    ErrorReporterState& st = ReporterState();
    // An error raised by one of the reporter's own dialogs is dropped.
    if (st.Busy) return;
    st.Busy = true;

    Reporter reporter(error, ProcName, step, ExtraInfo, AdvisoryTitle, Repeated, TerminateAfter,
                      FileLabel, DescriptionText);
    reporter.informOnly = InformOnly;
    try {
        reporter.Run();
    } catch (const LwError& e) {
        MsgBox(QStringLiteral("Encountered Error Type ") + QString::number(e.Number()) +
                   QStringLiteral(" (") + ClassicErrorText(e.Number()) +
                   QStringLiteral(") at point & ") + StepText(reporter.ownStep) +
                   QStringLiteral(" in the modSharedItems.DoErrorMessage procedure."),
               vbOKOnly);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Encountered Error Type 0 (") + QString::fromLocal8Bit(e.what()) +
                   QStringLiteral(") at point & ") + StepText(reporter.ownStep) +
                   QStringLiteral(" in the modSharedItems.DoErrorMessage procedure."),
               vbOKOnly);
    }
    st.Busy = false;
}

}  // namespace lw
