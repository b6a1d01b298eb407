#include "shared/TypedInput.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shared/ModSharedItems.h"

namespace lw {

namespace {

const QString BlankLine = QStringLiteral("\n\n");


double NumberOf(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    double v = QLocale::c().toDouble(t, &ok);
    if (ok) return v;
    v = QLocale(QLocale::English, QLocale::UnitedStates).toDouble(t, &ok);
    return ok ? v : 0;
}

// A number as the classic string conversion writes it: 1, 2.5, 0.25.
QString NumberText(double v) {
    return QString::number(v, 'g', 15);
}

int MonthFromName(const QString& name) {
    static const char* const names[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};
    const QString n = name.toLower();
    if (n.size() < 3) return 0;
    for (int m = 0; m < 12; ++m)
        if (QString::fromLatin1(names[m]).startsWith(n)) return m + 1;
    return 0;
}

// Two-digit years: 0..29 are this century's, 30..99 the last.
int FullYear(const QString& digits) {
    const int y = digits.toInt();
    if (digits.size() <= 2) return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

bool IsValidClockTime(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2})(?::(\\d{1,2})(?::(\\d{1,2}))?)?\\s*(am|pm|a|p)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    // A bare number is a time only with am/pm.
    if (m.captured(2).isEmpty() && m.captured(4).isEmpty()) return false;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const bool meridiem = !m.captured(4).isEmpty();
    if (meridiem ? (h < 1 || h > 12) : h > 23) return false;
    return min < 60 && s < 60;
}

bool IsValidCalendarDate(const QString& text) {
    static const QRegularExpression numeric(
        QStringLiteral("^(\\d{1,4})([/-])(\\d{1,2})(?:\\2(\\d{1,4}))?$"));
    static const QRegularExpression monthFirst(
        QStringLiteral("^([a-z]+)\\.?[\\s-]+(\\d{1,2}),?(?:[\\s-]+(\\d{2,4}))?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dayFirst(
        QStringLiteral("^(\\d{1,2})[\\s-]+([a-z]+)\\.?,?(?:[\\s-]+(\\d{2,4}))?$"),
        QRegularExpression::CaseInsensitiveOption);
    int y = 0, m = 0, d = 0;
    if (auto r = numeric.match(text); r.hasMatch()) {
        if (r.captured(1).size() == 4) {
            if (r.captured(4).isEmpty()) return false;
            y = r.captured(1).toInt();
            m = r.captured(3).toInt();
            d = r.captured(4).toInt();
        } else {
            if (r.captured(1).size() > 2) return false;
            m = r.captured(1).toInt();
            d = r.captured(3).toInt();
            y = r.captured(4).isEmpty() ? Today().year() : FullYear(r.captured(4));
        }
    } else if (auto a = monthFirst.match(text); a.hasMatch()) {
        m = MonthFromName(a.captured(1));
        d = a.captured(2).toInt();
        y = a.captured(3).isEmpty() ? Today().year() : FullYear(a.captured(3));
    } else if (auto b = dayFirst.match(text); b.hasMatch()) {
        m = MonthFromName(b.captured(2));
        d = b.captured(1).toInt();
        y = b.captured(3).isEmpty() ? Today().year() : FullYear(b.captured(3));
    } else {
        return false;
    }
    return m >= 1 && QDate(y, m, d).isValid();
}

}  // namespace

ClassicDateReading ReadClassicDate(const QString& text) {
    const QString t = text.simplified();
    if (t.isEmpty()) return {};
    if (IsValidClockTime(t)) return {true, false};
    if (IsValidCalendarDate(t)) return {true, true};
    // A date followed by a time.
    static const QRegularExpression split(
        QStringLiteral("^(.*\\S)\\s+(\\S+(?:\\s*(?:am|pm|a|p))?)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (auto m = split.match(t); m.hasMatch()) {
        if (IsValidCalendarDate(m.captured(1)) && IsValidClockTime(m.captured(2)))
            return {true, true};
    }
    return {};
}

QString FormatCurrencyText(double amount) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString digits = us.toString(std::fabs(amount), 'f', 2);
    return amount < 0 ? QStringLiteral("($") + digits + QLatin1Char(')')
                      : QStringLiteral("$") + digits;
}

bool AskTypedInput(QVariant& Answer, const QString& PromptText, const QString& InputKind,
                   const QString& TitleText, const QString& DefaultText, short ExactLength,
                   std::optional<double> MinValue, std::optional<double> MaxValue,
                   const QVariant& NoEffect, QWidget* AnchorWindow) {
    Q_UNUSED(NoEffect);
    Q_UNUSED(AnchorWindow);
    const auto kindIs = [&InputKind](const char* k) {
        return InputKind.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    };
    const auto isDateTime = [](const QString& entry) {
        const ClassicDateReading first = ReadClassicDate(NthWord(entry, 1));
        return first.isDate && first.hasDatePart && IsTimeOfDay(NthWord(entry, 2));
    };
    const QString dateTimeRefusal =
        QStringLiteral("The system expects a date and then time-of-day.") + BlankLine +
        QStringLiteral("Please provide one, or hit Esc to terminate the sequence");

    for (;;) {
        const QString entry = InputBox(PromptText, TitleText, DefaultText);
        if (entry.isEmpty()) return false;

        if (kindIs("2") || kindIs("3")) {
            if (!IsWholeNumber(entry)) {
                MsgBox(
                    QStringLiteral("The system expects a simple, whole-number value here (i.e., as "
                                   "in a QUANTITY of something).") +
                    BlankLine +
                    QStringLiteral("Please enter that kind of value, or Esc from this sequence"));
                continue;
            }
            const double v = NumberOf(entry);
            if (MinValue && v < *MinValue) {
                MsgBox(QStringLiteral("You must enter a quantity of at least ") +
                       NumberText(*MinValue));
                continue;
            }
            if (MaxValue && v > *MaxValue) {
                MsgBox(QStringLiteral("You must enter a quantity no greater than ") +
                       NumberText(*MaxValue));
                continue;
            }
            Answer = entry;
            return true;
        }
        if (kindIs("4")) {
            const double v = std::fabs(NumberOf(entry));
            if (!IsNumericText(entry) || !(v > 0 && v < 1)) {
                MsgBox(QStringLiteral("Must provide a decimal fraction."));
                continue;
            }
            Answer = entry;
            return true;
        }
        if (kindIs("6")) {
            if (!IsMoneyAmount(entry)) {
                MsgBox(QStringLiteral("The system expects you to enter a monetary amount here.") +
                       BlankLine +
                       QStringLiteral("Please either do so, or Esc from this sequence."));
                continue;
            }
            const double v = NumberOf(entry);
            const QString sensible =
                BlankLine +
                QStringLiteral("Please either enter a sensible figure, or Esc from this sequence.");
            // Both bounds hold when both are given.
            if (MinValue && v < *MinValue) {
                MsgBox(QStringLiteral("It's not logical in this context to enter less than ") +
                       FormatCurrencyText(*MinValue) + QLatin1Char('.') + sensible);
                continue;
            }
            if (MaxValue && v > *MaxValue) {
                MsgBox(QStringLiteral("It's not logical in this context to enter more than ") +
                       FormatCurrencyText(*MaxValue) + QLatin1Char('.') + sensible);
                continue;
            }
            Answer = entry;
            return true;
        }
        if (kindIs("7")) {
            if (!ReadClassicDate(entry).isDate) {
                MsgBox(
                    QStringLiteral("The system expects a date.") + BlankLine +
                    QStringLiteral("Please either enter a valid date, or Esc from this sequence"));
                continue;
            }
            Answer = entry;
            return true;
        }
        if (kindIs("8")) {
            if (entry.compare(QLatin1String("?"), Qt::CaseInsensitive) == 0) {
                MsgBox(QStringLiteral("Please either answer, or hit Esc to abandon this process."),
                       vbOKOnly, QStringLiteral("Seeking Input"));
                continue;
            }
            if (ExactLength > 0 && entry.size() != ExactLength) {
                MsgBox(QStringLiteral("The system expects a string consisting of exactly ") +
                       QString::number(ExactLength) + QStringLiteral(" characters.") + BlankLine +
                       QStringLiteral(
                           "Please either enter such a string, or Esc from this sequence."));
                continue;
            }
            Answer = TrimBlanks(entry);
            return true;
        }
        if (kindIs("Time")) {
            if (!IsTimeOfDay(entry)) {
                MsgBox(QStringLiteral("The system expects a time-of-day entry.") + BlankLine +
                       QStringLiteral("Please provide one, or hit Esc to terminate the sequence"));
                continue;
            }
            Answer = entry;
            return true;
        }
        if (kindIs("DateTime")) {
            if (!isDateTime(entry)) {
                MsgBox(dateTimeRefusal);
                continue;
            }
            Answer = entry;
            return true;
        }
        if (kindIs("TimeOrDateTime")) {
            if (IsTimeOfDay(entry)) {
                Answer = Today().toString(QStringLiteral("M/d/yyyy")) + QLatin1Char(' ') + entry;
                return true;
            }
            if (!isDateTime(entry)) {
                MsgBox(dateTimeRefusal);
                continue;
            }
            Answer = entry;
            return true;
        }
        if (kindIs("EmailAddress")) {
            if (!IsValidEmailAddress(entry)) {
                MsgBox(QStringLiteral("Must enter a valid email address."));
                continue;
            }
            Answer = entry;
            return true;
        }
        if (kindIs("DriveSpec")) {
            const bool ok =
                entry.size() == 1 && entry.at(0).unicode() >= 65 && entry.at(0).unicode() <= 122;
            if (!ok) {
                MsgBox(
                    QStringLiteral("Looking for just a single letter (as in 'c' or 's' or 'z') as "
                                   "used to designate your server."));
                continue;
            }
            Answer = entry;
            return true;
        }
        return false;
    }
}

}  // namespace lw
