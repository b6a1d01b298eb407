#include "catalogue/ReverseScan.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "catalogue/NameLists.h"
#include "catalogue/modLwInTl.h"

namespace lw {

std::string PadPartNumber(std::string_view typed) {
    std::string s(typed.substr(0, PartNumberWidth));
    s.resize(PartNumberWidth, ' ');
    return s;
}

ReverseScan::ReverseScan(std::string_view target) : target_(PadPartNumber(target)) {
    if (!CatalogueIsOpen()) {
        next_ = 1;
        total_ = 0;
        return;
    }
    models_ = ModelsData();
    total_ = ModelCount();

    // One pass over Parts: which record numbers carry the wanted number. The model pass is
    // then a table look-up per link.
    const std::int32_t partCount = PartCount();
    wanted_.assign(static_cast<std::size_t>(partCount) + 1, 0);
    const unsigned char* parts = PartsData();
    const std::uint64_t length = PartsLength();
    PartRecord rec;
    for (std::int32_t n = 1; n <= partCount; ++n) {
        const std::uint64_t offset = static_cast<std::uint64_t>(n - 1) * sizeof(PartRecord);
        const unsigned char* key = nullptr;
        if (parts != nullptr && offset + sizeof(PartRecord) <= length) {
            key = parts + offset;
        } else {
            PeekPart(n, rec);  // the partial last record
            key = reinterpret_cast<const unsigned char*>(rec.PrtNmbr);
        }
        wanted_[static_cast<std::size_t>(n)] =
            std::memcmp(key, target_.data(), PartNumberWidth) == 0 ? 1 : 0;
    }
}

std::vector<std::int32_t> ReverseScan::Step(std::int32_t maxRecords) {
    std::vector<std::int32_t> matches;
    if (Done()) return matches;
    if (!CatalogueIsOpen() || ModelsData() != models_ || ModelCount() != total_) {
        next_ = total_ + 1;  // the files went away under us: nothing more to read
        return matches;
    }
    const std::uint64_t length = ModelsLength();
    const std::int32_t partCount = static_cast<std::int32_t>(wanted_.size()) - 1;
    std::int32_t links[MaxPartsPerModel];
    ModelRecord rec;
    const std::int32_t end =
        maxRecords <= 0 ? next_ - 1
                        : static_cast<std::int32_t>(std::min<std::int64_t>(
                              total_, static_cast<std::int64_t>(next_) + maxRecords - 1));
    for (std::int32_t n = next_; n <= end; ++n) {
        const std::uint64_t offset = static_cast<std::uint64_t>(n - 1) * sizeof(ModelRecord);
        if (models_ != nullptr && offset + sizeof(ModelRecord) <= length) {
            std::memcpy(links, models_ + offset + offsetof(ModelRecord, PrtRcrdNmbr), sizeof links);
        } else {
            PeekModel(n, rec);
            std::memcpy(links, rec.PrtRcrdNmbr, sizeof links);
        }
        for (int k = 0; k < MaxPartsPerModel; ++k) {
            const std::int32_t link = links[k];
            if (link == 0) break;
            if (link >= 1 && link <= partCount && wanted_[static_cast<std::size_t>(link)] != 0) {
                matches.push_back(n);
            }
        }
    }
    next_ = end + 1;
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
