// What column drawing needs of a surface: a picture box on screen, or a printer page.
// Positions are twips; text goes at the current position, and ending a line moves to the
// left edge one line lower.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace lw {

class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;

    virtual double CurrentX() const = 0;
    virtual double CurrentY() const = 0;
    virtual void SetCurrentX(double twips) = 0;
    virtual void SetCurrentY(double twips) = 0;

    // Width of the drawable area, twips.
    virtual double ScaleWidth() const = 0;
    // Measures in the current font, twips.
    virtual double TextWidth(const QString& text) const = 0;
    virtual double TextHeight(const QString& text) const = 0;

    // Writes text at the current position in the current fore colour and moves the position
    // past it; with endLine the position then goes to the start of the next line.
    virtual void Print(const QString& text, bool endLine) = 0;
    void EndLine() { Print(QString(), true); }

    virtual QColor ForeColor() const = 0;
    virtual void SetForeColor(const QColor& color) = 0;
    virtual QFont Font() const = 0;
    virtual void SetFont(const QFont& font) = 0;
};

// Writes one text on the current line of target at x twips: align "r" makes it end at x, "c"
// centres it on x (or across the whole surface when x is 0), "d" puts its decimal point (or
// its end, without one) at x, anything else starts it at x. Spaces are trimmed unless
// keepSpaces. A null text writes nothing, not even the line end.
void PrintField(DrawingSurface* target, const QString& text, double x, const QString& align,
                bool whthrToEndLn = false, bool keepSpaces = false);

}  // namespace lw
