// Printing to a real print queue: a private CUPS scheduler with a cups-pdf queue, started by
// the test and stopped by its pid. The queue is listed in the destination dialog, a parts list
// sent to it with two copies comes out as the PDF the queue writes, and a queue that goes away
// under the user is said so, never printed to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "frame/MDILookwise.h"
#include "lookup/frmPartsLookup.h"
#include "output/ProgramPrinter.h"
#include "output/frmSetPrinter.h"
#include "platform/Settings.h"
#include "support/FixtureCatalogue.h"
#include "support/ModalDriver.h"
#include "support/PdfReading.h"
#include "support/PrivateCups.h"
#include "support/ProgramSandbox.h"
#include "support/ScriptedPrompt.h"

// Prints to a private CUPS scheduler that has a cups-pdf queue, and checks what the printer dialog
// lists, what it saves and what the queue writes. Each test loads a one-model catalogue into a
// sandboxed program, opens the main frame, types a model number into the parts lookup and presses
// Return, so the model is shown before printing starts. Dialogs are answered by ModalDriver
// callbacks that run while the dialog is modal, and every prompt is recorded by the script.
// PrintTo lets gtest print QString values in its failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using lw::test::M;
using lw::test::P;
using lwtest::ModalDriver;

const QString Queue = QStringLiteral("Lookwise_Test_Queue");

class CupsPrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cups.Ready()) GTEST_SKIP() << "no private print scheduler: " << cups.Why().toStdString();
        ASSERT_TRUE(cups.AddPdfQueue(Queue)) << cups.Why().toStdString();
        // US English formatting makes the list price print as '$7.00'.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The saved printer preference is deleted, so each test starts with none.
        lw::DeleteSetting("Tasklane", "PrinterPrefs", "PrintForLookwise");
        // KDT100 lists the parts WB12X10 and P1; WB12X10's list price of 7 is what the printed
        // page shows as $7.00.
        ASSERT_TRUE(lw::test::WriteFixture(
            sandbox.ProgramDir(), {M("0FIRST"), M("KDT100").Brand("GE").Type("Dryer").Fiche("K-1").Parts({"WB12X10", "P1"})},
            {P("00000"), P("P1").Desc("PUMP").Brand("GE").Cost(3).List(5),
             P("WB12X10").Desc("BELT").Brand("GE").Cost(4).List(7)},
            {"GE"}, {"Dryer"}));
        frame = std::make_unique<lw::MDILookwise>();
        ASSERT_TRUE(frame->Form_Load());
        w = frame->PartsLookup();
        w->txtModel->setFocus();
        // KDT plus Return brings up the model panel, which is checked just below.
        QTest::keyClicks(w->txtModel, "KDT");
        QTest::keyClick(w->txtModel, Qt::Key_Return);
        ASSERT_TRUE(w->pctShowModel->isVisible());
    }
    void TearDown() override {
        // The clipboard is cleared so a screen picture from one test is not left for the next.
        QApplication::clipboard()->clear();
        frame.reset();
    }

    // Picks the queue in the dialog's list with the keyboard.
    static void PickQueue(lw::frmSetPrinter* d) {
        d->cboPrinters->setFocus();
        // Home picks the first entry, which must be the queue, ahead of the PDF file destination.
        QTest::keyClick(d->cboPrinters, Qt::Key_Home);
        ASSERT_EQ(d->cboPrinters->currentText(), Queue);
    }

    lwtest::PrivateCups cups;
    lwtest::ProgramSandbox sandbox;
    lwtest::PromptScript script;
    std::unique_ptr<lw::MDILookwise> frame;
    lw::frmPartsLookup* w = nullptr;
};

TEST_F(CupsPrintingTest, TheQueueIsListedAndPrintsTwoCopiesOfThePartsList) {
    QStringList listed;
    ModalDriver dialog(ModalDriver::Is<lw::frmSetPrinter>("Print parts for model"), [&](QWidget* widget) {
        auto* d = static_cast<lw::frmSetPrinter*>(widget);
        for (int i = 0; i < d->cboPrinters->count(); ++i) listed << d->cboPrinters->itemText(i);
        PickQueue(d);
        EXPECT_EQ(lw::Printer().DeviceName(), Queue) << "picking a printer makes it current";
        // Clicking the copies box selects its '1', so typing 2 replaces it.
        QTest::mouseClick(d->txtQuantity, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([d] { return d->txtQuantity->selectedText() == "1"; }, 2000))
            << "the copies box selects its text when it gets the focus";
        QTest::keyClicks(d->txtQuantity, "2");
        QTest::keyClick(d->txtQuantity, Qt::Key_Return);
    });
    // Ctrl+P in the model box opens the dialog titled 'Print parts for model'.
    QTest::keyClick(w->txtModel, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(dialog.seen, 1);
    EXPECT_EQ(listed, (QStringList{Queue, lw::PdfFileDestination}));
    EXPECT_TRUE(script->shown.empty());
    EXPECT_EQ(lw::GetSetting("Tasklane", "PrinterPrefs", "PrintForLookwise"),
              "2|1|" + Queue + "|1|0|0||");

    const QStringList pdfs = cups.WaitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1) << cups.Log().toStdString();
    QString error;
    const auto pages = lwtest::ReadPdfWords(pdfs[0], &error);
    // Two copies of a one-page list come out as two pages in one PDF.
    ASSERT_EQ(pages.size(), 2u) << "two copies of a one-page list " << error.toStdString();
    for (const auto& page : pages) {
        EXPECT_NE(page.Find("KDT100"), nullptr);
        EXPECT_NE(page.Find("WB12X10"), nullptr);
        EXPECT_NE(page.Find("$7.00"), nullptr);
    }
}

TEST_F(CupsPrintingTest, AQueueRemovedWhileTheDialogIsOpenIsNeverPrintedTo) {
    ModalDriver dialog(ModalDriver::Is<lw::frmSetPrinter>(), [&](QWidget* widget) {
        auto* d = static_cast<lw::frmSetPrinter*>(widget);
        PickQueue(d);
        ASSERT_TRUE(cups.RemoveQueue(Queue)) << cups.Why().toStdString();
        // Setup and then OK after the queue is gone: the printer cannot be opened, two prompts say
        // so, and no job is sent.
        QTest::mouseClick(d->cmdSetup, Qt::LeftButton);
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    w->RunCommand(0);
    ASSERT_EQ(dialog.seen, 1);
    EXPECT_EQ(script.Texts(),
              (QStringList{"OpenPrinter Failed!",
                           "The printer '" + Queue + "' is no longer installed.  Please choose "
                           "another printer."}));
    script->shown.clear();
    // Waits up to three seconds to confirm that no PDF appears.
    EXPECT_TRUE(cups.WaitForPdfs(1, 3000).isEmpty());

    // The next time the gone queue is not offered; the PDF file is.
    QStringList listed;
    ModalDriver again(ModalDriver::Is<lw::frmSetPrinter>(), [&](QWidget* widget) {
        auto* d = static_cast<lw::frmSetPrinter*>(widget);
        for (int i = 0; i < d->cboPrinters->count(); ++i) listed << d->cboPrinters->itemText(i);
        // With the queue gone, the PDF file destination is the only entry and the current one.
        EXPECT_EQ(d->cboPrinters->currentText(), lw::PdfFileDestination);
        QTest::keyClick(lwtest::FocusIn(d), Qt::Key_Escape);
    });
    w->RunCommand(0);
    EXPECT_EQ(listed, QStringList{lw::PdfFileDestination});
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(CupsPrintingTest, APrinterThatRefusesTheScreenPictureSaysSoAndKeepsIt) {
    // The saved preference names the queue, so the print-screen dialog starts on it.
    lw::SaveSetting("Tasklane", "PrinterPrefs", "PrintForLookwise", "1|1|" + Queue + "|1|0|0||");
    // The job cannot be spooled: the scratch folder is gone.
    const QByteArray tmp = qgetenv("TMPDIR");
    // TMPDIR points to a missing folder so spooling fails; the callback sets it again before
    // answering.
    qputenv("TMPDIR", "/nonexistent-lookwise-tmp");
    ModalDriver dialog(ModalDriver::Is<lw::frmSetPrinter>("Print Entire Screen"), [&](QWidget* d) {
        qputenv("TMPDIR", "/nonexistent-lookwise-tmp");
        QTest::keyClick(lwtest::FocusIn(d), Qt::Key_Return);
        // Answered once; the picture is still there for another try.
        frame->Timer1->stop();
    });
    QImage screen(1024, 768, QImage::Format_RGB32);
    screen.fill(Qt::blue);
    // The print-screen dialog only appears once an image is on the clipboard; the callback stops
    // the frame's Timer1 so it is not offered a second time.
    QApplication::clipboard()->setImage(screen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !script->shown.empty(); }, 5000));
    // TMPDIR is put back as it was, and unset if it was not set before.
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_EQ(script->shown[0].text,
              "Windows returned a error message # 482 (Printer error) in response to Tasklane "
              "attempting to print this item.");
    EXPECT_EQ(script->shown[0].title, "Lookwise");
    script->shown.clear();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(data && data->hasImage()) << "the picture is kept";
    // Waits up to two seconds to confirm that no PDF appears.
    EXPECT_TRUE(cups.WaitForPdfs(1, 2000).isEmpty());
}

}  // namespace
