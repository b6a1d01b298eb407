// The current date and time. Tests fix it; the program reads the system clock.
#pragma once

#include <QDateTime>
#include <optional>

namespace lw {

QDateTime Now();
QDate Today();
// Fixes the clock at a moment (nullopt returns to the system clock).
void SetFixedNow(std::optional<QDateTime> moment);

}  // namespace lw
