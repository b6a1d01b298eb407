// What the lookup window needs of the frame that holds it (its ParentForm). The frame
// implements it; tests can supply a recording stand-in.
#pragma once

#include <QString>

class QWidget;

namespace lw {

class LookupParent {
public:
    virtual ~LookupParent() = default;
    // Shows a hint or status text in the frame's tip area.
    virtual void ShowTip(const QString& text) = 0;
    // Every key-down of the lookup window comes here first; 500 asks the frame to minimise.
    virtual void FrameKeyHook(int KeyCode, int Shift) = 0;
    // The frame window itself (to centre dialogs on, to minimise).
    virtual QWidget* FrameWindow() = 0;
};

}  // namespace lw
