// Small shared routines: text splitting and matching, files and paths, forms, version and
// system information, and the placeholders that stand where a hosting service-management
// application would supply behaviour. Text comparisons ignore letter case; "trimmed" means
// blanks removed at both ends (line breaks are not blanks).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPrinter;
class QTextEdit;
class QWidget;

namespace lw {

// ---- Text ----------------------------------------------------------------------------------

// Separator occurrences + 1, every position tested (so overlapping matches count); "" gives 1.
short FieldCount(const QString& text, const QString& separator);
// The n-th field (from 1); empty when there are fewer.
QString NthField(const QString& text, const QString& separator, int n);
// Blanks removed from both ends, as the classic trim does: tabs and line breaks stay.
QString TrimBlanks(const QString& text);

// The n-th comma-separated item, trimmed. Trims text in place.
QString CmmaItm(QString& text, int n);
// Every occurrence of find replaced; an empty find leaves the text as it is.
QString ReplaceAll(const QString& text, const QString& find, const QString& replacement);
// Adds addition to text: replaces a blank text (or when replace is set), keeps text when the
// addition is blank, else text + separator + addition; with no separator the text is
// right-trimmed and CR LF joins them.
void AppendText(QString& text, const QString& addition, bool replace = false,
                const QString& separator = QString());
// Words of the trimmed text separated by blanks (a run of blanks counts once).
short WordCount(const QString& text);
// The n-th word (from 1), words separated by blanks or CR LF; empty when there are fewer.
QString NthWord(const QString& text, int n);
// Printer names: the trimmed text before the first "[" found from the fifth character on.
QString TextBeforeBracket(const QString& text);
// The text between the first "[" and the first "]" (searched from the second character on).
QString TextInBrackets(const QString& text);
// The trimmed text padded or cut to width (right-aligned keeps the rightmost characters).
// Line breaks are removed from text in place.
QString FixedWidthText(QString& text, int width, bool rightAligned = false);
// Not empty and the first character's code lies in 65..122.
bool StartsWithLetter(const QString& text);
// Numeric (as the classic numeric test reads a text: blanks around, sign, decimals, exponent).
bool IsNumericText(const QString& value);
bool IsWholeNumber(const QString& value);
// Numeric and at most two characters after the first ".".
bool IsMoneyAmount(const QString& value);
bool IsValidEmailAddress(const QString& text);
// One word "h:mm" or "h.mm", hour 1..23, exactly two minute digits 00..59.
bool IsTimeOfDay(const QString& text);
// "c:" or a share "\\server\share[\]" whose server and share start with a letter.
bool IsDriveSpec(const QString& text);
// count / pageSize raised to a whole number; 1 when that is 0. A page size of 0 raises 11.
int PageCount(long long count, long long pageSize);
// One CSV line to a "|"-separated line; commas inside quoted fields survive, quotes go.
QString CsvLineToBarList(const QString& line, const QString& separator = QStringLiteral(","));
// Fills values (sized by the caller) field by field, trimmed and without double quotes; stops
// after the last field or when values is full, leaving the other elements as they were.
void SplitLineToArray(const QString& separator, bool isCsv, const QString& line,
                      QStringList& values);

// ---- Files and paths -------------------------------------------------------------------------

bool PathExists(const QString& path);
QString JoinPath(const QString& folder, const QString& fileName);
QString ParentFolder(const QString& path);
QString FileNameOfPath(const QString& path);
// True when path1 is missing, or path2 exists and was modified at least minutes (when given)
// or days (counted in day boundaries) after path1.
bool IsFileOlder(const QString& path1, const QString& path2, std::optional<int> days = {},
                 std::optional<int> minutes = {});
// False when path is missing; else the whole file into text (one final CR LF removed).
bool ReadWholeTextFile(const QString& path, QString& text);
// Copies a file keeping its modification time; a second way is tried when the first fails
// (and raises its error when that fails too). True only when the first way worked.
bool CopyOneFile(const QString& source, const QString& target, bool failIfExists);
bool CopyFileVerified(const QString& source, const QString& target, int hours = 0,
                      bool onlyIfNewer = false, bool missingIsFailure = false);

// ---- System, forms, printers -----------------------------------------------------------------

// The system's text for an error number; "Error not found." when there is none.
QString SystemErrorText(int number);
QString WindowsVersionName();
QString VersionString();

// Where the program's own files are: the frame fills these at start-up from its context.
// Empty fields fall back to the running executable's folder and file and the components folder.
struct SharedProgramPaths {
    QString OprtvAppPath;  // with a trailing "/"
    QString PrgrmPath;     // the program file
    QString WinSysPath;    // components folder with a trailing "/"
};
SharedProgramPaths& SharedPaths();
QString OperativeFolder();
QString ProgramFilePath();
QString SystemFolderPath();

// Shows form (modally when asked); one already showing is brought to the front.
void ShowForm(QWidget* form, bool modal = false);
bool IsFormShowing(const QWidget* form);
bool SetFocusSafely(QWidget* control);
void SelectAllText(QLineEdit* box, bool focus = false);
void SelectAllText(QTextEdit* box, bool focus = false);
// The program's current printer (created on first use).
QPrinter& CurrentPrinter();
// Sets the copies of printer (the current printer when null); errors are ignored.
void SetPrinterCopies(int number, QPrinter* printer = nullptr);
bool IsFoundInListControl(const QListWidget* list, const QString& text, int& index);
bool IsFoundInListControl(const QComboBox* list, const QString& text, int& index);
// A notice for a host's message window; here a plain message box with title and message.
QVariant ForwardNotice(const QString& message, int number, const QString& title,
                       const QString& key, const QVariant& value1 = QVariant(),
                       const QVariant& value2 = QVariant(), bool flag = false, int int1 = 0,
                       int int2 = 0);

// ---- Host placeholders and ending the program --------------------------------------------------

// Values only a hosting application sets; this program never sets them.
struct HostState {
    bool AppActive = false;
    QWidget* MainWindow = nullptr;
};
HostState& Host();

// Owner of the error reporter's pickers: no window here.
QWidget* HostMainWindow();
// Close-down hook: ends the program at once.
void HostEndHook(bool flag = false);
// Demands to other stations, opening an address and similar: nothing here.
void HostAction();
void HostAction(const QVariant& a);
void HostAction(const QVariant& a, const QVariant& b);
void HostAction(const QVariant& a, const QVariant& b, const QVariant& c);

// Ends the program at once. Tests install a hook to observe it (null restores the real end).
using EndProgramHook = std::function<void()>;
void SetEndProgramHook(EndProgramHook hook);
void EndProgram();

}  // namespace lw
