/*
 * Creates one private folder per process under the system temp directory on first use, and reuses
 * it for every later call through a function-local static. Whole files are written into that
 * folder, and any failing system call stops the run through Failed with the errno text.
 */
#include "FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace lwfuzz {

const std::string& Scratch() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lwfuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) Failed("mkdtemp", std::strerror(errno));
        return pattern;
    }();
    return dir;
}

void WriteScratch(const std::string& name, std::string_view bytes) {
    const std::string path = Scratch() + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Failed("open", path + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A short write moves done forward and writes the rest. A zero or negative result ends the
        // run instead of looping.
        if (n <= 0) Failed("write", path + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace lwfuzz
