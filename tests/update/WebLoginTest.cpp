// The web-site password in a real secret service on a private session bus: it lands in the
// keyring and never in the settings file, an old clear password moves there, and without a
// keyring (none at all, or one that never answers) the password lives for the session only
// and the user is told once.
#include <QTest>
#include <QTimer>
#include <memory>

#include "UpdateHarness.h"
#include "platform/SecretStore.h"
#include "support/PrivateDesktopSession.h"
#include "support/ScriptedPrompt.h"

namespace lwtest {
namespace {

using lw::SecretResult;

// Holds non-ASCII letters, double and single quotes, a backslash, %1 and a euro sign. These are
// characters that quoting, escaping or QString::arg could alter on the way to the keyring and
// back.
const QString kWeird = QStringLiteral("p\u00e4ss \"w\u00f6rd\" \\ 'x' %1 \u20ac");

// Reads the keyring through its own KeyringStore and waits for the callback. The result shows what
// the secret service holds, apart from anything the program keeps in memory.
SecretResult ReadBack() {
    lw::KeyringStore store;
    return lw::WaitForSecret([&](lw::SecretDone done) { store.Read(lw::PasswordKey, done); });
}

// "1" in the settings is the mark that the password lives in the keyring.
bool Marked() { return lw::settings::Main(lw::settings::PasswordInKeyring) == "1"; }

class WebLoginTest : public ::testing::Test {
protected:
    // Skips the test when the private session with the requested keyring cannot be started.
    void Start(PrivateDesktopSession::Keyring keyring) {
        session = std::make_unique<PrivateDesktopSession>(keyring);
        if (!session->Problem().isEmpty()) GTEST_SKIP() << session->Problem().toStdString();
    }
    // First member, so settings and login state are cleared before the session starts.
    UpdateSlate slate;
    PromptScript script;
    std::unique_ptr<PrivateDesktopSession> session;
};

TEST_F(WebLoginTest, APasswordGoesToTheKeyringAndNeverIntoTheSettingsFile) {
    Start(PrivateDesktopSession::Keyring::Unlocked);
    for (const QString& password : {QStringLiteral("secret1"), kWeird}) {
        SCOPED_TRACE(password.toStdString());
        // Deleting the mark first means the wait below only ends once this save reaches the
        // keyring.
        lw::settings::DeleteMain(lw::settings::PasswordInKeyring);
        lw::SavePassword(password);
        // The password is known to the program as soon as SavePassword returns, before the keyring
        // has answered.
        EXPECT_TRUE(lw::PasswordStored()) << "known to the session at once";
        ASSERT_TRUE(QTest::qWaitFor(Marked, 15000));
        const SecretResult back = ReadBack();
        EXPECT_EQ(back.status, SecretResult::Ok) << back.detail.toStdString();
        EXPECT_EQ(back.value, password);
        const QString file = SettingsFileText();
        EXPECT_FALSE(file.contains("secret1"));
        EXPECT_FALSE(file.contains(QStringLiteral("p\u00e4ss")));
        // No password key of any kind is written to the settings file.
        EXPECT_FALSE(file.contains(QStringLiteral("Password=")));

        // The next session finds it in the keyring.
        lw::ResetWebLogin();
        EXPECT_TRUE(lw::PasswordStored());
        EXPECT_EQ(lw::ReadPasswordNow(), std::optional<QString>(password));
    }
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(WebLoginTest, AnOldClearPasswordIsUsedThenMovedIntoTheKeyring) {
    Start(PrivateDesktopSession::Keyring::Unlocked);
    lw::settings::SaveMain(lw::settings::UserName, QStringLiteral("shop42"));
    lw::settings::SaveMain(lw::settings::Password, QStringLiteral("old-clear"));
    EXPECT_TRUE(lw::UpdateCredentialsStored());
    // A clear password still in the settings is read and used as it stands.
    EXPECT_EQ(lw::ReadPasswordNow(), std::optional<QString>("old-clear"));
    EXPECT_TRUE(SettingsFileText().contains("old-clear")) << "moved only at the next save";

    // Saving it again is what moves it into the keyring and out of the settings file.
    lw::SavePassword(QStringLiteral("old-clear"));
    ASSERT_TRUE(QTest::qWaitFor(Marked, 15000));
    EXPECT_FALSE(SettingsFileText().contains("old-clear"));
    EXPECT_EQ(ReadBack().value, "old-clear");
    lw::ResetWebLogin();
    EXPECT_TRUE(lw::UpdateCredentialsStored());
}

TEST_F(WebLoginTest, AnEmptyPasswordRemovesTheStoredOne) {
    Start(PrivateDesktopSession::Keyring::Unlocked);
    lw::settings::SaveMain(lw::settings::UserName, QStringLiteral("shop42"));
    lw::SavePassword(QStringLiteral("secret1"));
    ASSERT_TRUE(QTest::qWaitFor(Marked, 15000));
    lw::SavePassword(QString());
    // The mark is dropped at once. Removal from the keyring finishes later, so NotFound is waited
    // for.
    EXPECT_FALSE(Marked());
    EXPECT_FALSE(lw::UpdateCredentialsStored());
    ASSERT_TRUE(QTest::qWaitFor([] { return ReadBack().status == SecretResult::NotFound; }, 15000));
    lw::ResetWebLogin();
    EXPECT_FALSE(lw::PasswordStored());
}

TEST_F(WebLoginTest, WithoutASecretServiceThePasswordLivesForTheSessionOnly) {
    Start(PrivateDesktopSession::Keyring::None);
    lw::settings::SaveMain(lw::settings::UserName, QStringLiteral("shop42"));
    lw::SavePassword(QStringLiteral("secret1"));
    EXPECT_TRUE(lw::UpdateCredentialsStored());
    // Without a secret service, the notice arrives asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !script->shown.empty(); }, 15000));
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_TRUE(script->shown[0].text.contains("kept for this session only")) << script->shown[0].text.toStdString();
    EXPECT_EQ(lw::ReadPasswordNow(), std::optional<QString>("secret1"));
    EXPECT_FALSE(SettingsFileText().contains("secret1"));
    EXPECT_FALSE(Marked());

    // Told once only.
    lw::SavePassword(QStringLiteral("secret2"));
    // Gives a second notice 1.5 s to appear before checking that none did.
    QTest::qWait(1500);
    EXPECT_EQ(script->shown.size(), 1u);
    EXPECT_FALSE(SettingsFileText().contains("secret2"));

    lw::ResetWebLogin();
    // The password only lived in memory, so forgetting the session leaves no credentials.
    EXPECT_FALSE(lw::UpdateCredentialsStored()) << "nothing survives the session";
}

TEST_F(WebLoginTest, AKeyringThatNeverAnswersCannotHoldTheProgramUp) {
    Start(PrivateDesktopSession::Keyring::NeverAnswers);
    // Shortens the keyring timeout to 1.5 s so the test waits less; it is set back to 20 s at the
    // end.
    lw::SetSecretTimeoutMs(1500);
    lw::settings::SaveMain(lw::settings::PasswordInKeyring, QStringLiteral("1"));
    std::optional<std::optional<QString>> got;
    // got stays empty until the callback fires. An inner nullopt then means no password was
    // obtained.
    lw::ReadPassword([&](const std::optional<QString>& p) { got = p; });
    EXPECT_FALSE(got.has_value()) << "the read returns at once";
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 10000));
    // At 50 ms per tick, 1.5 s allows about 30 ticks; more than 10 shows the event loop kept
    // running while the read waited.
    EXPECT_GT(ticks, 10) << "events kept running while the keyring was silent";
    EXPECT_EQ(*got, std::nullopt);
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_TRUE(script->shown[0].text.contains("could not read your web-site password"));
    // A timeout leaves the mark in place, so a later read can still try the keyring.
    EXPECT_TRUE(Marked()) << "a silent keyring is no reason to forget the password is there";
    lw::SetSecretTimeoutMs(20000);
}

}  // namespace
}  // namespace lwtest
