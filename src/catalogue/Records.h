// Layouts of the two fixed-length record files of the catalogue, exactly as they lie on disk:
// little-endian numbers, single-byte (Windows-1252) text padded with spaces, no header.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "catalogue records are read straight from little-endian files");

namespace lw {

// Money as stored: a signed 64-bit count of ten-thousandths.
struct Currency {
    std::int64_t raw = 0;
    static Currency FromDouble(double amount);
    double ToDouble() const { return static_cast<double>(raw) / 10000.0; }
    friend bool operator==(Currency, Currency) = default;
};

// An amount as it lies in a record: eight bytes at an offset that is no multiple of eight.
// Reading an int64 in place there is undefined behaviour, so the bytes are copied out into an
// aligned Currency and back, never read through a pointer to the field.
struct CurrencyField {
    unsigned char Bytes[8];

    constexpr CurrencyField() = default;
    CurrencyField(Currency c) { Set(c); }  // NOLINT: an amount is stored where it is given

    Currency Get() const {
        Currency c;
        std::memcpy(&c.raw, Bytes, sizeof Bytes);
        return c;
    }
    void Set(Currency c) { std::memcpy(Bytes, &c.raw, sizeof Bytes); }
    operator Currency() const { return Get(); }  // NOLINT: reads like the amount it holds
    CurrencyField& operator=(Currency c) {
        Set(c);
        return *this;
    }
    std::int64_t Raw() const { return Get().raw; }
    double ToDouble() const { return Get().ToDouble(); }
};
static_assert(sizeof(CurrencyField) == 8 && alignof(CurrencyField) == 1);

inline constexpr int MaxPartsPerModel = 38;
inline constexpr int SubstituteSlots = 4;

// Packed to the byte, yet each record object aligned to 8, so the 16- and 32-bit numbers
// (all at even or multiple-of-four offsets) are aligned wherever a record is held.
#pragma pack(push, 1)
struct alignas(8) ModelRecord {
    char MdlNmbr[26];
    std::int16_t TypeIndx;
    std::int16_t BrandIndx;
    char FicheRef[10];
    std::int32_t PrtRcrdNmbr[MaxPartsPerModel];  // ends at the first 0
};

struct alignas(8) PartRecord {
    char PrtNmbr[16];
    char PrtDesc[20];
    std::int16_t BrandIndx;
    CurrencyField CostPrice;
    CurrencyField ListPrice;
    CurrencyField ThirdPrice;
    char Note[42];
    std::int32_t SubRcrdNmbr[SubstituteSlots];  // each slot stands alone; 0 = none
    std::int32_t Reserved[2];
};
#pragma pack(pop)

static_assert(sizeof(ModelRecord) == 192);
static_assert(sizeof(PartRecord) == 128);
static_assert(offsetof(ModelRecord, PrtRcrdNmbr) == 40);
static_assert(offsetof(PartRecord, CostPrice) == 38);
static_assert(offsetof(PartRecord, Note) == 62);
static_assert(offsetof(PartRecord, SubRcrdNmbr) == 104);
static_assert(alignof(ModelRecord) == 8 && alignof(PartRecord) == 8);


// A fixed-width field as stored (padding included) and trimmed of spaces on both sides.
template <std::size_t N>
std::string_view Untrimmed(const char (&field)[N]) {
    return {field, N};
}
std::string_view TrimSpaces(std::string_view text);
template <std::size_t N>
std::string_view Trimmed(const char (&field)[N]) {
    return TrimSpaces(Untrimmed(field));
}

// Stores text into a fixed-width field: cut to the width, padded with spaces.
template <std::size_t N>
constexpr void SetField(char (&field)[N], std::string_view text) {
    std::size_t i = 0;
    for (; i < N && i < text.size(); ++i) field[i] = text[i];
    for (; i < N; ++i) field[i] = ' ';
}

// A blank record: text all spaces, numbers zero. What a read past the end of a file yields.
constexpr ModelRecord BlankModel() {
    ModelRecord r{};
    SetField(r.MdlNmbr, "");
    SetField(r.FicheRef, "");
    return r;
}
constexpr PartRecord BlankPart() {
    PartRecord r{};
    SetField(r.PrtNmbr, "");
    SetField(r.PrtDesc, "");
    SetField(r.Note, "");
    return r;
}

// Text in the files is Windows-1252; the screen wants UTF-8. Convert only for display.
std::string Cp1252ToUtf8(std::string_view text);
// The reverse; characters outside Windows-1252 (and bytes that are no UTF-8) become '?'.
std::string Utf8ToCp1252(std::string_view text);
// The reverse for input that must be stored exactly: false, with why set ("is not valid UTF-8",
// "'€x' has no Windows-1252 form"), when any character cannot be stored as it is.
bool Utf8ToCp1252Exactly(std::string_view text, std::string& out, std::string& why);

}  // namespace lw
