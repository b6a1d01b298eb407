/*
 * Reads text back from screen pixels with tesseract and finds outlined boxes in a picture.
 * ReadText crops the image, turns it grey, enlarges it threefold, saves it as a PNG in a temporary
 * folder and has tesseract print the text, always with OcrEnvironment's single thread. Plain
 * normalises text so OCR output and intended text can be compared. OutlinedBoxes scans the image
 * row by row for dark runs and keeps those whose outline is complete and whose inside is mostly
 * light.
 */
#include "support/ScreenText.h"

#include <QColorSpace>
#include <QProcess>
#include <QTemporaryDir>

#include "support/UpdateFixtures.h"

namespace lwtest {

namespace {

// All three channels must be below 40; a pixel that is neither Dark nor Light counts as neither
// edge nor light inside.
bool Dark(QRgb p) { return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40; }
bool Light(QRgb p) { return qGray(p) > 150; }

QProcessEnvironment OcrEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // One thread: faster on small pictures, and kind to a machine the tests share.
    env.insert("OMP_THREAD_LIMIT", "1");
    return env;
}

}  // namespace

bool HaveOcr(QString& why) {
    if (!HaveProgram("tesseract")) {
        why = "tesseract (OCR, to read the screen) is not installed";
        return false;
    }
    const RunResult r = Run("tesseract", {"--list-langs"}, 20000, QString(), OcrEnvironment());
    // The language list is searched in both output streams together, and a line must be exactly
    // "eng".
    if (!(r.out + r.err).split('\n').contains("eng")) {
        why = "tesseract has no English data (tesseract-ocr-eng)";
        return false;
    }
    return true;
}

QString ReadText(const QImage& image, const QRect& area, int psm) {
    const QImage part = area.isEmpty() ? image : image.copy(area);
    if (part.isNull()) return QString();
    QTemporaryDir dir;
    const QString png = dir.filePath("text.png");
    // Each side grows threefold: a 40 x 12 area becomes 120 x 36 before OCR.
    QImage big = part.convertToFormat(QImage::Format_Grayscale8)
                     .scaled(part.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    big.setColorSpace(QColorSpace());  // a screenshot's RGB profile does not fit a grey PNG
    if (!big.save(png)) return QString();
    const RunResult r = Run("tesseract", {png, "stdout", "--psm", QString::number(psm)}, 60000, QString(),
                            OcrEnvironment());
    // A failed run gives an empty string, just like a picture with no text.
    return r.exitCode == 0 ? r.out.trimmed() : QString();
}

QString Plain(const QString& text) {
    QString t = text.toLower();
    // Both curly single quotes, the acute accent and the backtick all become a plain apostrophe;
    // this runs after lower-casing and before white space is collapsed.
    for (const QChar q : {QChar(0x2018), QChar(0x2019), QChar(0x00B4), QChar('`')}) t.replace(q, '\'');
    for (const QChar q : {QChar(0x201C), QChar(0x201D)}) t.replace(q, '"');
    return t.simplified();
}

std::vector<QRect> OutlinedBoxes(const QImage& source, QSize least, QSize most) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // Reads a pixel without a bounds check, so every caller keeps x and y inside the image.
    auto at = [&](int x, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]; };
    std::vector<QRect> found;
    for (int y = 0; y < image.height(); ++y) {
        int x = 0;
        while (x < image.width()) {
            if (!Dark(at(x, y))) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < image.width() && Dark(at(x, y))) ++x;
            // x now lies past the dark run, so a rejected run resumes the scan after it rather
            // than inside it.
            const int width = x - x0;
            if (width < least.width() || width > most.width()) continue;
            // The height is measured down the left edge, from the run's first pixel.
            int y1 = y;
            while (y1 < image.height() && Dark(at(x0, y1))) ++y1;
            const int height = y1 - y;
            if (height < least.height() || height > most.height()) continue;
            const QRect box(x0, y, width, height);
            bool outlined = true;
            // The right column and the bottom row must both be dark along their whole length, or
            // the run only started some other shape.
            for (int yy = box.top(); yy <= box.bottom() && outlined; ++yy) outlined = Dark(at(box.right(), yy));
            for (int xx = box.left(); xx <= box.right() && outlined; ++xx) outlined = Dark(at(xx, box.bottom()));
            if (!outlined) continue;
            // A box, not a filled block: most of its inside is light.
            int light = 0, all = 0;
            // The inside leaves a two-pixel margin on each side: a box with top 0 and bottom 9
            // checks rows 2 to 7.
            for (int yy = box.top() + 2; yy < box.bottom() - 1; ++yy)
                for (int xx = box.left() + 2; xx < box.right() - 1; ++xx, ++all) light += Light(at(xx, yy));
            // At least 80 percent light is needed, e.g. 80 of 100 inside pixels; a box too small
            // to have any inside (all is 0) is never kept.
            if (all > 0 && light * 10 >= all * 8) found.push_back(box);
        }
    }
    return found;
}

}  // namespace lwtest
