// Small text routines of the lookup window.
#pragma once

#include <QString>
#include <cstdint>

namespace lw {

// Trims spaces from both ends of text (the caller's text too) and returns what follows its
// last space, or the whole trimmed text when it has none.
QString LastWord(QString& text);

// A count as the window shows it ("###,##0"): group separators of the user's locale, no
// decimals.
QString FormatCount(std::int64_t n);

// Removes carriage returns and line feeds, trims spaces, then pads with spaces or cuts to
// width characters.
QString FitText(const QString& text, int width);

}  // namespace lw
