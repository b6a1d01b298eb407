// Plugs the program's windows into the layers below that cannot know them: the catalogue's
// messages and error reports, and the error reporter's mail hand-over.
#pragma once

namespace lw {
void InstallProgramHooks();
}
