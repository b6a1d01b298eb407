// Where the archive lies inside a self-extracting update. The signed content of the file is
//
//     [lwsfx program][tar archive, may be compressed][default folder, UTF-8]
//     [archive length: 8 bytes LE][default folder length: 8 bytes LE]["LWSFX001"]
//
// and the maker's signature follows it (signature/UpdateSignature.h). The footer lies inside
// the signed content, so nobody can move the archive or change the default folder unnoticed.
#pragma once

#include <cstdint>
#include <string>

namespace lwsfx {

inline constexpr char kPayloadMarker[] = "LWSFX001";
inline constexpr int kFooterSize = 24;

struct SfxPayload {
    std::uint64_t archiveOffset = 0;
    std::uint64_t archiveLength = 0;
    std::string defaultFolder;  // as the maker gave it; "~" stands for the user's home
};

// Reads the footer at the end of the signed content (contentLength bytes of fd).
bool ReadSfxPayload(int fd, std::uint64_t contentLength, SfxPayload& out, std::string& error);

// "~" or "~/..." with the user's home in front; anything else as it is.
std::string ExpandHome(const std::string& folder, const std::string& home);

}  // namespace lwsfx
