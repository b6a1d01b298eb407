// Unpacks an update's archive over a folder, safely and without leaving a file half-written.
//
// First every entry is checked: only ordinary files and folders, named relative to the target,
// with no ".." anywhere. One entry that fails refuses the whole archive and nothing is written.
// Then every file is written under a temporary name beside its final place and synced; only
// when all of them are written are they renamed into place. A failure while writing removes the
// temporaries and leaves the folder as it was; an interruption at any instant leaves each file
// either wholly old or wholly new. Folders on the way are opened without following links, so
// a link inside the target cannot lead a file outside it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lwsfx {

enum class UnpackStatus {
    Done,
    Unsafe,      // an entry that may not be unpacked; nothing written
    Damaged,     // the archive cannot be read; nothing written
    TargetFault, // the target folder cannot take the files; nothing replaced
    PartlyDone,  // renaming into place failed part-way; each file old or new
};

struct UnpackResult {
    UnpackStatus status = UnpackStatus::Damaged;
    std::string message;  // for the user; empty when done
    int filesWritten = 0;
    int filesReplaced = 0;  // of those written, how many replaced a file already there
    bool Ok() const { return status == UnpackStatus::Done; }
};

// Called now and then with the bytes written so far and the archive's total file bytes.
using UnpackProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Unpacks the archive that lies at [offset, offset + length) of fd into targetFolder, which
// must exist. The archive may be compressed with any filter libarchive reads.
UnpackResult UnpackArchive(int fd, std::uint64_t offset, std::uint64_t length,
                           const std::string& targetFolder, const UnpackProgress& progress = {});

// Prefix of the temporary names; leftovers from an interrupted unpack are removed by the next.
inline constexpr char kTempPrefix[] = ".lwsfx-";
inline constexpr char kTempSuffix[] = ".part";

}  // namespace lwsfx
