// Fixed-answer hooks that shared code asks of the program; a hosting installation would
// answer them for real.
#pragma once

#include <QString>
#include <QVariant>

namespace lw {

// Server-availability check before closing on a lost path: leaves closingMessage unchanged
// and answers whether to carry on. Always no here.
bool CodeCheck(QString& closingMessage);

// Password gate before a protected action; grants every request here without asking.
bool AccessCheck(int level, const QVariant& a = QVariant(), const QVariant& b = QVariant(),
                 const QVariant& c = QVariant());

}  // namespace lw
