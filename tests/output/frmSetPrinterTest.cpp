// The output destination dialog driven as the user drives it: real keys and clicks on the
// real dialog while GetPrinter waits for it, and the preferences it leaves in the settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "output/ProgramPrinter.h"
#include "output/frmSetPrinter.h"
#include "platform/Settings.h"
#include "shared/ModSharedItems.h"
#include "shared/Twips.h"
#include "shared/frmOptions.h"
#include "support/ModalDriver.h"
#include "support/PrivateCups.h"
#include "support/ScriptedPrompt.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using lw::frmSetPrinter;
using lw::GetPrinterArgs;
using lwtest::ModalDriver;

const QString Context = QStringLiteral("PrintForLookwise");
const QColor Peach(0xFF, 0xE0, 0xC0);

QString Stored(const QString& context = Context) {
    return lw::GetSetting("Tasklane", "PrinterPrefs", context);
}

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
// A tick box is clicked on its box, at its left.
void Tick(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}
void Key(QWidget* dlg, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(lwtest::FocusIn(dlg), key, mods);
}
// What the frame shows as its background, a little inside its lower left corner.
QColor FrameBack(QWidget* frame) {
    return frame->grab().toImage().pixelColor(4, frame->height() - 5);
}

class SetPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        lwtest::UseCupsServer(QString());  // the PDF file is the only destination
        lw::Printer().Select(lw::PdfFileDestination);
        lw::Printer().SetOrientation(1);
        for (const char* c : {"PrintForLookwise", "Other"}) lw::DeleteSetting("Tasklane", "PrinterPrefs", c);
    }
    void TearDown() override {
        for (const auto& box : script->shown) ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
    }

    // Calls GetPrinter and, once the dialog shows, acts on it as the user would.
    QString Ask(const std::function<void(frmSetPrinter*)>& act, GetPrinterArgs& args,
                const QString& context = Context) {
        ModalDriver driver(ModalDriver::Is<frmSetPrinter>(), [&](QWidget* w) {
            act(static_cast<frmSetPrinter*>(w));
        });
        const QString result = lw::GetPrinter(context, args);
        EXPECT_EQ(driver.seen, 1) << "the dialog appears once";
        EXPECT_FALSE(driver.stillOpenAfterAction) << "the dialog closes on the user's answer";
        return result;
    }
    QString Ask(const std::function<void(frmSetPrinter*)>& act, const QString& title = "Print parts for model") {
        GetPrinterArgs args;
        args.TitlePrompt = title;
        return Ask(act, args);
    }

    lwtest::PromptScript script;
};

TEST_F(SetPrinterTest, FirstUseOffersTheCurrentPrinterTickedAndStoresTheChoice) {
    const QString result = Ask([](frmSetPrinter* d) {
        EXPECT_EQ(d->windowTitle(), "Print parts for model");
        EXPECT_TRUE(d->chkWhthrActn[0]->isChecked());
        EXPECT_EQ(d->txtQuantity->text(), "1");
        EXPECT_EQ(d->cboPrinters->currentText(), lw::PdfFileDestination);
        EXPECT_EQ(d->cboPrinters->count(), 1) << "no printer installed: the PDF file alone";
        EXPECT_TRUE(d->cmdOK->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), d->cmdOK);
        EXPECT_TRUE(lwtest::SameColour(FrameBack(d->frameActn[0]), Peach));
        EXPECT_FALSE(d->frameActn[1]->isVisible());
        EXPECT_FALSE(d->frameActn[2]->isVisible());
        EXPECT_FALSE(d->cmdAdjustPrinterReg->isVisible());
        // Printer frame alone: the frame 2085 twips high, the buttons 210 below it, the
        // window 5 frame margins taller than frame and buttons.
        EXPECT_EQ(d->frameGeneral->height(), lw::TwipsToPx(2085));
        EXPECT_EQ(d->cmdOK->y(), lw::TwipsToPx(2385));
        EXPECT_EQ(d->cmdCancel->y(), d->cmdOK->y());
        EXPECT_EQ(d->height(), lw::TwipsToPx(2970));
        EXPECT_EQ(d->width(), lw::TwipsToPx(5745));
        Key(d, Qt::Key_Return);
    });
    EXPECT_EQ(result, "Print");
    EXPECT_EQ(Stored(), "1|1|Print to PDF file|1|0|0||");
}

TEST_F(SetPrinterTest, OkayStoresWhatTheUserSetAndTheNextCallShowsIt) {
    const QString first = Ask([](frmSetPrinter* d) {
        Click(d->txtQuantity);
        QApplication::processEvents();
        EXPECT_EQ(d->txtQuantity->selectedText(), "1") << "the copies box selects its text";
        QTest::keyClicks(d->txtQuantity, "3");
        auto* up = d->UpDown1->findChild<QToolButton*>("UpDown1Up");
        Click(up);
        EXPECT_EQ(d->txtQuantity->text(), "4");
        Key(d, Qt::Key_Return);  // Enter acts as Okay
    });
    EXPECT_EQ(first, "Print");
    EXPECT_EQ(Stored(), "4|1|Print to PDF file|1|0|0||");

    const QString second = Ask([](frmSetPrinter* d) {
        EXPECT_EQ(d->txtQuantity->text(), "4");
        EXPECT_EQ(d->cboPrinters->currentText(), lw::PdfFileDestination);
        Click(d->cmdOK);
    });
    EXPECT_EQ(second, "Print");
    // Another context keeps its own preferences.
    EXPECT_EQ(Stored("Other"), "");
}

TEST_F(SetPrinterTest, StoredLandscapeIsOnThePrinterBeforeTheDialogAppears) {
    lw::SaveSetting("Tasklane", "PrinterPrefs", Context, "2|2|Print to PDF file|1|0|0||");
    short shown = 0;
    const QString result = Ask([&](frmSetPrinter* d) {
        shown = lw::Printer().Orientation();
        EXPECT_EQ(d->txtQuantity->text(), "2");
        Click(d->cmdOK);
    });
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(result, "Print");
    EXPECT_EQ(Stored(), "2|2|Print to PDF file|1|0|0||");
}

TEST_F(SetPrinterTest, StoredPrinterThatIsGoneFallsBackAndKeepsTheOrientation) {
    lw::SaveSetting("Tasklane", "PrinterPrefs", Context, "2|2|Front Desk|0|0|0||");
    const QString result = Ask([](frmSetPrinter* d) {
        EXPECT_EQ(d->cboPrinters->currentText(), lw::PdfFileDestination);
        EXPECT_EQ(lw::Printer().Orientation(), 1) << "the gone printer's orientation is not applied";
        EXPECT_FALSE(d->chkWhthrActn[0]->isChecked()) << "the stored tick boxes are";
        EXPECT_FALSE(d->cmdOK->isEnabled());
        EXPECT_FALSE(lwtest::SameColour(FrameBack(d->frameActn[0]), Peach));
        Tick(d->chkWhthrActn[0]);
        EXPECT_TRUE(d->cmdOK->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), d->cmdOK);
        EXPECT_TRUE(lwtest::SameColour(FrameBack(d->frameActn[0]), Peach));
        Key(d, Qt::Key_Return);
    });
    EXPECT_EQ(result, "Print");
    EXPECT_EQ(Stored(), "2|1|Print to PDF file|1|0|0||");
}

TEST_F(SetPrinterTest, ClearingTheOnlyDestinationDisablesOkayAndTickingItAgainEnablesIt) {
    const QString result = Ask([](frmSetPrinter* d) {
        Tick(d->chkWhthrActn[0]);
        EXPECT_FALSE(d->chkWhthrActn[0]->isChecked());
        EXPECT_FALSE(d->cmdOK->isEnabled());
        EXPECT_TRUE(lwtest::SameColour(FrameBack(d->frameActn[0]), d->palette().color(QPalette::Button)));
        Key(d, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible()) << "Enter does nothing while Okay is disabled";
        Tick(d->chkWhthrActn[0]);
        EXPECT_TRUE(d->cmdOK->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), d->cmdOK);
        Click(d->cmdOK);
    });
    EXPECT_EQ(result, "Print");
}

TEST_F(SetPrinterTest, EscCancelAndTheCloseBoxAbortAndStoreNothing) {
    const std::vector<std::pair<const char*, std::function<void(frmSetPrinter*)>>> ways = {
        {"Esc", [](frmSetPrinter* d) { Key(d, Qt::Key_Escape); }},
        {"Cancel", [](frmSetPrinter* d) { Click(d->cmdCancel); }},
        {"close box", [](frmSetPrinter* d) { d->close(); }},
    };
    for (const auto& [name, cancel] : ways) {
        SCOPED_TRACE(name);
        lw::SaveSetting("Tasklane", "PrinterPrefs", Context, "5|1|Print to PDF file|1|0|0||");
        const QString result = Ask([&, cancel = cancel](frmSetPrinter* d) {
            d->txtQuantity->selectAll();
            QTest::keyClicks(d->txtQuantity, "9");
            cancel(d);
        });
        EXPECT_EQ(result, "Abort");
        EXPECT_EQ(Stored(), "5|1|Print to PDF file|1|0|0||");
    }
}

TEST_F(SetPrinterTest, FileDestinationWithoutAUsablePathAsksWhatToDo) {
    QTemporaryDir tmp;
    struct Case {
        QString path;
        QString message;
    };
    const std::vector<Case> cases = {
        {"", "You've checked the option to 'Write Data to File,' but have not specified a "
             "'save-to' location."},
        {"/nonexistent-lookwise/out.txt", "The 'save-to' path you've specified is not valid."},
        {"c:\\nonexistent\\out.txt", "The 'save-to' path you've specified is not valid."},
        {tmp.path() + "/", "You've not specified a valid 'save-to' FileName."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        lw::DeleteSetting("Tasklane", "PrinterPrefs", Context);
        GetPrinterArgs args;
        args.IfToFile = c.path + "^Text files (*.txt)";
        QStringList pickerTexts, pickerTitles;
        const QString result = Ask(
            [&](frmSetPrinter* d) {
                EXPECT_TRUE(d->frameActn[2]->isVisible());
                EXPECT_EQ(d->txtToFile->text(), c.path);
                Tick(d->chkWhthrActn[2]);
                EXPECT_EQ(QApplication::focusWidget(), d->txtToFile);
                // First "Provide a valid path": the dialog stays, the path box has the focus.
                int answer = 0;
                ModalDriver picker(ModalDriver::Is<lw::frmOptions>(), [&](QWidget* w) {
                    auto* o = static_cast<lw::frmOptions*>(w);
                    pickerTexts << o->lblInstruct->text();
                    pickerTitles << o->windowTitle();
                    QTest::keyClick(lwtest::FocusIn(o), answer == 0 ? Qt::Key_P : Qt::Key_U);
                    ++answer;
                }, true);
                Click(d->cmdOK);
                EXPECT_TRUE(d->isVisible());
                EXPECT_EQ(d->focusWidget(), d->txtToFile);
                EXPECT_EQ(d->txtToFile->selectedText(), d->txtToFile->text());
                // Then "Uncheck": the file destination goes and Okay carries on.
                Click(d->cmdOK);
                EXPECT_EQ(picker.seen, 2);
            },
            args);
        EXPECT_EQ(result, "Print") << "no ToFile once the file destination is cleared";
        ASSERT_EQ(pickerTexts.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(pickerTitles[i], "No Valid Save-To Path");
            EXPECT_TRUE(pickerTexts[i].startsWith(c.message + "\n\nDo you want to:"))
                << pickerTexts[i].toStdString();
        }
        EXPECT_EQ(lw::NthField(Stored(), "|", 6), "0");
    }
}

TEST_F(SetPrinterTest, FileDestinationReturnsThePathAsTypedAndShowsItNextTime) {
    QTemporaryDir tmp;
    const QString typed = tmp.path() + QString::fromUtf8("/Données \\ \"liste\".txt");
    GetPrinterArgs args;
    args.IfToFile = tmp.path() + "/first.txt^Text files (*.txt)";
    const QString result = Ask(
        [&](frmSetPrinter* d) {
            // With the file frame the window grows: 7 frame margins, frame and file frame.
            EXPECT_EQ(d->frameActn[2]->y(), lw::TwipsToPx(3 * 90 + 2085));
            EXPECT_EQ(d->height(), lw::TwipsToPx(2085 + 765 + 435 + 7 * 90));
            Tick(d->chkWhthrActn[2]);
            EXPECT_EQ(d->txtToFile->selectedText(), d->txtToFile->text());
            lwtest::TypeText(d->txtToFile, typed);
            Click(d->cmdOK);
        },
        args);
    EXPECT_EQ(result, "PrintToFile");
    EXPECT_EQ(*args.IfToFile, typed);
    EXPECT_EQ(lw::NthField(Stored(), "|", 8), typed);

    GetPrinterArgs again;
    again.IfToFile = tmp.path() + "/other.txt^Text files (*.txt)";
    Ask([&](frmSetPrinter* d) {
        EXPECT_TRUE(d->chkWhthrActn[2]->isChecked());
        // The stored path comes back, as far as the stored list of fields can carry it.
        EXPECT_EQ(d->txtToFile->text(), QString(typed).remove('"'));
        Click(d->cmdCancel);
    }, again);
}

TEST_F(SetPrinterTest, EmailDestinationReturnsTheAddressButNeverRestoresIt) {
    GetPrinterArgs args;
    args.IfToEmail = "parts@example.com";
    const QString result = Ask(
        [](frmSetPrinter* d) {
            EXPECT_TRUE(d->frameActn[1]->isVisible());
            EXPECT_EQ(d->txtEmail->text(), "parts@example.com");
            EXPECT_EQ(d->frameGeneral->height(), lw::TwipsToPx(765 + 1605 + 600));
            Tick(d->chkWhthrActn[1]);
            EXPECT_EQ(QApplication::focusWidget(), d->txtEmail);
            EXPECT_EQ(d->txtEmail->selectedText(), "parts@example.com");
            QTest::keyClicks(d->txtEmail, "counter@example.com");
            Click(d->cmdOK);
        },
        args);
    EXPECT_EQ(result, "PrintEmail");
    EXPECT_EQ(*args.IfToEmail, "counter@example.com");
    EXPECT_EQ(Stored(), "1|1|Print to PDF file|1|1|0|counter@example.com|");

    GetPrinterArgs again;
    again.IfToEmail = "other@example.com";
    Ask([](frmSetPrinter* d) {
        EXPECT_EQ(d->txtEmail->text(), "other@example.com");
        EXPECT_TRUE(d->chkWhthrActn[1]->isChecked());
        Click(d->cmdCancel);
    }, again);
}

TEST_F(SetPrinterTest, PairedExtraOptionsClearEachOther) {
    GetPrinterArgs args;
    args.chkOptn[0] = "Include prices [2]";
    args.chkOptn[1] = "Leave prices out [1]";
    args.chkOptn[2] = "  Large print  ";
    const QString result = Ask(
        [](frmSetPrinter* d) {
            ASSERT_EQ(d->chkOption.size(), 4u);
            EXPECT_EQ(d->chkOption[1]->text(), "Include prices");
            EXPECT_EQ(d->chkOption[2]->text(), "Leave prices out");
            EXPECT_EQ(d->chkOption[3]->text(), "Large print");
            // Below the printer frame, each further one 75 twips below the one before.
            EXPECT_EQ(d->chkOption[1]->y(), lw::TwipsToPx(240 + 1605 + 255));
            EXPECT_EQ(d->chkOption[2]->y(), lw::TwipsToPx(240 + 1605 + 255 + 195 + 75));
            EXPECT_EQ(d->frameGeneral->height(), lw::TwipsToPx(2085 + 195 + 270 + 2 * (195 + 75)));
            Tick(d->chkOption[1]);
            Tick(d->chkOption[2]);
            EXPECT_FALSE(d->chkOption[1]->isChecked());
            EXPECT_TRUE(d->chkOption[2]->isChecked());
            Tick(d->chkOption[1]);
            EXPECT_TRUE(d->chkOption[1]->isChecked());
            EXPECT_FALSE(d->chkOption[2]->isChecked());
            Tick(d->chkOption[3]);
            EXPECT_TRUE(d->chkOption[1]->isChecked()) << "an option without a pair clears nothing";
            Click(d->cmdOK);
        },
        args);
    EXPECT_EQ(result, "Print");
    ASSERT_TRUE(args.chkOptnTicked[0] && args.chkOptnTicked[1] && args.chkOptnTicked[2]);
    EXPECT_TRUE(*args.chkOptnTicked[0]);
    EXPECT_FALSE(*args.chkOptnTicked[1]);
    EXPECT_TRUE(*args.chkOptnTicked[2]);
    EXPECT_FALSE(args.chkOptnTicked[3]) << "no fourth option was asked for";
    EXPECT_EQ(Stored(), "1|1|Print to PDF file|1|0|0|||1|0|1");

    GetPrinterArgs again;
    again.chkOptn = args.chkOptn;
    Ask([](frmSetPrinter* d) {
        EXPECT_TRUE(d->chkOption[1]->isChecked());
        EXPECT_FALSE(d->chkOption[2]->isChecked());
        EXPECT_TRUE(d->chkOption[3]->isChecked());
        Click(d->cmdCancel);
    }, again);
}

TEST_F(SetPrinterTest, AnOptionAnswersInTheArgumentThatAskedForIt) {
    GetPrinterArgs args;
    args.chkOptn[1] = "Include notes";
    args.chkOptn[3] = "Include prices";
    Ask([](frmSetPrinter* d) {
        ASSERT_EQ(d->chkOption.size(), 3u);
        EXPECT_EQ(d->chkOption[1]->text(), "Include notes");
        Tick(d->chkOption[2]);
        Click(d->cmdOK);
    }, args);
    EXPECT_FALSE(args.chkOptnTicked[0]);
    ASSERT_TRUE(args.chkOptnTicked[1] && args.chkOptnTicked[3]);
    EXPECT_FALSE(*args.chkOptnTicked[1]);
    EXPECT_TRUE(*args.chkOptnTicked[3]);
    EXPECT_EQ(Stored(), "1|1|Print to PDF file|1|0|0|||0|1");
}

TEST_F(SetPrinterTest, ExtraButtonShowsOnlyForAContextAndCallsTheHandler) {
    QStringList asked;
    lw::SetAdjustForContextX([&](const QString& c) { asked << c; });
    Ask([](frmSetPrinter* d) {
        EXPECT_FALSE(d->cmdAdjustPrinterReg->isVisible());
        Click(d->cmdCancel);
    });
    GetPrinterArgs args;
    args.CntxtForExtraBttn = "Invoices";
    Ask([](frmSetPrinter* d) {
        EXPECT_TRUE(d->cmdAdjustPrinterReg->isVisible());
        EXPECT_EQ(d->cmdAdjustPrinterReg->y(), lw::TwipsToPx(240 + 1605 + 255));
        Click(d->cmdAdjustPrinterReg);
        Click(d->cmdCancel);
    }, args);
    lw::SetAdjustForContextX(nullptr);
    EXPECT_EQ(asked, QStringList{"Invoices"});
}

TEST_F(SetPrinterTest, SetupOpensThePrintersOwnPropertiesForTheCurrentPrinter) {
    const QString result = Ask([](frmSetPrinter* d) {
        ModalDriver properties(ModalDriver::Is<QPageSetupDialog>(), [](QWidget* w) {
            QRadioButton* landscape = nullptr;
            for (auto* r : w->findChildren<QRadioButton*>())
                if (r->text().remove('&') == "Landscape") landscape = r;
            ASSERT_NE(landscape, nullptr);
            QTest::mouseClick(landscape, Qt::LeftButton, Qt::NoModifier, QPoint(6, landscape->height() / 2));
            EXPECT_TRUE(landscape->isChecked());
            auto* buttons = w->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            Click(buttons->button(QDialogButtonBox::Ok));
        });
        Click(d->cmdSetup);
        EXPECT_EQ(properties.seen, 1);
        EXPECT_EQ(lw::Printer().Orientation(), 2);
        Click(d->cmdOK);
    });
    EXPECT_EQ(result, "Print");
    EXPECT_EQ(Stored(), "1|2|Print to PDF file|1|0|0||");
}

}  // namespace
