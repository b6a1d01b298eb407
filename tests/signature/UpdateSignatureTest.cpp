// The update signature check against files signed by the real minisign with key pairs made
// by the real minisign.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "signature/UpdateSignature.h"
#include "support/UpdateFixtures.h"

using lwsig::Outcome;
using lwtest::ReadAll;
using lwtest::WriteAll;

namespace {

class UpdateSignature : public ::testing::Test {
protected:
    void SetUp() override {
        if (!lwtest::HaveProgram("minisign")) GTEST_SKIP() << "minisign is not installed";
        auto a = lwtest::MakeKeyPair(dir.path(), "maker");
        auto b = lwtest::MakeKeyPair(dir.path(), "other");
        ASSERT_TRUE(a && b) << "minisign -G failed";
        maker = *a;
        other = *b;
        content = QByteArray(70000, '\0');
        QRandomGenerator gen(15);
        for (char& c : content) c = static_cast<char>(gen.bounded(256));
        signedPath = dir.filePath("LwUpdate.Exe");
        ASSERT_TRUE(lwtest::SignInto(content, maker.secretFile, signedPath,
                                     {"-t", "Lookwise update 7"}));
        signedBytes = ReadAll(signedPath);
    }

    lwsig::Verdict Check(const QByteArray& bytes, const std::string& key) {
        const QString path = dir.filePath("candidate");
        EXPECT_TRUE(WriteAll(path, bytes));
        return lwsig::VerifyFile(QFile::encodeName(path).toStdString(), key);
    }

    QTemporaryDir dir;
    lwtest::KeyPair maker, other;
    QByteArray content;
    QString signedPath;
    QByteArray signedBytes;
};

TEST_F(UpdateSignature, FileSignedByTheMakerIsValidAndTellsWhatItCovers) {
    const lwsig::Verdict v =
        lwsig::VerifyFile(QFile::encodeName(signedPath).toStdString(), maker.publicText);
    ASSERT_TRUE(v.Ok()) << v.reason;
    EXPECT_EQ(v.contentLength, static_cast<std::uint64_t>(content.size()));
    EXPECT_EQ(v.trustedComment, "Lookwise update 7");
    EXPECT_TRUE(v.reason.empty());

    // The key's base64 line alone, as the build setting holds it, works the same.
    const QByteArray line = QByteArray::fromStdString(maker.publicText).split('\n').at(1);
    EXPECT_TRUE(Check(signedBytes, line.toStdString()).Ok());
}

TEST_F(UpdateSignature, EveryFlippedByteOfContentOrSignatureFails) {
    // The untrusted comment (first line of the signature text) is, as its name says, not
    // covered by any signature; every other byte is.
    const int sigStart = content.size();
    const int untrustedEnd = signedBytes.indexOf('\n', sigStart) + 1;
    ASSERT_GT(untrustedEnd, sigStart);

    std::vector<int> positions = {0, 1, 4096, int(content.size() / 2), int(content.size() - 1)};
    for (int i = untrustedEnd; i < signedBytes.size(); ++i) positions.push_back(i);
    for (int pos : positions) {
        QByteArray bytes = signedBytes;
        bytes[pos] = static_cast<char>(bytes[pos] ^ 0x01);
        const lwsig::Verdict v = Check(bytes, maker.publicText);
        EXPECT_FALSE(v.Ok()) << "flipped byte " << pos << " of " << signedBytes.size();
        EXPECT_FALSE(v.reason.empty());
    }

    QByteArray commentChanged = signedBytes;
    commentChanged[sigStart + 22] = static_cast<char>(commentChanged[sigStart + 22] ^ 0x01);
    EXPECT_TRUE(Check(commentChanged, maker.publicText).Ok());
}

TEST_F(UpdateSignature, WhatWentWrongIsTold) {
    const int sigStart = content.size();
    const int trustedAt = signedBytes.indexOf("trusted comment: ", sigStart + 20) + 17;
    struct Case {
        const char* what;
        qsizetype flipAt;
        Outcome expected;
        const char* reasonHas;
    } cases[] = {
        {"content", 1234, Outcome::BadSignature, "does not match"},
        {"trusted comment", trustedAt + 2, Outcome::BadGlobalSignature, "trusted comment"},
        {"marker", signedBytes.size() - 1, Outcome::NotSigned, "no signature"},
        {"length", signedBytes.size() - 16, Outcome::DamagedTrailer, "damaged"},
    };
    for (const Case& c : cases) {
        QByteArray bytes = signedBytes;
        bytes[c.flipAt] = static_cast<char>(bytes[c.flipAt] ^ 0x01);
        const lwsig::Verdict v = Check(bytes, maker.publicText);
        EXPECT_EQ(v.outcome, c.expected) << c.what;
        EXPECT_NE(v.reason.find(c.reasonHas), std::string::npos) << c.what << ": " << v.reason;
    }
}

TEST_F(UpdateSignature, AnotherKeyIsRefusedByKeyIdAndASwappedKeyByTheSignature) {
    const lwsig::Verdict wrong = Check(signedBytes, other.publicText);
    EXPECT_EQ(wrong.outcome, Outcome::WrongKey);
    EXPECT_NE(wrong.reason.find("another key"), std::string::npos);

    // The other key's bytes under the maker's key id: the id matches, the signature cannot.
    lwsig::PublicKey m, o;
    std::string error;
    ASSERT_TRUE(lwsig::ParsePublicKey(maker.publicText, m, error));
    ASSERT_TRUE(lwsig::ParsePublicKey(other.publicText, o, error));
    QByteArray raw("Ed");
    raw += QByteArray(reinterpret_cast<const char*>(m.keyId), 8);
    raw += QByteArray(reinterpret_cast<const char*>(o.key), 32);
    EXPECT_EQ(Check(signedBytes, raw.toBase64().toStdString()).outcome, Outcome::BadSignature);
}

TEST_F(UpdateSignature, MissingOrCutTrailersFail) {
    struct Case {
        const char* what;
        QByteArray bytes;
        Outcome expected;
    } cases[] = {
        {"empty file", QByteArray(), Outcome::NotSigned},
        {"unsigned content", content, Outcome::NotSigned},
        {"last byte cut", signedBytes.left(signedBytes.size() - 1), Outcome::NotSigned},
        {"marker cut", signedBytes.left(signedBytes.size() - 8), Outcome::NotSigned},
        {"trailer cut", signedBytes.left(signedBytes.size() - 16), Outcome::NotSigned},
        {"signature half cut", signedBytes.left(content.size() + 150), Outcome::NotSigned},
        {"only a marker", QByteArray("LWSIG001"), Outcome::NotSigned},
        {"length beyond the file", QByteArray(8, '\x7f') + "LWSIG001", Outcome::DamagedTrailer},
        {"zero length", QByteArray(8, '\0') + "LWSIG001", Outcome::DamagedTrailer},
        {"front cut", signedBytes.mid(100), Outcome::BadSignature},
    };
    for (const Case& c : cases) {
        const lwsig::Verdict v = Check(c.bytes, maker.publicText);
        EXPECT_EQ(v.outcome, c.expected) << c.what << ": " << v.reason;
        EXPECT_FALSE(v.reason.empty()) << c.what;
    }
}

TEST_F(UpdateSignature, ALegacySignatureIsRefused) {
    const QString legacy = dir.filePath("legacy");
    ASSERT_TRUE(lwtest::SignInto(content, maker.secretFile, legacy, {"-l"}));
    const lwsig::Verdict v =
        lwsig::VerifyFile(QFile::encodeName(legacy).toStdString(), maker.publicText);
    EXPECT_EQ(v.outcome, Outcome::Unsupported) << v.reason;
}

TEST_F(UpdateSignature, OnlyOrdinaryFilesAreReadAndNothingBlocks) {
    const std::string folder = QFile::encodeName(dir.filePath("a folder")).toStdString();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a folder")));
    const std::string fifo = QFile::encodeName(dir.filePath("fifo")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = QFile::encodeName(dir.filePath("gone")).toStdString();

    for (const std::string& path : {folder, fifo, missing, std::string("/dev/null")}) {
        const lwsig::Verdict v = lwsig::VerifyFile(path, maker.publicText);
        EXPECT_EQ(v.outcome, Outcome::Unreadable) << path << ": " << v.reason;
        EXPECT_FALSE(v.reason.empty());
    }
}

TEST_F(UpdateSignature, AProgramWithoutAUsableKeyRefusesEverything) {
    for (const std::string& key : {std::string(), std::string("untrusted comment: x\n"),
                                  std::string("RWQ not base64 at all"),
                                  // a signature's line, not a key's
                                  QByteArray("ED" + QByteArray(40, 'k')).toBase64().toStdString()}) {
        const lwsig::Verdict v =
            lwsig::VerifyFile(QFile::encodeName(signedPath).toStdString(), key);
        EXPECT_EQ(v.outcome, Outcome::NoKey) << key;
    }
}

}  // namespace
