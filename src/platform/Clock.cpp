#include "platform/Clock.h"

namespace lw {

namespace {
std::optional<QDateTime>& Fixed() {
    static std::optional<QDateTime> fixed;
    return fixed;
}
}  // namespace

QDateTime Now() { return Fixed() ? *Fixed() : QDateTime::currentDateTime(); }
QDate Today() { return Now().date(); }
void SetFixedNow(std::optional<QDateTime> moment) { Fixed() = std::move(moment); }

}  // namespace lw
