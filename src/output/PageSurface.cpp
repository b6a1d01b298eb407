/*
 * Lays text out on a printable area measured in twips, draws it through an optional painter and
 * records every placed string with its position, width, colour, size and page, so a layout can be
 * read back without a printer. Print moves a pen position across and down; before a line that
 * would pass the bottom it calls NewPage, which runs the supplied callback, counts the page and
 * returns the pen to the top. DeviceFont gives the point-size font a pixel size in twips, so
 * measuring and drawing agree with a painter scaled to twips.
 */
#include "output/PageSurface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "lookup/LookupWindowShared.h"

namespace lw {

namespace {
constexpr double TwipsPerPoint = 20.0;
}

QFont PrinterFont(double points) { return lookupwin::SansFont(points, false); }

PageSurface::PageSurface(double widthTwips, double heightTwips, QPainter* painter,
                         std::function<void()> newPage)
    : width_(widthTwips),
      height_(heightTwips),
      painter_(painter),
      newPage_(std::move(newPage)),
      font_(PrinterFont(12)) {}

QFont PageSurface::DeviceFont() const {
    QFont f = font_;
    // One pixel per twip: 12 points becomes 240 pixels; the floor of 1 keeps a tiny size from
    // giving zero.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font_.pointSizeF() * TwipsPerPoint))));
    // Widths measured here must be the widths drawn on any printer: no hinting to a grid.
    // Plain glyphs, no ligatures: a reader searching the page for "Microfiche" finds it.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

double PageSurface::TextWidth(const QString& text) const {
    return QFontMetricsF(DeviceFont()).horizontalAdvance(text);
}

// The height depends on the font alone, so every line at one size advances by the same amount
// whatever its text.
double PageSurface::TextHeight(const QString&) const {
    return QFontMetricsF(DeviceFont()).height();
}

void PageSurface::SetFontSize(double points) { font_.setPointSizeF(points); }

void PageSurface::NewPage() {
    // The callback runs before the count changes, so if it throws the page number and pen stay as
    // they were.
    if (newPage_) newPage_();
    ++page_;
    currentX_ = 0;
    currentY_ = 0;
}

void PageSurface::Print(const QString& text, bool endLine) {
    // Measured even for empty text, so Print("", true) still moves down one full line.
    const double lineHeight = TextHeight(text);
    if (!text.isEmpty()) {
        // Text already at the top of a page never starts another page, even if taller than the
        // page, so an oversized line cannot produce endless empty pages.
        if (currentY_ > 0 && currentY_ + lineHeight > height_) {
            const double x = currentX_;
            NewPage();
            // The column is kept, so a field that breaks the page mid-line stays under its stop.
            currentX_ = x;
        }
        const QFont f = DeviceFont();
        const QFontMetricsF fm(f);
        const double w = fm.horizontalAdvance(text);
        if (painter_) {
            painter_->setFont(f);
            painter_->setPen(foreColor_);
            // drawText takes a baseline, so the ascent is added to the line's top.
            painter_->drawText(QPointF(currentX_, currentY_ + fm.ascent()), text);
        }
        printed_.push_back({text, currentX_, currentY_, w, foreColor_, font_.pointSizeF(), page_});
        currentX_ += w;
    }
    if (endLine) {
        currentX_ = 0;
        currentY_ += lineHeight;
    }
}

void PageSurface::PaintPicture(const QImage& image, double x, double y, double width,
                               double height) {
    if (painter_) painter_->drawImage(QRectF(x, y, width, height), image);
}

std::vector<PageText> PageSurface::PrintedOnLine(double y, int page) const {
    std::vector<PageText> out;
    for (const auto& t : printed_)
        if (t.page == page && std::abs(t.y - y) < 1) out.push_back(t);
    std::sort(out.begin(), out.end(),
              [](const PageText& a, const PageText& b) { return a.x < b.x; });
    return out;
}

}  // namespace lw
