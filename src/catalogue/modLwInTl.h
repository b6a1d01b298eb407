// Catalogue access: the two record files kept open (read-only memory maps), their record
// counts, the two shared record buffers, the key order and the two prefix searches.
//
// Module state is one instance for the whole program, as the catalogue is: every reader goes
// through the same maps and the same two buffers, and a caller owns a buffer only until it
// calls another routine that reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "catalogue/MappedFile.h"
#include "catalogue/Records.h"

namespace lw {

// Where the files are (set by start-up) and how the catalogue talks to the user; the engine
// knows nothing of windows, so the program plugs its message box and error reporter in here.
struct CatalogueHooks {
    // Title, text: a message with an OK button only.
    std::function<void(const std::string& title, const std::string& text)> ShowMessage;
    // Procedure name, error number, description: an unexpected failure for the error reporter.
    std::function<void(const std::string& procName, int number, const std::string& description)>
        ReportError;
};

void SetCataloguePaths(std::string modelsPath, std::string partsPath);
void SetCatalogueHooks(CatalogueHooks hooks);

// Opens both files unless they are open; false (after telling the user) when one is missing
// or cannot be opened. Cheap when the catalogue is open: called before every search. An open
// catalogue whose files were replaced, cut short or rewritten since is closed and opened
// again (looked at once per 25 ms at most; a file deleted outside stays readable through the
// open map and is kept). Anything but a regular file is refused, as is a file with more
// records than a record number can hold.
bool OpenPartsLookupFiles();
void CloseCatalogue();
bool CatalogueIsOpen();

namespace detail {
// The open maps as every read sees them, and the two shared buffers: plain data at a fixed
// address, so the reads below compile to the copy they make. Written only by opening and
// closing the catalogue.
struct RecordView {
    const unsigned char* Data = nullptr;
    std::uint64_t Length = 0;
    std::int32_t Count = 0;
    const std::atomic<bool>* DamagedFlag = nullptr;  // set when a page of the map vanished
    bool Damaged() const {
        return DamagedFlag != nullptr && DamagedFlag->load(std::memory_order_acquire);
    }
};
struct Readers {
    RecordView Models;
    RecordView Parts;
    ModelRecord CurModel;
    PartRecord CurPart;
};
extern Readers g_read;

// The whole rule for a read (outside the file, a partial record, a vanished page).
void ReadModelSlow(std::int32_t n, ModelRecord& rec, const char* proc);
void ReadPartSlow(std::int32_t n, PartRecord& rec, const char* proc);

// Record n copied whole when it lies whole in the map and nothing has vanished from that map.
// (A page gone from the other file is reported by the next read of that file.)
template <typename Record>
inline bool ReadWhole(const RecordView& file, std::int32_t last, std::int32_t n, Record& rec) {
    const std::uint64_t offset = static_cast<std::uint64_t>(n - 1) * sizeof(Record);
    if (n < 1 || n > last || offset + sizeof(Record) > file.Length) return false;
    std::memcpy(&rec, file.Data + offset, sizeof(Record));
    return !file.Damaged();
}
}  // namespace detail

// Record counts, end record included (length / record length, rounded half to even).
inline std::int32_t ModelCount() { return detail::g_read.Models.Count; }
inline std::int32_t PartCount() { return detail::g_read.Parts.Count; }
std::int64_t RecordCountOf(std::uint64_t fileLength, std::uint32_t recordLength);
// The longest file whose record count a record number (Long) still holds.
std::uint64_t MaxRecordFileLength(std::uint32_t recordLength);

// The shared buffers, filled by every read.
inline ModelRecord& CurModel() { return detail::g_read.CurModel; }
inline PartRecord& CurPart() { return detail::g_read.CurPart; }

// Reads record n (from 1) into the shared buffer. Outside 1..count (or with the catalogue
// closed) the buffer becomes a blank record rather than anything undefined. The end record of
// Parts is no part: a link that names it reads as a blank record too.
//
// Every read, search and scan step that meets a page of a file cut short under the open map
// reports error 62 through the error reporter, leaves a blank record, and closes the
// catalogue, so the next OpenPartsLookupFiles opens the files as they are now.
inline void ReadModel(std::int32_t n) {
    auto& r = detail::g_read;
    if (!detail::ReadWhole(r.Models, r.Models.Count, n, r.CurModel))
        detail::ReadModelSlow(n, r.CurModel, "modLwInTl.ReadModel");
}
inline void ReadPart(std::int32_t n) {
    auto& r = detail::g_read;
    if (!detail::ReadWhole(r.Parts, r.Parts.Count - 1, n, r.CurPart))
        detail::ReadPartSlow(n, r.CurPart, "modLwInTl.ReadPart");
}

// Copies record n into rec without touching the shared buffers, with the same rules as
// ReadModel/ReadPart (blank outside 1..count, a partial last record blank-filled).
inline void PeekModel(std::int32_t n, ModelRecord& rec) {
    const auto& r = detail::g_read;
    if (!detail::ReadWhole(r.Models, r.Models.Count, n, rec))
        detail::ReadModelSlow(n, rec, "modLwInTl.PeekModel");
}
inline void PeekPart(std::int32_t n, PartRecord& rec) {
    const auto& r = detail::g_read;
    if (!detail::ReadWhole(r.Parts, r.Parts.Count - 1, n, rec))
        detail::ReadPartSlow(n, rec, "modLwInTl.PeekPart");
}

// Direct read-only views of the mapped files for whole-file passes (reverse scan, checks):
// nullptr when closed. Record n begins at (n - 1) * record length. After reading through them,
// CatalogueReadFailed(procedure) says whether a page had vanished (and reports it as above).
const unsigned char* ModelsData();
const unsigned char* PartsData();
std::uint64_t ModelsLength();
std::uint64_t PartsLength();
bool CatalogueReadFailed(const char* procedure);
// The open Models (or Parts) file, for passes that read it otherwise than through the map;
// nullptr when closed. A pass that finds it cut short reports it here (error 62, as above).
const MappedFile* CatalogueFile(bool models);
void ReportCatalogueCutShort(const char* procedure, bool models);

// The key order. Keys are trimmed, then compared character by character without regard to
// letter case: each byte is upper-cased if it is a-z and the bytes are then compared as
// unsigned numbers. That is the one place the order is defined; the writer sorts with it too.
// Returns -1, 0 or 1; in prefix mode 0 means A is the beginning of B (or equal to it).
int CompareKeys(std::string_view a, std::string_view b, bool prefixMode);

// Prefix searches. Text is used as typed (untrimmed). Count is 0 when nothing matches;
// for an empty text First and Last are left as they were and no record is read.
void FindModels(std::string_view text, std::int32_t& Last, std::int32_t& First,
                std::int32_t& Count);
void FindParts(std::string_view text, std::int32_t& Last, std::int32_t& First,
               std::int32_t& Count);

}  // namespace lw
