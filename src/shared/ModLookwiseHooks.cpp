#include "shared/ModLookwiseHooks.h"

namespace lw {

bool CodeCheck(QString& closingMessage) {
    Q_UNUSED(closingMessage);
    return false;
}

bool AccessCheck(int level, const QVariant& a, const QVariant& b, const QVariant& c) {
    Q_UNUSED(level);
    Q_UNUSED(a);
    Q_UNUSED(b);
    Q_UNUSED(c);
    return true;
}

}  // namespace lw
