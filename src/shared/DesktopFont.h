// "MS Sans Serif" of the designed forms stands for the desktop's default sans-serif family.
#pragma once

#include <QFont>
#include <QFontDatabase>

namespace lw {

inline QFont DesktopSansFont(double points, bool bold = false) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace lw
