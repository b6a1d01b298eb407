// The application object. Every routine that can fail reports its own failures; this is the
// last guard behind them: a failure that still escapes an event handler is reported through
// the error reporter, named after the window, control and event it escaped from, and the
// program goes on instead of ending.
#pragma once

#include <QApplication>
#include <QString>

class QEvent;

namespace lw {

class LwApplication : public QApplication {
public:
    LwApplication(int& argc, char** argv);
    // Runs the unloads registered with UnloadWithProgram, last registered first.
    ~LwApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
};

// Registers a routine that unloads a program-wide window when the application object ends,
// while Qt can still take the window down (a window left to a static destructor outlives the
// application object and crashes the program at its end). A routine is kept once.
void UnloadWithProgram(void (*unload)());

// The name a failure escaping from event on receiver is reported under: the form, a point,
// then the control and the event, as in "frmPartsLookup.txtModel_KeyPress".
QString EscapedEventName(const QObject* receiver, const QEvent* event);

}  // namespace lw
