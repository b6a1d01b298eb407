#include "shared/LwError.h"

#include <new>

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace lw {

LwError::LwError(int number, const QString& description, const QString& source)
    : std::runtime_error(
          (description.isEmpty() ? ClassicErrorText(number) : description).toStdString()),
      number_(number),
      description_(description.isEmpty() ? ClassicErrorText(number) : description),
      source_(source) {}

QString ClassicErrorText(int number) {
    switch (number) {
        case 3: return QStringLiteral("Return without GoSub");
        case 5: return QStringLiteral("Invalid procedure call or argument");
        case 6: return QStringLiteral("Overflow");
        case 7: return QStringLiteral("Out of memory");
        case 9: return QStringLiteral("Subscript out of range");
        case 11: return QStringLiteral("Division by zero");
        case 13: return QStringLiteral("Type mismatch");
        case 48: return QStringLiteral("Error in loading DLL");
        case 52: return QStringLiteral("Bad file name or number");
        case 53: return QStringLiteral("File not found");
        case 54: return QStringLiteral("Bad file mode");
        case 55: return QStringLiteral("File already open");
        case 57: return QStringLiteral("Device I/O error");
        case 58: return QStringLiteral("File already exists");
        case 61: return QStringLiteral("Disk full");
        case 62: return QStringLiteral("Input past end of file");
        case 67: return QStringLiteral("Too many files");
        case 68: return QStringLiteral("Device unavailable");
        case 70: return QStringLiteral("Permission denied");
        case 71: return QStringLiteral("Disk not ready");
        case 75: return QStringLiteral("Path/File access error");
        case 76: return QStringLiteral("Path not found");
        case 91: return QStringLiteral("Object variable or With block variable not set");
        case 339: return QStringLiteral("Component not correctly registered or a file is missing");
        case 380: return QStringLiteral("Invalid property value");
        case 401: return QStringLiteral("Can't show non-modal form when modal form is displayed");
        case 429: return QStringLiteral("ActiveX component can't create object");
        case 480: return QStringLiteral("Can't create AutoRedraw image");
        case 482: return QStringLiteral("Printer error");
        case 484: return QStringLiteral("Problem getting printer information from the system. Make sure the printer is set up correctly");
        case 521: return QStringLiteral("Can't open Clipboard");
        case 12031: return QStringLiteral("The connection with the server was reset");
        case 32026: return QStringLiteral("Not supported");
        default: return QStringLiteral("Application-defined or object-defined error");
    }
}

int ClassicNumberFromErrno(int err) {
    switch (err) {
        case ENOENT: return 53;
        case EACCES:
        case EPERM: return 70;
        case ENOTDIR: return 76;
        case ENOMEM: return 7;
        case ENOSPC:
        case EDQUOT: return 61;
        case EEXIST: return 58;
        case EMFILE:
        case ENFILE: return 67;
        case EIO: return 57;
        case EBUSY: return 70;
        default: return 75;
    }
}

LwError ErrorFromErrno(int err, const QString& source) {
    const int number = ClassicNumberFromErrno(err);
    // Keep the classic text for the numbers users recognise; say what the system said for the rest.
    QString text = ClassicErrorText(number);
    if (number == 75) text += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(err)) + ')';
    return LwError(number, text, source);
}

LwError ToLwError(const std::exception& e) {
    if (auto* lw = dynamic_cast<const LwError*>(&e)) return *lw;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return LwError(7);
    return LwError(51, QString::fromLocal8Bit(e.what()));
}

LwError ErrorFromFile(const QFileDevice& file, const QString& source) {
    switch (file.error()) {
        case QFileDevice::OpenError:
            if (!QFileInfo::exists(file.fileName())) return LwError(53, QString(), source);
            return LwError(70, QString(), source);
        case QFileDevice::PermissionsError: return LwError(70, QString(), source);
        case QFileDevice::ResourceError: return LwError(61, QString(), source);
        case QFileDevice::ReadError:
        case QFileDevice::WriteError: return LwError(57, QString(), source);
        default: return LwError(75, file.errorString(), source);
    }
}

}  // namespace lw
