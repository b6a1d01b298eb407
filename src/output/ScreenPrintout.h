// Printing a picture of the screen that the user copied (Print Screen): the size rule that
// tells a screen image from any other picture, and the landscape page it goes on.
#pragma once

#include <QImage>
#include <QSize>

#include "output/ProgramPrinter.h"

namespace lw {

// The image's size in hundredths of a millimetre at its own resolution (96 dpi when it
// carries none), rounded as the system rounds bitmap measures.
QSize HimetricSize(const QImage& image);

// At least as large as a 1024 × 768 screen at 96 dpi: 27093 × 20320 hundredths of a mm.
bool IsScreenSizedImage(const QImage& image);

// Prints image on the current printer turned to landscape: at the page's top-left corner,
// 600 twips narrower than the page, its height in proportion (and the whole picture shrunk
// further if that would pass the bottom). Started::Cancelled or Unavailable: nothing was
// printed. Throws LwError when the printer fails.
PrintJob::Start PrintEntireScreen(const QImage& image);

}  // namespace lw
