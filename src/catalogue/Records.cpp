/*
 * Converts amounts to Currency's ten-thousandths, trims spaces, and translates text between
 * Windows-1252 bytes and UTF-8. The table for bytes 0x80 to 0x9F serves both directions:
 * Cp1252ToUtf8 indexes it by byte and EncodeCp1252 searches it by code point. Utf8ToCp1252 puts
 * '?' for anything it cannot convert, while Utf8ToCp1252Exactly stops at the first problem and
 * explains it; both decode with DecodeUtf8.
 */
#include "catalogue/Records.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace lw {

// Scales by 10000 and rounds half away from zero: 1.23456 becomes 12345.6 and then raw 12346. NaN
// gives a default-constructed Currency.
Currency Currency::FromDouble(double amount) {
    Currency c;
    const double scaled = amount * 10000.0;
    if (std::isnan(scaled)) return c;
    // Clamp rather than overflow: llround of an out-of-range value is undefined.
    constexpr double kMax = 9.2e18;
    // 9.2e18 lies just below the int64 limit of about 9.22e18, so every value that reaches llround
    // fits.
    if (scaled >= kMax) {
        c.raw = std::numeric_limits<std::int64_t>::max();
    } else if (scaled <= -kMax) {
        c.raw = std::numeric_limits<std::int64_t>::min();
    } else {
        c.raw = std::llround(scaled);
    }
    return c;
}

// Trims only ' ', not tabs: "  ab " gives "ab", and text made only of spaces gives an empty view.
std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

namespace {

// Windows-1252 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Emits one to four bytes depending on the range; for example U+00E9 gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ASCII and 0xA0 to 0xFF have the same code points in Windows-1252. Other code points are searched
// in the table, skipping its undefined entries, and anything else becomes '?'.
char EncodeCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == cp) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char b : text) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if (b < 0xA0) {
            // Undefined bytes become U+FFFD.
            const char32_t cp = kHighControls[b - 0x80];
            AppendUtf8(out, cp != 0 ? cp : 0xFFFD);
        } else {
            AppendUtf8(out, b);
        }
    }
    return out;
}

namespace {

// Decodes one UTF-8 character at text[i]: its code point and byte length, or length 0 for
// bytes that are no character (stray continuation, truncated, overlong, surrogate, too large).
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view text, std::size_t i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) return {b, 1};
    int extra = 0;
    char32_t cp = 0;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        cp = b & 0x07;
    } else {
        return {0, 0};
    }
    std::size_t j = 1;
    for (; j <= static_cast<std::size_t>(extra); ++j) {
        if (i + j >= text.size()) return {0, 0};
        const unsigned char c = static_cast<unsigned char>(text[i + j]);
        if ((c & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest value for each sequence length; anything smaller is overlong, as C0 80 decoding
    // to 0 shows.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, j};
}

// The length of the invalid run at text[i]: the lead byte and the continuations after it.
std::size_t InvalidRun(std::string_view text, std::size_t i) {
    // Skips at most three continuation bytes after the lead, so one '?' stands for at most four
    // bytes.
    std::size_t j = i + 1;
    while (j < text.size() && j - i < 4 && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
    return j - i;
}

// '?' itself encodes as '?', so it has to be told apart from the failure result.
bool HasCp1252Form(char32_t cp) { return EncodeCp1252(cp) != '?' || cp == '?'; }

}  // namespace

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto [cp, length] = DecodeUtf8(text, i);
        if (length == 0) {
            out += '?';  // one replacement for the lead and its valid continuations
            i += InvalidRun(text, i);
            continue;
        }
        out += EncodeCp1252(cp);
        i += length;
    }
    return out;
}

// On failure, out holds the text converted so far and why names the first problem, with any byte
// position counted from 1.
bool Utf8ToCp1252Exactly(std::string_view text, std::string& out, std::string& why) {
    out.clear();
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto [cp, length] = DecodeUtf8(text, i);
        if (length == 0) {
            why = "is not valid UTF-8 (byte " + std::to_string(i + 1) + ")";
            return false;
        }
        if (!HasCp1252Form(cp)) {
            std::string message(1, '\'');
            message.append(text.substr(i, length));
            message.append("' has no Windows-1252 form");
            why.swap(message);
            return false;
        }
        out += EncodeCp1252(cp);
        i += length;
    }
    return true;
}

}  // namespace lw
