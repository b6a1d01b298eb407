// The progress gauge: a small window with a percentage bar that a long job moves as it goes.
// It stays in front and never takes the focus from the work under way.
#pragma once

#include <QPointer>
#include <QWidget>

class QProgressBar;

namespace lw {

class frmPrcnt : public QWidget {
    Q_OBJECT
public:
    frmPrcnt();

    // The percentage shown, 0 to 100; the caller sets it directly.
    QProgressBar* gagPrcnt = nullptr;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void gagPrcnt_Change();

    QPointer<QWidget> workWindow_;  // the window that was active when the gauge appeared
};

// The gauge window, created and centred on the frame on first use.
frmPrcnt& Prcnt();
// Releases the window; the next use starts afresh with the design caption.
void UnloadPrcnt();

}  // namespace lw
