#include "catalogue/DemoCatalogue.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "catalogue/modLwInTl.h"

namespace lw {

namespace {

// splitmix64: tiny, fast and the same everywhere.
std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

struct Rng {
    std::uint64_t state;
    std::uint64_t Next() { return Mix(state += 0x9E3779B97F4A7C15ULL); }
    // Uniform in 0..n-1 (n > 0) by multiply-high: integer-only, so identical on every platform.
    std::uint32_t Below(std::uint32_t n) {
        return static_cast<std::uint32_t>((static_cast<unsigned __int128>(Next()) * n) >> 64);
    }
    bool PerMille(std::uint32_t chance) { return Below(1000) < chance; }
};

// An independent stream per (seed, kind, item), so each record is a function of its item
// alone and records can be made in any order.
Rng StreamFor(std::uint64_t seed, std::uint64_t kind, std::uint64_t item) {
    return Rng{Mix(seed ^ Mix(kind * 0xD1B54A32D192ED03ULL + item))};
}

enum Brand : int {
    kWhirlpool = 1, kGE, kFrigidaire, kMaytag, kAmana, kKitchenAid, kKenmore, kLG, kSamsung,
    kBosch, kElectrolux, kSpeedQueen, kHotpoint, kJennAir, kRoper, kAdmiral, kCaloric,
    kMagicChef, kTappan, kThermador, kDacor, kAsko, kEstate, kCrosley
};

enum Type : int {
    kWasher = 1, kDryer, kRange, kWallOven, kDishwasher, kRefrigerator, kMicrowave, kCooktop,
    kFreezer, kIceMaker, kRangeHood, kDisposer, kCompactor, kCombo, kWineCooler
};

// In a shape 'd' is a digit, 'l' a capital letter; anything else stands for itself.
struct Shape {
    int brand;
    int type;  // models only
    const char* pattern;
};

constexpr Shape kModelShapes[] = {
    {kWhirlpool, kWasher, "WTWddddlWd"},       {kWhirlpool, kDryer, "WEDddddlWd"},
    {kWhirlpool, kRange, "WFEdddldlS"},        {kWhirlpool, kDishwasher, "WDTdddlllld"},
    {kWhirlpool, kRefrigerator, "WRFdddlllldd"}, {kWhirlpool, kMicrowave, "WMHdddddlS"},
    {kWhirlpool, kRangeHood, "WVWdddddlS"},    {kWhirlpool, kFreezer, "WZFddddlW"},
    {kGE, kDryer, "GTDddlllldWW"},             {kGE, kWasher, "GTWddlllldWW"},
    {kGE, kRange, "JBdddllSS"},                {kGE, kDishwasher, "GDFdddlllSS"},
    {kGE, kRefrigerator, "GSSddlllllSS"},      {kGE, kMicrowave, "JVMddddlllSS"},
    {kGE, kDisposer, "GFCdddV"},               {kGE, kCooktop, "JPddddlllB"},
    {kFrigidaire, kRange, "FFREddddlW"},       {kFrigidaire, kRefrigerator, "FFTRddddlW"},
    {kFrigidaire, kDishwasher, "FGIDddddlF"},  {kFrigidaire, kDryer, "FFLEddddlW"},
    {kFrigidaire, kFreezer, "FFFUddldlW"},
    {kMaytag, kWasher, "MVWCdddlWd"},          {kMaytag, kDryer, "MEDCdddlWd"},
    {kMaytag, kDishwasher, "MDBddddlllld"},    {kMaytag, kRange, "MERddddlld"},
    {kAmana, kWasher, "NTWddddlWd"},           {kAmana, kDryer, "NEDddddlWd"},
    {kAmana, kRefrigerator, "ABBddddlld"},     {kAmana, kRange, "AERdddddlS"},
    {kKitchenAid, kDishwasher, "KDTEdddlllSd"}, {kKitchenAid, kRefrigerator, "KRFCdddlllSd"},
    {kKitchenAid, kIceMaker, "KUIXdddddlSS"},  {kKitchenAid, kCompactor, "KTTSdddlSS"},
    {kKitchenAid, kWallOven, "KODEdddlSSd"},
    {kKenmore, kWasher, "110.dddddddd"},       {kKenmore, kDishwasher, "665.dddddddd"},
    {kKenmore, kRefrigerator, "106.dddddddd"}, {kKenmore, kRange, "790.dddddddd"},
    {kKenmore, kMicrowave, "721.dddddddd"},
    {kLG, kWasher, "WMddddlll"},               {kLG, kDryer, "DLEXddddl"},
    {kLG, kRefrigerator, "LRMVSddddl"},        {kLG, kDishwasher, "LDFddddlS"},
    {kLG, kMicrowave, "LMVddddlS"},            {kLG, kCombo, "WKGXdddldlA"},
    {kSamsung, kWasher, "WFddlddddlW/US"},     {kSamsung, kDryer, "DVddlddddlW/A3"},
    {kSamsung, kRefrigerator, "RFddlddddSR/AA"}, {kSamsung, kDishwasher, "DWddlddddUS"},
    {kBosch, kDishwasher, "SHXddlddUC"},       {kBosch, kWasher, "WATdddddUC"},
    {kBosch, kDryer, "WTGdddddUC"},            {kBosch, kWallOven, "HBLddddUC"},
    {kBosch, kCooktop, "NETddddUC"},
    {kElectrolux, kWasher, "EFLSdddlIW"},      {kElectrolux, kDryer, "EFMGdddlIW"},
    {kElectrolux, kRange, "EIddllddlS"},       {kElectrolux, kWineCooler, "EI24WCddlS"},
    {kSpeedQueen, kWasher, "AWNEddSPdddTWdd"}, {kSpeedQueen, kDryer, "ADEEdlGSdddTWdd"},
    {kHotpoint, kWasher, "HTWdddllldWW"},      {kHotpoint, kRange, "RGBdddllldWH"},
    {kHotpoint, kDishwasher, "HDAddddlldWW"},
    {kJennAir, kRange, "JGRPdddlldd"},         {kJennAir, kDishwasher, "JDBddddllld"},
    {kJennAir, kRefrigerator, "JFCddddlll"},   {kJennAir, kMicrowave, "JMWddddlSd"},
    {kRoper, kWasher, "RTWddddlWd"},           {kRoper, kDryer, "REDddddlWd"},
    {kRoper, kRange, "RFEdddldWd"},
    {kAdmiral, kDryer, "AEDddddlld"},          {kAdmiral, kWasher, "ATWddddlld"},
    {kAdmiral, kRange, "ARDddddlW"},
    {kCaloric, kRange, "RSFddddlAW"},          {kCaloric, kWallOven, "EHBdddlS"},
    {kMagicChef, kRefrigerator, "MCBRdddlW"},  {kMagicChef, kMicrowave, "MCMddddlB"},
    {kTappan, kRange, "TGFddddlWA"},           {kTappan, kRange, "TEFddddlWA"},
    {kThermador, kRange, "PRDdddWDHU"},        {kThermador, kWallOven, "MEDdddlS"},
    {kThermador, kDishwasher, "DWHDddddlP"},
    {kDacor, kRange, "HGRdddlS"},              {kDacor, kWallOven, "DTTddddlS"},
    {kAsko, kDishwasher, "DddddXXLHS"},        {kAsko, kWasher, "WddddlW"},
    {kAsko, kDryer, "TddddlW"},
    {kEstate, kWasher, "TAWSddddld"},          {kEstate, kDryer, "TGDSddddlld"},
    {kCrosley, kWasher, "CAWddddlW"},          {kCrosley, kDryer, "CEDddddlW"},
    {kCrosley, kRefrigerator, "CRTddddlW"},
};

constexpr Shape kPartShapes[] = {
    {kWhirlpool, 0, "WPddddddd"},  {kWhirlpool, 0, "W10dddddd"},   {kWhirlpool, 0, "WPW10dddddd"},
    {kWhirlpool, 0, "ddddddd"},    {kWhirlpool, 0, "W11dddddd"},
    {kGE, 0, "WRddXddddd"},        {kGE, 0, "WBddXddddd"},         {kGE, 0, "WHddXddddd"},
    {kGE, 0, "WEddXddddd"},        {kGE, 0, "WDddXddddd"},         {kGE, 0, "WSddXddddd"},
    {kFrigidaire, 0, "5304dddddd"}, {kFrigidaire, 0, "316dddddd"}, {kFrigidaire, 0, "5303dddddd"},
    {kFrigidaire, 0, "134dddddd"},
    {kMaytag, 0, "WPY3ddddd"},     {kMaytag, 0, "WP22dddddd"},
    {kLG, 0, "EBRdddddddd"},       {kLG, 0, "ADQdddddddd"},        {kLG, 0, "4681EAddddl"},
    {kLG, 0, "AGFdddddddd"},
    {kSamsung, 0, "DC97-dddddl"},  {kSamsung, 0, "DA97-dddddl"},   {kSamsung, 0, "DD82-dddddl"},
    {kSamsung, 0, "DG94-dddddl"},  {kSamsung, 0, "DC92-dddddl"},
    {kBosch, 0, "00dddddd"},
    {kElectrolux, 0, "A0ddddddd"},
    {kSpeedQueen, 0, "ddddddP"},   {kSpeedQueen, 0, "dddddP"},
    {kDacor, 0, "dddddd"},
    {kAsko, 0, "8801dddd"},
};

// Makers as they appear in cross references ("MAKER:number").
constexpr std::string_view kCrossMakers[] = {
    "WHIRLPOOL", "GE", "FRIGIDAIRE", "MAYTAG", "LG", "SAMSUNG", "BOSCH", "ELECTROLUX",
    "SPEEDQUEEN", "DACOR", "ASKO", "KITCHENAID",
};

constexpr std::string_view kDescriptions[] = {
    "DRAIN PUMP",          "BAKE ELEMENT",       "BROIL ELEMENT",      "DOOR GASKET",
    "LID SWITCH",          "WATER INLET VALVE",  "DRIVE BELT",         "IDLER PULLEY",
    "THERMAL FUSE",        "HI-LIMIT THERMOSTAT", "DOOR LATCH ASSY",   "CONTROL BOARD",
    "TIMER",               "MOTOR COUPLING",     "AGITATOR DOGS",      "SHOCK ABSORBER",
    "SUSPENSION SPRING",   "DRUM ROLLER",        "DRUM BEARING",       "BLOWER WHEEL",
    "IGNITER",             "GAS VALVE COIL KIT", "SURFACE ELEMENT 6IN", "SURFACE ELEMENT 8IN",
    "INFINITE SWITCH",     "OVEN SENSOR",        "DEFROST HEATER",     "DEFROST TIMER",
    "EVAP FAN MOTOR",      "CONDENSER FAN MOTOR", "START RELAY",       "ICE MAKER ASSY",
    "WATER FILTER",        "DOOR SHELF BIN",     "CRISPER DRAWER",     "SPRAY ARM",
    "WASH MOTOR",          "DOOR HINGE",         "KNOB",               "MAGNETRON",
    "HIGH VOLTAGE DIODE",  "DOOR SWITCH",        "TURNTABLE PLATE",    "CHARCOAL FILTER",
    "GREASE FILTER",       "LIGHT BULB 40W",     "WIRE HARNESS",       "POWER CORD",
    "TERMINAL BLOCK",      "RACK ROLLER",        "FLOAT SWITCH",       "HEATING ELEMENT",
    "MOISTURE SENSOR",     "TUB SEAL KIT",       "SPIDER ASSY",        "SPLASH GUARD",
    "CAPACITOR",           "THERMISTOR",         "DAMPER CONTROL",     "FREEZER GASKET",
};

template <typename T, std::size_t N>
const T& Pick(Rng& rng, const T (&items)[N]) {
    return items[rng.Below(static_cast<std::uint32_t>(N))];
}

std::string FromPattern(Rng& rng, std::string_view pattern) {
    std::string s(pattern);
    for (char& c : s) {
        if (c == 'd') {
            c = static_cast<char>('0' + rng.Below(10));
        } else if (c == 'l') {
            c = static_cast<char>('A' + rng.Below(26));
        }
    }
    return s;
}

struct KeyEntry {
    std::string key;
    std::uint64_t item;   // stream index of the record's contents
    std::uint16_t shape;  // index into the shape table
};

constexpr std::uint64_t kModelKeys = 1, kPartKeys = 2, kModelBody = 3, kPartBody = 4;

// count keys, unique in the key order, sorted. Generated keys hold no lower-case letters and
// no spaces, so equal in the key order means equal as strings.
template <std::size_t N>
bool UniqueSortedKeys(std::int64_t count, std::uint64_t seed, std::uint64_t kind,
                      const Shape (&shapes)[N], std::vector<KeyEntry>& out) {
    out.clear();
    out.reserve(static_cast<std::size_t>(count));
    std::unordered_set<std::string> seen;
    seen.reserve(static_cast<std::size_t>(count) * 2);
    const std::uint64_t maxTries = static_cast<std::uint64_t>(count) * 20 + 1000;
    for (std::uint64_t item = 0; static_cast<std::int64_t>(out.size()) < count; ++item) {
        if (item >= maxTries) return false;
        Rng rng = StreamFor(seed, kind, item);
        const auto shape = static_cast<std::uint16_t>(rng.Below(static_cast<std::uint32_t>(N)));
        std::string key = FromPattern(rng, shapes[shape].pattern);
        if (seen.insert(key).second) out.push_back({std::move(key), item, shape});
    }
    std::sort(out.begin(), out.end(), [](const KeyEntry& a, const KeyEntry& b) {
        return CompareKeys(a.key, b.key, false) < 0;
    });
    return true;
}

// An amount in cents ending the way price lists end.
std::int64_t ListCents(Rng& rng) {
    const std::uint32_t tier = rng.Below(10);
    std::int64_t dollars;
    if (tier < 6) {
        dollars = 2 + rng.Below(38);
    } else if (tier < 9) {
        dollars = 40 + rng.Below(110);
    } else {
        dollars = 150 + rng.Below(450);
    }
    static constexpr int kEndings[] = {95, 99, 49, 50, 0, 25, 75, 89};
    return dollars * 100 + Pick(rng, kEndings);
}

Currency Cents(std::int64_t cents) { return Currency{cents * 100}; }

std::string CrossReference(Rng& rng) {
    const Shape& shape = Pick(rng, kPartShapes);
    return "Cross ref: " + std::string(Pick(rng, kCrossMakers)) + ":" +
           FromPattern(rng, shape.pattern);
}

PartRecord DemoPart(std::uint64_t seed, const KeyEntry& entry, std::int32_t self,
                    const std::vector<KeyEntry>& parts) {
    Rng rng = StreamFor(seed, kPartBody, entry.item);
    const auto count = static_cast<std::uint32_t>(parts.size());
    // Another part's record number (never this one); needs at least two parts.
    auto other = [&]() {
        std::int32_t r = static_cast<std::int32_t>(rng.Below(count - 1)) + 1;
        if (r >= self) ++r;
        return r;
    };

    PartRecord r = BlankPart();
    SetField(r.PrtNmbr, entry.key);
    SetField(r.PrtDesc, Pick(rng, kDescriptions));
    r.BrandIndx = static_cast<std::int16_t>(kPartShapes[entry.shape].brand);

    if (rng.PerMille(15)) {
        // No price on file: the lists show their placeholder.
        r.ListPrice = Cents(rng.Below(2));
        r.CostPrice = Cents(rng.Below(2));
    } else {
        const std::int64_t list = ListCents(rng);
        const std::int64_t cost = list * (450 + rng.Below(351)) / 1000;
        r.ListPrice = Cents(list);
        r.CostPrice = Cents(cost);
        if (rng.PerMille(80)) r.ThirdPrice = Cents(cost + (list - cost) * rng.Below(1000) / 1000);
    }

    const std::uint32_t noteKind = rng.Below(1000);
    if (count >= 2 && noteKind < 50) {
        SetField(r.Note, "Supersedes to " + parts[static_cast<std::size_t>(other() - 1)].key);
    } else if (noteKind < 100) {
        SetField(r.Note, CrossReference(rng));
    } else if (count >= 2 && noteKind < 115) {
        SetField(r.Note, "Order with kit " + parts[static_cast<std::size_t>(other() - 1)].key);
    }

    if (count >= 2) {
        const std::uint32_t subKind = rng.Below(1000);
        if (subKind < 70) {
            const std::uint32_t n = 1 + rng.Below(3);
            for (std::uint32_t k = 0; k < n; ++k) r.SubRcrdNmbr[k] = other();
        } else if (subKind < 80) {
            r.SubRcrdNmbr[1] = other();  // a substitute behind an empty first slot
        }
    }
    return r;
}

ModelRecord DemoModel(std::uint64_t seed, const KeyEntry& entry, std::uint32_t partCount) {
    Rng rng = StreamFor(seed, kModelBody, entry.item);
    ModelRecord r = BlankModel();
    const Shape& shape = kModelShapes[entry.shape];
    SetField(r.MdlNmbr, entry.key);
    r.TypeIndx = static_cast<std::int16_t>(shape.type);
    r.BrandIndx = static_cast<std::int16_t>(shape.brand);
    SetField(r.FicheRef, rng.PerMille(700) ? FromPattern(rng, "MFdddd-dd") : FromPattern(rng, "Wdddddddd"));

    std::uint32_t links = 0;
    const std::uint32_t kind = rng.Below(1000);
    if (partCount == 0 || kind < 30) {
        links = 0;
    } else if (kind < 50) {
        links = MaxPartsPerModel;
    } else {
        links = 1 + rng.Below(12) + rng.Below(12) + rng.Below(13);
    }
    for (std::uint32_t k = 0; k < links; ++k) {
        r.PrtRcrdNmbr[k] = static_cast<std::int32_t>(rng.Below(partCount)) + 1;
    }
    return r;
}

}  // namespace

const std::vector<std::string>& DemoBrands() {
    static const std::vector<std::string> names = {
        "Whirlpool", "GE",         "Frigidaire", "Maytag",   "Amana",      "KitchenAid",
        "Kenmore",   "LG",         "Samsung",    "Bosch",    "Electrolux", "Speed Queen",
        "Hotpoint",  "Jenn-Air",   "Roper",      "Admiral",  "Caloric",    "Magic Chef",
        "Tappan",    "Thermador",  "Dacor",      "Asko",     "Estate",     "Crosley",
    };
    return names;
}

const std::vector<std::string>& DemoTypes() {
    static const std::vector<std::string> names = {
        "Washer",     "Dryer",     "Range",      "Wall Oven",       "Dishwasher",
        "Refrigerator", "Microwave", "Cooktop",  "Freezer",         "Ice Maker",
        "Range Hood", "Disposer",  "Trash Compactor", "Washer/Dryer Combo", "Wine Cooler",
    };
    return names;
}

std::vector<CatalogueError> WriteDemoCatalogue(const std::string& dir, const DemoOptions& options) {
    if (options.Models < 0 || options.Parts < 0 || options.Models > DemoMaxRecords ||
        options.Parts > DemoMaxRecords) {
        return {{dir, 0, "record counts must lie between 0 and " + std::to_string(DemoMaxRecords)}};
    }
    std::vector<KeyEntry> parts;
    std::vector<KeyEntry> models;
    if (!UniqueSortedKeys(options.Parts, options.Seed, kPartKeys, kPartShapes, parts) ||
        !UniqueSortedKeys(options.Models, options.Seed, kModelKeys, kModelShapes, models)) {
        return {{dir, 0, "too many records for the demo's number shapes"}};
    }

    CatalogueFileSet files;
    if (!files.Open(dir, {"Models", "Parts", "Brands", "Types"})) return {{dir, 0, files.Error()}};

    // Records go out in batches: one write call per few thousand records.
    constexpr std::size_t kBatch = 4096;
    {
        std::vector<ModelRecord> batch;
        batch.reserve(kBatch);
        auto flush = [&] {
            const bool ok = files.Write(0, batch.data(), batch.size() * sizeof(ModelRecord));
            batch.clear();
            return ok;
        };
        for (const auto& m : models) {
            batch.push_back(DemoModel(options.Seed, m, static_cast<std::uint32_t>(parts.size())));
            if (batch.size() == kBatch && !flush()) return {{dir, 0, files.Error()}};
        }
        batch.push_back(EndModelRecord());
        if (!flush()) return {{dir, 0, files.Error()}};
    }
    {
        std::vector<PartRecord> batch;
        batch.reserve(kBatch);
        auto flush = [&] {
            const bool ok = files.Write(1, batch.data(), batch.size() * sizeof(PartRecord));
            batch.clear();
            return ok;
        };
        for (std::size_t i = 0; i < parts.size(); ++i) {
            batch.push_back(DemoPart(options.Seed, parts[i], static_cast<std::int32_t>(i + 1), parts));
            if (batch.size() == kBatch && !flush()) return {{dir, 0, files.Error()}};
        }
        batch.push_back(EndPartRecord());
        if (!flush()) return {{dir, 0, files.Error()}};
    }
    if (!files.Write(2, BrandsFileText(DemoBrands())) || !files.Write(3, TypesFileText(DemoTypes())) ||
        !files.Commit()) {
        return {{dir, 0, files.Error()}};
    }
    return {};
}

}  // namespace lw
