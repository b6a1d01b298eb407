// The maker's signature on an update file. A signed file is
//
//     [content][minisign signature text][its length: 8 bytes, little-endian]["LWSIG001"]
//
// where the signature text is what `minisign -S` writes into a .minisig file for the content.
// A file is trusted only when the key id matches the maker's key, the Ed25519 signature over
// the BLAKE2b-512 hash of the content holds, and the global signature over the signature and
// the trusted comment holds, as minisign itself checks them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lwsig {

inline constexpr char kMarker[] = "LWSIG001";
inline constexpr int kTrailerSize = 16;  // length + marker

enum class Outcome {
    Valid,
    NoKey,            // the program carries no usable public key
    Unreadable,       // missing, not an ordinary file, or a read failed
    NotSigned,        // no signature trailer at the end
    DamagedTrailer,   // a trailer whose length or text cannot be a signature
    Unsupported,      // a signature kind we do not accept (legacy, unhashed)
    WrongKey,         // signed, but with another key than the maker's
    BadSignature,     // the content does not match its signature
    BadGlobalSignature,  // the trusted comment or the signature text was altered
};

struct Verdict {
    Outcome outcome = Outcome::Unreadable;
    std::string reason;           // one plain sentence for the user, empty when valid
    std::uint64_t contentLength = 0;  // bytes covered by the signature (valid only)
    std::string trustedComment;   // as signed (valid only)
    bool Ok() const { return outcome == Outcome::Valid; }
};

// A public key as `minisign -G` writes it: the whole .pub file or its base64 line alone.
struct PublicKey {
    unsigned char keyId[8];
    unsigned char key[32];
};
bool ParsePublicKey(std::string_view text, PublicKey& out, std::string& error);

// Checks the file at path (or an open descriptor, read with pread, its offset untouched)
// against the public key text. Never follows into anything but an ordinary file; a FIFO or
// a device is refused without blocking.
Verdict VerifyFile(const std::string& path, std::string_view publicKeyText);
Verdict VerifyFile(int fd, std::string_view publicKeyText);

// The key id as minisign prints it (16 upper-case hex digits, most significant byte first).
std::string KeyIdText(const unsigned char keyId[8]);

}  // namespace lwsig
