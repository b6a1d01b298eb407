// The start-up context: the program's folder, the full names of every data and support file,
// the frame's size and the catalogue's date. Written by start-up, read everywhere.
#pragma once

#include <QDate>
#include <QString>

class QWidget;

namespace lw {

struct StartupContext {
    QString OprtvAppPath;    // operative folder, always ending in "/"
    QString PrgrmPath;       // OprtvAppPath + "Lookwise" (the program file)
    QString ModelsPath;
    QString PartsPath;
    QString TypesPath;
    QString BrandsPath;
    QString LwUpdatePath;
    QString DstrbtrPrcPath;
    QString ScrnMsgCntPath;  // the screen-reminder counter file
    QString WinSysPath;      // the components folder + "/"
    int FrameWdth = 0;       // twips
    int FrameHght = 0;       // twips
    QDate DataDate;
    short DlgBrdrHght = 0;   // twips
};

StartupContext& Ctx();
void ResetStartupContext();

// The operative folder for a program started from exeFolder (no trailing "/", "/" at the
// root): the development folder of the build maps to its data folder; otherwise the folder
// itself with one trailing "/".
QString OperativeFolderFor(const QString& exeFolder);
QString OperativeFolderFor(const QString& exeFolder, const QString& devFolder,
                           const QString& devDataFolder);

// Sets every file path of the context from OprtvAppPath.
void SetContextPaths(const QString& oprtvAppPath);

// Caption height + 2 x fixed-dialog border thickness, in twips, from the style's metrics.
short WindowMetricsDlgBrdrHght(const QWidget* reference);

// Path of name inside folder, matching the name without regard to letter case as the
// classic file system did; an empty text when there is no such file.
QString FindFileNoCase(const QString& folder, const QString& name);

}  // namespace lw
