// Makes sure one run-time component file sits in the system (components) folder: copies the
// copy that an update delivered into the program folder, and explains what to do when that
// is impossible or the file is missing.
#pragma once

#include <QString>
#include <functional>

namespace lw {

// True when the component is in place, or the user has been told how things stand; false
// when the copy into the system folder failed or the routine itself failed.
bool ManageRunTimeAddOns(const QString& ComponentFile, bool TalkToUser = false,
                         bool EvenIfPresent = false, bool RegisterAfterCopy = false);

// Settings of a hosting installation; this program configures none.
struct RunTimeAddOnsState {
    QString SharedComponentsFolder;  // without a trailing "/"; empty: none
};
RunTimeAddOnsState& AddOnsState();

// Components need no registration on this platform: the registration command is handed to
// this hook, which does nothing unless a test installs a recorder. Null restores the default.
using ComponentRegistrar = std::function<void(const QString& command)>;
void SetComponentRegistrar(ComponentRegistrar registrar);

}  // namespace lw
