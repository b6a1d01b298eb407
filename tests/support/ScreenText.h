// Reading what a window shows from its pixels, as a user reads the screen: a screenshot of the
// real program, the text in it read back with the tesseract OCR engine. No hook in the program
// and no accessibility bus, so what is checked is what was drawn.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

namespace lwtest {

// Whether tesseract with its English data is here; why not otherwise.
bool HaveOcr(QString& why);

// The text inside area of image (the whole image when area is empty). The picture is enlarged
// first: screen text is smaller than what OCR reads well. psm is tesseract's page layout (7:
// one line, 6: one block).
QString ReadText(const QImage& image, const QRect& area = QRect(), int psm = 6);

// Text made comparable with what the program meant to draw: lower case, typographic quotes as
// plain ones, every run of white space one blank.
QString Plain(const QString& text);

// Rectangles drawn as a thin black outline around a light inside, sized within [least, most]:
// a bordered label, for instance, wherever its window happens to lie.
std::vector<QRect> OutlinedBoxes(const QImage& image, QSize least, QSize most);

}  // namespace lwtest
