// Waiting without freezing the windows.
#pragma once

namespace lw {

// Waits tenths tenths of a second while window events keep running.
void SleepX(int tenths);

}  // namespace lw
