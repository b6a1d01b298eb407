// lwshot FOLDER OUT.png [MODEL-TEXT [reverse|faultcodes|printdialog|printpage]]
// Runs Lookwise's frame as if started from FOLDER, types MODEL-TEXT (default "WTW") into the
// model box, presses Enter to list the first model's parts, clicks a part to open its detail,
// and writes a picture of the screen to OUT.png. With "reverse" the part is Ctrl+right-clicked
// instead (the reverse lookup); with "faultcodes" the fault-code window is opened on top.
// With "printdialog" Ctrl-P opens the output destination dialog over the lookup window; with
// "printpage" the parts list is printed to a PDF file beside OUT.png and its first page is
// rendered (pdftoppm) to OUT.png.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <cstdio>

#include "frame/MDILookwise.h"
#include "frame/ProgramHooks.h"
#include "lookup/frmPartsLookup.h"
#include "output/ProgramPrinter.h"
#include "output/frmSetPrinter.h"
#include "platform/SystemFolders.h"
#include "shared/PictureBox.h"
#include "shared/Twips.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: lwshot FOLDER OUT.png [MODEL-TEXT]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString typed = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("WTW");
    const QString extra = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    lw::SetExecutableFolder(folder);
    lw::InstallProgramHooks();
    lw::MDILookwise frame;
    if (!frame.Form_Load()) return 1;
    QTest::qWait(300);
    lw::frmPartsLookup* w = frame.PartsLookup();
    w->txtModel->setFocus();
    QTest::keyClicks(w->txtModel, typed, Qt::NoModifier, 40);
    QTest::keyClick(w->txtModel, Qt::Key_Return);
    QTest::qWait(200);
    if (extra == "printdialog" || extra == "printpage") {
        lw::Printer().Select(lw::PdfFileDestination);
        const QString pdf = QFileInfo(out).absolutePath() + "/partslist.pdf";
        lw::SetPdfPathChooser([pdf](const QString&) { return pdf; });
        bool saved = true;
        // Once the dialog is up: the picture, then Okay (the page) or Cancel.
        QTimer::singleShot(600, [&] {
            auto* dialog = qobject_cast<lw::frmSetPrinter*>(QApplication::activeModalWidget());
            if (!dialog) return;
            if (extra == "printdialog") {
                saved = frame.screen()->grabWindow(0).save(out);
                dialog->cmdCancel->click();
            } else {
                dialog->cmdOK->click();
            }
        });
        QTest::keyClick(w->txtModel, Qt::Key_P, Qt::ControlModifier);
        if (extra == "printpage") {
            QProcess render;
            render.start("pdftoppm", {"-png", "-r", "100", "-f", "1", "-l", "1", "-singlefile", pdf,
                                      QString(out).remove(QRegularExpression("\\.png$"))});
            saved = render.waitForFinished(30000) && render.exitCode() == 0;
        }
        if (!saved) {
            std::fprintf(stderr, "lwshot: cannot write %s\n", argv[2]);
            return 1;
        }
        std::printf("%s\n", argv[2]);
        return 0;
    }
    // The first part whose make is coloured (it has a note or substitutes to show), else
    // the third part.
    double rowTop = w->LnHght * 2;
    for (int row = 0; row < w->RowQty; ++row) {
        const auto line = w->pctParts->PrintedOnLine(row * w->LnHght);
        if (!line.empty() && line.back().color != w->pctParts->ForeColor()) {
            rowTop = row * w->LnHght;
            break;
        }
    }
    const int y = lw::TwipsToPx(rowTop + w->LnHght / 2.0);
    if (extra == "reverse") {
        QTest::mouseClick(w->pctParts, Qt::RightButton, Qt::ControlModifier, QPoint(40, y));
        QTest::qWait(1500);
    } else {
        QTest::mouseClick(w->pctParts, Qt::LeftButton, Qt::NoModifier, QPoint(40, y));
        QTest::qWait(300);
    }
    if (extra == "faultcodes") {
        frame.cmdBarBttn[1]->click();
        QTest::qWait(300);
    }
    const QPixmap shot = frame.screen()->grabWindow(0);
    if (!shot.save(out)) {
        std::fprintf(stderr, "lwshot: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s\n", argv[2]);
    return 0;
}
