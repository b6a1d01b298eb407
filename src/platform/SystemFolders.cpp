#include "platform/SystemFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "LwBuildSettings.h"

namespace lw {

namespace {
QString& ComponentsOverride() {
    static QString folder;
    return folder;
}
QString& ExeOverride() {
    static QString folder;
    return folder;
}
}  // namespace

QString ComponentsFolder() {
    QString folder = ComponentsOverride();
    if (folder.isEmpty()) folder = QString::fromUtf8(lwbuild::ComponentsDir);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 "/Lookwise/components";
    QDir().mkpath(folder);
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}

void SetComponentsFolder(const QString& folder) { ComponentsOverride() = folder; }

QString ExecutableFolder() {
    if (!ExeOverride().isEmpty()) return ExeOverride();
    return QCoreApplication::applicationDirPath();
}

void SetExecutableFolder(const QString& folder) { ExeOverride() = folder; }

}  // namespace lw
