// Plugs the updating code into the lookup window and the frame: command 3 (About), command 5
// (update), the reminder timer's tick and what updating needs of the two windows.
#pragma once

namespace lw {

class MDILookwise;
class frmPartsLookup;

void WireUpdating(MDILookwise& frame, frmPartsLookup& lookup);

}  // namespace lw
