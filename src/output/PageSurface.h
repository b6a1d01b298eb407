// A printed page as a drawing surface: the same column drawing the panes use (PrintField)
// places text on it in twips from the printable area's top-left corner. Without a painter it
// only lays the page out, so what a printout would put where can be read without a printer;
// with one it also draws. Either way it keeps a record of every text placed.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

#include "shared/DrawingSurface.h"

class QPainter;

namespace lw {

struct PageText {
    QString text;
    double x = 0;      // twips, left edge of the text
    double y = 0;      // twips, top of its line
    double width = 0;  // twips
    QColor color;
    double points = 0;  // font size
    int page = 1;
};

class PageSurface : public DrawingSurface {
public:
    // widthTwips × heightTwips is the printable area. A painter scaled to twips draws what is
    // placed; newPage (when given) is asked for a fresh page when text would pass the bottom.
    PageSurface(double widthTwips, double heightTwips, QPainter* painter = nullptr,
                std::function<void()> newPage = {});

    double CurrentX() const override { return currentX_; }
    double CurrentY() const override { return currentY_; }
    void SetCurrentX(double twips) override { currentX_ = twips; }
    void SetCurrentY(double twips) override { currentY_ = twips; }

    double ScaleWidth() const override { return width_; }
    double ScaleHeight() const { return height_; }
    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text) const override;

    // Text that would pass the bottom of the page goes to the top of a new one, as on the
    // classic printer; nothing is cut off.
    void Print(const QString& text, bool endLine) override;

    QColor ForeColor() const override { return foreColor_; }
    void SetForeColor(const QColor& color) override { foreColor_ = color; }
    // The font as a user names it: family and size in points.
    QFont Font() const override { return font_; }
    void SetFont(const QFont& font) override { font_ = font; }
    void SetFontSize(double points);

    // Draws image stretched into the rectangle (twips).
    void PaintPicture(const QImage& image, double x, double y, double width, double height);

    // Starts a new page (text and position go to its top).
    void NewPage();

    const std::vector<PageText>& Printed() const { return printed_; }
    int PageCount() const { return page_; }
    // The texts placed on page `page` whose line top is y (within a twip), left to right.
    std::vector<PageText> PrintedOnLine(double y, int page = 1) const;

private:
    // The same font sized in twips: the painter draws in twips.
    QFont DeviceFont() const;

    double width_;
    double height_;
    QPainter* painter_;
    std::function<void()> newPage_;
    double currentX_ = 0;
    double currentY_ = 0;
    int page_ = 1;
    QColor foreColor_ = Qt::black;
    QFont font_;
    std::vector<PageText> printed_;
};

// "MS Sans Serif" at the given size, plain, as the panes map it.
QFont PrinterFont(double points);

}  // namespace lw
