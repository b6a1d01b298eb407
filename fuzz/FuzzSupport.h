// What both fuzz targets share: a private scratch folder for the files they write, and a
// check that stops the run with a message the fuzzer shows.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace lwfuzz {

// A folder of its own for this process, made once (and left for the system's temp cleaner).
const std::string& Scratch();

// Writes bytes to Scratch()/name, replacing what was there.
void WriteScratch(const std::string& name, std::string_view bytes);

[[noreturn]] inline void Failed(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.c_str());
    std::abort();
}

#define LWFUZZ_CHECK(cond, detail) \
    do {                           \
        if (!(cond)) ::lwfuzz::Failed(#cond, (detail)); \
    } while (0)

}  // namespace lwfuzz
