// Dates the way the program has always written and read them: month/day/year texts, two-digit
// years in a window (00-29 this century, 30-99 the last), and day counts that count calendar
// day boundaries rather than 24-hour periods.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace lw {

// "12/15/26", "12/15/2026", either with a time ("7:05 PM", "19:05:09"), or "2026-12-15".
// nullopt when the text is no date.
std::optional<QDateTime> ParseClassicDate(const QString& text);
inline bool IsClassicDate(const QString& text) { return ParseClassicDate(text).has_value(); }

// The short date form, "12/5/2026".
QString ShortDate(const QDate& date);
// The general date form: "12/5/2026 7:05:09 PM", the date alone at midnight.
QString GeneralDate(const QDateTime& moment);
// "m/d/yy": "12/5/26".
QString MdyyDate(const QDate& date);

// Day boundaries crossed from one date to the other (negative when to lies before from).
inline qint64 DayBoundaries(const QDate& from, const QDate& to) { return from.daysTo(to); }

}  // namespace lw
