// lwcat's distributor price forms: write a price file for a catalogue, and apply one to it.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "catalogue/PriceFile.h"
#include "catalogue/PriceRevision.h"
#include "catalogue/modLwInTl.h"
#include "lwcat/Lwcat.h"

namespace lwcat {

namespace {

// Holds the values CLI11 fills in while parsing. PricesForm shares it with the returned action, so
// the fields the options point at stay alive until the action runs.
struct PricesArgs {
    std::string dir, from, out;
};

// The catalogue is opened first, and a failure there ends the form with ExitFailed before the CSV
// is read. The price file is written only if the CSV read with no problem. Each problem is printed
// on its own line before Fail's one-line summary, so three bad rows end with "nothing written (3
// problems)".
int Prices(const PricesArgs& a) {
    if (!OpenCatalogue(a.dir)) return ExitFailed;
    lw::PriceListInput list;
    auto errors = lw::ReadPriceListCsv(a.from, list);
    if (errors.empty()) errors = lw::WritePriceFile(a.out, a.dir + "/Parts", list.Records);
    if (!errors.empty()) {
        for (const auto& e : errors) std::cerr << e.Text() << "\n";
        return Fail("nothing written (" + std::to_string(errors.size()) + " problem" +
                    (errors.size() == 1 ? "" : "s") + ")");
    }
    std::cout << "Wrote " << list.Records.size() << " prices for " << lw::PartCount()
              << " part records to " << a.out << "\n";
    return FinishOutput();
}

// Fault-injection tests stop the revision after a named phase (LWCAT_STOP_AFTER) and kill it
// there; the process stops itself so the test knows exactly where it is.
void StopAfterPhaseIfAsked(lw::RevisionPhase phase) {
    // The variable and the table are static, so the environment is read only once per process. A
    // name that is not in the table matches no phase, and the revision is then never stopped.
    static const char* wanted = std::getenv("LWCAT_STOP_AFTER");
    if (wanted == nullptr) return;
    static const std::map<std::string, lw::RevisionPhase> names = {
        {"checked", lw::RevisionPhase::Checked},   {"zeroed", lw::RevisionPhase::Zeroed},
        {"inserted", lw::RevisionPhase::Inserted}, {"synced", lw::RevisionPhase::Synced},
        {"replaced", lw::RevisionPhase::Replaced},
    };
    const auto it = names.find(wanted);
    // SIGSTOP suspends the process instead of ending it, so the test finds it halted just after
    // the phase it named.
    if (it != names.end() && it->second == phase) std::raise(SIGSTOP);
}

struct ApplyArgs {
    std::string dir, file;
};

// An empty FILE means the positional was not given, so the price file defaults to DIR/Dstrbtr.Prc.
// A result that is not Ok becomes one Fail line and ExitFailed. Otherwise the success line goes to
// standard output, and FinishOutput turns a write error there into a failure.
int ApplyPrices(const ApplyArgs& a) {
    const std::string file = a.file.empty() ? a.dir + "/Dstrbtr.Prc" : a.file;
    lw::RevisionCallbacks callbacks;
    callbacks.Phase = StopAfterPhaseIfAsked;
    const lw::RevisionResult result = lw::RevisePrices(a.dir + "/Parts", file, callbacks);
    if (!result.Ok()) return Fail(result.Describe());
    std::cout << "Converted " << result.Converted << " part listings to the prices of " << file << "\n";
    return FinishOutput();
}

}  // namespace

// The returned action captures the shared arguments, so CLI11 writes into them during parsing and
// the action reads the parsed values afterwards. DIR, --from and --out are all required, so CLI11
// rejects a command line that lacks any of them.
FormAction PricesForm(CLI::App& cmd) {
    auto a = std::make_shared<PricesArgs>();
    cmd.description("Write a distributor price file (Dstrbtr.Prc) for the catalogue in DIR. Its "
                    "last record names the date and record count of DIR/Parts. Unknown part "
                    "numbers and bad amounts are reported as file:line: reason and nothing is "
                    "written.");
    cmd.add_option("DIR", a->dir, "the catalogue folder")->required()->type_name("");
    cmd.add_option("--from", a->from, "the prices, as CSV: a header, then part,list,cost (decimals, "
                                      "at most 4 places)")
        ->required()
        ->type_name("PRICES.csv");
    cmd.add_option("--out", a->out, "the price file to write")->required()->type_name("FILE");
    return [a] { return Prices(*a); };
}

FormAction ApplyPricesForm(CLI::App& cmd) {
    auto a = std::make_shared<ApplyArgs>();
    cmd.description("Apply a price file to DIR/Parts as the program does: every price cleared, "
                    "then the file's prices written in. Parts is replaced whole or not at all.");
    cmd.add_option("DIR", a->dir, "the catalogue folder")->required()->type_name("");
    // FILE is not required, so it may be left out, and it then stays empty.
    cmd.add_option("FILE", a->file, "the price file (default DIR/Dstrbtr.Prc)")->type_name("");
    return [a] { return ApplyPrices(*a); };
}

}  // namespace lwcat
