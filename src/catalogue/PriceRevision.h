// Applying a distributor's price file to the Parts file: every price is cleared, then each
// price record's list price and cost are written into the Parts record it names.
//
// The catalogue is never left half-revised. The revised Parts is written beside the original
// under a hidden temporary name, flushed to disk and put in place by one rename; a failure or
// a crash at any instant leaves the old Parts whole. The whole price file is checked before
// anything is written: a trailer made for another Parts edition, or a record naming a part
// outside the file, refuses it. Only one revision of a folder runs at a time (a lock on the
// folder), and each revision first removes what a crashed one left behind.
//
// The work is a few large sequential reads and writes: the zeroing pass streams Parts into the
// temporary; the inserting pass writes prices into the temporary through a memory map.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lw {

enum class RevisionPhase {
    Checked,    // price file and trailer checked; nothing written yet
    Zeroing,    // the cleared copy is being written (progress over Parts records)
    Zeroed,     // the cleared copy is complete
    Inserting,  // prices are being written (progress over price records)
    Inserted,   // every price is in the copy
    Synced,     // the copy is on disk; Parts is still the old file
    Replaced,   // the copy has replaced Parts
};

enum class RevisionFault {
    None,
    PriceFileMissing,   // no price file
    PriceFileNotAFile,  // a folder, a pipe, a device...
    PriceFileTooShort,  // shorter than one record: no trailer to read
    PartsMissing,
    PartsNotAFile,
    BadTrailerDate,     // the trailer's date is no date
    DifferentVersion,   // made for another Parts edition
    BadRecord,          // a price record names no Parts record
    Busy,               // another revision of this folder is running
    Changed,            // Parts or the price file changed while the revision ran
    Io,                 // a system call failed (Errno, Path)
};

struct RevisionResult {
    RevisionFault Fault = RevisionFault::None;
    // Where it happened, counted as the window counts its steps: 1 opening, 2 trailer,
    // 3 zeroing, 4 inserting, 5 closing and replacing.
    int Step = 0;
    int Errno = 0;
    std::string Path;
    std::string Operation;            // what failed ("read", "write", "rename", ...)
    std::int64_t PartsCount = 0;      // Parts length / 128, whole
    std::int64_t PriceCount = 0;      // price file length / 20, whole; trailer included
    std::int64_t TrailerCount = 0;    // the Parts record count the trailer names
    std::int64_t BadPriceRecord = 0;  // for BadRecord: which price record (from 1)
    std::int64_t BadPartRecord = 0;   // ... and the record number it named
    std::int64_t Converted = 0;       // price records applied (PriceCount - 1)

    bool Ok() const { return Fault == RevisionFault::None; }
    // One plain sentence on what went wrong, for a command line.
    std::string Describe() const;
};

struct RevisionCallbacks {
    // Progress within the Zeroing and Inserting phases: done of total. Called every 1000 Parts
    // records and every 400 price records; the caller decides how often to redraw.
    std::function<void(RevisionPhase phase, std::int64_t done, std::int64_t total)> Progress;
    // Each phase as it begins or ends (see RevisionPhase).
    std::function<void(RevisionPhase phase)> Phase;
};

// Applies the price file at pricePath to the Parts file at partsPath. The caller closes its
// own maps of Parts first; nothing here touches the catalogue's open files.
RevisionResult RevisePrices(const std::string& partsPath, const std::string& pricePath,
                            const RevisionCallbacks& callbacks = {});

// Removes temporaries that a revision killed part-way left beside partsPath, unless a
// revision of that folder is running now. Returns how many were removed.
int RemoveStaleRevisionFiles(const std::string& partsPath);

// Whether name is such a temporary for a Parts file called partsName.
bool IsRevisionTemporary(const std::string& name, const std::string& partsName);

}  // namespace lw
