// What the updating code needs of the lookup window and the frame. update/ cannot know those
// windows (it sits beside lookup/, not above it), so the frame fills this in when it creates
// the lookup window; an unset entry does nothing (or answers false). One instance.
#pragma once

#include <QRect>
#include <functional>

class QMdiSubWindow;
class QWidget;

namespace lw {

struct UpdateLink {
    // The lookup window's reminder timer (Timer1).
    std::function<void(bool on)> SetReminderTimer;
    std::function<bool()> ReminderTimerOn;
    // The lookup window's SetUserUpdateBasis.
    std::function<void()> SetUserUpdateBasis;
    // The Ctrl key went down in the lookup window and has not been released there.
    std::function<bool()> CtrlHeld;
    // Presses the lookup window's update button (command 5).
    std::function<void()> PressUpdateButton;
    // Whether the lookup window is showing; the focus into its model box.
    std::function<bool()> LookupShowing;
    std::function<void()> FocusModelBox;
    // Redraws the lookup window's lists (prices changed, or price columns shown or hidden).
    std::function<void()> RedrawLookup;
    // Hosts a window as a child of the frame (nullptr: it stands on its own).
    std::function<QMdiSubWindow*(QWidget* form)> HostChild;
    // The lookup window's rectangle in the coordinates child windows are placed in (pixels).
    std::function<QRect()> LookupGeometry;
};

UpdateLink& Link();
void ResetUpdateLink();

}  // namespace lw
