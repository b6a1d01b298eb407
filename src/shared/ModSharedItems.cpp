#include "shared/ModSharedItems.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QWidget>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <fcntl.h>

#include "LwBuildSettings.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/SystemFolders.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/modWait.h"

namespace lw {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// Blanks only, as the classic trim: line breaks and tabs stay.
QString LTrimBlanks(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' ')) ++i;
    return s.mid(i);
}
QString RTrimBlanks(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    return s.left(n);
}

// Boundaries crossed between two moments, as the classic date difference counts them.
qint64 FloorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
qint64 MinuteBoundaries(const QDateTime& from, const QDateTime& to) {
    return FloorDiv(to.toSecsSinceEpoch(), 60) - FloorDiv(from.toSecsSinceEpoch(), 60);
}
qint64 HourBoundaries(const QDateTime& from, const QDateTime& to) {
    // Local clock hours: whole-hour offsets make this the same as counting in UTC, except
    // for the rare half-hour zones, where local hours are what the user sees.
    const qint64 f = FloorDiv(from.toSecsSinceEpoch() + from.offsetFromUtc(), 3600);
    const qint64 t = FloorDiv(to.toSecsSinceEpoch() + to.offsetFromUtc(), 3600);
    return t - f;
}

QDateTime ModifiedTime(const QString& path) {
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

// Gives target the source's modification time, as the platform copy of the classic system did.
void KeepModificationTime(const QString& source, const QString& target) {
    struct stat st {};
    if (::stat(QFile::encodeName(source).constData(), &st) != 0) return;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0);
}

bool SameFile(const QString& a, const QString& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(QFile::encodeName(a).constData(),
                                                  QFile::encodeName(b).constData(), ec);
    return !ec && same;
}

// The first way: write a temporary file beside the target and move it into place, so an
// existing target is never left half-written.
bool PlatformCopy(const QString& source, const QString& target, bool failIfExists) {
    if (!QFileInfo(source).isFile()) return false;
    const bool targetExists = QFileInfo::exists(target);
    if (targetExists && (failIfExists || SameFile(source, target))) return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QTemporaryFile out(QFileInfo(target).absolutePath() + "/.lwcopy-XXXXXX");
    out.setAutoRemove(true);
    if (!out.open()) return false;
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) break;
        if (out.write(buffer, n) != n) return false;
    }
    if (!out.flush()) return false;
    out.setPermissions(in.permissions());
    out.close();
    KeepModificationTime(source, out.fileName());
    if (::rename(QFile::encodeName(out.fileName()).constData(),
                 QFile::encodeName(target).constData()) != 0)
        return false;
    out.setAutoRemove(false);
    return true;
}

EndProgramHook& EndHook() {
    static EndProgramHook hook;
    return hook;
}

// Waits until a non-dialog window shown modally is hidden or gone.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget* w, QEventLoop* loop) : w_(w), loop_(loop) { w->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && (e->type() == QEvent::Hide || e->type() == QEvent::Close)) loop_->quit();
        return false;
    }

private:
    QWidget* w_;
    QEventLoop* loop_;
};

}  // namespace

QString TrimBlanks(const QString& s) { return LTrimBlanks(RTrimBlanks(s)); }

// ---- Text ----------------------------------------------------------------------------------

short FieldCount(const QString& text, const QString& separator) {
    if (separator.isEmpty()) return 1;
    int count = 1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (QStringView(text).mid(i, separator.size()).compare(separator, CI) == 0) ++count;
    return static_cast<short>(qMin(count, 32767));
}

QString NthField(const QString& text, const QString& separator, int n) {
    if (n < 1) return QString();
    if (separator.isEmpty()) return n == 1 ? text : QString();
    const QStringList fields = text.split(separator, Qt::KeepEmptyParts, CI);
    return n <= fields.size() ? fields[n - 1] : QString();
}

QString CmmaItm(QString& text, int n) {
    try {
        text = TrimBlanks(text);
        if (n < 1) return QString();
        const QStringList items = text.split(QLatin1Char(','));
        return n <= items.size() ? TrimBlanks(items[n - 1]) : QString();
    } catch (const LwError& e) {
        DoErrorMessage(e, QStringLiteral("ModSharedItems.CmmaItm"));
        return QString();
    }
}

QString ReplaceAll(const QString& text, const QString& find, const QString& replacement) {
    if (text.isNull()) return QStringLiteral("");
    if (find.isEmpty()) return text;
    QString out = text;
    return out.replace(find, replacement, CI);
}

void AppendText(QString& text, const QString& addition, bool replace, const QString& separator) {
    if (replace || TrimBlanks(text).isEmpty()) {
        text = addition;
        return;
    }
    if (TrimBlanks(addition).isEmpty()) return;
    if (separator.isEmpty())
        text = RTrimBlanks(text) + QStringLiteral("\r\n") + addition;
    else
        text += separator + addition;
}

short WordCount(const QString& text) {
    const QStringList words = TrimBlanks(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return static_cast<short>(qMin<qsizetype>(words.size(), 32767));
}

QString NthWord(const QString& text, int n) {
    if (n < 1) return QString();
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    const QStringList words = TrimBlanks(t).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return n <= words.size() ? words[n - 1] : QString();
}

QString TextBeforeBracket(const QString& text) {
    const QString t = TrimBlanks(text);
    const qsizetype pos = t.indexOf(QLatin1Char('['), 4);
    return pos < 0 ? t : TrimBlanks(t.left(pos));
}

QString TextInBrackets(const QString& text) {
    const qsizetype open = text.indexOf(QLatin1Char('['), 1);
    const qsizetype close = text.indexOf(QLatin1Char(']'), 1);
    if (open < 0 || close < 0 || open > close) return QString();
    return text.mid(open + 1, close - open - 1);
}

QString FixedWidthText(QString& text, int width, bool rightAligned) {
    if (width <= 0) return QString();
    try {
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        const QString t = TrimBlanks(text);
        const QString pad(width, QLatin1Char(' '));
        return rightAligned ? (pad + t).right(width) : (t + pad).left(width);
    } catch (...) {
        return QString(width, QLatin1Char(' '));
    }
}

bool StartsWithLetter(const QString& text) {
    if (text.isEmpty()) return false;
    const ushort c = text[0].unicode();
    return c >= 65 && c <= 122;
}

bool IsNumericText(const QString& value) {
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = value.trimmed();
    if (!number.match(t).hasMatch()) return false;
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(d);
}

bool IsWholeNumber(const QString& value) {
    if (!IsNumericText(value)) return false;
    const double d = QLocale::c().toDouble(value.trimmed());
    return d == std::trunc(d);
}

bool IsMoneyAmount(const QString& value) {
    if (!IsNumericText(value)) return false;
    const QString t = value.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    return dot < 0 || t.size() - dot - 1 <= 2;
}

bool IsValidEmailAddress(const QString& text) {
    QString t = text;
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0) t = t.left(comma);
    if (t.count(QLatin1Char('@')) != 1) return false;
    const qsizetype at = t.indexOf(QLatin1Char('@'));
    if (at == 0) return false;
    const QString domain = t.mid(at + 1);
    if (domain.size() <= 3 || !domain.contains(QLatin1Char('.'))) return false;
    for (const QString& label : domain.split(QLatin1Char('.')))
        if (label.isEmpty()) return false;
    return true;
}

bool IsTimeOfDay(const QString& text) {
    QString t = TrimBlanks(text);
    if (WordCount(t) != 1) return false;
    t.replace(QLatin1Char('.'), QLatin1Char(':'));
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    if (colon < 1 || colon > 2) return false;
    const QString hour = t.left(colon);
    const QString minute = t.mid(colon + 1);
    auto allDigits = [](const QString& s) {
        for (QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        return !s.isEmpty();
    };
    if (!allDigits(hour) || minute.size() != 2 || !allDigits(minute)) return false;
    const int h = hour.toInt();
    const int m = minute.toInt();
    return h >= 1 && h <= 23 && m >= 0 && m <= 59;
}

bool IsDriveSpec(const QString& text) {
    if (text.size() == 2 && StartsWithLetter(text) && text[1] == QLatin1Char(':')) return true;
    if (!text.startsWith(QStringLiteral("\\\\"))) return false;
    const QStringList fields = text.split(QLatin1Char('\\'));
    return (fields.size() == 4 || fields.size() == 5) && StartsWithLetter(fields[2]) &&
           StartsWithLetter(fields[3]);
}

int PageCount(long long count, long long pageSize) {
    if (pageSize == 0) throw LwError(11, QString(), QStringLiteral("PageCount"));
    long long pages = count / pageSize;
    if (count % pageSize != 0 && ((count < 0) == (pageSize < 0))) ++pages;
    if (pages == 0) pages = 1;
    return static_cast<int>(pages);
}

QString CsvLineToBarList(const QString& line, const QString& separator) {
    QString s = TrimBlanks(line);
    if (s.endsWith(QStringLiteral("\r\n"))) s.chop(2);
    if (s.endsWith(QLatin1Char('\n'))) s.chop(1);
    if (s.endsWith(QLatin1Char('\r'))) s.chop(1);
    if (separator.isEmpty()) return s;

    const QChar quote = QLatin1Char('"');
    bool addedLead = false;
    bool addedTrail = false;
    if (s.startsWith(quote)) {
        s = separator + s;
        addedLead = true;
    }
    if (s.endsWith(quote)) {
        s += separator;
        addedTrail = true;
    }
    const QString open = separator + quote;
    const QString close = quote + separator;
    qsizetype from = 0;
    bool firstPass = true;
    for (;;) {
        const qsizetype a = s.indexOf(open, from, CI);
        if (a < 0) break;
        const qsizetype b = s.indexOf(close, a + open.size(), CI);
        if (b < 0) break;
        QString inner = s.mid(a + open.size(), b - a - open.size());
        inner.replace(separator, QStringLiteral("^"), CI);
        const QString prefix = (firstPass && addedLead && a == 0) ? QString() : separator;
        s = s.left(a) + prefix + inner + separator + s.mid(b + close.size());
        // Resume at the closing separator: it may open the next quoted field.
        from = a + prefix.size() + inner.size();
        firstPass = false;
    }
    if (addedTrail && s.endsWith(separator, CI)) s.chop(separator.size());
    s.replace(separator, QStringLiteral("|"), CI);
    s.replace(QLatin1Char('^'), QLatin1Char(','));
    return s;
}

void SplitLineToArray(const QString& separator, bool isCsv, const QString& line,
                      QStringList& values) {
    QString s = line;
    QString sep = separator;
    if (isCsv) {
        s = CsvLineToBarList(line, separator);
        sep = QStringLiteral("|");
    }
    qsizetype pos = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const qsizetype next = sep.isEmpty() ? -1 : s.indexOf(sep, pos, CI);
        const QString field = next < 0 ? s.mid(pos) : s.mid(pos, next - pos);
        values[i] = TrimBlanks(field).remove(QLatin1Char('"'));
        if (next < 0) break;
        pos = next + sep.size();
    }
}

// ---- Files and paths -------------------------------------------------------------------------

bool PathExists(const QString& path) {
    try {
        return !path.isEmpty() && QFileInfo::exists(path);
    } catch (...) {
        return false;
    }
}

QString JoinPath(const QString& folder, const QString& fileName) {
    if (folder.endsWith(QLatin1Char('/'))) return folder + fileName;
    return folder + QLatin1Char('/') + fileName;
}

QString ParentFolder(const QString& path) {
    const qsizetype i = path.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? path : path.left(i);
}

QString FileNameOfPath(const QString& path) {
    const qsizetype i = path.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? path : path.mid(i + 1);
}

bool IsFileOlder(const QString& path1, const QString& path2, std::optional<int> days,
                 std::optional<int> minutes) {
    try {
        if (!PathExists(path1)) return true;
        if (!PathExists(path2)) return false;
        const QDateTime t1 = ModifiedTime(path1);
        const QDateTime t2 = ModifiedTime(path2);
        if (!t1.isValid() || !t2.isValid()) return false;
        if (minutes) return MinuteBoundaries(t1, t2) >= *minutes;
        return t1.date().daysTo(t2.date()) >= days.value_or(0);
    } catch (...) {
        return false;
    }
}

bool ReadWholeTextFile(const QString& path, QString& text) {
    if (!PathExists(path)) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw ErrorFromFile(f, QStringLiteral("ReadWholeTextFile"));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) throw ErrorFromFile(f, QStringLiteral("ReadWholeTextFile"));
    // Older files were written in the Windows code page; take those byte for byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(bytes);
    if (utf8.hasError()) decoded = QString::fromLatin1(bytes);
    if (decoded.size() > 2 && decoded.endsWith(QStringLiteral("\r\n"))) decoded.chop(2);
    text = decoded;
    return true;
}

bool CopyOneFile(const QString& source, const QString& target, bool failIfExists) {
    if (PlatformCopy(source, target, failIfExists)) return true;
    // The second way would overwrite; it must not undo the caller's fail-if-exists.
    if (failIfExists && QFileInfo::exists(target))
        throw LwError(58, QString(), QStringLiteral("CopyOneFile"));
    std::error_code ec;
    std::filesystem::copy_file(QFile::encodeName(source).constData(),
                               QFile::encodeName(target).constData(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) throw ErrorFromErrno(ec.value(), QStringLiteral("CopyOneFile"));
    KeepModificationTime(source, target);
    return false;
}

bool CopyFileVerified(const QString& source, const QString& target, int hours, bool onlyIfNewer,
                      bool missingIsFailure) {
    if (!PathExists(source)) return !missingIsFailure;
    const bool targetExists = PathExists(target);
    if (hours > 0 && targetExists && HourBoundaries(ModifiedTime(source), Now()) < hours)
        return !missingIsFailure;
    if (onlyIfNewer && targetExists &&
        MinuteBoundaries(ModifiedTime(target), ModifiedTime(source)) < 1)
        return !missingIsFailure;
    for (int attempt = 0; attempt < 6; ++attempt) {
        CopyOneFile(source, target, false);
        if (QFileInfo(target).size() == QFileInfo(source).size()) return true;
    }
    return false;
}

// ---- System, forms, printers -----------------------------------------------------------------

QString SystemErrorText(int number) {
    static const QString none = ClassicErrorText(-1);
    const QString classic = ClassicErrorText(number);
    if (classic != none) return classic.left(256);
    if (number > 0) {
        const QString sys = QString::fromLocal8Bit(std::strerror(number));
        if (!sys.startsWith(QStringLiteral("Unknown error"))) return sys.left(256);
    }
    return QStringLiteral("Error not found.");
}

QString WindowsVersionName() { return QSysInfo::prettyProductName(); }

QString VersionString() {
    return QStringLiteral("%1.%2.%3")
        .arg(lwbuild::VersionMajor)
        .arg(lwbuild::VersionMinor)
        .arg(lwbuild::VersionRevision);
}

SharedProgramPaths& SharedPaths() {
    static SharedProgramPaths paths;
    return paths;
}

QString OperativeFolder() {
    if (!SharedPaths().OprtvAppPath.isEmpty()) return SharedPaths().OprtvAppPath;
    return JoinPath(ExecutableFolder(), QString());
}

QString ProgramFilePath() {
    if (!SharedPaths().PrgrmPath.isEmpty()) return SharedPaths().PrgrmPath;
    return QCoreApplication::applicationFilePath();
}

QString SystemFolderPath() {
    if (!SharedPaths().WinSysPath.isEmpty()) return SharedPaths().WinSysPath;
    return JoinPath(ComponentsFolder(), QString());
}

bool IsFormShowing(const QWidget* form) {
    try {
        return form && form->isVisible();
    } catch (...) {
        return false;
    }
}

void ShowForm(QWidget* form, bool modal) {
    if (!form) return;
    QPointer<QWidget> guard(form);
    const QString name =
        form->objectName().isEmpty() ? QString::fromLatin1(form->metaObject()->className())
                                     : form->objectName();
    if (AppTitle == QStringLiteral("Tasklane") && Host().MainWindow &&
        Host().MainWindow->isMinimized())
        Host().MainWindow->showNormal();
    if (IsFormShowing(form)) {
        form->raise();
        form->activateWindow();
        return;
    }
    for (;;) {
        try {
            if (!guard) return;
            if (!modal) {
                form->show();
            } else if (auto* dialog = qobject_cast<QDialog*>(form)) {
                dialog->exec();
            } else {
                form->setWindowModality(Qt::ApplicationModal);
                QEventLoop loop;
                HideWatcher watcher(form, &loop);
                QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
                form->show();
                if (guard && form->isVisible()) loop.exec();
                if (guard) form->removeEventFilter(&watcher);
            }
            return;
        } catch (const LwError& e) {
            // Another modal window is open: wait for it to go, then try again.
            if (e.Number() == 401) {
                SleepX(1);
                QCoreApplication::processEvents();
                continue;
            }
            DoErrorMessage(e, QStringLiteral("ModSharedItems.ShowForm"), std::nullopt,
                           QStringLiteral("This was while attempting to load ") + name +
                               QStringLiteral("."));
            return;
        }
    }
}

bool SetFocusSafely(QWidget* control) {
    if (!control || !control->isVisible() || !control->isEnabled()) return false;
    if (Host().MainWindow && Host().MainWindow->isMinimized()) return false;
    if (!Host().AppActive) return false;
    control->setFocus();
    return true;
}

void SelectAllText(QLineEdit* box, bool focus) {
    if (!box) return;
    if (focus) SetFocusSafely(box);
    box->selectAll();
}

void SelectAllText(QTextEdit* box, bool focus) {
    if (!box) return;
    if (focus) SetFocusSafely(box);
    box->selectAll();
}

QPrinter& CurrentPrinter() {
    // Never destroyed: printing may still be going on while the program ends.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

void SetPrinterCopies(int number, QPrinter* printer) {
    try {
        if (number < 1) return;
        (printer ? *printer : CurrentPrinter()).setCopyCount(number);
    } catch (...) {
    }
}

namespace {
template <typename Count, typename Item>
bool FindInList(const QString& text, int& index, Count count, Item item) {
    const QString wanted = TrimBlanks(text);
    for (int i = 0; i < count(); ++i) {
        if (TrimBlanks(item(i)).compare(wanted, CI) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}
}  // namespace

bool IsFoundInListControl(const QListWidget* list, const QString& text, int& index) {
    if (!list) {
        DoErrorMessage(LwError(91), QStringLiteral("ModSharedItems.IsFoundInListControl"));
        return false;
    }
    return FindInList(
        text, index, [&] { return list->count(); },
        [&](int i) { return list->item(i) ? list->item(i)->text() : QString(); });
}

bool IsFoundInListControl(const QComboBox* list, const QString& text, int& index) {
    if (!list) {
        DoErrorMessage(LwError(91), QStringLiteral("ModSharedItems.IsFoundInListControl"));
        return false;
    }
    return FindInList(
        text, index, [&] { return list->count(); }, [&](int i) { return list->itemText(i); });
}

QVariant ForwardNotice(const QString& message, int number, const QString& title,
                       const QString& key, const QVariant& value1, const QVariant& value2,
                       bool flag, int int1, int int2) {
    Q_UNUSED(number);
    Q_UNUSED(key);
    Q_UNUSED(value1);
    Q_UNUSED(value2);
    Q_UNUSED(flag);
    Q_UNUSED(int1);
    Q_UNUSED(int2);
    // No host message window here: a plain box says it.
    MsgBox(message, vbOKOnly, title);
    return QVariant();
}

// ---- Host placeholders and ending the program --------------------------------------------------

HostState& Host() {
    static HostState state;
    return state;
}

QWidget* HostMainWindow() { return nullptr; }

void HostEndHook(bool flag) {
    Q_UNUSED(flag);
    EndProgram();
}

void HostAction() {}
void HostAction(const QVariant&) {}
void HostAction(const QVariant&, const QVariant&) {}
void HostAction(const QVariant&, const QVariant&, const QVariant&) {}

void SetEndProgramHook(EndProgramHook hook) { EndHook() = std::move(hook); }

void EndProgram() {
    if (EndHook()) {
        EndHook()();
        return;
    }
    std::exit(0);
}

}  // namespace lw
