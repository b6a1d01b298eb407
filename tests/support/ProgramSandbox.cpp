#include "support/ProgramSandbox.h"

#include <QFile>

#include "catalogue/modLwInTl.h"
#include "frame/MDILookwise.h"
#include "frame/ModLookwise.h"
#include "frame/ProgramHooks.h"
#include "platform/SystemFolders.h"
#include "shared/UpdateValues.h"

namespace lwtest {

namespace {
void Write(const QString& path, const QByteArray& content) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
}
}  // namespace

ProgramSandbox::ProgramSandbox(bool quiet) {
    lw::ResetStartupContext();
    lw::ResetUpdateValues();
    lw::CloseCatalogue();
    lw::InstallProgramHooks();
    lw::SetExecutableFolder(program_.path());
    lw::SetComponentsFolder(components_.path());
    lw::MDILookwise::SetProgramEnder([this](int code) { endedWith = code; });
    if (quiet) {
        Write(components_.filePath("MSMAPI32.OCX"), "component");
        Write(components_.filePath("Keysta32.OCX"), "component");
        Write(program_.filePath("ScrnMsgCnt"), "5\r\n");
    }
}

ProgramSandbox::~ProgramSandbox() {
    lw::CloseCatalogue();
    lw::SetExecutableFolder(QString());
    lw::MDILookwise::SetProgramEnder(nullptr);
}

}  // namespace lwtest
