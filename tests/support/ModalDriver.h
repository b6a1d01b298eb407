// Stands in for the user at the program's modal windows: while the code under test waits in
// one, the driver finds it (the active modal window that matches) and acts on it with real
// keys and clicks. A window still open after the action is closed, so a failing test ends
// instead of hanging.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <vector>

namespace lwtest {

class ModalDriver {
public:
    using Match = std::function<bool(QWidget*)>;
    using Action = std::function<void(QWidget*)>;

    // Acts on the first matching window; with every, on each new one that appears.
    ModalDriver(Match match, Action action, bool every = false)
        : match_(std::move(match)), action_(std::move(action)), every_(every) {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
        poll_.start();
    }
    ~ModalDriver() { poll_.stop(); }

    // How many matching windows were seen, and whether one outlived the action.
    int seen = 0;
    bool stillOpenAfterAction = false;

    // Windows of class T, optionally with this title.
    template <class T>
    static Match Is(const QString& title = QString()) {
        return [title](QWidget* w) {
            return qobject_cast<T*>(w) && (title.isNull() || w->windowTitle() == title);
        };
    }

private:
    void Poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || busy_ || !match_(w)) return;
        // A window handled before may have gone and a new one taken its address.
        for (const auto& h : handled_)
            if (h == w) return;
        handled_.emplace_back(w);
        ++seen;
        if (!every_) poll_.stop();
        busy_ = true;
        (void)QTest::qWaitForWindowActive(w);
        QPointer<QWidget> guard(w);
        action_(w);
        if (guard && guard->isVisible()) {
            stillOpenAfterAction = true;
            guard->close();
        }
        busy_ = false;
    }

    Match match_;
    Action action_;
    bool every_;
    bool busy_ = false;
    std::vector<QPointer<QWidget>> handled_;
    QTimer poll_;
};

// The widget that has the keyboard focus inside window w (w itself when none has).
inline QWidget* FocusIn(QWidget* w) {
    QWidget* f = QApplication::focusWidget();
    return f && f->window() == w->window() ? f : w;
}

// Types text into w key by key, characters outside ASCII included (QTest::keyClicks takes
// ASCII only).
inline void TypeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.toUpper().unicode();
        const auto key = u < 0x100 ? static_cast<Qt::Key>(u) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
}

// Colours equal within what a style's shading of a panel changes.
inline bool SameColour(const QColor& a, const QColor& b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace lwtest
