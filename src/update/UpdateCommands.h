// The lookup window's updating commands and timer, carried out here: the date of the local
// price file, the once-a-minute reminder, the update button (web check, or with Ctrl the local
// price file applied) and the About window.
#pragma once

namespace lw {

class frmAboutLW;

// PriceRevisionDate := the price file's last-modified date ("m/d/yy"), or "[no file present]".
void SetPriceRevisionDate();

// The reminder tick (every 60 seconds while the timer runs). A tick while one of its own
// questions is still open does nothing.
void Timer1_Timer();

// The update button: with Ctrl held the local price file is applied, else the web is checked.
void ManageUpdate();

// Opens the About window (or brings the open one forward): centred on the frame, or over the
// lookup window when the lookup window asks for it.
frmAboutLW* ShowAboutWindow(bool overLookup);
// The About window that is open, if any.
frmAboutLW* AboutWindow();

}  // namespace lw
