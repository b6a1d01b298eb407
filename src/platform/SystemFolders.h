// Folders the operating system would supply. The classic system folder, where run-time
// component files are put, is a per-user components folder here.
#pragma once

#include <QString>

namespace lw {

// The components folder without a trailing "/": the build setting when given, else
// <data home>/Lookwise/components. Created on first use.
QString ComponentsFolder();
// Tests point it elsewhere ("" returns to the default).
void SetComponentsFolder(const QString& folder);

// Folder of the running executable, without a trailing "/" (but "/" itself at the root).
QString ExecutableFolder();
void SetExecutableFolder(const QString& folder);  // for tests; "" returns to the real one

}  // namespace lw
