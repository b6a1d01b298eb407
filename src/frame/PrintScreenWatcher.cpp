// The frame's print-screen watcher: a picture at least the size of a screen that arrives on
// the clipboard (the Print Screen key, or a copy in another program) is offered for printing,
// once.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <exception>

#include "frame/MDILookwise.h"
#include "output/ScreenPrintout.h"
#include "output/frmSetPrinter.h"
#include "platform/Prompt.h"
#include "shared/LwError.h"
#include "shared/ModSharedItems.h"

namespace lw {

void MDILookwise::StartPrintScreenWatcher() {
    // A picture is fetched from its owner and decoded only when the clipboard has changed,
    // not twice a second for as long as some picture lies there.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { clipboardToLookAt_ = true; });
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Timer1->start();
}

void MDILookwise::Timer1_Timer() {
    // The timer goes on ticking while the destination dialog is open and the picture is still
    // on the clipboard: those ticks must not ask again.
    if (printScreenAsking_ || !clipboardToLookAt_) return;
    clipboardToLookAt_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasImage()) return;
    const QImage picture = clipboard->image();
    if (!IsScreenSizedImage(picture)) return;

    printScreenAsking_ = true;
    try {
        if (GetPrinter(QStringLiteral("PrintForLookwise"), QStringLiteral("Print Entire Screen")) ==
            QLatin1String("Abort")) {
            clipboard->clear();
        } else {
            const PrintJob::Start start = PrintEntireScreen(picture);
            // A printer that has gone leaves the picture for another try; a cancelled file
            // chooser is the user saying no, like Cancel in the dialog.
            if (start == PrintJob::Start::Unavailable)
                clipboardToLookAt_ = true;
            else
                clipboard->clear();
        }
    } catch (const std::exception& e) {
        clipboardToLookAt_ = true;  // the picture stays for another try
        const auto* lwError = dynamic_cast<const LwError*>(&e);
        const int number = lwError ? lwError->Number() : 51;
        MsgBox(QStringLiteral("Windows returned a error message # ") + QString::number(number) +
                   QStringLiteral(" (") + SystemErrorText(number) +
                   QStringLiteral(") in response to Tasklane attempting to print this item."),
               vbOKOnly);
    }
    printScreenAsking_ = false;
}

}  // namespace lw
