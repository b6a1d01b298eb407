// Colours, texts and small conversions shared by the lookup window's source files.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cmath>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "catalogue/Records.h"
#include "shared/LwError.h"

namespace lw::lookupwin {

// Classic colour values are &HBBGGRR; these are the ones the window uses, as red, green, blue.
inline const QColor DarkGrey(0x40, 0x40, 0x40);     // &H404040
inline const QColor LightGrey(0xC0, 0xC0, 0xC0);    // &HC0C0C0
inline const QColor BandGrey(0xE0, 0xE0, 0xE0);     // &HE0E0E0
inline const QColor SupersededPurple(255, 191, 255);
inline const QColor AddedInfoGreen(0, 255, 0);

inline const char* const ItemTyped = "ItemTyped";
inline const char* const FullList = "FullList";

inline const QString NoMatchTip =
    QStringLiteral("HINT: check the TipSheet for ideas on how to improve your search");

// Whole twips, halves to even, as the classic conversions round.
inline double RoundEven(double v) { return std::nearbyint(v); }
inline int RoundEvenInt(double v) { return static_cast<int>(std::nearbyint(v)); }

inline QString Dec(std::string_view bytes) { return QString::fromStdString(Cp1252ToUtf8(bytes)); }
inline std::string Enc(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

inline QFont SansFont(double points, bool bold) {
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

inline void SetBoxColours(QLineEdit* box, const QColor& back, const QColor& fore) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Text, fore);
    box->setPalette(pal);
}

inline void SetStripColour(QWidget* strip, const QColor& back) {
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, back);
    strip->setPalette(pal);
}

inline void SetLabelFore(QLabel* label, const QColor& fore) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, fore);
    label->setPalette(pal);
}

// A stored label text: each item on its own line; a doubled ampersand shows as one.
inline QString TipText(const QStringList& items, const QString& joiner = QStringLiteral("\r\n")) {
    QString s = items.join(joiner);
    s.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return s;
}

// Failures of the routines the events start: the classic error number where one is known.
inline LwError AsLwError(const std::exception& e) { return ToLwError(e); }


}  // namespace lw::lookupwin
