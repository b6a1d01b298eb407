#include "output/frmPrcnt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>
#include <QShowEvent>
#include <memory>

#include "shared/LwApplication.h"
#include "shared/Twips.h"
#include "shared/frmOptions.h"

namespace lw {

namespace {
// A plain pointer: the window must never be destroyed by a static destructor, which runs
// after the application object (or, when the program ends at once, beside a half-ended
// one) and crashes. It is unloaded with the application object instead.
frmPrcnt*& Instance() {
    static frmPrcnt* instance = nullptr;
    return instance;
}

bool IsInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}
}  // namespace

frmPrcnt::frmPrcnt()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("frmPrcnt"));
    setWindowTitle(QStringLiteral("Percent of Completion Gauge"));
    // Shown while other work has the focus: it must never take it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QFont f = QApplication::font();
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    f.setBold(true);
    setFont(f);
    setBackgroundRole(QPalette::Window);
    setFixedSize(TwipsToPx(7350), TwipsToPx(495));

    gagPrcnt = new QProgressBar(this);
    gagPrcnt->setObjectName(QStringLiteral("gagPrcnt"));
    gagPrcnt->setRange(0, 100);
    gagPrcnt->setValue(0);
    gagPrcnt->setTextVisible(true);
    gagPrcnt->setFormat(QStringLiteral("%p%"));
    gagPrcnt->setAlignment(Qt::AlignCenter);
    gagPrcnt->setFocusPolicy(Qt::NoFocus);
    gagPrcnt->installEventFilter(this);
    SetTwipsGeometry(gagPrcnt, 0, 0, 7350, 510);
    connect(gagPrcnt, &QProgressBar::valueChanged, this, &frmPrcnt::gagPrcnt_Change);

    CenterFormOnFrame(this, nullptr, 0);
}

void frmPrcnt::gagPrcnt_Change() {
    // Stay in front and repaint while the caller's loop keeps the thread busy.
    if (isVisible()) raise();
    QCoreApplication::processEvents();
}

void frmPrcnt::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (QApplication::activeWindow() != this) workWindow_ = QApplication::activeWindow();
}

bool frmPrcnt::event(QEvent* e) {
    if (IsInput(e->type())) return true;  // clicks and keys do nothing here
    if (e->type() == QEvent::WindowActivate && workWindow_ && workWindow_->isVisible()) {
        // A window manager that activates it anyway: hand the focus straight back.
        workWindow_->activateWindow();
        return true;
    }
    return QWidget::event(e);
}

bool frmPrcnt::eventFilter(QObject* watched, QEvent* e) {
    if (watched == gagPrcnt && IsInput(e->type())) return true;
    return QWidget::eventFilter(watched, e);
}

frmPrcnt& Prcnt() {
    if (!Instance()) {
        Instance() = new frmPrcnt();
        UnloadWithProgram(UnloadPrcnt);
    }
    return *Instance();
}

void UnloadPrcnt() {
    delete Instance();
    Instance() = nullptr;
}

}  // namespace lw
