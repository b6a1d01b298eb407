// What the lookup window needs of the frame that holds it (its ParentForm). The frame
// implements it; tests can supply a recording stand-in.
#pragma once

#include <QString>

class QWidget;

namespace lw {

inline constexpr int MinimiseFrameCode = 500;

class LookupParent {
public:
    virtual ~LookupParent() = default;
    // Shows a hint or status text in the frame's tip area.
    virtual void ShowTip(const QString& text) = 0;
    // Every key-down of the lookup window comes here first (OwnCode false: KeyCode is a key).
    // With OwnCode the code is the program's own request, never a key: MinimiseFrameCode asks
    // the frame to minimise. Keys stay apart because a key code can have any value (a letter
    // beyond Latin-1 arrives as its Unicode value, and U+01F4 is 500).
    virtual void FrameKeyHook(int KeyCode, int Shift, bool OwnCode) = 0;
    // The frame window itself (to centre dialogs on, to minimise).
    virtual QWidget* FrameWindow() = 0;
};

}  // namespace lw
