// The one error type of the program: a classic error number (53 file not found, 70
// permission denied, 76 path not found, 7 out of memory, 482 printer error, 521 clipboard
// locked, 12031 internet, 32026 mail, ...), its description and where it came from.
#pragma once

#include <QFileDevice>
#include <QString>
#include <stdexcept>

namespace lw {

class LwError : public std::runtime_error {
public:
    explicit LwError(int number, const QString& description = QString(),
                     const QString& source = QString());

    int Number() const { return number_; }
    // The description given, else the standard text of the number.
    QString Description() const { return description_; }
    QString Source() const { return source_; }

private:
    int number_;
    QString description_;
    QString source_;
};

// The standard run-time message of a classic error number ("File not found" for 53,
// "Permission denied" for 70, ...); "Application-defined or object-defined error" for
// numbers without one.
QString ClassicErrorText(int number);

// Classic number for an errno value (ENOENT 53, EACCES/EPERM 70, ENOTDIR 76, ENOMEM 7,
// ENOSPC 61, EEXIST 58, EROFS 75, ...; anything else 75 "Path/File access error").
int ClassicNumberFromErrno(int err);
LwError ErrorFromErrno(int err, const QString& source = QString());
// Any failure as the program's error: an LwError as it is, out of memory as 7, anything else
// as 51 (internal error) with its own words.
LwError ToLwError(const std::exception& e);

// Classic number for a failed QFile operation.
LwError ErrorFromFile(const QFileDevice& file, const QString& source = QString());

}  // namespace lw
