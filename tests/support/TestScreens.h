// The screens an offscreen test program has: the platform's usual 800 x 800 screen first
// (so a window that names no screen lands where it always did), then screens of the sizes
// users have, side by side to its right.
#pragma once

#include <QByteArray>
#include <QScreen>
#include <QSize>

class QWidget;

namespace lw {
class MDILookwise;
}

namespace lwtest {

// Sizes in pixels; each screen is named after its size, "1366x768" and so on.
inline constexpr QSize TestScreenSizes[] = {{800, 600}, {1024, 768}, {1280, 1024},
                                            {1366, 768}, {1600, 900}, {1920, 1080}};

// The offscreen platform's configuration holding those screens.
QByteArray OffscreenConfiguration();

// The screen of that size (nullptr when the platform has none, e.g. under a real display).
QScreen* ScreenOfSize(QSize size);

// Puts a top-level window on screen, as a user moving it there (or starting it there) does.
void PutOnScreen(QWidget* window, QScreen* screen);

// Lets the window-system events of a maximise, restore or move run, and the frame's fitting
// for them; returns when no fitting is left queued.
void Settle(lw::MDILookwise& frame);

}  // namespace lwtest
