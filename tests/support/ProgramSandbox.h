// A program folder and a components folder of the test's own, with the start-up context,
// the catalogue and the program's hooks reset, and ending the program recorded instead of
// done. A quiet sandbox also puts both run-time components in place and uses up the screen
// reminders, so start-up shows nothing unless a test asks for it.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <string>

namespace lwtest {

class ProgramSandbox {
public:
    explicit ProgramSandbox(bool quiet = true);
    ~ProgramSandbox();
    ProgramSandbox(const ProgramSandbox&) = delete;
    ProgramSandbox& operator=(const ProgramSandbox&) = delete;

    QString Program() const { return program_.path(); }
    QString Components() const { return components_.path(); }
    std::string ProgramDir() const { return program_.path().toStdString(); }
    QString ProgramFile(const QString& name) const { return program_.filePath(name); }

    // How the program was ended, if it was.
    std::optional<int> endedWith;

private:
    QTemporaryDir program_;
    QTemporaryDir components_;
};

}  // namespace lwtest
