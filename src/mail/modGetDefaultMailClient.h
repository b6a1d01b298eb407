// The user's default mail client: the desktop's handler for "mailto" links.
#pragma once

#include <QString>

namespace lw {

// The handler's name as the desktop gives it (for example "thunderbird.desktop"); "None"
// when no handler is set or the desktop cannot be asked (xdg-mime, found on PATH, is
// missing or fails).
QString GetDefaultMailClient();

}  // namespace lw
