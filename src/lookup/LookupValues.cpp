#include "lookup/LookupValues.h"

namespace lw {

LookupValues& LookupValuesOf() {
    static LookupValues values;
    return values;
}

}  // namespace lw
