#include "mail/modGetDefaultMailClient.h"

#include <QProcess>
#include <QStandardPaths>

namespace lw {

QString GetDefaultMailClient() {
    const QString none = QStringLiteral("None");
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty()) return none;

    QProcess query;
    query.setProgram(program);
    query.setArguments({QStringLiteral("query"), QStringLiteral("default"),
                        QStringLiteral("x-scheme-handler/mailto")});
    query.setStandardInputFile(QProcess::nullDevice());
    query.start();
    if (!query.waitForStarted(5000)) return none;
    if (!query.waitForFinished(10000)) {
        query.kill();
        query.waitForFinished(1000);
        return none;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return none;

    QString name = QString::fromLocal8Bit(query.readAllStandardOutput());
    const qsizetype nul = name.indexOf(QChar(0));
    if (nul >= 0) name.truncate(nul);
    name = name.section(QLatin1Char('\n'), 0, 0).trimmed().left(260);
    return name.isEmpty() ? none : name;
}

}  // namespace lw
