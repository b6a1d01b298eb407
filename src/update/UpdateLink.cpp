/*
 * Holds the one process-wide UpdateLink, created on first use.
 */
#include "update/UpdateLink.h"

namespace lw {

UpdateLink& Link() {
    static UpdateLink link;
    return link;
}

// Every entry is cleared, so each answers as unset.
void ResetUpdateLink() { Link() = UpdateLink{}; }

}  // namespace lw
