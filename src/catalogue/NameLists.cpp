#include "catalogue/NameLists.h"
#include "catalogue/MappedFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

namespace lw {

std::optional<std::vector<std::string>> LoadNameList(const std::string& path, int slotWidth,
                                                     bool dropLast) {
    // Indexes are 16-bit: lines past the last index a record can name are never shown.
    FileProblem problem;
    const auto read = ReadRegularFile(path, MaxNameLines * NameLineBytes, problem, true);
    if (!read) return std::nullopt;
    const std::string& bytes = *read;

    long lines = static_cast<long>(bytes.size() / NameLineBytes);
    // A last name whose line end is missing (or cut to its CR) is still a line.
    const std::string_view rest = std::string_view(bytes).substr(static_cast<std::size_t>(lines) * NameLineBytes);
    if (rest.size() >= NameChars && rest.find_first_not_of("\r\n", NameChars) == std::string_view::npos)
        ++lines;
    const long toRead = dropLast ? std::max(0L, lines - 1) : lines;

    const std::string blank(static_cast<std::size_t>(slotWidth), ' ');
    std::vector<std::string> names(static_cast<std::size_t>(lines) + 2, blank);
    for (long k = 1; k <= toRead; ++k) {
        std::string name = bytes.substr(static_cast<std::size_t>(k - 1) * NameLineBytes, NameChars);
        // A line shorter than its width brings a line end or the next name into the slot;
        // a name is drawn on one row and never holds a line break or another control.
        for (char& c : name)
            if (IsControlByte(c)) c = ' ';
        name.resize(static_cast<std::size_t>(slotWidth), ' ');
        names[static_cast<std::size_t>(k)] = std::move(name);
    }
    return names;
}

const std::string* NameAt(const std::vector<std::string>& names, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return nullptr;
    return &names[static_cast<std::size_t>(index)];
}

std::string NameListLine(std::string_view name) {
    std::string line(name.substr(0, NameChars));
    line.resize(NameChars, ' ');
    line += "\r\n";
    return line;
}

}  // namespace lw
