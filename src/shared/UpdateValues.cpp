#include "shared/UpdateValues.h"

namespace lw {

UpdateValues& UpdateValuesOf() {
    static UpdateValues values;
    return values;
}

void ResetUpdateValues() { UpdateValuesOf() = UpdateValues{}; }

}  // namespace lw
