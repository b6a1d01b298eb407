// The rules of the once-a-minute update reminder, as plain functions of the dates and settings
// they read, so that each case can be checked by itself. The timer tick (UpdateReminders)
// asks the questions these rules produce and acts on the answers.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace lw {

struct ReminderFacts {
    QString PriceRevisionDate;        // "m/d/yy", a general date, or "[no file present]"
    QString DateOfLastReminder;       // setting, "n/a" when missing
    QString DtOfPrcRvsnsFlLstInsrtd;  // setting, "1/1/00" when missing
    QDate DataDate;                   // the catalogue's date
    QString PriceSourceName;
    QString PricePath;                // full path of the local price file
    QDateTime Now;
    QString MakerHost;
    QString DistributorHost;
};

enum class ReminderAction { RevisePrices, PressUpdate };

struct ReminderPrompt {
    QString text;
    QString title;  // empty: the program's own title
    ReminderAction onOk;
};

// An unapplied price file: one that is at least a day newer than the last one applied.
// Throws LwError 13 when the last-applied setting is no date.
std::optional<ReminderPrompt> UnappliedPriceFilePrompt(const ReminderFacts& f);

// Catalogue data older than 170 days.
std::optional<ReminderPrompt> OldDataPrompt(const ReminderFacts& f);

// The price reminder: runs only for the "Reliable Appliance Parts" source and at most once in
// 2 days. due says whether it runs (and DateOfLastReminder moves on) whatever it then asks.
struct PriceReminder {
    bool due = false;
    std::optional<ReminderPrompt> prompt;
};
PriceReminder PriceReminderFor(const ReminderFacts& f);

}  // namespace lw
