/*
 * Turns one snapshot of ReminderFacts into prompts without showing anything. Dates arrive as texts
 * and are read with ParseClassicDate. Ages are counted with DayBoundaries on the dates alone, so
 * the time of day never changes a result.
 */
#include "update/ReminderRules.h"

#include "shared/LwError.h"
#include "update/ClassicDates.h"
#include "update/UpdateSettings.h"

namespace lw {

std::optional<ReminderPrompt> UnappliedPriceFilePrompt(const ReminderFacts& f) {
    const auto lastApplied = ParseClassicDate(f.DtOfPrcRvsnsFlLstInsrtd);
    // Unlike the other dates here, an unreadable last-applied date throws instead of simply giving
    // no prompt.
    if (!lastApplied) throw LwError(13, QStringLiteral("Type mismatch"));
    const auto priceDate = ParseClassicDate(f.PriceRevisionDate);
    // A price file dated 3/2/26 against a last-applied 3/1/26 crosses one boundary and prompts.
    // The same day, or an unreadable text such as "[no file present]", gives no prompt.
    if (!priceDate || DayBoundaries(lastApplied->date(), priceDate->date()) < 1) return std::nullopt;
    return ReminderPrompt{
        QStringLiteral("It appears you have a specific-to-distributor price file ('%1') that's not "
                       "been inserted to your main Lookwise list.  Do you wish to do so now?")
            .arg(f.PricePath),
        QString(), ReminderAction::RevisePrices};
}

std::optional<ReminderPrompt> OldDataPrompt(const ReminderFacts& f) {
    if (!f.DataDate.isValid()) return std::nullopt;
    const qint64 age = DayBoundaries(f.DataDate, f.Now.date());
    // 171 days is the first age that prompts.
    if (age <= 170) return std::nullopt;
    return ReminderPrompt{
        QStringLiteral("Your main Lookwise data is now %1 days old.  An update may presently be "
                       "available.")
            .arg(age),
        QStringLiteral("Lookwise: Okay to check for a main update at %1?").arg(f.MakerHost),
        ReminderAction::PressUpdate};
}

PriceReminder PriceReminderFor(const ReminderFacts& f) {
    PriceReminder r;
    const auto last = ParseClassicDate(f.DateOfLastReminder);
    // A missing or unreadable last-reminder date gives 999, so the reminder counts as due.
    const qint64 sinceLast = last ? DayBoundaries(last->date(), f.Now.date()) : 999;
    if (f.PriceSourceName != settings::ReliableSource || sinceLast < 2) return r;
    r.due = true;
    const auto priceDate = ParseClassicDate(f.PriceRevisionDate);
    // With no readable price date the reminder is due and always asks to obtain pricing.
    if (!priceDate) {
        r.prompt = ReminderPrompt{
            QStringLiteral("Your present price information should be revised to reflect data as "
                           "available from %1.  Lookwise can do this task for you presently.")
                .arg(f.PriceSourceName),
            QStringLiteral("Lookwise: Okay to obtain pricing at %1?").arg(f.DistributorHost),
            ReminderAction::PressUpdate};
        return r;
    }
    const qint64 age = DayBoundaries(priceDate->date(), f.Now.date());
    // An age of 9 or more asks. At 8 or less the reminder is still due, but with no prompt.
    if (age > 8) {
        r.prompt = ReminderPrompt{
            QStringLiteral("Your present price information, as connected with %1 is now %2 days "
                           "old.  An update should be available.")
                .arg(f.PriceSourceName, QString::number(age)),
            QStringLiteral("Lookwise: Okay to check for price update at %1?").arg(f.DistributorHost),
            ReminderAction::PressUpdate};
    }
    return r;
}

}  // namespace lw
