#include "catalogue/ReverseScan.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "catalogue/MappedFile.h"
#include "catalogue/NameLists.h"
#include "catalogue/modLwInTl.h"

namespace lw {

std::string PadPartNumber(std::string_view typed) {
    std::string s(typed.substr(0, PartNumberWidth));
    s.resize(PartNumberWidth, ' ');
    return s;
}

ReverseScan::ReverseScan(std::string_view target, Reading reading)
    : target_(PadPartNumber(target)), reading_(reading) {
    if (!CatalogueIsOpen()) {
        next_ = 1;
        total_ = 0;
        return;
    }
    models_ = ModelsData();
    total_ = ModelCount();

    // One pass over Parts: which record numbers carry the wanted number. The model pass is
    // then integer comparisons against that short list.
    const std::int32_t partCount = PartCount();
    wanted_.clear();
    const unsigned char* parts = PartsData();
    const std::uint64_t length = PartsLength();
    std::uint64_t want[2];
    std::memcpy(want, target_.data(), PartNumberWidth);
    const auto test = [&](std::int32_t n, const unsigned char* key) {
        std::uint64_t head;
        std::memcpy(&head, key, sizeof head);
        if (head != want[0]) return;  // nearly every record parts company here
        std::uint64_t tail;
        std::memcpy(&tail, key + sizeof head, sizeof tail);
        if (tail == want[1]) wanted_.push_back(n);
    };
    // Whole records straight from the file; a partial last record through the reader.
    // The end record holds no part, so it is never a wanted one.
    const std::int32_t searched = partCount - 1;
    const std::int32_t whole =
        parts == nullptr ? 0
                         : static_cast<std::int32_t>(std::min<std::uint64_t>(
                               static_cast<std::uint64_t>(std::max(searched, 0)),
                               length / sizeof(PartRecord)));
    if (reading_ == Reading::InPieces && whole > 0) {
        FilePass pass(*CatalogueFile(false), sizeof(PartRecord), 1, static_cast<std::uint64_t>(whole));
        while (pass.Next())
            for (std::size_t i = 0; i < pass.Records(); ++i)
                test(static_cast<std::int32_t>(pass.FirstRecord() + i), pass.Data() + i * sizeof(PartRecord));
        if (pass.Failed()) {
            Fail("ReverseScan.Start", false);
            return;
        }
    } else {
        for (std::int32_t n = 1; n <= whole; ++n)
            test(n, parts + static_cast<std::uint64_t>(n - 1) * sizeof(PartRecord));
    }
    PartRecord rec;
    for (std::int32_t n = whole + 1; n <= searched; ++n) {
        PeekPart(n, rec);
        if (std::memcmp(rec.PrtNmbr, target_.data(), PartNumberWidth) == 0) wanted_.push_back(n);
    }
    if (CatalogueReadFailed("ReverseScan.Start")) {
        failed_ = true;
        wanted_.clear();
        models_ = nullptr;
        total_ = 0;
    }
}

void ReverseScan::Fail(const char* proc, bool models) {
    ReportCatalogueCutShort(proc, models);
    failed_ = true;
    wanted_.clear();
    models_ = nullptr;
    next_ = total_ + 1;
}

std::vector<std::int32_t> ReverseScan::Step(std::int32_t maxRecords) {
    std::vector<std::int32_t> matches;
    if (Done()) return matches;
    if (!CatalogueIsOpen() || ModelsData() != models_ || ModelCount() != total_) {
        next_ = total_ + 1;  // the files went away under us: nothing more to read
        return matches;
    }
    const std::uint64_t length = ModelsLength();
    ModelRecord rec;
    const std::int32_t end =
        maxRecords <= 0 ? next_ - 1
                        : static_cast<std::int32_t>(std::min<std::int64_t>(
                              total_, static_cast<std::int64_t>(next_) + maxRecords - 1));
    if (wanted_.empty()) {  // no part carries the number: no model can list it
        next_ = end + 1;
        return matches;
    }
    // A link matches when it names one of the wanted records; a link past the end of Parts
    // names none of them, so needs no test of its own.
    const auto scanLinks = [&](std::int32_t n, const unsigned char* links) {
        // Almost no model lists the part: first a branch-free look at all 38 slots (the
        // compiler turns it into a few vector compares), and only a model that holds a
        // wanted number anywhere gets the exact walk, which stops at the first empty slot.
        bool any = false;
        for (const std::int32_t w : wanted_) {
            int hits = 0;
            for (int k = 0; k < MaxPartsPerModel; ++k) {
                std::int32_t slot;
                std::memcpy(&slot, links + k * sizeof(std::int32_t), sizeof slot);
                hits |= (slot == w);
            }
            any = any || hits != 0;
        }
        if (!any) return;
        for (int k = 0; k < MaxPartsPerModel; ++k) {
            std::int32_t link;
            std::memcpy(&link, links + k * sizeof(std::int32_t), sizeof link);
            if (link == 0) break;
            for (const std::int32_t w : wanted_)
                if (link == w) matches.push_back(n);
        }
    };
    const std::int32_t whole =
        models_ == nullptr ? 0
                           : static_cast<std::int32_t>(std::min<std::uint64_t>(
                                 static_cast<std::uint64_t>(total_), length / sizeof(ModelRecord)));
    std::int32_t n = next_;
    if (reading_ == Reading::InPieces && n <= std::min(end, whole)) {
        FilePass pass(*CatalogueFile(true), sizeof(ModelRecord), static_cast<std::uint64_t>(n),
                      static_cast<std::uint64_t>(std::min(end, whole)));
        while (pass.Next())
            for (std::size_t i = 0; i < pass.Records(); ++i)
                scanLinks(static_cast<std::int32_t>(pass.FirstRecord() + i),
                          pass.Data() + i * sizeof(ModelRecord) + offsetof(ModelRecord, PrtRcrdNmbr));
        if (pass.Failed()) {
            Fail("ReverseScan.Step", true);
            return {};
        }
        n = std::min(end, whole) + 1;
    }
    for (; n <= std::min(end, whole); ++n)
        scanLinks(n, models_ + static_cast<std::uint64_t>(n - 1) * sizeof(ModelRecord) +
                         offsetof(ModelRecord, PrtRcrdNmbr));
    for (; n <= end; ++n) {  // a partial last record
        PeekModel(n, rec);
        scanLinks(n, reinterpret_cast<const unsigned char*>(rec.PrtRcrdNmbr));
    }
    next_ = end + 1;
    if (CatalogueReadFailed("ReverseScan.Step")) {  // the slice read pages that had gone
        failed_ = true;
        next_ = total_ + 1;
        matches.clear();
    }
    return matches;
}

double ReverseScan::Percent() const {
    if (total_ <= 0) return 100.0;
    return static_cast<double>(RecordsDone()) * 100.0 / static_cast<double>(total_);
}

namespace {

std::string Column(const std::vector<std::string>& names, int index, std::size_t width) {
    std::string s;
    if (const std::string* name = NameAt(names, index)) s = name->substr(0, width);
    s.resize(width, ' ');
    return s;
}

}  // namespace

std::string ReverseResultLine(const ModelRecord& model, const std::vector<std::string>& brandNames,
                              const std::vector<std::string>& typeNames) {
    std::string line(model.MdlNmbr, 21);
    line += ' ';
    line += Column(brandNames, model.BrandIndx, 9);
    line += ' ';
    line += Column(typeNames, model.TypeIndx, 9);
    line.append(model.FicheRef, sizeof model.FicheRef);
    return line;
}

}  // namespace lw
