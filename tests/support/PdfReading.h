// What a PDF holds as a reader sees it: the words of each page with their boxes (read back
// with poppler's pdftotext -bbox-layout) and a page rendered to pixels (pdftoppm).
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace lwtest {

struct PdfWord {
    QString text;
    QRectF box;  // points, from the page's top-left corner
};

struct PdfPage {
    double width = 0, height = 0;  // points
    std::vector<PdfWord> words;
    // Words whose vertical centre lies within tolerance of the given word's, left to right.
    std::vector<PdfWord> LineOf(const PdfWord& word, double tolerance = 2) const;
    const PdfWord* Find(const QString& text) const;
    QStringList Texts() const;
};

// The pages of the file; empty (and the reason in error) when it cannot be read.
std::vector<PdfPage> ReadPdfWords(const QString& path, QString* error = nullptr);

// Page `page` (from 1) rendered at dpi; a null image when it cannot be rendered.
QImage RenderPdfPage(const QString& path, int page = 1, int dpi = 72);

}  // namespace lwtest
