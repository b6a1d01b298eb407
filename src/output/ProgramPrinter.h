// The program's current printer: one for the whole program, as the classic printer object
// was. It names an installed printer (CUPS, through Qt PrintSupport) or the built-in
// destination that writes a PDF file. Orientation and copies live on the one QPrinter and
// stay until something changes them; choosing another destination keeps them.
#pragma once

#include <QFont>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "output/PageSurface.h"

class QPrinter;
class QTemporaryFile;

namespace lw {

// The destination that is always there: it writes the output into a PDF file the user names.
inline const QString PdfFileDestination = QStringLiteral("Print to PDF file");

// The device names of the installed printers in the system's order, then the PDF-file
// destination.
QStringList InstalledPrinterNames();

class ProgramPrinter {
public:
    ProgramPrinter();

    QString DeviceName() const { return deviceName_; }
    bool IsPdfFile() const { return deviceName_ == PdfFileDestination; }
    // Makes the named destination current; false (nothing changed) for a name not installed.
    bool Select(const QString& deviceName);
    // Whether the current destination can still be used (the PDF file always can).
    bool IsInstalled() const;

    // 1 portrait, 2 landscape.
    short Orientation() const;
    // False when the printer refuses the value; it then keeps its own.
    bool SetOrientation(short value);
    int Copies() const;
    // A PDF file is written once, so it refuses more than one copy.
    bool SetCopies(int copies);

    // What new pages start with: the font that Okay in the destination dialog set.
    QFont Font() const { return font_; }
    void SetFont(const QFont& font) { font_ = font; }

    QPrinter& Device();

private:
    QString deviceName_;
    QFont font_;
};

ProgramPrinter& Printer();

// Asks where the PDF file goes, offering suggestedPath; empty when the user cancels. The
// program uses the system's file chooser; tests answer through their own.
using PdfPathChooser = std::function<QString(const QString& suggestedPath)>;
void SetPdfPathChooser(PdfPathChooser chooser);

// A file name made from text (a model number, say) that names no folder: "/" and "\" and
// control characters become "-"; an empty result becomes "Lookwise".
QString SafeFileName(const QString& text);

// One document on the current printer, from Begin to End. A job dropped before End (an error
// on the way) throws its document away: nothing reaches the printer and no file is left.
class PrintJob {
public:
    enum class Start {
        Started,
        Cancelled,    // the user cancelled the PDF file chooser
        Unavailable,  // the printer is gone; the user has been told
    };

    explicit PrintJob(ProgramPrinter& printer = Printer());
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // docName names the job in the printer's queue; pdfFileName is the file name the PDF
    // destination suggests (in the user's documents folder). Throws LwError when the printer
    // refuses the document.
    Start Begin(const QString& docName, const QString& pdfFileName);
    // The page being drawn, in twips from the printable area's top-left corner.
    PageSurface& Page();
    // Sends the document to the printer, or puts the PDF file in place. Throws LwError when
    // that fails (the document is then thrown away).
    void End();
    // Where the PDF destination put the file (after End).
    QString WrittenFile() const { return writtenFile_; }

private:
    void Discard();
    QString AskPdfPath(const QString& suggested);

    ProgramPrinter& printer_;
    QPainter painter_;
    std::unique_ptr<PageSurface> page_;
    std::unique_ptr<QTemporaryFile> pdfTemp_;
    QString pdfTarget_;
    QString writtenFile_;
    bool active_ = false;
};

}  // namespace lw
