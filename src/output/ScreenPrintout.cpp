/*
 * Measures a copied image in hundredths of a millimetre to tell screen captures from other
 * pictures, and prints one on a landscape page scaled from its own resolution.
 */
#include "output/ScreenPrintout.h"

#include <cmath>

namespace lw {

namespace {

// Whole dots per inch: dots per metre are stored as whole numbers, so 96 dpi arrives as 3780.
int DotsPerInch(int dotsPerMetre) {
    const int dpi = static_cast<int>(std::lround(dotsPerMetre * 0.0254));
    // A missing or zero resolution falls back to 96 dpi.
    return dpi > 0 ? dpi : 96;
}

int Himetric(int pixels, int dpi) {
    // A 1024-pixel width at 96 dpi gives 1024 × 2540 / 96 = 27093.33, rounded to 27093.
    return static_cast<int>(std::lround(static_cast<double>(pixels) * 2540.0 / dpi));
}

}  // namespace

QSize HimetricSize(const QImage& image) {
    if (image.isNull()) return QSize();
    return QSize(Himetric(image.width(), DotsPerInch(image.dotsPerMeterX())),
                 Himetric(image.height(), DotsPerInch(image.dotsPerMeterY())));
}

bool IsScreenSizedImage(const QImage& image) {
    const QSize size = HimetricSize(image);
    return !image.isNull() && size.height() >= 20320 && size.width() >= 27093;
}

PrintJob::Start PrintEntireScreen(const QImage& image) {
    // Landscape is set on the shared printer before the job starts and stays set for later
    // printouts.
    Printer().SetOrientation(2);
    PrintJob job;
    const PrintJob::Start start =
        job.Begin(QStringLiteral("Entire Screen"), QStringLiteral("Entire Screen.pdf"));
    if (start != PrintJob::Start::Started) return start;
    PageSurface& page = job.Page();
    const double ownWidth = image.width() * 1440.0 / DotsPerInch(image.dotsPerMeterX());
    const double ownHeight = image.height() * 1440.0 / DotsPerInch(image.dotsPerMeterY());
    double width = page.ScaleWidth() - 600;
    // Example: a 1024 × 768 image at 96 dpi is 15360 × 11520 twips; on a page 15840 wide the width
    // is 15240 and the height 11520 × 15240 / 15360 = 11430.
    double height = ownHeight * width / ownWidth;
    if (height > page.ScaleHeight()) {
        // Both sides shrink by the same factor, so the picture keeps its proportions.
        width *= page.ScaleHeight() / height;
        height = page.ScaleHeight();
    }
    page.PaintPicture(image, 0, 0, width, height);
    job.End();
    return start;
}

}  // namespace lw
