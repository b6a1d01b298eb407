/*
 * Keeps one program-wide printer choice over a single QPrinter and runs one document at a time on
 * it. ProgramPrinter::Select switches the device between a named installed printer and PDF output.
 * PrintJob::Begin checks the destination, for PDF asks for a path until a temporary file can be
 * made beside it, then starts a painter scaled to twips and hands out a PageSurface whose page
 * breaks call QPrinter::newPage. End finishes the painter and, for PDF, renames the temporary file
 * onto the chosen name; Discard, run by the destructor, aborts or drops whatever was begun.
 */
#include "output/ProgramPrinter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/Prompt.h"
#include "shared/LwError.h"
#include "shared/ModSharedItems.h"

namespace lw {

namespace {

constexpr double TwipsPerPoint = 20.0;

PdfPathChooser& Chooser() {
    // An empty chooser means AskPdfPath falls back to the system dialog.
    static PdfPathChooser chooser;
    return chooser;
}

QString SystemFileChooser(const QString& suggested) {
    QFileDialog dialog(QApplication::activeWindow(), PdfFileDestination);
    dialog.setObjectName(QStringLiteral("PdfFileChooser"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setDirectory(QFileInfo(suggested).absolutePath());
    dialog.selectFile(QFileInfo(suggested).fileName());
    // A cancelled dialog, or one that returns no file, gives an empty path, which Begin treats as
    // the user giving up.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

QString DocumentsFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QFileInfo(docs).isDir()) return docs;
    // Used when the system names no documents folder or it does not exist.
    return QDir::homePath();
}

// Why a PDF file cannot go at path; empty when it can be tried.
QString PdfPathProblem(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return QStringLiteral("That is a folder, not a file name.");
    if (info.exists() && !info.isFile()) return QStringLiteral("That is not an ordinary file.");
    if (info.fileName().isEmpty()) return QStringLiteral("The file name is missing.");
    // The limit is in bytes of the file system's encoding, not characters, so a name of many
    // multi-byte characters can fail below NAME_MAX characters.
    if (QFile::encodeName(info.fileName()).size() > NAME_MAX)
        return QStringLiteral("The file name is too long.");
    const QFileInfo folder(info.absolutePath());
    // A missing folder is reported, never created.
    if (!folder.isDir())
        return QStringLiteral("The folder '") + QDir::toNativeSeparators(info.absolutePath()) +
               QStringLiteral("' does not exist.");
    return QString();
}

}  // namespace

QStringList InstalledPrinterNames() {
    QStringList names = QPrinterInfo::availablePrinterNames();
    // Removed first, so the PDF destination appears exactly once and always last.
    names.removeAll(PdfFileDestination);
    names << PdfFileDestination;
    return names;
}

ProgramPrinter::ProgramPrinter() : font_(PrinterFont(12)) {
    // Like the classic printer object, the current printer starts as the system's default.
    const QStringList installed = InstalledPrinterNames();
    const QString def = QPrinterInfo::defaultPrinterName();
    // installed always holds at least the PDF destination, so first() has an element.
    Select(!def.isEmpty() && installed.contains(def) ? def : installed.first());
}

QPrinter& ProgramPrinter::Device() { return CurrentPrinter(); }

bool ProgramPrinter::Select(const QString& deviceName) {
    // Unknown names leave the device and deviceName_ untouched.
    if (!InstalledPrinterNames().contains(deviceName)) return false;
    QPrinter& p = Device();
    if (deviceName == PdfFileDestination) {
        p.setOutputFormat(QPrinter::PdfFormat);
        // The file is named when a document starts.
        p.setOutputFileName(QString());
        p.setOutputFormat(QPrinter::PdfFormat);
        // A PDF is written once, matching SetCopies, which refuses more than one copy.
        p.setCopyCount(1);
    } else {
        // The file name is cleared so a native printer does not keep writing to the last PDF path.
        p.setOutputFileName(QString());
        p.setOutputFormat(QPrinter::NativeFormat);
        p.setPrinterName(deviceName);
    }
    deviceName_ = deviceName;
    return true;
}

bool ProgramPrinter::IsInstalled() const {
    // Checked against the live list, so a printer removed since it was chosen reports false.
    return IsPdfFile() || QPrinterInfo::availablePrinterNames().contains(deviceName_);
}

short ProgramPrinter::Orientation() const {
    return CurrentPrinter().pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
}

bool ProgramPrinter::SetOrientation(short value) {
    if (value != 1 && value != 2) return false;
    return Device().setPageOrientation(value == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

int ProgramPrinter::Copies() const { return CurrentPrinter().copyCount(); }

bool ProgramPrinter::SetCopies(int copies) {
    if (copies < 1) return false;
    // For PDF only 1 succeeds; asking for 2 returns false and changes nothing.
    if (IsPdfFile()) return copies == 1;
    Device().setCopyCount(copies);
    // The read-back reports whether the device really took the count.
    return Device().copyCount() == copies;
}

ProgramPrinter& Printer() {
    // Never destroyed: like the QPrinter under it, it may be in use while the program ends.
    static ProgramPrinter* printer = new ProgramPrinter();
    return *printer;
}

void SetPdfPathChooser(PdfPathChooser chooser) { Chooser() = std::move(chooser); }

QString SafeFileName(const QString& text) {
    QString s = TrimBlanks(text);
    for (QChar& c : s)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    while (s.startsWith(QLatin1Char('.'))) s.remove(0, 1);  // no hidden or ".." names
    return s.isEmpty() ? QStringLiteral("Lookwise") : s;
}

// --- PrintJob ------------------------------------------------------------------------------

PrintJob::PrintJob(ProgramPrinter& printer) : printer_(printer) {}

// A job that reached End is inactive, so this only cleans up jobs dropped early.
PrintJob::~PrintJob() { Discard(); }

QString PrintJob::AskPdfPath(const QString& suggested) {
    return Chooser() ? Chooser()(suggested) : SystemFileChooser(suggested);
}

PrintJob::Start PrintJob::Begin(const QString& docName, const QString& pdfFileName) {
    QPrinter& device = printer_.Device();
    if (!printer_.IsInstalled()) {
        MsgBox(QStringLiteral("The printer '") + printer_.DeviceName() +
                   QStringLiteral("' is no longer installed.  Please choose another printer."),
               vbOKOnly);
        return Start::Unavailable;
    }
    if (printer_.IsPdfFile()) {
        // Asked until the file can be written there, or the user gives up.
        QString suggested = QDir(DocumentsFolder()).filePath(SafeFileName(pdfFileName));
        for (;;) {
            const QString path = AskPdfPath(suggested);
            // Cancelling at any round ends Begin with nothing created.
            if (path.isEmpty()) return Start::Cancelled;
            QString problem = PdfPathProblem(path);
            if (problem.isEmpty()) {
                // Written beside the target under a temporary name and renamed into place at
                // the end, so a failure never leaves a half-written file under its name.
                auto temp = std::make_unique<QTemporaryFile>(
                    QFileInfo(path).absolutePath() + QStringLiteral("/.lookwise-XXXXXX.pdf"));
                if (temp->open()) {
                    // Closed at once: the file exists to reserve the name, and the printer later
                    // writes it by name.
                    temp->close();
                    pdfTemp_ = std::move(temp);
                    pdfTarget_ = QFileInfo(path).absoluteFilePath();
                    break;
                }
                // A folder that refuses the temporary file is reported like any other problem and
                // the user is asked again.
                problem = temp->errorString();
            }
            MsgBox(QStringLiteral("The PDF file cannot be written as '") +
                       QDir::toNativeSeparators(path) + QStringLiteral("'.\n\n") + problem +
                       QStringLiteral("\n\nPlease choose another name or folder."),
                   vbOKOnly | vbExclamation);
            // The next dialog offers the rejected name so the user can correct it.
            suggested = path;
        }
        printer_.Select(PdfFileDestination);
        // The device writes to the temporary file, never straight to the chosen name.
        device.setOutputFileName(pdfTemp_->fileName());
    }
    device.setDocName(docName);
    if (!painter_.begin(&device)) {
        pdfTemp_.reset();
        // The temporary file is dropped first, so a refused start leaves no file behind.
        throw LwError(482, QString(), printer_.DeviceName());
    }
    active_ = true;
    writtenFile_.clear();
    // Twips are 1/1440 inch; at 600 dpi the scale is 600 / 1440 ≈ 0.417 device dots per twip.
    const double scale = device.resolution() / 1440.0;
    painter_.scale(scale, scale);
    const QRectF area = device.pageLayout().paintRect(QPageLayout::Point);
    // The paint rectangle comes in points; times 20 gives twips, so 540 points wide becomes 10800
    // twips.
    page_ = std::make_unique<PageSurface>(area.width() * TwipsPerPoint,
                                          area.height() * TwipsPerPoint, &painter_,
                                          [this] {
                                              // A refused page throws out of Print, so the drawing
                                              // stops and the job is discarded.
                                              if (!printer_.Device().newPage())
                                                  throw LwError(482, QString(),
                                                                printer_.DeviceName());
                                          });
    // Each job starts with the font last set on the program printer.
    page_->SetFont(printer_.Font());
    return Start::Started;
}

PageSurface& PrintJob::Page() { return *page_; }

void PrintJob::End() {
    // Calling End twice, or after a failed Begin, does nothing.
    if (!active_) return;
    active_ = false;
    const bool ended = painter_.end();
    page_.reset();
    QPrinter& device = printer_.Device();
    if (pdfTemp_) {
        const QString temp = pdfTemp_->fileName();
        // The device stops pointing at the temporary file before it is renamed or removed.
        device.setOutputFileName(QString());
        device.setOutputFormat(QPrinter::PdfFormat);
        // An empty file counts as a failure even when the painter ended cleanly.
        const bool written = ended && QFileInfo(temp).size() > 0;
        // Cleared so a failure with no rename attempt does not report an old errno.
        errno = 0;
        if (!written || std::rename(QFile::encodeName(temp).constData(),
                                    QFile::encodeName(pdfTarget_).constData()) != 0) {
            const int err = errno;
            pdfTemp_.reset();  // removes the temporary file
            throw LwError(482,
                          err ? QString::fromLocal8Bit(std::strerror(err)) : QString(),
                          pdfTarget_);
        }
        // After the rename the temporary name is gone; auto-removal is turned off so destroying
        // the object leaves the renamed file alone.
        pdfTemp_->setAutoRemove(false);
        pdfTemp_.reset();
        writtenFile_ = pdfTarget_;
        return;
    }
    // For a real printer a painter that fails to end is the only failure reported.
    if (!ended) throw LwError(482, QString(), printer_.DeviceName());
}

void PrintJob::Discard() {
    if (!active_) {
        // An inactive job may still hold a temporary file; releasing it removes that file.
        pdfTemp_.reset();
        return;
    }
    active_ = false;
    // A real printer is told to drop the job; for PDF the temporary file is removed below instead.
    if (!pdfTemp_) printer_.Device().abort();
    painter_.end();
    page_.reset();
    if (pdfTemp_) {
        printer_.Device().setOutputFileName(QString());
        printer_.Device().setOutputFormat(QPrinter::PdfFormat);
        pdfTemp_.reset();
    }
}

}  // namespace lw
