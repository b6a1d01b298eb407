// The Types and Brands name lists: text files of 24-byte lines (22 characters, CR, LF);
// line k is the name with index k, index 0 means no name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

inline constexpr int NameLineBytes = 24;
inline constexpr int NameChars = 22;
inline constexpr int BrandSlotWidth = 24;
inline constexpr int TypeSlotWidth = 16;
// Index 0 means no name and indexes are 16-bit: 32767 names at most, plus the spare Types line.
inline constexpr int MaxNameLines = 32768;

// C0 controls and DEL: never part of a name or a key shown on a row.
inline bool IsControlByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

// Loads a name list into slots 0..(lines + 1), slot 0 (and the spare last slot) blank.
// Each slot holds the first 22 characters of its line, space-padded or cut to slotWidth
// (so a 16-character type slot shows only the start of a longer name), control characters
// shown as spaces. With dropLast the file's last line is not read (the Types list). Lines past
// the highest index are not read. nullopt when the file cannot be read or is not a regular file.
std::optional<std::vector<std::string>> LoadNameList(const std::string& path, int slotWidth,
                                                     bool dropLast);

inline std::optional<std::vector<std::string>> LoadBrandNames(const std::string& path) {
    return LoadNameList(path, BrandSlotWidth, false);
}
inline std::optional<std::vector<std::string>> LoadTypeNames(const std::string& path) {
    return LoadNameList(path, TypeSlotWidth, true);
}

// The name at an index, or nullptr when the index lies outside the loaded list.
const std::string* NameAt(const std::vector<std::string>& names, int index);

// One line of a name list file as written: the name cut or padded to 22, then CR LF.
std::string NameListLine(std::string_view name);

}  // namespace lw
