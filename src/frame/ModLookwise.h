// Start-up's helpers: the operative folder, the file paths, window metrics.
#pragma once

#include <QString>

#include "shared/StartupContext.h"

class QWidget;

namespace lw {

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
