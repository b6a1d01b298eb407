// The reverse lookup's scan: every Models record in order, end record included, keeping the
// models whose linked part carries exactly the wanted part number. Runs in slices so the
// caller can let events run between them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Records.h"

namespace lw {

inline constexpr std::size_t PartNumberWidth = 16;
inline constexpr std::size_t ReverseLineWidth = 51;

// A typed part number as the Parts file stores it: cut or padded with spaces to 16.
std::string PadPartNumber(std::string_view typed);

class ReverseScan {
public:
    // How the files are read. Through the catalogue's open maps suits a long-lived program,
    // whose maps are already filled after the first scan; in large plain reads suits a process
    // that scans once and ends (lwcat), see FilePass.
    enum class Reading { ThroughMap, InPieces };

    // Scans the open catalogue (OpenPartsLookupFiles first) for target, compared byte for
    // byte with the 16-byte PrtNmbr (pass it through PadPartNumber). With the catalogue
    // closed there is nothing to scan and the scan is done at once.
    explicit ReverseScan(std::string_view target, Reading reading = Reading::ThroughMap);

    // Scans up to maxRecords more Models records; returns the record numbers of the models
    // matched in this slice, once per matching link, in order. Stops (Done) if the catalogue
    // was closed or reopened since the scan began.
    std::vector<std::int32_t> Step(std::int32_t maxRecords);

    bool Done() const { return next_ > total_; }
    // A file was cut short under the scan: it ended early, the error already reported.
    bool Failed() const { return failed_; }
    std::int32_t RecordsDone() const { return next_ - 1; }
    std::int32_t Total() const { return total_; }
    // Percentage of records done, as the progress bar shows it.
    double Percent() const;

private:
    void Fail(const char* proc, bool models);
    std::string target_;
    Reading reading_;
    // Parts record numbers that carry the target, in order. Part numbers are unique in a
    // well-formed catalogue, so this is one number (or none); any count works.
    std::vector<std::int32_t> wanted_;
    const unsigned char* models_ = nullptr;
    std::int32_t total_ = 0;
    std::int32_t next_ = 1;
    bool failed_ = false;
};

// The 51-character result line of a model: 21 characters of MdlNmbr, a space, 9 of the
// brand name, a space, 9 of the type name, the 10-character FicheRef. A name index outside
// its list shows blank. Bytes as stored (Windows-1252).
std::string ReverseResultLine(const ModelRecord& model, const std::vector<std::string>& brandNames,
                              const std::vector<std::string>& typeNames);

}  // namespace lw
