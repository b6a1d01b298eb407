/*
 * Helpers that build and inspect real update material for tests. Run starts a program, closes its
 * input and collects its exit status and output within a time limit, and the minisign calls go
 * through it. SignInto signs content and appends the signature, its length and a marker. MakeSfx
 * builds on it by putting the lwsfx program, the archive and the default folder in front of a
 * second trailer. MakeTar writes entries of every kind into memory with libarchive, and Snapshot
 * records a folder tree so a test can compare it before and after.
 */
#include "support/UpdateFixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utime.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace lwtest {

// The paths are compiled in from build macros.
QString LwsfxProgram() { return QStringLiteral(LW_LWSFX_PATH); }
QString UpdaterProgram() { return QStringLiteral(LW_UPDATER_PATH); }
QString LookwiseProgram() { return QStringLiteral(LW_LOOKWISE_PATH); }
QString LwcatProgram() { return QStringLiteral(LW_LWCAT_PATH); }
QString MakeUpdateScript() { return QStringLiteral(LW_SOURCE_DIR "/scripts/make-update"); }
QString DevSecretKey() { return QStringLiteral(LW_DEV_SIGNING_KEY_FILE); }

bool HaveProgram(const QString& name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

RunResult Run(const QString& program, const QStringList& args, int timeoutMs,
              const QString& workDir, const QProcessEnvironment& env) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessEnvironment(env);
    // An empty workDir leaves the child in the caller's current folder.
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start();
    RunResult r;
    // If the start fails, finished stays false and exitCode stays -1, and err holds Qt's reason.
    if (!p.waitForStarted(10000)) {
        r.err = p.errorString();
        return r;
    }
    // Closing input means a child that reads stdin sees end of file instead of waiting forever.
    p.closeWriteChannel();
    // On timeout the child is killed and given up to 5 seconds to end, and "timed out" is reported
    // with finished false.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("timed out");
        return r;
    }
    // A crash leaves finished false, although the exit code and output are still collected.
    r.finished = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

std::optional<KeyPair> MakeKeyPair(const QString& folder, const QString& name) {
    KeyPair k;
    k.publicFile = folder + "/" + name + ".pub";
    k.secretFile = folder + "/" + name + ".key";
    // -G makes a key pair, -W skips the password, and -f overwrites existing files.
    const RunResult r = Run("minisign", {"-G", "-W", "-f", "-p", k.publicFile, "-s", k.secretFile});
    if (!r.finished || r.exitCode != 0) return std::nullopt;
    k.publicText = ReadAll(k.publicFile).toStdString();
    return k;
}

// Little-endian order, lowest byte first: 300 gives 2C 01 followed by six zero bytes.
static QByteArray Le64(quint64 v) {
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return b;
}

bool SignInto(const QByteArray& content, const QString& secretKey, const QString& out,
              const QStringList& extraArgs) {
    QTemporaryDir work;
    const QString message = work.filePath("content");
    if (!WriteAll(message, content)) return false;
    // -x names the detached signature file, which is written beside the temporary message.
    QStringList args{"-S", "-s", secretKey, "-m", message, "-x", message + ".minisig"};
    args += extraArgs;
    const RunResult r = Run("minisign", args);
    if (!r.finished || r.exitCode != 0) return false;
    const QByteArray sig = ReadAll(message + ".minisig");
    // Layout: content, signature, signature length as 8 little-endian bytes, then "LWSIG001", so a
    // reader can find the signature by working back from the end.
    if (!WriteAll(out, content + sig + Le64(static_cast<quint64>(sig.size())) + "LWSIG001"))
        return false;
    // Adds execute permission to whatever permissions the file already has.
    return QFile::setPermissions(out, QFile::permissions(out) | QFileDevice::ExeOwner |
                                          QFileDevice::ExeUser);
}

QByteArray MakeTar(const std::vector<TarEntry>& entries, bool gzip) {
    struct archive* a = archive_write_new();
    archive_write_set_format_gnutar(a);
    if (gzip) archive_write_add_filter_gzip(a);
    QByteArray out;
    // The write callback appends each block libarchive produces to out, and the whole archive
    // stays in memory.
    archive_write_open(
        a, &out, nullptr,
        [](struct archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
            static_cast<QByteArray*>(data)->append(static_cast<const char*>(buffer),
                                                   static_cast<qsizetype>(length));
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    for (const TarEntry& t : entries) {
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, t.name.c_str());
        archive_entry_set_perm(e, static_cast<mode_t>(t.perm));
        archive_entry_set_mtime(e, static_cast<time_t>(t.mtime), 0);
        switch (t.kind) {
            case TarEntry::File:
                archive_entry_set_filetype(e, AE_IFREG);
                // The size must be set before the header, because the data written after it has to
                // match.
                archive_entry_set_size(e, t.data.size());
                break;
            case TarEntry::Folder: archive_entry_set_filetype(e, AE_IFDIR); break;
            case TarEntry::Symlink:
                archive_entry_set_filetype(e, AE_IFLNK);
                archive_entry_set_symlink(e, t.target.c_str());
                break;
            case TarEntry::Hardlink:
                // A hard link is stored as a regular entry with a link target and no size, so no
                // data follows it.
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_hardlink(e, t.target.c_str());
                break;
            case TarEntry::CharDevice:
                archive_entry_set_filetype(e, AE_IFCHR);
                // The device entry gets a fixed device number.
                archive_entry_set_rdev(e, makedev(1, 3));
                break;
            case TarEntry::Fifo: archive_entry_set_filetype(e, AE_IFIFO); break;
        }
        archive_write_header(a, e);
        // Only files with bytes get data written after their header.
        if (t.kind == TarEntry::File && !t.data.isEmpty())
            archive_write_data(a, t.data.constData(), static_cast<size_t>(t.data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

bool MakeSfx(const QByteArray& archive, const QString& defaultFolder, const QString& secretKey,
             const QString& out) {
    const QByteArray folder = defaultFolder.toUtf8();
    // SFX layout before signing: lwsfx program bytes, archive, folder in UTF-8, archive size,
    // folder size (each 8 little-endian bytes), then "LWSFX001". A 1000-byte archive and a 6-byte
    // folder store 1000 and 6.
    const QByteArray content = ReadAll(LwsfxProgram()) + archive + folder +
                               Le64(static_cast<quint64>(archive.size())) +
                               Le64(static_cast<quint64>(folder.size())) + "LWSFX001";
    return SignInto(content, secretKey, out);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // An unreadable file gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool WriteAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write counts as failure.
    return f.write(data) == data.size();
}

// Sets the access time and the modification time to the same value.
bool SetModified(const QString& path, long long seconds) {
    struct utimbuf t;
    t.actime = static_cast<time_t>(seconds);
    t.modtime = static_cast<time_t>(seconds);
    return ::utime(QFile::encodeName(path).constData(), &t) == 0;
}

std::map<QString, QByteArray> Snapshot(const QString& folder) {
    std::map<QString, QByteArray> snap;
    // Hidden and system entries are included, and symbolic links are recorded as links because
    // isSymLink is tested before isDir.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Keys are relative to folder, and std::map keeps them sorted, so two snapshots can be
        // compared directly with ==.
        const QString rel = base.relativeFilePath(path);
        if (info.isSymLink())
            snap[rel] = "-> " + QFile::encodeName(info.symLinkTarget());
        else if (info.isDir())
            snap[rel] = "<folder>";
        else
            snap[rel] = ReadAll(path);
    }
    return snap;
}

QByteArray Script(const QString& body) {
    // The trailing exit 0 makes the script succeed even when the body's last command fails, unless
    // the body exits earlier.
    return "#!/bin/sh\n" + body.toUtf8() + "\nexit 0\n";
}

}  // namespace lwtest
