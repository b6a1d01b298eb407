/*
 * Finds the archive and the default folder text within the signed content by reading the 24-byte
 * footer at its end: two little-endian 64-bit lengths and an 8-byte marker. Both lengths are
 * checked against the room before the footer, and the archive lies just before the folder text.
 */
#include "lwsfx/SfxPayload.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lwsfx {

namespace {
// Caps the folder text before it is allocated and read.
constexpr std::uint64_t kMaxFolderText = 4096;

// Little-endian: bytes 01 02 00 00 00 00 00 00 give 0x0201, which is 513.
std::uint64_t Le64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

bool ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    auto* p = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // End of file before size bytes counts as failure.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}
}  // namespace

bool ReadSfxPayload(int fd, std::uint64_t contentLength, SfxPayload& out, std::string& error) {
    const std::string notUpdate = "it holds no update archive";
    if (contentLength < static_cast<std::uint64_t>(kFooterSize)) {
        error = notUpdate;
        return false;
    }
    unsigned char footer[kFooterSize];
    if (!ReadAt(fd, footer, sizeof footer, contentLength - kFooterSize)) {
        error = "it could not be read";
        return false;
    }
    if (std::memcmp(footer + 16, kPayloadMarker, 8) != 0) {
        error = notUpdate;
        return false;
    }
    const std::uint64_t archiveLength = Le64(footer);
    const std::uint64_t folderLength = Le64(footer + 8);
    const std::uint64_t room = contentLength - kFooterSize;
    // Ordered so no subtraction underflows: room - folderLength is only reached once folderLength
    // <= room. With content 1000, room 976, folder 10 and archive 500, the archive starts at 466.
    if (folderLength > kMaxFolderText || folderLength > room || archiveLength > room - folderLength) {
        error = notUpdate;
        return false;
    }
    out.archiveOffset = room - folderLength - archiveLength;
    out.archiveLength = archiveLength;
    out.defaultFolder.assign(folderLength, '\0');
    if (folderLength && !ReadAt(fd, out.defaultFolder.data(), folderLength, room - folderLength)) {
        error = "it could not be read";
        return false;
    }
    return true;
}

std::string ExpandHome(const std::string& folder, const std::string& home) {
    if (folder == "~") return home;
    // "~/a" becomes home + "/a"; "~user" or "~a" is returned unchanged.
    if (folder.rfind("~/", 0) == 0) return home + folder.substr(1);
    return folder;
}

}  // namespace lwsfx
