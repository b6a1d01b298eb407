// A private X server (Xvfb) for runs of the real programs, driven with xdotool as a user
// would drive them. Started by the test on a free display, stopped by its process id.
#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "support/UpdateFixtures.h"

namespace lwtest {

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb and checks xdotool; false with the reason when either is missing.
    bool Start(QString& why);
    QString Display() const { return display_; }
    // env with DISPLAY set to this server and the real X platform plugin.
    QProcessEnvironment Environment(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const;

    // The id of a visible window whose title matches the pattern, waiting for it; empty when
    // none appeared in time.
    QString WaitForWindow(const QString& titlePattern, int timeoutMs = 30000) const;
    // Waits until no visible window's title matches the pattern.
    bool WaitUntilGone(const QString& titlePattern, int timeoutMs = 30000) const;
    // Gives the window the keyboard focus, then presses each key (xdotool key names).
    bool Keys(const QString& window, const QStringList& keys) const;
    // Gives the window the keyboard focus, then types text. Characters the keyboard map lacks
    // are first given spare key codes for the rest of the run: xdotool would otherwise map one
    // for each key press and map it back straight after, and a client still reading the key
    // on a loaded machine then finds nothing there, so the character is lost.
    bool Type(const QString& window, const QString& text) const;
    // The process id that owns the window, 0 when unknown.
    qint64 WindowPid(const QString& window) const;
    // The whole screen into a PNG (ImageMagick's import), for looking at a failure.
    bool Screenshot(const QString& path) const;
    // The clipboard's text as another program (xclip) reads it; empty when there is none.
    QString Clipboard() const;
    // What one window (or the whole screen, "root") shows now; a null image when it cannot.
    QImage Capture(const QString& window = QStringLiteral("root")) const;

    RunResult Xdo(const QStringList& args, int timeoutMs = 10000) const;

private:
    bool MapCharacters(const QString& text) const;

    QProcess xvfb_;
    mutable QList<uint> mapped_;  // characters given a key code of their own
    QString display_;
};

}  // namespace lwtest
