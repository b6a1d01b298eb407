#include "frame/ModLookwise.h"

#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QWidget>
#include <cmath>

#include "LwBuildSettings.h"
#include "shared/Twips.h"

namespace lw {

namespace {
QString WithSlash(QString folder) {
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}
}  // namespace

QString OperativeFolderFor(const QString& exeFolder) {
    return OperativeFolderFor(exeFolder, QString::fromUtf8(lwbuild::DevFolder),
                              QString::fromUtf8(lwbuild::DevDataFolder));
}

QString OperativeFolderFor(const QString& exeFolder, const QString& dev, const QString& devData) {
    if (!dev.isEmpty() && !devData.isEmpty() &&
        QDir::cleanPath(exeFolder).compare(QDir::cleanPath(dev), Qt::CaseInsensitive) == 0)
        return WithSlash(devData);
    // A program at the root gets "/", never "//".
    return WithSlash(exeFolder);
}

void SetContextPaths(const QString& oprtvAppPath) {
    StartupContext& c = Ctx();
    c.OprtvAppPath = oprtvAppPath;
    c.PrgrmPath = oprtvAppPath + "Lookwise";
    c.ModelsPath = oprtvAppPath + "Models";
    c.PartsPath = oprtvAppPath + "Parts";
    c.TypesPath = oprtvAppPath + "Types";
    c.BrandsPath = oprtvAppPath + "Brands";
    c.LwUpdatePath = oprtvAppPath + "LwUpdate.Exe";
    c.DstrbtrPrcPath = oprtvAppPath + "Dstrbtr.Prc";
    c.ScrnMsgCntPath = oprtvAppPath + "ScrnMsgCnt";
}

short WindowMetricsDlgBrdrHght(const QWidget* reference) {
    const QStyle* style = reference ? reference->style() : nullptr;
    if (!style) return 0;
    const int caption = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, reference);
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, reference);
    return static_cast<short>(std::lround(PxToTwips(caption + 2 * border)));
}

QString FindFileNoCase(const QString& folder, const QString& name) {
    QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo(exact).isFile()) return exact;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    return QString();
}

}  // namespace lw
