// The updater's only window: never shown, it holds the 300 ms timer whose first tick runs the
// downloaded update, waits for it, and starts Lookwise again from the same folder.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

namespace lwupdater {

enum class Icon { Information, Exclamation, None };

// What the updater asks of the world; tests replace the message box.
struct UpdaterOutside {
    // A message box with OK only.
    std::function<void(const QString& text, const QString& title, Icon icon)> Say;
    // Runs program in folder and waits until it ends: its exit code (-1 when it crashed), or
    // nullopt when it could not be started.
    std::function<std::optional<int>(const QString& program, const QString& folder)> RunAndWait;
    // Starts program in folder and returns at once; false when it could not be started.
    std::function<bool(const QString& program, const QString& folder)> Start;
    // The maker's public key that the update must be signed with.
    std::string PublicKey;
};

// Message boxes, processes and the key of this build.
UpdaterOutside RealOutside();

// The whole work of the first tick for an updater lying in ownFolder (no trailing "/").
void RunUpdate(const QString& ownFolder, const UpdaterOutside& outside);

class frmLookwiseUpdater : public QWidget {
public:
    explicit frmLookwiseUpdater(UpdaterOutside outside = RealOutside());

private:
    void Timer1_Timer();

    UpdaterOutside outside_;
    QTimer Timer1;
};

}  // namespace lwupdater
