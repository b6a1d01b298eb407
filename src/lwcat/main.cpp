// lwcat: the catalogue from a shell. The command line (help, errors, version, the man page)
// lives here; the forms themselves are in Forms.cpp.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "lwcat/Lwcat.h"

#ifndef LW_VERSION
#define LW_VERSION "unknown"
#endif

namespace {

using namespace lwcat;

constexpr const char* kDescription =
    "lwcat: build, check, dump and search Lookwise catalogue folders (Models, Parts, Brands, "
    "Types), and make a demo catalogue.";

constexpr const char* kExitStatus =
    "Exit status: 0 done; 1 bad input or a failure (problems found, a file that cannot be read "
    "or written); 2 a command line that is not understood.";

const Form* FormNamed(const std::string& name) {
    for (const Form& f : AllForms())
        if (name == f.Name) return &f;
    return nullptr;
}

std::string UsageLine(const CLI::App* app) {
    if (app->get_parent() == nullptr) return "lwcat [--help] [--version] FORM [ARGUMENTS]";
    const Form* f = FormNamed(app->get_name());
    return "lwcat " + app->get_name() + (f != nullptr ? " " + std::string(f->Arguments) : "");
}

// CLI11's layout with our own usage lines, which say what a form takes in its own words.
class Formatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string) const override {
        std::string usage = "usage: " + UsageLine(app) + "\n";
        if (app->get_parent() == nullptr) {
            usage += "\nforms:\n";
            for (const Form& f : AllForms()) {
                usage += "  lwcat " + std::string(f.Name) + " " + f.Arguments + "\n";
                usage += "      " + std::string(f.Summary) + "\n";
            }
        }
        return usage;
    }
    // The forms are listed with their usage above.
    std::string make_subcommands(const CLI::App*, CLI::AppFormatMode) const override { return {}; }
};

// ---------------------------------------------------------------------------------------
// The man page, written from the same texts as --help.

std::string Roff(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
            out += c;
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

std::string ManPage(const CLI::App& app) {
    std::ostringstream m;
    m << ".TH LWCAT 1 \"\" \"Lookwise " << LW_VERSION << "\" \"User Commands\"\n";
    m << ".SH NAME\nlwcat \\- Lookwise catalogue tool\n";
    m << ".SH SYNOPSIS\n";
    for (const Form& f : AllForms())
        m << ".B lwcat " << f.Name << "\n" << Roff(f.Arguments) << "\n.br\n";
    m << ".B lwcat\n\\-\\-help | \\-\\-version\n";
    m << ".SH DESCRIPTION\n" << Roff(kDescription) << "\n";
    m << "Every form takes \\fB\\-\\-help\\fR. \\fB\\-\\-\\fR ends the options, so a text may "
         "begin with \\fB\\-\\fR.\n";
    m << ".SH FORMS\n";
    for (const CLI::App* cmd : app.get_subcommands([](const CLI::App*) { return true; })) {
        m << ".SS \"" << Roff(UsageLine(cmd)) << "\"\n";
        m << Roff(cmd->get_description()) << "\n";
        for (const CLI::Option* opt : cmd->get_options()) {
            if (opt->get_group().empty() || opt->get_description().empty()) continue;
            std::string name = opt->get_name(false, true);
            if (name == "-h,--help") continue;
            std::string shown = opt->get_name();
            if (!opt->get_positional() && !opt->get_type_name().empty()) shown += " " + opt->get_type_name();
            m << ".TP\n.B " << Roff(shown) << "\n" << Roff(opt->get_description()) << "\n";
        }
        if (!cmd->get_footer().empty()) m << ".PP\n.nf\n" << Roff(cmd->get_footer()) << "\n.fi\n";
    }
    m << ".SH EXIT STATUS\n" << Roff(kExitStatus) << "\n";
    return m.str();
}

// ---------------------------------------------------------------------------------------

int Run(int argc, char** argv) {
    CLI::App app{kDescription, "lwcat"};
    app.formatter(std::make_shared<Formatter>());
    app.set_version_flag("--version", std::string("lwcat (Lookwise) ") + LW_VERSION);
    bool manPage = false;
    app.add_flag("--man-page", manPage, "write the man page to standard output")->group("");
    app.require_subcommand(0, 1);

    std::map<const CLI::App*, FormAction> actions;
    for (const Form& f : AllForms()) {
        CLI::App* command = app.add_subcommand(f.Name, f.Summary);
        actions[command] = f.Define(*command);
    }
    app.footer(std::string(kExitStatus) + "\nEach form has its own help: lwcat FORM --help.");

    // A word where a form belongs that names none: say so plainly.
    if (argc > 1 && argv[1][0] != '-' && FormNamed(argv[1]) == nullptr) {
        std::cerr << "lwcat: no form '" << argv[1] << "'\n"
                  << "usage: " << UsageLine(&app) << "\n"
                  << "Try 'lwcat --help' for more.\n";
        return ExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return ExitOk;
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
        return ExitOk;
    } catch (const CLI::CallForVersion&) {
        std::cout << app.version() << "\n";
        return ExitOk;
    } catch (const CLI::ParseError& e) {
        // Name the form being read, and show its usage only.
        const auto chosen = app.get_subcommands();
        const CLI::App* where = chosen.empty() ? &app : chosen.front();
        const std::string prefix = where == &app ? "lwcat" : "lwcat " + where->get_name();
        std::cerr << prefix << ": " << e.what() << "\n"
                  << "usage: " << UsageLine(where) << "\n"
                  << "Try '" << prefix << " --help' for more.\n";
        return ExitUsage;
    }
    if (manPage) {
        std::cout << ManPage(app);
        return FinishOutput();
    }
    const auto chosen = app.get_subcommands();
    if (chosen.empty()) {
        std::cerr << "lwcat: which form?\n"
                  << Formatter().make_usage(&app, "lwcat")
                  << "Try 'lwcat --help' for more.\n";
        return ExitUsage;
    }
    SetCurrentForm(chosen.front()->get_name());
    return actions.at(chosen.front())();
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit ends a write with an error we clean up after, not with a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
