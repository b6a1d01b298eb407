// lwinstalltrigger FOLDER [standard]: installs the update that lies in FOLDER (the program's
// folder) as the update window does after a finished download, with the real message boxes.
// Every box is also written to standard output ("BOX title", the text, "END"), so a test can
// read what the user was told. Ends with code 3 when the install step returned, that is when
// the program would have gone on running; the install step itself ends the process otherwise.
#include <QApplication>
#include <cstdio>
#include <memory>

#include "frame/ModLookwise.h"
#include "frame/ProgramHooks.h"
#include "platform/Prompt.h"
#include "update/UpdateInstall.h"

namespace {
class EchoingPrompt : public lw::QtPrompt {
public:
    int MsgBox(const QString& text, int style, const QString& title) override {
        std::printf("BOX %s\n%s\nEND\n", qPrintable(title), qPrintable(text));
        std::fflush(stdout);
        return lw::QtPrompt::MsgBox(text, style, title);
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lookwise");
    if (argc < 2) {
        std::fprintf(stderr, "usage: lwinstalltrigger FOLDER [standard]\n");
        return 64;
    }
    lw::InstallProgramHooks();
    lw::SetPrompt(std::make_unique<EchoingPrompt>());
    QString folder = QString::fromLocal8Bit(argv[1]);
    if (!folder.endsWith('/')) folder += '/';
    lw::SetContextPaths(folder);
    QString unzipTarget;
    // "standard": the update offered without matching prices, so no folder is named.
    if (argc > 2 && QByteArray(argv[2]) == "standard")
        lw::InstallDownloadedUpdate(unzipTarget, QString(), QString());
    else
        lw::InstallDownloadedUpdate(unzipTarget, folder, lw::DefaultUnzipFolder());
    std::printf("RETURNED\n");
    return 3;
}
