// A picture box that keeps its drawing: text is drawn into a backing pixmap at the current
// position (twips) and stays until Cls, whatever repaints the widget. It also keeps a record
// of every text drawn (what, where, in which colour), which is what tests read back.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <vector>

#include "shared/DrawingSurface.h"

namespace lw {

struct PrintedText {
    QString text;
    double x = 0;  // twips, left edge of the text
    double y = 0;  // twips, top of its line
    double width = 0;  // twips
    QColor color;
    bool bold = false;
};

class PictureBox : public QWidget, public DrawingSurface {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    double CurrentX() const override { return currentX_; }
    double CurrentY() const override { return currentY_; }
    void SetCurrentX(double twips) override { currentX_ = twips; }
    void SetCurrentY(double twips) override { currentY_ = twips; }

    double ScaleWidth() const override;
    double ScaleHeight() const;
    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text) const override;

    void Print(const QString& text, bool endLine) override;
    // Clears the drawing to the back colour, forgets what was printed, position to 0,0.
    void Cls();

    QColor ForeColor() const override { return foreColor_; }
    void SetForeColor(const QColor& color) override { foreColor_ = color; }
    QColor BackColor() const { return backColor_; }
    // Like the classic control, a new back colour clears the drawing.
    void SetBackColor(const QColor& color);
    QFont Font() const override { return font(); }
    void SetFont(const QFont& f) override;
    void SetFontSize(double points);
    void SetFontBold(bool bold);

    // Everything printed since the last Cls, in order.
    const std::vector<PrintedText>& Printed() const { return printed_; }
    // The texts printed on the line whose top is at y twips (within half a pixel), by x.
    std::vector<PrintedText> PrintedOnLine(double yTwips) const;

    const QPixmap& Image() const { return image_; }

signals:
    // Mouse positions in twips within the box. shift holds the classic bits (1 Shift,
    // 2 Ctrl, 4 Alt).
    void MouseDown(Qt::MouseButton button, int shift, double xTwips, double yTwips);
    void FocusLost();
    void FocusGained();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void EnsureImage();

    QPixmap image_;
    std::vector<PrintedText> printed_;
    double currentX_ = 0;
    double currentY_ = 0;
    QColor foreColor_ = Qt::black;
    QColor backColor_ = Qt::white;
};

// Classic Shift/Ctrl/Alt bits (1, 2, 4) of Qt modifiers.
int ShiftBits(Qt::KeyboardModifiers m);

}  // namespace lw
