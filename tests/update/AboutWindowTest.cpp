// The About window as the user meets it: what it shows and where, real keys, and what closing
// it (Esc from any control, or the close button) leaves in the settings file and the keyring.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "UpdateHarness.h"
#include "platform/SecretStore.h"
#include "shared/Twips.h"
#include "support/PrivateDesktopSession.h"
#include "support/ScriptedPrompt.h"
#include "update/UpdateCommands.h"
#include "update/frmAboutLW.h"

namespace lwtest {
namespace {

using lw::frmAboutLW;

class AboutWindowTest : public ::testing::Test {
protected:
    // Each test starts from a fresh startup context, with the program path set to an empty file in
    // the temporary folder. That file's day is set to 3/5/2026 so the "created" label has a known
    // date. The data date is 2/17/2026, which the client-ID label must show.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        lw::ResetStartupContext();
        lw::Ctx().PrgrmPath = folder.filePath("Lookwise");
        QFile program(lw::Ctx().PrgrmPath);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        SetFileDay(program.fileName(), QDate(2026, 3, 5));
        lw::Ctx().DataDate = QDate(2026, 2, 17);
        // Counts every call, so a test can check that each close runs SetUserUpdateBasis exactly
        // once.
        lw::Link().SetUserUpdateBasis = [this] { ++basisCalls; };
    }
    // A window that a failing test left open is closed here. Flushing deferred deletes then
    // destroys it before the next test builds its own.
    void TearDown() override {
        if (form) form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The session is kept in a member so the keyring stays up for the whole test. A session that
    // reports a problem skips the test instead of failing it.
    void StartKeyring(PrivateDesktopSession::Keyring keyring) {
        session = std::make_unique<PrivateDesktopSession>(keyring);
        if (!session->Problem().isEmpty()) GTEST_SKIP() << session->Problem().toStdString();
    }
    // The window is held in a QPointer so that Gone and TearDown can tell when it has been
    // destroyed. EXPECT rather than ASSERT lets the pointer be returned even when exposure times
    // out.
    frmAboutLW* Open() {
        form = lw::ShowAboutWindow(false);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        return form;
    }
    // A close that ends in deleteLater only destroys the window once the posted DeferredDelete
    // events run. Flushing them first lets the QPointer turn null straight away, so the result
    // shows whether the close really destroyed the window.
    bool Gone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
    }

    UpdateSlate slate;
    PromptScript script;
    QTemporaryDir folder;
    std::unique_ptr<PrivateDesktopSession> session;
    // QPointer clears itself when the window is destroyed, and Gone reads that.
    QPointer<frmAboutLW> form;
    int basisCalls = 0;
};

// The settings are saved before Open so the window reads them as it is built. The user name holds
// a quote, a backslash and an umlaut, and must come back unchanged. The price source is a typed
// name that is in neither combo item.
TEST_F(AboutWindowTest, ShowsTheVersionTheProgramTheDataAndTheStoredSettings) {
    lw::settings::SaveMain(lw::settings::HideList, "1");
    lw::settings::SaveMain(lw::settings::HideCost, "0");
    lw::settings::SaveMain(lw::settings::UserName, QStringLiteral("Sh\"op \\ \u00dcml"));
    lw::settings::SaveMain(lw::settings::DstrbtrPriceSource, QStringLiteral("Joe's Parts"));
    frmAboutLW* f = Open();

    EXPECT_EQ(f->windowTitle(), "About Lookwise");
    EXPECT_TRUE(QRegularExpression(R"(^Lookwise for Windows, Version  \d+\.\d+\.\d+$)")
                    .match(f->lblTitle->text()).hasMatch()) << f->lblTitle->text().toStdString();
    // The tool tip is the program path in lower case, not as stored.
    EXPECT_EQ(f->lblCrtnDt->toolTip(), lw::Ctx().PrgrmPath.toLower());
    EXPECT_TRUE(f->lblCrtnDt->text().endsWith("\ncreated 03/05/26 12:00 pm")) << f->lblCrtnDt->text().toStdString();
    // Four line breaks means five lines of text.
    EXPECT_EQ(f->lblMakerID->text().count('\n'), 4) << "five lines";
    EXPECT_EQ(f->Label0->text(), "Status of underlying data files:");
    EXPECT_EQ(f->lblClientID->text(), "Created by Kelbrook 2/17/2026.");
    EXPECT_EQ(f->Frame[1]->title(), "Settings to Enable Auto-Updates");
    EXPECT_EQ(f->chkHidePrices[0]->text(), "Hide List$");
    EXPECT_EQ(f->chkHidePrices[1]->text(), "Hide Cost$");
    EXPECT_TRUE(f->chkHidePrices[0]->isChecked());
    EXPECT_FALSE(f->chkHidePrices[1]->isChecked());
    EXPECT_EQ(f->txtUserName->text(), QStringLiteral("Sh\"op \\ \u00dcml"));
    EXPECT_EQ(f->txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f->txtPassword->text(), "");
    ASSERT_EQ(f->cboSelectSystem->count(), 2);
    EXPECT_EQ(f->cboSelectSystem->itemText(0), "None");
    EXPECT_EQ(f->cboSelectSystem->itemText(1), "Reliable Appliance Parts");
    // The combo shows the saved typed source as its current text even though its only items are
    // "None" and the one distributor.
    EXPECT_EQ(f->cboSelectSystem->currentText(), "Joe's Parts");
    EXPECT_FALSE(f->picIcon->pixmap().isNull());

    // Every control where it was designed, in the window's own pixels.
    struct Place {
        QWidget* w;
        // Positions and sizes are given in twips and converted with lw::TwipsToPx for the
        // comparison.
        int left, top, width, height;  // twips
    };
    const Place places[] = {
        {f, 0, 0, 7920, 4890},
        {f->lblTitle, 225, 180, 5130, 285},         {f->lblMakerID, 225, 810, 4065, 1590},
        {f->picIcon, 4590, 810, 585, 570},          {f->lblCrtnDt, 5445, 90, 2310, 420},
        {f->Frame[0], 6075, 720, 1635, 645},        {f->Frame[1], 4590, 1575, 3120, 1905},
        {f->Label0, 225, 2640, 3750, 240},          {f->lblClientID, 225, 2910, 3795, 555},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.w->objectName().toStdString());
        // The window itself is compared by size alone, because its geometry carries its screen
        // position.
        const QRect g = p.w == f ? QRect(QPoint(0, 0), f->size()) : p.w->geometry();
        // Width and height come from the converted right and bottom edges minus the converted left
        // and top. The expected rectangle therefore ends where a rounded edge would, not where a
        // separately rounded size would.
        EXPECT_EQ(g, QRect(lw::TwipsToPx(p.left), lw::TwipsToPx(p.top),
                           lw::TwipsToPx(p.left + p.width) - lw::TwipsToPx(p.left),
                           lw::TwipsToPx(p.top + p.height) - lw::TwipsToPx(p.top)));
    }
    // No one-line text is cut off by its control.
    for (QLabel* l : {f->lblTitle, f->lblUserName, f->lblPassword, f->lblSelectSystem, f->Label0}) {
        SCOPED_TRACE(l->text().toStdString());
        // Each label's text, measured in the label's own font, must fit within its width.
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width());
    }
    // Check boxes are measured by sizeHint, which in Qt includes the indicator and its spacing as
    // well as the text.
    for (QCheckBox* c : f->chkHidePrices) EXPECT_LE(c->sizeHint().width(), c->width()) << c->text().toStdString();
    // HideList was saved as "1" and the box shows it checked, yet the in-memory flag is still
    // false while the window is open.
    EXPECT_EQ(lw::UpdateValuesOf().HideListFlag, false) << "flags change only when the window closes";
}

// Fills every field with real keys, then closes the window the given way.
struct Closer {
    const char* how;
    std::function<void(frmAboutLW*)> close;
};

// Each closer gets its own round on a freshly opened window. The values change with the round
// number, so no round can pass on what the previous round saved.
TEST_F(AboutWindowTest, ClosingByEscFromAnyControlSavesEverythingAsTheCloseButtonDoes) {
    StartKeyring(PrivateDesktopSession::Keyring::Unlocked);
    const std::vector<Closer> closers = {
        {"Esc in the user name", [](frmAboutLW* f) { QTest::keyClick(f->txtUserName, Qt::Key_Escape); }},
        {"Esc in the password", [](frmAboutLW* f) { QTest::keyClick(f->txtPassword, Qt::Key_Escape); }},
        {"Esc in the price source", [](frmAboutLW* f) { QTest::keyClick(f->cboSelectSystem->lineEdit(), Qt::Key_Escape); }},
        {"Esc on a check box", [](frmAboutLW* f) { QTest::keyClick(f->chkHidePrices[1], Qt::Key_Escape); }},
        {"the close button", [](frmAboutLW* f) { f->CloseWindow(); }},
    };
    int round = 0;
    for (const Closer& c : closers) {
        SCOPED_TRACE(c.how);
        ++round;
        // The keyring flag is cleared first, so the wait below can only succeed on this round's
        // save, not an earlier one.
        lw::settings::DeleteMain(lw::settings::PasswordInKeyring);
        frmAboutLW* f = Open();
        const QString user = QStringLiteral("shop\u00e9 \"%1\" \\x").arg(round);
        const QString password = QStringLiteral("pw\u00e4%1\\\"").arg(round);
        // Odd rounds type the listed distributor and even rounds a name with an apostrophe and an
        // ampersand, so both kinds of source are saved through every closing path.
        const QString source = round % 2 ? QStringLiteral("Reliable Appliance Parts") : QStringLiteral("Bob's Parts & Co");
        // Selecting all first makes the typed text replace the value saved by the previous round
        // instead of being appended to it.
        f->txtUserName->selectAll();
        TypeText(f->txtUserName, user);
        f->txtPassword->setFocus();
        f->txtPassword->selectAll();
        TypeText(f->txtPassword, password);
        f->cboSelectSystem->lineEdit()->selectAll();
        TypeText(f->cboSelectSystem->lineEdit(), source);
        // Round 1 wants List unchecked and round 2 wants it checked. Space is pressed only when
        // the box differs from the wanted state.
        const bool hideList = round % 2 == 0;
        if (f->chkHidePrices[0]->isChecked() != hideList) QTest::keyClick(f->chkHidePrices[0], Qt::Key_Space);
        QTest::keyClick(f->chkHidePrices[1], Qt::Key_Space);  // toggles each round
        const bool hideCost = f->chkHidePrices[1]->isChecked();
        const int callsBefore = basisCalls;

        c.close(f);
        EXPECT_TRUE(Gone());
        EXPECT_EQ(basisCalls, callsBefore + 1) << "SetUserUpdateBasis runs at the close";
        EXPECT_EQ(lw::UpdateValuesOf().HideListFlag, hideList);
        EXPECT_EQ(lw::UpdateValuesOf().HideCostFlag, hideCost);
        EXPECT_EQ(lw::settings::Main(lw::settings::HideList), hideList ? "1" : "0");
        EXPECT_EQ(lw::settings::Main(lw::settings::HideCost), hideCost ? "1" : "0");
        EXPECT_EQ(lw::settings::Main(lw::settings::UserName), user);
        EXPECT_EQ(lw::settings::Main(lw::settings::DstrbtrPriceSource), source);
        // The keyring save finishes asynchronously, so the test waits up to 15 s for the settings
        // flag that marks the password as stored.
        ASSERT_TRUE(QTest::qWaitFor([] { return lw::settings::Main(lw::settings::PasswordInKeyring) == "1"; }, 15000));
        lw::KeyringStore store;
        // A separate KeyringStore reads the password back, which shows it reached the keyring and
        // not just this window's memory.
        const auto back = lw::WaitForSecret([&](lw::SecretDone d) { store.Read(lw::PasswordKey, d); });
        EXPECT_EQ(back.value, password);
        // The settings file must not contain the password's start, either as plain text or as
        // percent-encoded UTF-8.
        EXPECT_FALSE(SettingsFileText().contains(QStringLiteral("pw\u00e4"))) << "no password in the file";
        EXPECT_FALSE(SettingsFileText().contains(QStringLiteral("pw%C3%A4"))) << "not even escaped";
    }
    // No prompt box appeared in any of the five rounds.
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(AboutWindowTest, TheStoredPasswordFillsTheBoxWhenTheKeyringAnswers) {
    StartKeyring(PrivateDesktopSession::Keyring::Unlocked);
    lw::SavePassword(QStringLiteral("from-keyring"));
    ASSERT_TRUE(QTest::qWaitFor([] { return lw::settings::Main(lw::settings::PasswordInKeyring) == "1"; }, 15000));
    lw::ResetWebLogin();  // a new session: only the keyring knows it
    frmAboutLW* f = Open();
    // The keyring answers asynchronously, so the box fills some time after the window is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->txtPassword->text() == "from-keyring"; }, 15000));
    // The box masks its text: one mask character for each of the 12 characters in "from-keyring".
    EXPECT_NE(f->txtPassword->displayText(), "from-keyring");
    EXPECT_EQ(f->txtPassword->displayText().size(), 12);
}

// The keyring never answers, and the read timeout is cut to 1 s so the failure prompt comes within
// the test's wait.
TEST_F(AboutWindowTest, APasswordTheKeyringDidNotGiveIsNotWipedByClosing) {
    StartKeyring(PrivateDesktopSession::Keyring::NeverAnswers);
    lw::SetSecretTimeoutMs(1000);
    lw::settings::SaveMain(lw::settings::UserName, QStringLiteral("shop42"));
    lw::settings::SaveMain(lw::settings::PasswordInKeyring, QStringLiteral("1"));
    frmAboutLW* f = Open();
    // The keyring has not answered, so the window does not know the password when it is closed.
    EXPECT_FALSE(f->PasswordKnown());
    QTest::keyClick(f->txtUserName, Qt::Key_Escape);
    EXPECT_TRUE(Gone()) << "the window closes at once though the keyring is silent";
    // Closing with an unknown password must leave both the stored flag and the stored credentials
    // as they were.
    EXPECT_EQ(lw::settings::Main(lw::settings::PasswordInKeyring), "1");
    EXPECT_TRUE(lw::UpdateCredentialsStored());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !script->shown.empty(); }, 10000));
    EXPECT_TRUE(script->shown[0].text.contains("could not read your web-site password"));
    lw::SetSecretTimeoutMs(20000);
}

}  // namespace
}  // namespace lwtest
