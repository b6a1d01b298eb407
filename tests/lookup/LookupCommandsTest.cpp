// Esc, right-clicks, shortcut keys, the command buttons and the tip sheet.
#include <QFile>
#include <QTabWidget>
#include <cstddef>
#include <functional>

#include "LookupHarness.h"
#include "LwBuildSettings.h"
#include "shared/LwError.h"

namespace lwtest {
namespace {

// Builds the deepest state the window has, a model picked, a part's detail box open and the tip
// sheet over it, then checks that each Esc takes away exactly one layer, in the order tip sheet,
// detail box, part box focus, model band, and finally the frame itself.
TEST_F(LookupTest, EscBacksOutOneStepAtATime) {
    Open();
    Type(w->txtModel, "K");
    Key(Qt::Key_Return);
    ClickRow(w->pctParts, 0);
    ASSERT_TRUE(w->pctShowPart->isVisible());
    // Command button 2 is the one F1 presses, so it opens the tip sheet over the detail box.
    w->cmdBarBttn[2]->click();
    ASSERT_TRUE(w->tbsInstrctn->isVisible());

    Key(Qt::Key_Escape);  // the tip sheet
    EXPECT_FALSE(w->tbsInstrctn->isVisible());
    EXPECT_TRUE(w->txtModel->hasFocus());
    // Focus to the model box closed the detail box too and redrew the model's list.
    EXPECT_FALSE(w->pctShowPart->isVisible());
    // Row 0 reads WP100 again, the first part of the picked model, so the list was drawn afresh
    // rather than left as it was.
    EXPECT_EQ(RowTexts(w->pctParts, 0).value(0), "WP100");

    // Row 2 reopens the detail box while focus stays in the model box, which sets up the next Esc.
    ClickRow(w->pctParts, 2);
    ASSERT_TRUE(w->pctShowPart->isVisible());
    Key(Qt::Key_Escape);  // the detail box
    EXPECT_FALSE(w->pctShowPart->isVisible());
    EXPECT_TRUE(w->txtModel->hasFocus());
    EXPECT_TRUE(w->pctShowModel->isVisible());

    w->txtPart->setFocus();
    Key(Qt::Key_Escape);  // from the part box to the model box
    EXPECT_TRUE(w->txtModel->hasFocus());
    EXPECT_TRUE(w->pctShowModel->isVisible());

    Key(Qt::Key_Escape);  // the band
    EXPECT_FALSE(w->pctShowModel->isVisible());
    // An empty PrtsShowMode means no model's parts are on show, and the models list is back with
    // KDT100 in row 0.
    EXPECT_EQ(w->State().PrtsShowMode, "");
    EXPECT_EQ(RowTexts(w->pctModels, 0).value(0), "KDT100");

    // programEnded counts calls to end the program; outside the development folder the last Esc
    // only minimises the frame and must leave it at 0.
    EXPECT_FALSE(frame.window.isMinimized());
    EXPECT_EQ(programEnded, 0);
    Key(Qt::Key_Escape);  // nothing left: the frame goes to the taskbar
    EXPECT_TRUE(frame.window.isMinimized());
    EXPECT_EQ(programEnded, 0);
}

// The final Esc ends the program only when ProgramFolder equals DevelopmentFolder; the second half
// changes only the letter case and expects a minimise instead.
TEST_F(LookupTest, EscWithNothingOpenInTheDevelopmentFolderEndsTheProgram) {
    lw::LookupValuesOf().DevelopmentFolder = "/home/dev/KelbProg";
    lw::LookupValuesOf().ProgramFolder = "/home/dev/KelbProg";
    Open();
    Key(Qt::Key_Escape);
    EXPECT_EQ(programEnded, 1);
    EXPECT_FALSE(frame.window.isMinimized());
    // The comparison minds letter case.
    w->txtModel->setFocus();
    lw::LookupValuesOf().ProgramFolder = "/home/dev/kelbprog";
    Key(Qt::Key_Escape);
    EXPECT_EQ(programEnded, 1);
    EXPECT_TRUE(frame.window.isMinimized());
}

// Ctrl+right-click hands the part to the reverse lookup with its number padded to 16 and its
// description to 20 characters, e.g. "WP100" plus 11 blanks; a plain right-click shows only the
// InventoryCheck notice.
TEST_F(LookupTest, RightClickOnAPart) {
    Open();
    Type(w->txtModel, "K");
    Key(Qt::Key_Return);
    {
        PromptScript prompts;
        ClickRow(w->pctParts, 0, Qt::RightButton, Qt::ControlModifier);
        EXPECT_TRUE(prompts->shown.empty());
        ASSERT_EQ(reverse.size(), 1u);
        EXPECT_EQ(reverse[0].first, QString("WP100").leftJustified(16));
        EXPECT_EQ(reverse[0].second, QString("PUMP").leftJustified(20));
    }
    {
        PromptScript prompts;
        ClickRow(w->pctParts, 1, Qt::RightButton);
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->shown[0].text,
                  "The InventoryCheck function is only available when you operate Lookwise from "
                  "within Tasklane.\r\n\r\n(Hint: If you wanted to invoke a ReverseLookup, do a "
                  "Ctrl/Right-Click instead.)");
        EXPECT_EQ(prompts->shown[0].style, lw::vbOKOnly);
        // Still one entry: the plain right-click did not reach the reverse lookup.
        EXPECT_EQ(reverse.size(), 1u);
    }
    {
        PromptScript prompts;
        ClickRow(w->pctParts, 7, Qt::RightButton, Qt::ControlModifier);  // an empty row
        EXPECT_TRUE(prompts->shown.empty());
        // Still one entry, and no box: an empty row gives neither.
        EXPECT_EQ(reverse.size(), 1u);
    }
}

// A model whose link names no part: its row shows blanks and "------" placeholders, and a
// right-click there, with or without Ctrl, does nothing.
TEST_F(LookupTest, RightClickOnARowThatNamesNoPartDoesNothing) {
    // The standard catalogue is written first and then patched in place, so Open(false) must not
    // write it again.
    ASSERT_TRUE(WriteStandardCatalogue(dir.Path()));
    {
        // Point KDT100's second link past the end of Parts.
        QFile models(QString::fromStdString(dir.File("Models")));
        ASSERT_TRUE(models.open(QIODevice::ReadWrite));
        const QByteArray all = models.readAll();
        const qsizetype at = all.indexOf("KDT100");
        ASSERT_GE(at, 0);
        // The name must start a record, so `at` is also the record's offset in the file.
        ASSERT_EQ(at % sizeof(lw::ModelRecord), 0);
        const std::int32_t beyond = 99999;
        // PrtRcrdNmbr holds 32-bit record numbers; four bytes in is the second link, shown as row
        // 1 of the parts list.
        ASSERT_TRUE(models.seek(at + offsetof(lw::ModelRecord, PrtRcrdNmbr) + 4));
        ASSERT_EQ(models.write(reinterpret_cast<const char*>(&beyond), 4), 4);
    }
    Open(false);
    Type(w->txtModel, "KDT");
    Key(Qt::Key_Return);
    ASSERT_EQ(RowTexts(w->pctParts, 1).value(0), "------") << RowTexts(w->pctParts, 1).join("|").toStdString();
    PromptScript prompts;
    ClickRow(w->pctParts, 1, Qt::RightButton, Qt::ControlModifier);
    ClickRow(w->pctParts, 1, Qt::RightButton);
    // Google Test builds the streamed message only when the check fails, so reverse[0] is read
    // only when reverse is not empty.
    EXPECT_TRUE(reverse.empty()) << "reverse lookup of '" << reverse[0].first.toStdString() << "'";
    EXPECT_TRUE(prompts->shown.empty());
    // The rows around it still work.
    ClickRow(w->pctParts, 0, Qt::RightButton, Qt::ControlModifier);
    ASSERT_EQ(reverse.size(), 1u);
    EXPECT_EQ(reverse[0].first, QString("WP100").leftJustified(16));
}

// Work the window's events start can fail (here: what the window calls out to). The failure
// is reported under the event's own name and the window goes on.
TEST_F(LookupTest, AFailureInAnEventIsReportedUnderItsNameAndTheWindowGoesOn) {
    Open();
    struct Case {
        const char* procedure;
        std::function<void()> act;
    };
    // Each hook throws LwError(13), so the failure starts inside the window's own event code.
    const auto fail = [] { throw lw::LwError(13); };
    w->Hooks.DoReverseLookup = [&](const QString&, const QString&) { fail(); };
    w->Hooks.PrintPartsForModel = [&](std::int32_t) { fail(); };
    // The cases run in order on one window: the first picks model K, which gives the parts list
    // the third case clicks.
    const Case cases[] = {
        {"frmPartsLookup.pctParts_MouseDown",
         [&] {
             Type(w->txtModel, "K");
             Key(Qt::Key_Return);
             ClickRow(w->pctParts, 0, Qt::RightButton, Qt::ControlModifier);
         }},
        {"frmPartsLookup.pctModels_MouseDown",
         [&] { ClickRow(w->pctModels, 0, Qt::RightButton); }},
        {"frmPartsLookup.pctShowPart_MouseDown",
         [&] {
             ClickRow(w->pctParts, 0);
             ASSERT_TRUE(w->pctShowPart->isVisible());
             QTest::mouseClick(w->pctShowPart, Qt::RightButton, Qt::ControlModifier, QPoint(40, 3));
         }},
    };
    // Each case gets its own PromptScript, so exactly one box is expected per failing event.
    for (const Case& c : cases) {
        PromptScript prompts;
        c.act();
        ASSERT_EQ(prompts->shown.size(), 1u) << c.procedure;
        EXPECT_EQ(prompts->shown[0].title, "Error Advisory -- Lookwise");
        EXPECT_TRUE(prompts->shown[0].text.contains(QString("while in the ") + c.procedure +
                                                     " procedure."))
            << prompts->shown[0].text.toStdString();
    }
    // The window still answers the user.
    w->txtModel->setFocus();
    w->txtModel->clear();
    Type(w->txtModel, "AB");
    // After three caught failures, typing still brings up the AB models.
    EXPECT_EQ(RowTexts(w->pctModels, 0).value(0), "AB001");
}

// Command 6 composes the feedback from what the window shows and hands it to the mail
// program for the user to see, addressed to the maker's feedback address.
TEST_F(LookupTest, FeedbackFitsWhatTheUserWasLookingFor) {
    Open();
    struct Handed {
        QString to, subject, text;
        bool show;
    };
    std::vector<Handed> handed;
    // The request is recorded and true returned; `to` is taken by reference but only read here.
    w->Hooks.TakeEmailRequest = [&](QString& to, const QString& subject, const QString& text,
                                    bool show) {
        handed.push_back({to, subject, text, show});
        return true;
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString subject, text;
    };
    // The subject and text depend on what the window shows: nothing typed, a model with no match
    // (uppercased, "zq9 " becoming "ZQ9 ," with its blank kept), a model picked, or models listed
    // but none picked.
    const Case cases[] = {
        {"nothing typed", [&] {}, "General Lookwise Feedback", "Hi:\r\n\r\nI'm . . . "},
        {"a model typed that matches nothing (text as typed, blanks kept)",
         [&] { Type(w->txtModel, "zq9 "); },
         "Notice Re Lookup Item That Was Wanted But Is Not Here",
         "Searching on Model Number ZQ9 , I was unable to find any matches.  Please add this "
         "model to the Lookwise database.  Thank you"},
        {"a model picked and its parts listed",
         [&] {
             Type(w->txtModel, "kdt");
             Key(Qt::Key_Return);
         },
         "Notice Re Lookup Item With Deficient Parts Listings",
         "Looking for parts under Model Number KDT, I was unable to find some parts I wanted.  In "
         "particular I wanted and thought I should be able to find . . . "},
        {"models listed but none picked", [&] { Type(w->txtModel, "AB"); },
         "General Lookwise Feedback", "Hi:\r\n\r\nI'm . . . "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->txtModel->setFocus();
        // A model band left by the previous case is closed first, so every case starts from an
        // empty model box.
        if (w->pctShowModel->isVisible()) Key(Qt::Key_Escape);
        w->txtModel->clear();
        c.arrange();
        handed.clear();
        // Button 6 is the feedback command; the real hook is replaced, so nothing is sent.
        w->cmdBarBttn[6]->click();
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0].to, QString::fromUtf8(lwbuild::FeedbackEmail));
        EXPECT_EQ(handed[0].subject, c.subject);
        EXPECT_EQ(handed[0].text, c.text);
        EXPECT_TRUE(handed[0].show) << "the user sees the mail before it goes";
    }
}

// P is pressed with Alt or Ctrl but not with Shift or Ctrl+Alt; F1 works only with no modifier,
// and R needs Alt.
TEST_F(LookupTest, ShortcutKeysPressTheCommandButtons) {
    Open();
    std::vector<int> ran;
    // Every command is replaced by a recorder of its index, so `ran` shows which button a key
    // pressed.
    for (int i = 0; i < 7; ++i) w->Hooks.Commands[i] = [&ran, i] { ran.push_back(i); };
    struct Case { Qt::Key key; Qt::KeyboardModifiers mods; int command; };
    const std::vector<Case> cases = {
        {Qt::Key_P, Qt::AltModifier, 0},
        {Qt::Key_P, Qt::ControlModifier, 0},
        {Qt::Key_P, Qt::ShiftModifier, -1},
        {Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, -1},
        {Qt::Key_F, Qt::AltModifier, 1},
        {Qt::Key_F1, Qt::NoModifier, 2},
        {Qt::Key_F1, Qt::ShiftModifier, -1},
        {Qt::Key_I, Qt::AltModifier, 3},
        {Qt::Key_R, Qt::AltModifier, 4},
        {Qt::Key_R, Qt::NoModifier, -1},
    };
    for (const Case& c : cases) {
        ran.clear();
        Key(c.key, c.mods);
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString());
        if (c.command < 0)
            EXPECT_TRUE(ran.empty());
        else
            EXPECT_EQ(ran, std::vector<int>{c.command});
    }
    // Command 6 has no shortcut among the cases, so its button is clicked directly.
    ran.clear();
    w->cmdBarBttn[6]->click();
    EXPECT_EQ(ran, std::vector<int>{6});
}

// F1 brings the sheet back on its first tab even when another tab was current.
TEST_F(LookupTest, F1ShowsTheTipSheetOnItsFirstTab) {
    Open();
    w->tbsInstrctn->setCurrentIndex(2);
    Key(Qt::Key_F1);
    ASSERT_TRUE(w->tbsInstrctn->isVisible());
    EXPECT_EQ(w->tbsInstrctn->currentIndex(), 0);
    // The sheet is centred in twips: a window 12185 twips wide gives a left of (12185 - 10185) / 2
    // = 1000.
    EXPECT_DOUBLE_EQ(lw::TwipsLeft(w->tbsInstrctn), (lw::TwipsWidth(w.get()) - 10185) / 2);
    // Vertically the model box's height is left out too, centring the 6405-twip sheet in what
    // remains.
    EXPECT_DOUBLE_EQ(lw::TwipsTop(w->tbsInstrctn),
                     (lw::TwipsHeight(w.get()) - lw::TwipsHeight(w->txtModel) - 6405) / 2);
    EXPECT_EQ(w->tbsInstrctn->tabText(0), "General Instructions");
    EXPECT_EQ(w->tbsInstrctn->tabText(1), "If a model doesn't come up");
    EXPECT_EQ(w->tbsInstrctn->tabText(2), "Interpreting Model Prefixes");
    EXPECT_EQ(w->tbsInstrctn->tabText(3), "Other Info");
    EXPECT_TRUE(w->lblTips[0]->text().startsWith("Amana: 596\r\nD&M: 587\r\nCaloric: 174, 960"));
    EXPECT_TRUE(w->lblTips[5]->text().contains("GSD=Dw & GSC=Cmpctr\r\n\r\nHotpoint's are"));
    EXPECT_TRUE(w->lblTips[2]->text().endsWith("Westinghouse: UAN, UCO, VWE"));
    EXPECT_FALSE(w->Label2->text().isEmpty());
    // A click in a search box puts it away.
    QTest::mouseClick(w->txtPart, Qt::LeftButton);
    EXPECT_FALSE(w->tbsInstrctn->isVisible());
}

// A request to minimise the window is passed to the frame as MinimiseFrameCode with argument 0,
// and the window itself stays out of the minimised state.
TEST_F(LookupTest, MinimisingTheWindowMinimisesTheFrameInstead) {
    Open();
    frame.ownCodes.clear();
    w->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    ASSERT_FALSE(frame.ownCodes.empty());
    EXPECT_EQ(frame.ownCodes.back(), std::make_pair(lw::MinimiseFrameCode, 0));
    EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);
}

// A letter whose key code happens to equal the program's own code is typed like any other.
TEST_F(LookupTest, KeysReachTheFrameAsKeysWhateverTheirCode) {
    Open();
    frame.ownCodes.clear();
    // 0x01F4 is 500 in decimal.
    const QChar gAcute(0x01F4);  // the key code Qt gives it is 500
    QTest::sendKeyEvent(QTest::KeyAction::Click, w->txtModel, static_cast<Qt::Key>(500), gAcute,
                        Qt::NoModifier);
    // The key reaches the frame's key list with code 500 and is not taken for the program's own
    // code.
    EXPECT_TRUE(frame.ownCodes.empty());
    ASSERT_FALSE(frame.keys.empty());
    EXPECT_EQ(frame.keys.back().first, 500);
    EXPECT_TRUE(w->txtModel->text().endsWith(gAcute));
}

// CtrlHeld turns true on the Ctrl press and false on the next key release.
TEST_F(LookupTest, CtrlIsHeldUntilAKeyIsReleased) {
    Open();
    QTest::keyPress(w->txtModel, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(w->CtrlHeld());
    QTest::keyRelease(w->txtModel, Qt::Key_Control);
    EXPECT_FALSE(w->CtrlHeld());
}

}  // namespace
}  // namespace lwtest
