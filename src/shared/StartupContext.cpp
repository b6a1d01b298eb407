#include "shared/StartupContext.h"

namespace lw {

StartupContext& Ctx() {
    static StartupContext ctx;
    return ctx;
}

void ResetStartupContext() { Ctx() = StartupContext{}; }

}  // namespace lw
