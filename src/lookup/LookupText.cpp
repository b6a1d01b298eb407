#include "lookup/LookupText.h"
#include "shared/ModSharedItems.h"

#include <QLocale>

namespace lw {

QString LastWord(QString& text) {
    text = TrimBlanks(text);
    const qsizetype sp = text.lastIndexOf(QLatin1Char(' '));
    return sp < 0 ? text : text.mid(sp + 1);
}

QString FormatCount(std::int64_t n) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qlonglong>(n));
}

QString FitText(const QString& text, int width) {
    QString s = text;
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    s = TrimBlanks(s);
    if (s.size() > width) return s.left(width);
    return s.leftJustified(width, QLatin1Char(' '));
}

}  // namespace lw
