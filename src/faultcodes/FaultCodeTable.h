// The fault-code concordance as three fixed-size tables: brands, their headings, and the
// codes under each heading. The data lives in FaultCodes.txt (compiled in as a resource);
// the loader checks it against the expected shape so a bad edit can never produce a
// partial table.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace lw {

inline constexpr int FaultBrandSlots = 21;
inline constexpr int FaultHeadingSlots = 9;
inline constexpr int FaultEntrySlots = 26;

// An empty string ends each list. An entry is "code|meaning|action"; meaning and action may
// hold CR LF line breaks.
struct FaultCodeTable {
    std::array<QString, FaultBrandSlots> brands;
    std::array<std::array<QString, FaultHeadingSlots>, FaultBrandSlots> headings;
    std::array<std::array<std::array<QString, FaultEntrySlots>, FaultHeadingSlots>, FaultBrandSlots>
        entries;
};

// What the data file must hold: every brand in order, each heading's exact text and how
// many codes it has.
struct ExpectedFaultHeading {
    const char* text;
    int count;
};
struct ExpectedFaultBrand {
    const char* name;
    std::vector<ExpectedFaultHeading> headings;
};
const std::vector<ExpectedFaultBrand>& ExpectedFaultCodeShape();

// A data file that does not match the expected shape or format. The message names the line.
class FaultCodeFormatError : public std::runtime_error {
public:
    FaultCodeFormatError(int line, const QString& message);
    int Line() const { return line_; }
    QString Message() const { return message_; }

private:
    int line_;
    QString message_;
};

// Reads the data format:
//   BRAND <name>
//   HEADING <text>
//   <code>|<meaning>|<action>      \n in a piece is a line break (CR LF), \\ a backslash
// Blank lines and lines starting with # are skipped. Throws FaultCodeFormatError.
std::unique_ptr<FaultCodeTable> ParseFaultCodeTable(const QString& text);

// The compiled-in table. Throws FaultCodeFormatError if the shipped data is malformed.
std::unique_ptr<FaultCodeTable> LoadFaultCodeTable();

}  // namespace lw
