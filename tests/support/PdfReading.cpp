#include "support/PdfReading.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace lwtest {

std::vector<PdfWord> PdfPage::LineOf(const PdfWord& word, double tolerance) const {
    std::vector<PdfWord> out;
    for (const auto& w : words)
        if (std::abs(w.box.center().y() - word.box.center().y()) <= tolerance) out.push_back(w);
    std::sort(out.begin(), out.end(),
              [](const PdfWord& a, const PdfWord& b) { return a.box.left() < b.box.left(); });
    return out;
}

const PdfWord* PdfPage::Find(const QString& text) const {
    for (const auto& w : words)
        if (w.text == text) return &w;
    return nullptr;
}

QStringList PdfPage::Texts() const {
    QStringList out;
    for (const auto& w : words) out << w.text;
    return out;
}

std::vector<PdfPage> ReadPdfWords(const QString& path, QString* error) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error) *error = QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
        return {};
    }
    std::vector<PdfPage> pages;
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("page")) {
            PdfPage page;
            page.width = xml.attributes().value("width").toDouble();
            page.height = xml.attributes().value("height").toDouble();
            pages.push_back(page);
        } else if (xml.name() == QLatin1String("word") && !pages.empty()) {
            const auto a = xml.attributes();
            const double x0 = a.value("xMin").toDouble(), y0 = a.value("yMin").toDouble();
            const double x1 = a.value("xMax").toDouble(), y1 = a.value("yMax").toDouble();
            pages.back().words.push_back({xml.readElementText(), QRectF(QPointF(x0, y0), QPointF(x1, y1))});
        }
    }
    if (xml.hasError() && error) *error = xml.errorString();
    return pages;
}

QImage RenderPdfPage(const QString& path, int page, int dpi) {
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
             QString::number(page), QStringLiteral("-l"), QString::number(page),
             QStringLiteral("-singlefile"), path, stem});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QImage();
    return QImage(stem + QStringLiteral(".png"));
}

}  // namespace lwtest
