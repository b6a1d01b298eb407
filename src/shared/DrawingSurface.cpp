#include "shared/DrawingSurface.h"
#include "shared/ModSharedItems.h"

namespace lw {

void PrintField(DrawingSurface* target, const QString& text, double x, const QString& align,
                bool whthrToEndLn, bool keepSpaces) {
    if (target == nullptr || text.isNull()) return;
    QString s = keepSpaces ? text : TrimBlanks(text);
    if (s.isNull()) s = QStringLiteral("");
    const QString a = align.toLower();
    double pos = x;
    if (a == QLatin1String("r")) {
        pos = x - target->TextWidth(s);
    } else if (a == QLatin1String("c")) {
        pos = x != 0 ? x - target->TextWidth(s) / 2.0
                     : (target->ScaleWidth() - 1.1 * target->TextWidth(s)) / 2.0;
    } else if (a == QLatin1String("d")) {
        qsizetype p = s.indexOf(QLatin1Char('.'));
        p = p < 0 ? s.size() : p + 1;  // up to and including the point
        pos = x - target->TextWidth(TrimBlanks(s.left(p)));
    }
    target->SetCurrentX(pos);
    target->Print(s, whthrToEndLn);
}

}  // namespace lw
