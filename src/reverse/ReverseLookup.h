// The reverse lookup as the lookup window offers it: DoReverseLookup (placing and opening the
// results window, then the scan), command 4 (ask for a part number), and what the lookup
// window asks of the results window (is it showing, which model is picked, bring it forward).
#pragma once

#include <QString>
#include <functional>

class QMdiSubWindow;
class QWidget;

namespace lw {

class frmPartsLookup;
class frmReverseLookup;

// Hosts a new window as a child window of the frame and returns its sub-window (the frame's
// AddChild). May return nullptr: the window then stands on its own.
using HostChildWindow = std::function<QMdiSubWindow*(QWidget* form)>;

// Sets lookup's reverse-lookup hooks and its command 4. Calling it again replaces the earlier
// wiring.
void WireReverseLookup(frmPartsLookup& lookup, HostChildWindow hostChild);

// The results window of lookup's latest reverse lookup, nullptr when none is open.
frmReverseLookup* ReverseLookupWindow(const frmPartsLookup& lookup);

// Lets events run until the latest reverse lookup's scan has ended (it has always ended when
// this returns; the window may have been closed meanwhile).
void WaitForReverseLookup(const frmPartsLookup& lookup);

// Title and prompt of command 4's input box.
extern const QString ReverseLookupTitle;
extern const QString ReverseLookupPrompt;

}  // namespace lw
