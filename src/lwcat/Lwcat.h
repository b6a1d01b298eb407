// lwcat's forms and what they share.
//
// A form is one function that declares its arguments on its own CLI11 subcommand and returns
// what runs it; the table in Forms.cpp (AllForms) registers every form with its usage line and
// one-line summary. Adding a form is one such function and one line in that table: the help,
// the errors and the man page follow from them.
//
// Exit status: 0 done; 1 bad input or a failure (a catalogue that fails its check, a file that
// cannot be read or written); 2 a command line that is not understood.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace lwcat {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

using FormAction = std::function<int()>;

struct Form {
    const char* Name;
    const char* Arguments;  // the usage line after "lwcat NAME "
    const char* Summary;    // one line, for the list of forms
    FormAction (*Define)(CLI::App& command);
};

const std::vector<Form>& AllForms();

// Forms defined in files of their own.
FormAction PricesForm(CLI::App& command);
FormAction ApplyPricesForm(CLI::App& command);

// The form that runs now, for messages ("lwcat build: ...").
const std::string& CurrentForm();
void SetCurrentForm(std::string name);

// One line on standard error, "lwcat FORM: text", line breaks folded; returns ExitFailed.
int Fail(const std::string& text);
// The same for a note that is no failure.
void Note(const std::string& text);

// Points the engine at DIR's Models and Parts and opens them; its messages and errors become
// lines on standard error, and EngineFailed() says whether there was any.
bool OpenCatalogue(const std::string& dir);
bool EngineFailed();

// Ends a form whose results went to standard output: a write error there is a failure too.
int FinishOutput();

}  // namespace lwcat
