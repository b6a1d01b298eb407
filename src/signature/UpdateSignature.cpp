#include "signature/UpdateSignature.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

namespace lwsig {

namespace {

// A .minisig is a few hundred bytes; anything far larger is not one.
constexpr std::uint64_t kMaxSignatureText = 8192;
constexpr char kUntrusted[] = "untrusted comment:";
constexpr char kTrusted[] = "trusted comment: ";

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Decodes standard base64 into exactly want bytes.
bool DecodeExact(std::string_view b64, unsigned char* out, std::size_t want) {
    std::size_t got = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out, want, b64.data(), b64.size(), nullptr, &got, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    return got == want && end == b64.data() + b64.size();
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = nl + 1;
    }
    return lines;
}

bool ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    auto* p = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;  // shorter than it said: changed under us
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

Verdict Fail(Outcome outcome, std::string reason) {
    Verdict v;
    v.outcome = outcome;
    v.reason = std::move(reason);
    return v;
}

}  // namespace

std::string KeyIdText(const unsigned char keyId[8]) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 7; i >= 0; --i) {
        s += hex[keyId[i] >> 4];
        s += hex[keyId[i] & 15];
    }
    return s;
}

bool ParsePublicKey(std::string_view text, PublicKey& out, std::string& error) {
    if (!SodiumReady()) {
        error = "the signature library could not start";
        return false;
    }
    std::string_view line;
    for (std::string_view l : Lines(text)) {
        l = Trim(l);
        if (l.empty() || l.substr(0, sizeof kUntrusted - 1) == kUntrusted) continue;
        line = l;
        break;
    }
    if (line.empty()) {
        error = "no public key is built into this program";
        return false;
    }
    unsigned char raw[2 + 8 + 32];
    if (!DecodeExact(line, raw, sizeof raw) || raw[0] != 'E' || raw[1] != 'd') {
        error = "the public key built into this program is not a minisign key";
        return false;
    }
    std::memcpy(out.keyId, raw + 2, 8);
    std::memcpy(out.key, raw + 10, 32);
    return true;
}

Verdict VerifyFile(const std::string& path, std::string_view publicKeyText) {
    // Non-blocking, so a FIFO put where the update should be cannot hang the check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        return Fail(Outcome::Unreadable,
                    "the file cannot be opened (" + std::string(std::strerror(err)) + ")");
    }
    Verdict v = VerifyFile(fd, publicKeyText);
    ::close(fd);
    return v;
}

Verdict VerifyFile(int fd, std::string_view publicKeyText) {
    PublicKey pk;
    std::string keyError;
    if (!ParsePublicKey(publicKeyText, pk, keyError)) return Fail(Outcome::NoKey, keyError);

    struct stat st;
    if (::fstat(fd, &st) != 0)
        return Fail(Outcome::Unreadable, "the file cannot be examined");
    if (!S_ISREG(st.st_mode)) return Fail(Outcome::Unreadable, "it is not an ordinary file");
    const auto size = static_cast<std::uint64_t>(st.st_size);

    if (size < static_cast<std::uint64_t>(kTrailerSize))
        return Fail(Outcome::NotSigned, "it carries no signature");
    unsigned char trailer[kTrailerSize];
    if (!ReadAt(fd, trailer, sizeof trailer, size - kTrailerSize))
        return Fail(Outcome::Unreadable, "the file could not be read");
    if (std::memcmp(trailer + 8, kMarker, 8) != 0)
        return Fail(Outcome::NotSigned, "it carries no signature");
    std::uint64_t sigLength = 0;
    for (int i = 7; i >= 0; --i) sigLength = (sigLength << 8) | trailer[i];
    if (sigLength == 0 || sigLength > kMaxSignatureText || sigLength > size - kTrailerSize)
        return Fail(Outcome::DamagedTrailer, "its signature is damaged or cut short");

    const std::uint64_t contentLength = size - kTrailerSize - sigLength;
    std::string sigText(sigLength, '\0');
    if (!ReadAt(fd, sigText.data(), sigText.size(), contentLength))
        return Fail(Outcome::Unreadable, "the file could not be read");

    const auto lines = Lines(sigText);
    if (lines.size() < 4 || lines[0].substr(0, sizeof kUntrusted - 1) != kUntrusted ||
        lines[2].substr(0, sizeof kTrusted - 1) != kTrusted)
        return Fail(Outcome::DamagedTrailer, "its signature is damaged or cut short");
    for (std::size_t i = 4; i < lines.size(); ++i)
        if (!Trim(lines[i]).empty())
            return Fail(Outcome::DamagedTrailer, "its signature is damaged or cut short");

    unsigned char sig[2 + 8 + 64];
    if (!DecodeExact(Trim(lines[1]), sig, sizeof sig))
        return Fail(Outcome::DamagedTrailer, "its signature is damaged or cut short");
    if (sig[0] == 'E' && sig[1] == 'd')
        return Fail(Outcome::Unsupported,
                    "it carries a legacy signature, which is not accepted (sign it with a "
                    "current minisign, without -l)");
    if (sig[0] != 'E' || sig[1] != 'D')
        return Fail(Outcome::Unsupported, "it carries a signature of an unknown kind");

    if (std::memcmp(sig + 2, pk.keyId, 8) != 0)
        return Fail(Outcome::WrongKey, "it was signed with another key (" + KeyIdText(sig + 2) +
                                           ") than the maker's (" + KeyIdText(pk.keyId) + ")");

    const std::string_view trusted = lines[2].substr(sizeof kTrusted - 1);
    unsigned char global[64];
    if (!DecodeExact(Trim(lines[3]), global, sizeof global))
        return Fail(Outcome::DamagedTrailer, "its signature is damaged or cut short");

    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<unsigned char> buffer(1 << 16);
    for (std::uint64_t offset = 0; offset < contentLength;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), contentLength - offset));
        if (!ReadAt(fd, buffer.data(), n, offset))
            return Fail(Outcome::Unreadable, "the file could not be read");
        crypto_generichash_update(&state, buffer.data(), n);
        offset += n;
    }
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&state, hash, sizeof hash);
    if (crypto_sign_verify_detached(sig + 10, hash, sizeof hash, pk.key) != 0)
        return Fail(Outcome::BadSignature,
                    "its content does not match the maker's signature (it was altered or "
                    "damaged)");

    std::vector<unsigned char> globalMessage(sig + 10, sig + 10 + 64);
    globalMessage.insert(globalMessage.end(), trusted.begin(), trusted.end());
    if (crypto_sign_verify_detached(global, globalMessage.data(), globalMessage.size(),
                                    pk.key) != 0)
        return Fail(Outcome::BadGlobalSignature,
                    "its signature's trusted comment was altered");

    Verdict v;
    v.outcome = Outcome::Valid;
    v.contentLength = contentLength;
    v.trustedComment = std::string(trusted);
    return v;
}

}  // namespace lwsig
