// Window geometry in twips. Designed sizes and the frame's fitting work in twips (15 per
// device-independent pixel) with fractions kept, so the exact twips set on a widget are
// stored on it and read back unchanged; only the pixel geometry is rounded.
#pragma once

#include <QRectF>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace lw {

inline constexpr double TwipsPerPixel = 15.0;

// Twips to whole pixels, halves away from zero (so -30 twips is -2 px).
inline int TwipsToPx(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel)); }
inline double TwipsToPxF(double twips) { return twips / TwipsPerPixel; }
inline double PxToTwips(double px) { return px * TwipsPerPixel; }

namespace twips_detail {
inline constexpr const char* Property = "lwTwipsGeometry";

inline QRectF Stored(const QWidget* w) {
    const QVariant v = w->property(Property);
    if (v.isValid()) return v.toRectF();
    const QRect g = w->geometry();
    return QRectF(PxToTwips(g.x()), PxToTwips(g.y()), PxToTwips(g.width()),
                  PxToTwips(g.height()));
}
}  // namespace twips_detail

// Places w at left, top (relative to its parent) with width and height, all in twips. Edges
// are rounded separately so that neighbouring controls meet without gaps.
inline void SetTwipsGeometry(QWidget* w, double left, double top, double width, double height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    w->setProperty(twips_detail::Property, QRectF(left, top, width, height));
    const int x = TwipsToPx(left);
    const int y = TwipsToPx(top);
    const int r = TwipsToPx(left + width);
    const int b = TwipsToPx(top + height);
    w->setGeometry(x, y, std::max(0, r - x), std::max(0, b - y));
}

inline QRectF TwipsGeometry(const QWidget* w) { return twips_detail::Stored(w); }
inline double TwipsLeft(const QWidget* w) { return twips_detail::Stored(w).x(); }
inline double TwipsTop(const QWidget* w) { return twips_detail::Stored(w).y(); }
inline double TwipsWidth(const QWidget* w) { return twips_detail::Stored(w).width(); }
inline double TwipsHeight(const QWidget* w) { return twips_detail::Stored(w).height(); }

inline void SetTwipsLeft(QWidget* w, double v) {
    const QRectF r = TwipsGeometry(w);
    SetTwipsGeometry(w, v, r.y(), r.width(), r.height());
}
inline void SetTwipsTop(QWidget* w, double v) {
    const QRectF r = TwipsGeometry(w);
    SetTwipsGeometry(w, r.x(), v, r.width(), r.height());
}
inline void SetTwipsWidth(QWidget* w, double v) {
    const QRectF r = TwipsGeometry(w);
    SetTwipsGeometry(w, r.x(), r.y(), v, r.height());
}
inline void SetTwipsHeight(QWidget* w, double v) {
    const QRectF r = TwipsGeometry(w);
    SetTwipsGeometry(w, r.x(), r.y(), r.width(), v);
}

// A fixed-size window with a single border, no minimise or maximise, width and height in twips.
// A hosting MDI sub-window sets its own flags.
inline void MakeFixedSingleWindow(QWidget* w, double widthTwips, double heightTwips) {
    w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    w->setFixedSize(TwipsToPx(widthTwips), TwipsToPx(heightTwips));
}

}  // namespace lw
