/*
 * Reads and writes the month/day/year and ISO date texts through Qt, always in the C locale so the
 * user's locale never changes the output. Parsing tries the m/d/y pattern first, then yyyy-mm-dd,
 * and leaves it to QDate and QTime to reject impossible values.
 */
#include "update/ClassicDates.h"

#include <QLocale>
#include <QRegularExpression>

namespace lw {

namespace {
// Widens a two-digit year by the window: 29 gives 2029 and 30 gives 1930. A four-digit capture is
// returned unchanged.
int FullYear(int year, int digits) {
    if (digits > 2) return year;
    return year < 30 ? 2000 + year : 1900 + year;
}
}  // namespace

std::optional<QDateTime> ParseClassicDate(const QString& text) {
    static const QRegularExpression mdy(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2}|\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?)?\s*$)"));
    static const QRegularExpression iso(QStringLiteral(R"(^\s*(\d{4})-(\d{2})-(\d{2})\s*$)"));
    QDate date;
    QTime time(0, 0);
    if (const auto m = mdy.match(text); m.hasMatch()) {
        date = QDate(FullYear(m.captured(3).toInt(), m.capturedLength(3)), m.captured(1).toInt(),
                     m.captured(2).toInt());
        if (m.capturedLength(4) > 0) {
            int hour = m.captured(4).toInt();
            const QString ampm = m.captured(7).toUpper();
            if (!ampm.isEmpty()) {
                // With AM or PM the hour must be 1 to 12. hour % 12 then maps 12 AM to 0 and 12 PM
                // to 12, and 7 PM gives 7 + 12 = 19.
                if (hour < 1 || hour > 12) return std::nullopt;
                hour = hour % 12 + (ampm == QLatin1String("PM") ? 12 : 0);
            }
            time = QTime(hour, m.captured(5).toInt(), m.captured(6).toInt());
        }
    } else if (const auto i = iso.match(text); i.hasMatch()) {
        date = QDate(i.captured(1).toInt(), i.captured(2).toInt(), i.captured(3).toInt());
    }
    // A text that matches neither pattern leaves date invalid, so this one test covers no match as
    // well as impossible values such as 2/30/26 or 25:00.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time);
}

QString ShortDate(const QDate& date) { return QLocale::c().toString(date, QStringLiteral("M/d/yyyy")); }

QString MdyyDate(const QDate& date) { return QLocale::c().toString(date, QStringLiteral("M/d/yy")); }

QString GeneralDate(const QDateTime& moment) {
    if (moment.time() == QTime(0, 0)) return ShortDate(moment.date());
    return ShortDate(moment.date()) + QLatin1Char(' ') +
           QLocale::c().toString(moment.time(), QStringLiteral("h:mm:ss AP"));
}

}  // namespace lw
