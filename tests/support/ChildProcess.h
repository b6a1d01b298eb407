// Child programs started by tests (lwcat and friends): run to the end with their output kept,
// or started and left running so a test can stop or kill them where it wants.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace lwtest {

struct ProgramRun {
    int exit = -1;    // exit status, -1 when it ended by a signal
    int signal = 0;   // the signal that ended it
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments (no shell) and the extra NAME=VALUE environment entries
// (each replacing the same name); stdout and stderr are captured separately.
ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& extraEnv = {});

// Starts it with stdout and stderr thrown away; returns the pid (-1 on failure).
pid_t StartProgram(const std::vector<std::string>& argv,
                   const std::vector<std::string>& extraEnv = {});

// Waits for pid to stop (SIGSTOP) or end; true when it stopped.
bool WaitUntilStopped(pid_t pid);
// SIGKILL and reap.
void KillAndReap(pid_t pid);

}  // namespace lwtest
