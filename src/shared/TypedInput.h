// One typed value from the user: the one-line input box, checked against the expected kind,
// asked again after an explained refusal until the entry is good or the user escapes.
#pragma once

#include <QString>
#include <QVariant>
#include <optional>

class QWidget;

namespace lw {

// Kinds: "2" or "3" whole-number quantity, "4" decimal fraction, "6" money, "7" date, "8"
// text (ExactLength characters when > 0), "Time", "DateTime", "TimeOrDateTime",
// "EmailAddress", "DriveSpec" (case-insensitive). MinValue and MaxValue bound kinds 2, 3, 6.
// Returns true with Answer set when an entry was accepted; false on Cancel, an empty entry
// or an unknown kind. NoEffect and AnchorWindow keep the classic argument order; the box
// appears where the platform puts it.
bool AskTypedInput(QVariant& Answer, const QString& PromptText, const QString& InputKind,
                   const QString& TitleText, const QString& DefaultText, short ExactLength = 0,
                   std::optional<double> MinValue = std::nullopt,
                   std::optional<double> MaxValue = std::nullopt,
                   const QVariant& NoEffect = QVariant(), QWidget* AnchorWindow = nullptr);

// The classic date parser's verdict on a text: whether it reads as a date or a time, and
// whether it carries a calendar date (a bare time does not).
struct ClassicDateReading {
    bool isDate = false;
    bool hasDatePart = false;
};
ClassicDateReading ReadClassicDate(const QString& text);

// A money amount as the classic currency format writes it: "$1,234.50", "($5.00)".
QString FormatCurrencyText(double amount);

}  // namespace lw
