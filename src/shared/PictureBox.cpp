#include "shared/PictureBox.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

#include "shared/Twips.h"

namespace lw {

int ShiftBits(Qt::KeyboardModifiers m) {
    int bits = 0;
    if (m & Qt::ShiftModifier) bits |= 1;
    if (m & Qt::ControlModifier) bits |= 2;
    if (m & Qt::AltModifier) bits |= 4;
    return bits;
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    printed_.reserve(256);
}

double PictureBox::ScaleWidth() const { return TwipsWidth(this); }
double PictureBox::ScaleHeight() const { return TwipsHeight(this); }

double PictureBox::TextWidth(const QString& text) const {
    return PxToTwips(QFontMetricsF(font(), this).horizontalAdvance(text));
}

// Whole pixels per line, so that rows sit on exact pixel rows and a row height in twips
// is a whole number.
double PictureBox::TextHeight(const QString&) const {
    return PxToTwips(QFontMetrics(font(), this).height());
}

void PictureBox::EnsureImage() {
    const qreal dpr = devicePixelRatioF();
    const QSize want(std::max(1, width()), std::max(1, height()));
    if (!image_.isNull() && image_.deviceIndependentSize().toSize() == want) return;
    QPixmap next(want * dpr);
    next.setDevicePixelRatio(dpr);
    next.fill(backColor_);
    if (!image_.isNull()) {
        QPainter p(&next);
        p.drawPixmap(0, 0, image_);
    }
    image_ = std::move(next);
}

void PictureBox::Print(const QString& text, bool endLine) {
    if (!text.isEmpty()) {
        EnsureImage();
        const QFont f = font();
        const QFontMetricsF fm(f, this);
        const double w = PxToTwips(fm.horizontalAdvance(text));
        const double lineH = TextHeight(text);
        const QRectF cell(TwipsToPxF(currentX_), TwipsToPxF(currentY_), TwipsToPxF(w),
                          TwipsToPxF(lineH));
        {
            // Text is drawn opaque, so drawing a row again over itself leaves it as it was
            // and a text drawn over another replaces what it covers.
            QPainter p(&image_);
            p.fillRect(cell, backColor_);
            p.setFont(f);
            p.setPen(foreColor_);
            p.drawText(QPointF(cell.left(), cell.top() + fm.ascent()), text);
        }
        const double halfPx = TwipsPerPixel / 2;
        std::erase_if(printed_, [&](const PrintedText& t) {
            if (std::abs(t.y - currentY_) >= halfPx) return false;
            return t.x < currentX_ + w - halfPx && currentX_ < t.x + t.width - halfPx;
        });
        printed_.push_back({text, currentX_, currentY_, w, foreColor_, f.bold()});
        update(cell.toAlignedRect().adjusted(-1, -1, 1, 1));
        currentX_ += w;
    }
    if (endLine) {
        currentX_ = 0;
        currentY_ += TextHeight(QString());
    }
}

void PictureBox::Cls() {
    printed_.clear();
    currentX_ = 0;
    currentY_ = 0;
    if (!image_.isNull()) image_.fill(backColor_);
    update();
}

void PictureBox::SetBackColor(const QColor& color) {
    backColor_ = color;
    Cls();
}

void PictureBox::SetFont(const QFont& f) { setFont(f); }

void PictureBox::SetFontSize(double points) {
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
}

void PictureBox::SetFontBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

std::vector<PrintedText> PictureBox::PrintedOnLine(double yTwips) const {
    std::vector<PrintedText> out;
    for (const auto& t : printed_)
        if (std::abs(t.y - yTwips) < TwipsPerPixel / 2) out.push_back(t);
    std::sort(out.begin(), out.end(),
              [](const PrintedText& a, const PrintedText& b) { return a.x < b.x; });
    return out;
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (image_.isNull()) {
        p.fillRect(event->rect(), backColor_);
        return;
    }
    p.fillRect(event->rect(), backColor_);
    p.drawPixmap(event->rect(), image_,
                 QRectF(event->rect().topLeft() * image_.devicePixelRatio(),
                        event->rect().size() * image_.devicePixelRatio()));
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!image_.isNull()) EnsureImage();
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    emit MouseDown(event->button(), ShiftBits(event->modifiers()), PxToTwips(pos.x()),
                   PxToTwips(pos.y()));
    event->accept();
}

void PictureBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    emit FocusLost();
}

void PictureBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    emit FocusGained();
}

}  // namespace lw
