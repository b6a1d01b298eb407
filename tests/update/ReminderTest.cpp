// The once-a-minute update reminder: its rules as a table of dates and settings, and the tick
// as the user meets it (questions in order, what OK starts, what is saved, no stacked questions).
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "UpdateHarness.h"
#include "support/ScriptedPrompt.h"
#include "shared/LwError.h"
#include "update/ClassicDates.h"
#include "update/ReminderRules.h"
#include "update/UpdateCommands.h"

namespace lwtest {
namespace {

using lw::ReminderAction;
using lw::ReminderFacts;

// The fixed clock for every case: 10:30 on 12/15/2026. All dates below count back from it.
const QDateTime kNow(QDate(2026, 12, 15), QTime(10, 30));
const QString kMaker = QStringLiteral("www.kelbrook-lookwise.example");
const QString kDistributor = QStringLiteral("prices.lookwise-distributor.example");
const QString kReliable = QStringLiteral("Reliable Appliance Parts");
const QString kPricePath = QStringLiteral("/opt/lookwise/Dstrbtr.Prc");

// Gives the m/d/yy form of a day before kNow. Mdyy(9) is 12/6/2026, so it returns "12/6/26".
QString Mdyy(int daysAgo) { return lw::MdyyDate(kNow.date().addDays(-daysAgo)); }

// Baseline facts that trigger no reminder: no price file, no earlier reminder, the 1/1/00 default
// as the last applied date, data 30 days old and source "None".
ReminderFacts Facts() {
    ReminderFacts f;
    f.PriceRevisionDate = QStringLiteral("[no file present]");
    f.DateOfLastReminder = QStringLiteral("n/a");
    f.DtOfPrcRvsnsFlLstInsrtd = QStringLiteral("1/1/00");
    f.DataDate = kNow.date().addDays(-30);
    f.PriceSourceName = QStringLiteral("None");
    f.PricePath = kPricePath;
    f.Now = kNow;
    f.MakerHost = kMaker;
    f.DistributorHost = kDistributor;
    return f;
}

QString UnappliedText() {
    return QStringLiteral("It appears you have a specific-to-distributor price file ('") + kPricePath +
           QStringLiteral("') that's not been inserted to your main Lookwise list.  Do you wish to do so now?");
}

// Each case starts from the baseline, applies its one change, then checks the unapplied-file,
// data-age and price rules separately.
TEST(ReminderRules, TheTableOfCases) {
    struct Case {
        const char* what;
        std::function<void(ReminderFacts&)> set;
        bool unapplied;
        QString oldData;       // the data-age question, empty for none
        // Due and prompt are separate: the 8-day case is due but gets no prompt text.
        bool priceDue;
        QString priceText;     // the price question, empty for none
        QString priceTitle;
    };
    const QString okPrice = QStringLiteral("Lookwise: Okay to check for price update at ") + kDistributor + "?";
    const QString obtain = QStringLiteral("Lookwise: Okay to obtain pricing at ") + kDistributor + "?";
    const QString noFile = QStringLiteral(
        "Your present price information should be revised to reflect data as available from "
        "Reliable Appliance Parts.  Lookwise can do this task for you presently.");
    // Builds the price-age text for a given number of days.
    auto aged = [](int days) {
        return QStringLiteral("Your present price information, as connected with Reliable Appliance Parts is "
                              "now %1 days old.  An update should be available.").arg(days);
    };
    const std::vector<Case> cases = {
        {"nothing due", [](ReminderFacts&) {}, false, "", false, "", ""},
        {"data 170 days old", [](ReminderFacts& f) { f.DataDate = kNow.date().addDays(-170); },
         false, "", false, "", ""},
        {"data 171 days old", [](ReminderFacts& f) { f.DataDate = kNow.date().addDays(-171); },
         false, "Your main Lookwise data is now 171 days old.  An update may presently be available.",
         false, "", ""},
        {"data age counts day boundaries, not 24 hours",
         [](ReminderFacts& f) {
             // The data is 171 calendar days old but the clock reads 00:01, so the question still
             // comes. Age is counted by date, not by elapsed hours.
             f.DataDate = kNow.date().addDays(-171);
             f.Now = QDateTime(kNow.date(), QTime(0, 1));
         },
         false, "Your main Lookwise data is now 171 days old.  An update may presently be available.",
         false, "", ""},
        {"price file 8 days old", [](ReminderFacts& f) {
             f.PriceSourceName = kReliable;
             f.PriceRevisionDate = Mdyy(8);
             f.DtOfPrcRvsnsFlLstInsrtd = Mdyy(8);
         }, false, "", true, "", ""},
        {"price file 9 days old", [](ReminderFacts& f) {
             f.PriceSourceName = kReliable;
             f.PriceRevisionDate = Mdyy(9);
             f.DtOfPrcRvsnsFlLstInsrtd = Mdyy(9);
         }, false, "", true, aged(9), okPrice},
        {"price reminder 1 day ago", [](ReminderFacts& f) {
             f.PriceSourceName = kReliable;
             f.PriceRevisionDate = Mdyy(9);
             f.DtOfPrcRvsnsFlLstInsrtd = Mdyy(9);
             f.DateOfLastReminder = lw::GeneralDate(kNow.addDays(-1));
         }, false, "", false, "", ""},
        {"price reminder late last night", [](ReminderFacts& f) {
             f.PriceSourceName = kReliable;
             f.Now = QDateTime(kNow.date(), QTime(0, 5));
             f.DateOfLastReminder = lw::GeneralDate(QDateTime(kNow.date().addDays(-1), QTime(23, 55)));
         }, false, "", false, "", ""},
        {"price reminder 2 days ago", [](ReminderFacts& f) {
             f.PriceSourceName = kReliable;
             f.PriceRevisionDate = Mdyy(9);
             f.DtOfPrcRvsnsFlLstInsrtd = Mdyy(9);
             f.DateOfLastReminder = lw::GeneralDate(kNow.addDays(-2));
         }, false, "", true, aged(9), okPrice},
        {"no price file, source Reliable", [](ReminderFacts& f) { f.PriceSourceName = kReliable; },
         false, "", true, noFile, obtain},
        {"no price file, source None", [](ReminderFacts&) {}, false, "", false, "", ""},
        {"a typed source gets no price reminders", [](ReminderFacts& f) {
             f.PriceSourceName = QStringLiteral("Joe's \"Parts\" \\ Co.");
             f.PriceRevisionDate = Mdyy(40);
             f.DtOfPrcRvsnsFlLstInsrtd = Mdyy(40);
         }, false, "", false, "", ""},
        {"the source name's letter case counts", [](ReminderFacts& f) {
             f.PriceSourceName = kReliable.toUpper();
         }, false, "", false, "", ""},
        {"price file and the 1/1/00 default: not yet applied", [](ReminderFacts& f) {
             f.PriceRevisionDate = Mdyy(3);
         }, true, "", false, "", ""},
        {"price file applied the same day", [](ReminderFacts& f) {
             f.PriceRevisionDate = Mdyy(3);
             f.DtOfPrcRvsnsFlLstInsrtd = Mdyy(3);
         }, false, "", false, "", ""},
        {"price file a day newer than the one applied", [](ReminderFacts& f) {
             f.PriceRevisionDate = Mdyy(3);
             f.DtOfPrcRvsnsFlLstInsrtd = Mdyy(4);
         }, true, "", false, "", ""},
        {"a downloaded file's general date", [](ReminderFacts& f) {
             f.PriceRevisionDate = lw::GeneralDate(kNow.addSecs(-3600));
             f.DtOfPrcRvsnsFlLstInsrtd = Mdyy(1);
         }, true, "", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReminderFacts f = Facts();
        c.set(f);
        const auto unapplied = lw::UnappliedPriceFilePrompt(f);
        EXPECT_EQ(unapplied.has_value(), c.unapplied);
        if (unapplied) {
            EXPECT_EQ(unapplied->text, UnappliedText());
            EXPECT_EQ(unapplied->onOk, ReminderAction::RevisePrices);
        }
        const auto old = lw::OldDataPrompt(f);
        EXPECT_EQ(old ? old->text : QString(), c.oldData);
        if (old) {
            EXPECT_EQ(old->title, QStringLiteral("Lookwise: Okay to check for a main update at ") + kMaker + "?");
            EXPECT_EQ(old->onOk, ReminderAction::PressUpdate);
        }
        const auto price = lw::PriceReminderFor(f);
        EXPECT_EQ(price.due, c.priceDue);
        EXPECT_EQ(price.prompt ? price.prompt->text : QString(), c.priceText);
        EXPECT_EQ(price.prompt ? price.prompt->title : QString(), c.priceTitle);
    }
}

// "[no file present]" is accepted as a price-file date, but as the last applied date it raises
// LwError 13.
TEST(ReminderRules, ALastAppliedDateThatIsNoDateIsATypeMismatch) {
    ReminderFacts f = Facts();
    f.DtOfPrcRvsnsFlLstInsrtd = QStringLiteral("[no file present]");
    try {
        (void)lw::UnappliedPriceFilePrompt(f);
        ADD_FAILURE() << "no error";
    } catch (const lw::LwError& e) {
        EXPECT_EQ(e.Number(), 13);
    }
}

TEST(ClassicDates, ReadAndWritten) {
    struct Case {
        QString text;
        QDateTime when;  // invalid: no date
    };
    // Two-digit years map 00 to 2000 and 99 to 1999. Both 12-hour and 24-hour times are read, as
    // is the ISO form. An impossible day or month, 13 PM and an empty string yield no date.
    const Case cases[] = {
        {"12/15/26", QDateTime(QDate(2026, 12, 15), QTime(0, 0))},
        {"1/1/00", QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
        {"6/30/99", QDateTime(QDate(1999, 6, 30), QTime(0, 0))},
        {"12/15/2026 7:05:09 PM", QDateTime(QDate(2026, 12, 15), QTime(19, 5, 9))},
        {"12/15/2026 12:00:00 AM", QDateTime(QDate(2026, 12, 15), QTime(0, 0))},
        {"12/15/2026 19:05", QDateTime(QDate(2026, 12, 15), QTime(19, 5))},
        {"2026-12-15", QDateTime(QDate(2026, 12, 15), QTime(0, 0))},
        {"[no file present]", {}},
        {"n/a", {}},
        {"2/30/26", {}},
        {"13/1/26", {}},
        {"12/15/2026 13:00 PM", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto d = lw::ParseClassicDate(c.text);
        EXPECT_EQ(d.has_value(), c.when.isValid());
        if (d) {
            EXPECT_EQ(*d, c.when);
        }
    }
    EXPECT_EQ(lw::GeneralDate(QDateTime(QDate(2026, 3, 5), QTime(7, 5, 9))), "3/5/2026 7:05:09 AM");
    // At midnight GeneralDate leaves out the time entirely.
    EXPECT_EQ(lw::GeneralDate(QDateTime(QDate(2026, 3, 5), QTime(0, 0))), "3/5/2026");
    EXPECT_EQ(lw::ShortDate(QDate(2026, 3, 5)), "3/5/2026");
    EXPECT_EQ(lw::MdyyDate(QDate(2000, 1, 1)), "1/1/00");
}

// The tick with a real price file whose date the test sets, the clock fixed at kNow.
class ReminderTick : public ::testing::Test {
protected:
    // The price file sits in the temporary app folder, the clock is fixed at kNow and a login
    // basis is set. The two link hooks record the timer state and count presses of the update
    // button.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        lw::ResetStartupContext();
        lw::StartupContext& c = lw::Ctx();
        c.OprtvAppPath = folder.path() + "/";
        c.DstrbtrPrcPath = folder.filePath("Dstrbtr.Prc");
        c.DataDate = kNow.date().addDays(-30);
        lw::SetFixedNow(kNow);
        lw::UpdateValuesOf().UserUpdateBasis = true;
        lw::UpdateLink& link = lw::Link();
        link.SetReminderTimer = [this](bool on) { timer = on; };
        link.PressUpdateButton = [this] { ++updatePresses; };
    }
    // Writes 40 zero bytes and sets the file's day. The tick takes the file's date, not its
    // content, as the price revision date.
    void PriceFileOfDay(int daysAgo) {
        QFile f(lw::Ctx().DstrbtrPrcPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(40, '\0'));
        f.close();
        SetFileDay(f.fileName(), kNow.date().addDays(-daysAgo));
    }

    UpdateSlate slate;
    PromptScript script;
    QTemporaryDir folder;
    // Left empty, it shows that the tick never touched the timer. False means the timer was
    // switched off.
    std::optional<bool> timer;
    int updatePresses = 0;
};

// With no update basis the timer is switched off, even though 400-day-old data would otherwise
// prompt.
TEST_F(ReminderTick, WithoutALoginTheTimerStopsAndNothingIsAsked) {
    lw::UpdateValuesOf().UserUpdateBasis = false;
    lw::Ctx().DataDate = kNow.date().addDays(-400);
    lw::Timer1_Timer();
    EXPECT_EQ(timer, std::optional<bool>(false));
    EXPECT_TRUE(script->shown.empty());
}

// A 9-day-old file that was never applied, 200-day-old data and the listed distributor bring up
// the unapplied, data-age and price questions, in that order.
TEST_F(ReminderTick, AsksInOrderAndLimitsOnlyThePriceReminder) {
    PriceFileOfDay(9);
    lw::Ctx().DataDate = kNow.date().addDays(-200);
    lw::UpdateValuesOf().PriceSourceName = kReliable;
    lw::Timer1_Timer();
    const QStringList first = script.Texts();
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first[0].left(60), UnappliedText().left(60));
    EXPECT_TRUE(first[0].contains(lw::Ctx().DstrbtrPrcPath));
    EXPECT_EQ(first[1], "Your main Lookwise data is now 200 days old.  An update may presently be available.");
    EXPECT_EQ(first[2], "Your present price information, as connected with Reliable Appliance Parts is now "
                        "9 days old.  An update should be available.");
    for (const auto& box : script->shown) EXPECT_EQ(lw::ButtonsOf(box.style), lw::vbOKCancel);
    // The reminder time is saved in general date form at the moment of the price question.
    EXPECT_EQ(lw::settings::Main(lw::settings::DateOfLastReminder), "12/15/2026 10:30:00 AM");
    EXPECT_EQ(lw::UpdateValuesOf().PriceRevisionDate, lw::MdyyDate(kNow.date().addDays(-9)));
    EXPECT_EQ(updatePresses, 0) << "every question was cancelled";

    // A minute later: the two data questions again, the price reminder not for 2 days.
    script->shown.clear();
    // One minute later only the two data questions come back, and the saved reminder time is
    // unchanged.
    lw::SetFixedNow(kNow.addSecs(60));
    lw::Timer1_Timer();
    EXPECT_EQ(script.Texts().size(), 2);
    EXPECT_EQ(lw::settings::Main(lw::settings::DateOfLastReminder), "12/15/2026 10:30:00 AM");

    script->shown.clear();
    // Two days later the price question is due again, so all three are asked.
    lw::SetFixedNow(kNow.addDays(2));
    lw::Timer1_Timer();
    EXPECT_EQ(script.Texts().size(), 3);
}

TEST_F(ReminderTick, OkOnADataQuestionPressesTheUpdateButton) {
    lw::Ctx().DataDate = kNow.date().addDays(-171);
    // The single data question is answered OK, which must press the update button exactly once.
    script->answers = {lw::vbOK};
    lw::Timer1_Timer();
    EXPECT_EQ(script.Titles(), QStringList{"Lookwise: Okay to check for a main update at " + kMaker + "?"});
    EXPECT_EQ(updatePresses, 1);
}

TEST_F(ReminderTick, ATickWhileItsQuestionIsOpenAsksNothingMore) {
    lw::Ctx().DataDate = kNow.date().addDays(-300);
    int ticksWhileOpen = 0;
    // The box's show hook fires the tick twice more while the first question is still open.
    // Neither of those ticks may show a box.
    script->whileShown = [&] {
        ++ticksWhileOpen;
        if (ticksWhileOpen < 3) lw::Timer1_Timer();  // the timer fires under the open box
    };
    lw::Timer1_Timer();
    EXPECT_EQ(script->shown.size(), 1u);
    // Once answered, the next tick asks again.
    lw::Timer1_Timer();
    EXPECT_EQ(script->shown.size(), 2u);
}

TEST_F(ReminderTick, ABadSettingGoesToTheErrorReporterAndTheTimerStaysAsItWas) {
    PriceFileOfDay(1);
    // The last applied setting is unreadable and a price file exists, so the unapplied-file rule
    // raises type mismatch 13. The reporter's box names the procedure, and the timer hook is never
    // called.
    lw::settings::SaveMain(lw::settings::DtOfPrcRvsnsFlLstInsrtd, QStringLiteral("garbage"));
    lw::Timer1_Timer();
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_TRUE(script->shown[0].text.contains("frmPartsLookup.Timer1_Timer")) << script->shown[0].text.toStdString();
    EXPECT_TRUE(script->shown[0].text.contains("Type 13")) << script->shown[0].text.toStdString();
    EXPECT_FALSE(timer.has_value());
}

}  // namespace
}  // namespace lwtest
