// Running the real lwcat as a shell user does, for the lwcat tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/FixtureCatalogue.h"

namespace lw {

struct Ran {
    int exit = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// Runs lwcat with the arguments; stdout and stderr kept apart.
inline Ran Lwcat(const std::vector<std::string>& args, const std::string& shellPrefix = {}) {
    static test::FixtureDir scratch;
    const std::string errPath = scratch.File("stderr");
    // Bounded: a form that hung on a FIFO would be killed and the test would say so.
    std::string cmd = shellPrefix + "timeout -s KILL 60 " + Quote(LW_LWCAT_PATH);
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " 2>" + Quote(errPath);
    Ran run;
    std::FILE* pipe = ::popen(cmd.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFile(errPath);
    return run;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace lw
