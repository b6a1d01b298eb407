// lwsfx: a self-extracting update. Without arguments it shows the "Unzip To" window;
// `lwsfx --to DIR` unpacks into DIR without a window. Either way the maker's signature on this
// very file is checked before a byte is unpacked.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <string>

#include "LwBuildSettings.h"
#include "lwsfx/SafeUnpack.h"
#include "lwsfx/SfxPayload.h"
#include "lwsfx/SfxWindow.h"
#include "signature/UpdateSignature.h"

namespace {

enum Exit { kUnzipped = 0, kRefused = 1, kFailed = 2, kUsage = 64 };

const char kUsageText[] =
    "usage: %s            show the Unzip To window\n"
    "       %s --to DIR   unpack into DIR without a window\n";

// The update's own file, opened once: what is checked is what is unpacked.
int OpenSelf(std::string& error) {
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) error = std::string("its file cannot be opened (") + std::strerror(errno) + ")";
    return fd;
}

bool CheckSelf(int fd, lwsfx::SfxPayload& payload, std::string& error) {
    const lwsig::Verdict v = lwsig::VerifyFile(fd, lwbuild::SigningPublicKey);
    if (!v.Ok()) {
        error = v.reason;
        return false;
    }
    return lwsfx::ReadSfxPayload(fd, v.contentLength, payload, error);
}

int Unattended(const char* folderArg) {
    std::string error;
    const int fd = OpenSelf(error);
    lwsfx::SfxPayload payload;
    if (fd < 0 || !CheckSelf(fd, payload, error)) {
        std::fprintf(stderr, "lwsfx: this update cannot be unpacked: %s.\n", error.c_str());
        return kRefused;
    }
    const QString folder = QFile::decodeName(folderArg);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        std::fprintf(stderr, "lwsfx: '%s' is not a folder.\n", folderArg);
        return kFailed;
    }
    if (!info.exists() && !QDir().mkpath(folder)) {
        std::fprintf(stderr, "lwsfx: the folder '%s' cannot be made.\n", folderArg);
        return kFailed;
    }
    const lwsfx::UnpackResult r =
        lwsfx::UnpackArchive(fd, payload.archiveOffset, payload.archiveLength, folderArg);
    ::close(fd);
    if (!r.Ok()) {
        std::fprintf(stderr, "lwsfx: %s\n", r.message.c_str());
        return kFailed;
    }
    std::printf("%s unzipped into '%s'; %d replaced.\n",
                qPrintable(lwsfx::FilesText(r.filesWritten)), folderArg, r.filesReplaced);
    return kUnzipped;
}

int Windowed(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string error;
    const int fd = OpenSelf(error);
    lwsfx::SfxPayload payload;
    if (fd < 0 || !CheckSelf(fd, payload, error)) {
        QMessageBox box(QMessageBox::Critical, lwsfx::kSfxTitle, QString(), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);  // the reason names paths from the archive
        box.setText(QStringLiteral("This update cannot be unpacked: %1.").arg(QString::fromStdString(error)));
        box.exec();
        return kRefused;
    }
    lwsfx::SfxWindow window(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), fd,
                            payload);
    window.show();
    window.raise();
    window.activateWindow();
    window.exec();
    ::close(fd);
    return window.Unzipped() ? kUnzipped : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) return Windowed(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--to") == 0 && argv[2][0] != '\0')
        return Unattended(argv[2]);
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    std::fprintf(help ? stdout : stderr, kUsageText, argv[0], argv[0]);
    return help ? 0 : kUsage;
}
