// Updating inside the running program: the About window from the lookup window and what its
// close changes there, and a distributor price file applied with Ctrl + Update, its prices
// read back through the lookup window's rows.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <sys/stat.h>

#include "UpdateHarness.h"
#include "catalogue/PriceRevision.h"
#include "frame/MDILookwise.h"
#include "lookup/frmPartsLookup.h"
#include "output/frmPrcnt.h"
#include "support/FixtureCatalogue.h"
#include "support/HttpTestServer.h"
#include "support/PriceFixture.h"
#include "support/PrivateDesktopSession.h"
#include "support/ProgramSandbox.h"
#include "update/ClassicDates.h"
#include "update/UpdateCommands.h"
#include "update/UpdateSites.h"
#include "update/frmAboutLW.h"

namespace lwtest {
namespace {

using lw::test::M;
using lw::test::P;
using lw::test::Price;

// Each test builds its own slate, sandbox, prompt script and frame. Members are built in the order
// written, so the slate clears settings and update state before the frame exists. They are
// destroyed in reverse, so the frame goes first and the slate's destructor runs last.
class UpdateInFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parts records: 1 P1, 2 P2, 3 P3, 4 the end record.
        ASSERT_TRUE(lw::test::WriteFixture(
            sandbox.ProgramDir(), {M("A100").Brand("GE").Type("Washer").Parts({"P1", "P2", "P3"})},
            {P("P1").Desc("PUMP").Brand("GE").Cost(21.5).List(39.95),
             P("P2").Desc("BELT").Brand("GE").Cost(3).List(6.5),
             P("P3").Desc("TIMER").Brand("GE").Cost(50).List(80).Third(65)},
            {"GE"}, {"Washer"}));
        // Kept as std::string because the byte helpers (ReadBytes, FileDateNumber, PriceFileFor)
        // take that type. The price file path below stays a QString for Qt's file calls.
        parts = sandbox.ProgramFile("Parts").toStdString();
        // Only the path is worked out here; no price file is written. The "no price file" case
        // depends on nothing existing at this path when a test starts.
        prices = sandbox.ProgramFile("Dstrbtr.Prc");
    }
    // Unloads the gauge window reached through lw::Prcnt() after every test, including tests that
    // never showed it.
    void TearDown() override { lw::UnloadPrcnt(); }

    // The lookup pointer is taken even when Form_Load fails, so callers must assert the result
    // before touching lookup.
    bool Load() {
        // Form_Load also deletes leftover revision files; the start-up test relies on this.
        const bool ok = frame.Form_Load();
        lookup = frame.PartsLookup();
        // Runs events queued during loading before any test looks at the windows.
        QCoreApplication::processEvents();
        return ok;
    }
    // The parts of A100 as the lookup window lists them, one text list per row.
    std::vector<QStringList> PartRows() {
        lookup->txtModel->setFocus();
        // Selecting all first makes the typed model replace whatever the box held from an earlier
        // call.
        lookup->txtModel->selectAll();
        QTest::keyClicks(lookup->txtModel, "A100");
        QTest::keyClick(lookup->txtModel, Qt::Key_Return);
        std::vector<QStringList> rows;
        // Exactly three rows, matching the three parts SetUp gives A100. A different fixture would
        // need a different count here.
        for (int r = 0; r < 3; ++r) rows.push_back(RowTexts(lookup->pctParts, r));
        // Escape takes the list away again. A test that wants the list drawn under another window
        // presses Return afterwards.
        QTest::keyClick(lookup->txtModel, Qt::Key_Escape);
        return rows;
    }
    // Update pressed on the toolbar with Ctrl held down in the lookup window.
    void CtrlUpdate() {
        lookup->txtModel->setFocus();
        // Ctrl goes to the lookup's own widget before the click and is released after it. The
        // lookup window learns that Ctrl is held from these key events, not from the click.
        QTest::keyPress(lookup->txtModel, Qt::Key_Control, Qt::ControlModifier);
        // Index 5 is the toolbar's Update button, as the comment above says.
        frame.cmdBarBttn[5]->click();
        QTest::keyRelease(lookup->txtModel, Qt::Key_Control, Qt::ControlModifier);
    }
    void StartKeyring() {
        session = std::make_unique<PrivateDesktopSession>(PrivateDesktopSession::Keyring::Unlocked);
        // The test is skipped when the private desktop session reports any problem starting.
        if (!session->Problem().isEmpty()) GTEST_SKIP() << session->Problem().toStdString();
    }

    // Must stay the first member so its reset comes before everything else and its undoing comes
    // after everything else.
    UpdateSlate slate;
    ProgramSandbox sandbox;
    // Records each prompt shown, as text and title, and hands out the queued answers in order.
    PromptScript script;
    // Stays empty unless StartKeyring is called.
    std::unique_ptr<PrivateDesktopSession> session;
    lw::MDILookwise frame;
    // Null until Load has run.
    lw::frmPartsLookup* lookup = nullptr;
    std::string parts;
    QString prices;
};

TEST_F(UpdateInFrameTest, AboutFromAltIOverTheLookupWindowItsCloseHidesPricesAndStartsReminders) {
    StartKeyring();
    ASSERT_TRUE(Load());
    // The slate deleted UserName and Password, so nothing can start the reminder timer yet.
    EXPECT_FALSE(lookup->Timer1->isActive()) << "no login stored yet";
    // Columns before hiding are part, description, list price, cost and brand.
    EXPECT_EQ(PartRows()[0], QStringList({"P1", "PUMP", "$39.95", "$21.50", "GE"}));
    QTest::keyClick(lookup->txtModel, Qt::Key_Return);  // the list shows again under the window

    QTest::keyClick(lookup->txtModel, Qt::Key_I, Qt::AltModifier);
    // Alt-I opened the window. lw::AboutWindow() returns it, and the QPointer becomes null once Qt
    // deletes it.
    QPointer<lw::frmAboutLW> about = lw::AboutWindow();
    ASSERT_TRUE(about);
    auto* sub = qobject_cast<QMdiSubWindow*>(about->parentWidget());
    ASSERT_TRUE(sub) << "a child window of the frame";
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(sub->windowTitle(), "About Lookwise");
    const QRect over = frame.LookupSubWindow()->geometry();
    // A tolerance of 2 pixels allows for rounding when the window is centred over the lookup child
    // window.
    EXPECT_NEAR(sub->geometry().center().x(), over.center().x(), 2);
    EXPECT_NEAR(sub->geometry().center().y(), over.center().y(), 2);
    // A second Alt-I brings the same window forward.
    QTest::keyClick(lookup->txtModel, Qt::Key_I, Qt::AltModifier);
    // Only one About window exists; a second Alt-I does not build another.
    EXPECT_EQ(lw::AboutWindow(), about.data());

    // Typed key by key so the fields' own edit handling runs, as it would for a user.
    TypeText(about->txtUserName, "shop42");
    TypeText(about->txtPassword, "s3cret");
    // Space ticks the first hide-prices box, and the Escape below closes the window; the close
    // applies what changed.
    QTest::keyClick(about->chkHidePrices[0], Qt::Key_Space);
    QTest::keyClick(about->chkHidePrices[0], Qt::Key_Escape);
    // The close only schedules deletion. Flushing the posted DeferredDelete events is what turns
    // the QPointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());
    EXPECT_TRUE(lookup->Timer1->isActive()) << "both parts of the login are stored";
    // The list under the window is drawn again without the list price.
    EXPECT_EQ(RowTexts(lookup->pctParts, 0), QStringList({"P1", "PUMP", "$21.50", "GE"}));

    // Clearing the user name stops the reminders at the next close.
    QTest::keyClick(lookup->txtModel, Qt::Key_I, Qt::AltModifier);
    // The old QPointer is null, so it is pointed at the newly opened window.
    about = lw::AboutWindow();
    ASSERT_TRUE(about);
    about->txtUserName->selectAll();
    QTest::keyClick(about->txtUserName, Qt::Key_Delete);
    // Closed through CloseWindow rather than Escape. With the user name now empty, the timer must
    // stop.
    about->CloseWindow();
    EXPECT_FALSE(lookup->Timer1->isActive());
    // Covers the whole test: neither close asked or told the user anything.
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(UpdateInFrameTest, CtrlUpdateAppliesThePriceFileWithTheGaugeAndTheListShowsTheNewPrices) {
    // The quotes and apostrophe check that the source name reaches messages and captions
    // unchanged.
    lw::settings::SaveMain(lw::settings::DstrbtrPriceSource, QStringLiteral("Bob's \"Parts\""));
    // Price(record, list, cost), as the rows read at the end show: record 3 gives P3 $99.50 and
    // $60.25, and record 1 gives P1 $44.00 and $22.00. Record numbers follow SetUp.
    lw::test::WriteBytesOrFail(prices.toStdString(),
                               lw::test::PriceFileFor(parts, {Price(3, 99.5, 60.25), Price(1, 44, 22)}));
    ASSERT_TRUE(Load());
    QStringList captions;
    std::vector<int> values;
    // Connected before the run so each caption and gauge value set during the update is recorded
    // in order.
    QObject::connect(&lw::Prcnt(), &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });
    QObject::connect(lw::Prcnt().gagPrcnt, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });

    // One OK answers the "Now ready" question. Any further prompt gets no queued answer.
    script->answers = {lw::vbOK};
    CtrlUpdate();
    EXPECT_EQ(script.Texts(), QStringList({
                                  "Now ready to insert prices from Bob's \"Parts\" into your Lookwise Parts list",
                                  "Converted 2 part listings to Bob's \"Parts\" prices.",
                              }));
    // Two passes: every price is zeroed first, then the file's prices are inserted.
    EXPECT_EQ(captions, QStringList({"Begin by Zeroing-Out All Existing Prices",
                                     "Now Inserting Prices From Bob's \"Parts\""}));
    // Each pass reaches 100 once, so the value 100 is seen exactly twice.
    EXPECT_EQ(std::count(values.begin(), values.end(), 100), 2) << "each pass reached 100 %";
    EXPECT_FALSE(lw::Prcnt().isVisible());
    // P2 ends as "call" because the zeroing pass cleared it and no record puts a price back. The
    // zeroing also removed P3's third price of 65.
    EXPECT_EQ(PartRows(), (std::vector<QStringList>{
                              {"P1", "PUMP", "$44.00", "$22.00", "GE"},
                              {"P2", "BELT", "call", "call", "GE"},  // named by no price record
                              {"P3", "TIMER", "$99.50", "$60.25", "GE"},  // no third price any more
                          }));
    // The stored date is the price file's modification day, formatted by lw::MdyyDate, not the day
    // of the run.
    const QString fileDay = lw::MdyyDate(QFileInfo(prices).lastModified().date());
    EXPECT_EQ(lw::settings::Main(lw::settings::DtOfPrcRvsnsFlLstInsrtd), fileDay);
    EXPECT_TRUE(lookup->Timer1->isActive());
    EXPECT_EQ(QApplication::focusWidget(), lookup->txtModel);
    // QDir::Hidden is needed because revision temporaries can have dot names, like the one in the
    // start-up test.
    for (const QString& name : QDir(sandbox.Program()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(lw::IsRevisionTemporary(name.toStdString(), "Parts")) << name.toStdString();
}

TEST_F(UpdateInFrameTest, PriceFilesThatCannotBeAppliedChangeNothing) {
    ASSERT_TRUE(Load());
    // Taken once. Every case below must leave Parts byte-for-byte the same with the same file
    // date.
    const std::string before = lw::test::ReadBytes(parts);
    const std::int64_t day = lw::test::FileDateNumber(parts);
    // firstText empty means no message after the question is checked. asked means the prompt at
    // index 0 is the "Now ready" question.
    struct Case {
        const char* what;
        std::function<void()> make;
        std::vector<int> answers;
        QString firstText;    // what the user is told first
        bool asked;           // the "Now ready" question came first
        bool timerStaysOn;
    };
    const QString notThere = "No distributor price file was found at '" + prices +
                             "', so there are no prices to insert.";
    // Cases that fail before the question (missing, folder, pipe, 5 bytes) leave the timer
    // running. The last two pass the question with OK and stop it. "another edition" uses
    // PriceFileBytes, so its header does not come from the loaded Parts file. Record 5 lies past
    // the fixture's end record 4.
    const std::vector<Case> cases = {
        {"no price file", [] {}, {}, notThere, false, true},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(prices)); }, {},
         "'" + prices + "' is not a distributor price file (it is a folder or some other special file), so there are no prices to insert.",
         false, true},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(prices.toLocal8Bit().constData(), 0644), 0); }, {},
         "'" + prices + "' is not a distributor price file (it is a folder or some other special file), so there are no prices to insert.",
         false, true},
        {"5 bytes", [&] { lw::test::WriteBytesOrFail(prices.toStdString(), "12345"); }, {},
         "The distributor price file '" + prices + "' holds only 5 bytes, too few for even one record, so there are no prices to insert.",
         false, true},
        {"cancelled", [&] { lw::test::WriteBytesOrFail(prices.toStdString(), lw::test::PriceFileFor(parts, {Price(1, 1, 1)})); },
         {lw::vbCancel}, "", true, true},
        {"another edition", [&] { lw::test::WriteBytesOrFail(prices.toStdString(), lw::test::PriceFileBytes({Price(1, 1, 1)}, day, 9)); },
         {lw::vbOK},
         "It appears the current Specific-to-Distributor Price file was made for a different version of the "
         "Lookwise Parts file than you presently have loaded.  With this as the case, we can't recommend "
         "using the former to revise prices in the latter.",
         true, false},
        {"a part record outside the file",
         [&] { lw::test::WriteBytesOrFail(prices.toStdString(), lw::test::PriceFileFor(parts, {Price(1, 1, 1), Price(5, 1, 1)})); },
         {lw::vbOK}, "frmInternetUpdater.RevisePricesPerDistributorFile", true, false},
    };
    // All cases share one loaded frame, so each case must undo what it made before the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Started afresh each time so timerStaysOn tests this case alone.
        lookup->Timer1->start();
        const QString settingsBefore = SettingsFileText();
        const QString priceBefore = QString::fromStdString(lw::test::ReadBytes(prices.toStdString()));
        script->shown.clear();
        // Only "cancelled" and the last two cases queue answers, because only they reach the
        // question.
        script->answers.assign(c.answers.begin(), c.answers.end());
        CtrlUpdate();
        ASSERT_FALSE(script->shown.empty());
        int next = 0;
        if (c.asked) {
            // The slate cleared the price-source setting, so the question names None.
            EXPECT_TRUE(script->shown[0].text.startsWith("Now ready to insert prices from None"));
            next = 1;
        }
        if (!c.firstText.isEmpty()) {
            ASSERT_GT(script->shown.size(), static_cast<size_t>(next));
            EXPECT_TRUE(script->shown[next].text.contains(c.firstText)) << script->shown[next].text.toStdString();
        }
        if (std::string(c.what) == "a part record outside the file") {
            // The error report for a record outside Parts also names the step at which the
            // revision stopped.
            EXPECT_TRUE(script->shown[1].text.contains("step 4")) << script->shown[1].text.toStdString();
        }
        EXPECT_EQ(lw::test::ReadBytes(parts), before);
        EXPECT_EQ(QString::fromStdString(lw::test::ReadBytes(prices.toStdString())), priceBefore)
            << "the price file is neither made nor changed";
        // Compares the settings file as written on disk, so even a rewrite with the same values
        // would have to match byte for byte.
        EXPECT_EQ(SettingsFileText(), settingsBefore);
        EXPECT_EQ(lookup->Timer1->isActive(), c.timerStaysOn);
        // Cleanup tries both calls. rmdir only removes the folder case and remove only removes
        // files and the pipe; the other call simply fails.
        QDir().rmdir(prices);
        QFile::remove(prices);
    }
}

TEST_F(UpdateInFrameTest, UpdateWithoutCtrlChecksTheWebAndCtrlIsForgottenWhenAnotherWindowTakesTheKeys) {
    lw::test::WriteBytesOrFail(prices.toStdString(), lw::test::PriceFileFor(parts, {Price(1, 1, 1)}));
    ASSERT_TRUE(Load());
    lookup->txtModel->setFocus();
    QTest::keyPress(lookup->txtModel, Qt::Key_Control, Qt::ControlModifier);
    // The lookup window now treats Ctrl as held.
    ASSERT_TRUE(lookup->CtrlHeld());
    // A question opens over the program; Ctrl is released there.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Activating another top-level window clears the held state even though no key release came.
    EXPECT_FALSE(lookup->CtrlHeld());
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // Both update sites point at a port with nothing listening, so the web check fails quickly and
    // tells the user so.
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()));
    lw::SetSites({nowhere, nowhere});
    // A click without Ctrl takes the web path, even though a valid price file exists.
    frame.cmdBarBttn[5]->click();
    EXPECT_EQ(script.Texts(), QStringList{"No connection to the internet appears to be present.  Please provide "
                                          "some means of connection, then try again."})
        << "the web check, not the price file";
}

TEST_F(UpdateInFrameTest, StartUpRemovesWhatAKilledRevisionLeftBehind) {
    // A dot-prefixed name in the program folder, of the kind a killed revision of Parts would
    // leave.
    const QString stale = sandbox.ProgramFile(".Parts.revised-Xy12Zq");
    lw::test::WriteBytesOrFail(stale.toStdString(), "half a file");
    ASSERT_TRUE(Load());
    EXPECT_FALSE(QFile::exists(stale));
}

}  // namespace
}  // namespace lwtest
