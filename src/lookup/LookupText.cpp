#include "lookup/LookupText.h"

#include <QLocale>

namespace lw {

namespace {
QString TrimSpacesOnly(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == QLatin1Char(' ')) ++b;
    while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}
}  // namespace

QString LastWord(QString& text) {
    text = TrimSpacesOnly(text);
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
    s = TrimSpacesOnly(s);
    if (s.size() > width) return s.left(width);
    return s.leftJustified(width, QLatin1Char(' '));
}

}  // namespace lw
