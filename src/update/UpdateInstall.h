// Installing a downloaded main update: explain the next steps, check the maker's signature,
// leave the hand-over file, start LookwiseUpdater (or the update itself when the updater is
// missing) and end the program at once so the update can replace its files.
#pragma once

#include <QString>

namespace lw {

// The folder an update unzips into unless told otherwise: the build's setting, "~" being the
// user's home.
QString DefaultUnzipFolder();

// The folder the update at updatePath will show in its "Unzip To" box: the one its maker built
// into it, read only from an update that carries the maker's signature, "~" being the user's
// home. DefaultUnzipFolder() for any other file.
QString UnzipFolderProposedBy(const QString& updatePath);

// Whether two texts name the same folder: a closing "/", "." and ".." do not count, and a link
// leads where it points. Case counts, as it does on this file system.
bool SameFolder(const QString& a, const QString& b);

// UnzipTarget is the caller's, kept for the run: set from the first non-empty UnzipToPath and
// named in the "change it" instruction from then on. Returns only when the program did not
// end (update missing, not verified, or an error already reported).
void InstallDownloadedUpdate(QString& UnzipTarget, const QString& UnzipToPath,
                             const QString& UnzipDefault);

}  // namespace lw
