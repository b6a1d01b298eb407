// Real parts for update tests: key pairs made with minisign, files signed with minisign and
// given the signature trailer, tar archives written with libarchive (entries of every kind,
// including the ones an update must refuse), self-extracting updates assembled from them, the
// built programs, and folder snapshots to prove what changed on disk.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lwtest {

// The built programs and scripts.
QString LwsfxProgram();
QString UpdaterProgram();
QString LookwiseProgram();
QString LwcatProgram();
QString MakeUpdateScript();

// The secret key whose public half is built into the programs; empty when the build trusts a
// maker's key (tests that must sign as the maker then skip).
QString DevSecretKey();
inline constexpr char kNoDevKey[] =
    "this build trusts a maker's key, whose secret half the tests do not have";

bool HaveProgram(const QString& name);

struct KeyPair {
    QString publicFile;
    QString secretFile;
    std::string publicText;  // the .pub file's text
};
// A password-less key pair made with `minisign -G` in folder.
std::optional<KeyPair> MakeKeyPair(const QString& folder, const QString& name);

// Signs content with `minisign -S` and writes content + signature + trailer to out.
// extraArgs go to minisign (for instance "-t" and a trusted comment, or "-l").
bool SignInto(const QByteArray& content, const QString& secretKey, const QString& out,
              const QStringList& extraArgs = {});

struct TarEntry {
    enum Kind { File, Folder, Symlink, Hardlink, CharDevice, Fifo };
    TarEntry(std::string n, Kind k = File, QByteArray d = {}, std::string t = {})
        : name(std::move(n)), kind(k), data(std::move(d)), target(std::move(t)) {}
    std::string name;
    Kind kind = File;
    QByteArray data;
    std::string target;  // links
    int perm = 0644;
    long long mtime = 1700000000;
};
// A tar archive holding exactly these entries, gzipped when asked.
QByteArray MakeTar(const std::vector<TarEntry>& entries, bool gzip = true);

// A self-extracting update around archive, signed with secretKey into out (made runnable).
bool MakeSfx(const QByteArray& archive, const QString& defaultFolder, const QString& secretKey,
             const QString& out);

struct RunResult {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};
RunResult Run(const QString& program, const QStringList& args, int timeoutMs = 60000,
              const QString& workDir = QString(),
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

QByteArray ReadAll(const QString& path);
bool WriteAll(const QString& path, const QByteArray& data);
// Sets a file's modification time (seconds since the epoch).
bool SetModified(const QString& path, long long seconds);

// Every entry under folder, by relative path: a file's content, "<folder>" or "-> target".
std::map<QString, QByteArray> Snapshot(const QString& folder);

// A shell script that appends a line to a log file and, with extra shell lines, does more.
QByteArray Script(const QString& body);

}  // namespace lwtest
