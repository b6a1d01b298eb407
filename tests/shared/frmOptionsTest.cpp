// The option picker driven as the user drives it: real keys and clicks on the real dialog
// while SelectOption waits for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/Settings.h"
#include "shared/Twips.h"
#include "shared/frmOptions.h"
#include "support/ScriptedPrompt.h"

using lw::frmOptions;

namespace {

// Acts on the picker once SelectOption shows it. A picker still open long after the action
// is closed so that a failing test ends instead of hanging.
class PickerDriver {
public:
    explicit PickerDriver(std::function<void(frmOptions*)> action) : action_(std::move(action)) {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<frmOptions*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            poll_.stop();
            shown = true;
            (void)QTest::qWaitForWindowActive(dlg);
            QPointer<frmOptions> guard(dlg);
            action_(dlg);
            if (guard && guard->isVisible()) {
                stillOpenAfterAction = true;
                guard->DisableEscape = 0;
                guard->hide();
            }
        });
        poll_.start();
    }
    bool shown = false;
    bool stillOpenAfterAction = false;

private:
    std::function<void(frmOptions*)> action_;
    QTimer poll_;
};

QWidget* KeyTarget(frmOptions* dlg) {
    QWidget* f = QApplication::focusWidget();
    return f && f->window() == dlg ? f : dlg;
}

void Key(frmOptions* dlg, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(KeyTarget(dlg), key, mods);
}

// A press of the left button inside the option frame at yTwips from its top (fractions kept).
void PressInFrame(frmOptions* dlg, double yTwips) {
    QWidget* frame = dlg->frameSelect;
    const QPointF local(frame->width() - 4, lw::TwipsToPxF(yTwips));
    QMouseEvent press(QEvent::MouseButtonPress, local, frame->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, frame->mapToGlobal(local),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &release);
}

double ButtonTopTwips(frmOptions* dlg, int i) {
    return lw::TwipsTop(dlg->cmdSelect[i]);
}

class OptionPicker : public ::testing::Test {
protected:
    void SetUp() override {
        lw::FramePlacementHooks() = {};
        lw::FramePlacementHooks().FrameWdth = [] { return 15360; };
        lw::FramePlacementHooks().FrameHght = [] { return 11520; };
    }
    void TearDown() override { lw::FramePlacementHooks() = {}; }
    lwtest::PromptScript script;
};

struct KeyCase {
    const char* request;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    short expected;
};

TEST_F(OptionPicker, HotKeysChooseTheirOptionWhateverTheModifiers) {
    const KeyCase cases[] = {
        {"Pick one|&Yes|&No", Qt::Key_N, Qt::NoModifier, 2},
        {"Pick one|&Yes|&No", Qt::Key_N, Qt::ShiftModifier, 2},
        {"Pick one|&Yes|&No", Qt::Key_Y, Qt::AltModifier, 1},
        {"Pick one|&Yes|&No", Qt::Key_N, Qt::ControlModifier, 2},
        {"Choose:|&1. First|&2. Second", Qt::Key_2, Qt::NoModifier, 2},
        {"Pick one|Go &back|&Quit|&Back again", Qt::Key_B, Qt::NoModifier, 1},
    };
    for (const auto& c : cases) {
        PickerDriver driver([&](frmOptions* dlg) { Key(dlg, c.key, c.mods); });
        EXPECT_EQ(lw::SelectOption(QString::fromUtf8(c.request)), c.expected) << c.request;
        EXPECT_TRUE(driver.shown);
        EXPECT_FALSE(driver.stillOpenAfterAction) << c.request;
    }
}

TEST_F(OptionPicker, ShowsPromptButtonsAndLabelsAsTheRequestGivesThem) {
    struct Seen {
        QString caption, prompt;
        QStringList buttons, labels;
    } seen;
    PickerDriver driver([&](frmOptions* dlg) {
        seen.caption = dlg->windowTitle();
        seen.prompt = dlg->lblInstruct->text();
        for (auto* b : dlg->cmdSelect) seen.buttons << b->text();
        for (auto* l : dlg->lblSelect) seen.labels << l->text();
        Key(dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(lw::SelectOption("|Odd prompt|&Yes|&2. Print it|Plain|Last &"), 0);
    EXPECT_EQ(seen.caption, "Take your pick:");
    EXPECT_EQ(seen.prompt, "|Odd prompt");  // a "|" in the first place belongs to the prompt
    EXPECT_EQ(seen.buttons, (QStringList{"Y", "2", "", ""}));
    EXPECT_EQ(seen.labels, (QStringList{"&Yes", "Print it", "Plain", "Last &"}));

    PickerDriver titled([&](frmOptions* dlg) {
        seen.caption = dlg->windowTitle();
        Key(dlg, Qt::Key_A);
    });
    EXPECT_EQ(lw::SelectOption("Q|&A", nullptr, 0, "Printer Malfunction"), 1);
    EXPECT_EQ(seen.caption, "Printer Malfunction");
}

TEST_F(OptionPicker, OptionWithoutHotKeyIsChosenOnlyByMouseOrFocusAndEnter) {
    PickerDriver byKey([&](frmOptions* dlg) {
        Key(dlg, Qt::Key_P);  // no caption to match
        EXPECT_TRUE(dlg->isVisible());
        dlg->cmdSelect[0]->setFocus();
        Key(dlg, Qt::Key_Return);
    });
    EXPECT_EQ(lw::SelectOption("Pick|Plain one|&Other"), 1);

    PickerDriver bySpace([&](frmOptions* dlg) {
        dlg->cmdSelect[1]->setFocus();
        Key(dlg, Qt::Key_Space);
    });
    EXPECT_EQ(lw::SelectOption("Pick|Plain one|Plain two"), 2);

    PickerDriver byLabel(
        [&](frmOptions* dlg) { QTest::mouseClick(dlg->lblSelect[1], Qt::LeftButton); });
    EXPECT_EQ(lw::SelectOption("Pick|Plain one|Plain two"), 2);

    PickerDriver byButton(
        [&](frmOptions* dlg) { QTest::mouseClick(dlg->cmdSelect[0], Qt::LeftButton); });
    EXPECT_EQ(lw::SelectOption("Pick|Plain one|Plain two"), 1);
}

TEST_F(OptionPicker, EscapeDismissesUnlessDisabledAndThenTheCloseBoxIsRefused) {
    PickerDriver plain([&](frmOptions* dlg) { Key(dlg, Qt::Key_Escape); });
    EXPECT_EQ(lw::SelectOption("Pick|&Yes|&No"), 0);
    EXPECT_TRUE(script->shown.empty());

    PickerDriver disabled([&](frmOptions* dlg) {
        Key(dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg->isVisible());
        dlg->close();
        EXPECT_TRUE(dlg->isVisible());
        Key(dlg, Qt::Key_N);
    });
    EXPECT_EQ(lw::SelectOption("Pick|&Yes|&No", nullptr, 0, QString(), -1), 2);
    EXPECT_FALSE(disabled.stillOpenAfterAction);
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_EQ(script->shown[0].text, "Sorry, you must select from the provided options.");

    PickerDriver closeBox([&](frmOptions* dlg) { dlg->close(); });
    EXPECT_EQ(lw::SelectOption("Pick|&Yes|&No"), 0);
    EXPECT_FALSE(closeBox.stillOpenAfterAction);
    EXPECT_EQ(script->shown.size(), 1u);
}

TEST_F(OptionPicker, ShiftEscapeOnHowFastAnswers1000) {
    struct Case {
        const char* prompt;
        Qt::KeyboardModifiers mods;
        short expected;
    } cases[] = {
        {"How fast do you want it?", Qt::ShiftModifier, 1000},
        {"HOW FAST DO YOU WANT IT?", Qt::ShiftModifier, 1000},
        {"How fast do you want it?", Qt::NoModifier, 0},
        {"How fast do you want it?", Qt::ShiftModifier | Qt::ControlModifier, 0},
        {"How slow do you want it?", Qt::ShiftModifier, 0},
    };
    for (const auto& c : cases) {
        PickerDriver driver([&](frmOptions* dlg) { Key(dlg, Qt::Key_Escape, c.mods); });
        EXPECT_EQ(lw::SelectOption(QString::fromLatin1(c.prompt) + "|&Now|&Later"), c.expected)
            << c.prompt;
    }
    // Even where Esc is disabled.
    PickerDriver disabled([&](frmOptions* dlg) { Key(dlg, Qt::Key_Escape, Qt::ShiftModifier); });
    EXPECT_EQ(lw::SelectOption("How fast do you want it?|&Now", nullptr, 0, QString(), -1), 1000);
    EXPECT_FALSE(disabled.stillOpenAfterAction);
}

TEST_F(OptionPicker, AltAloneGivesTheHintOnlyAfterAKeyReleaseAndOneSecond) {
    PickerDriver driver([&](frmOptions* dlg) {
        Key(dlg, Qt::Key_Alt);  // nothing released before this press
        EXPECT_TRUE(script->shown.empty());
        Key(dlg, Qt::Key_Alt);  // released since, but not a second yet
        EXPECT_TRUE(script->shown.empty());
        dlg->Timer1_Timer();
        Key(dlg, Qt::Key_Alt);
        EXPECT_TRUE(dlg->isVisible());
        Key(dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(lw::SelectOption("Pick|&Yes|&No"), 0);
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_EQ(script->shown[0].title, "Operational Hint . . .");
    EXPECT_TRUE(script->shown[0].text.startsWith(
        "No need to use the Alt  in this SelectOptions form.  You may keyboard-strike solely the "
        "letter indicated."));
    EXPECT_TRUE(script->shown[0].text.contains("\n\n(Hint: In most any Tasklane context"));
}

TEST_F(OptionPicker, DefaultChoiceTakesTheFocusAndEnterChoosesIt) {
    QWidget* focused = nullptr;
    PickerDriver driver([&](frmOptions* dlg) {
        focused = QApplication::focusWidget();
        EXPECT_EQ(focused, dlg->cmdSelect[2]);
        Key(dlg, Qt::Key_Return);
    });
    EXPECT_EQ(lw::SelectOption("Pick|&a|&b|&c", nullptr, 3), 3);
}

// Width of text in a fresh label at a point size, in twips, as the picker measures it.
double LabelTwips(const QString& text, double points) {
    QLabel l;
    QFont f = QApplication::font();
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    l.setFont(f);
    l.setText(text);
    return lw::PxToTwips(l.sizeHint().width());
}

TEST_F(OptionPicker, LongLabelsShrinkTheOptionFontTo10Then8AndNoFurther) {
    const QString longText = "A rather long option label that needs room";
    const double w12 = LabelTwips(longText, 12);
    const double w10 = LabelTwips(longText, 10);
    const double w8 = LabelTwips(longText, 8);
    ASSERT_GT(w12, w10);
    ASSERT_GT(w10, w8);
    struct Case {
        double frameWidth;
        int expectedSize;
    } cases[] = {
        {3 * w12 + 300, 12},        // a third of the frame is wider than the label
        {3 * (w12 + w10) / 2, 10},  // too wide at 12, fits at 10
        {3 * (w10 + w8) / 2, 8},    // too wide at 10 as well
        {300, 8},                   // never below 8
    };
    for (const auto& c : cases) {
        lw::FramePlacementHooks().FrameWdth = [&] { return static_cast<int>(c.frameWidth); };
        QList<double> labelSizes;
        double dialogFontSize = 0;
        PickerDriver driver([&](frmOptions* dlg) {
            for (auto* l : dlg->lblSelect) labelSizes << l->font().pointSizeF();
            dialogFontSize = dlg->font().pointSizeF();
            Key(dlg, Qt::Key_Escape);
        });
        lw::SelectOption("Pick|&Short|&" + longText + "|&Also short");
        EXPECT_EQ(labelSizes, (QList<double>(3, c.expectedSize))) << c.frameWidth;
        EXPECT_EQ(dialogFontSize, c.expectedSize);
    }
}

TEST_F(OptionPicker, ClickBandReaches30TwipsAboveAndBelowEachButton) {
    struct Case {
        int option;       // 0-based button the offset is measured from
        double offset;    // twips from its top edge (negative: above)
        bool fromBottom;  // measured from its bottom edge instead
        short expected;
    } cases[] = {
        {0, -20, false, 1}, {0, -40, false, 0}, {1, -20, false, 2}, {1, -40, false, 0},
        {1, 20, true, 2},   {1, 40, true, 0},   {0, 165, false, 1},
    };
    for (const auto& c : cases) {
        PickerDriver driver([&](frmOptions* dlg) {
            double y = ButtonTopTwips(dlg, c.option) + c.offset;
            if (c.fromBottom) y += lw::TwipsHeight(dlg->cmdSelect[c.option]);
            PressInFrame(dlg, y);
            if (dlg->isVisible()) Key(dlg, Qt::Key_Escape);
        });
        EXPECT_EQ(lw::SelectOption("Pick|&a|&b"), c.expected)
            << "option " << c.option << " offset " << c.offset;
    }
}

TEST_F(OptionPicker, RowsGroupsAndFrameFollowTheLayoutInTwips) {
    struct Geometry {
        QList<int> buttonTops, buttonLefts, labelLefts;
        QRect square, frame, instruct;
        QString heading;
        QPoint headingAt;
        bool squareShown = false, headingShown = false;
        QSize dialog;
        int labelRightMax = 0;
    } g;
    PickerDriver driver([&](frmOptions* dlg) {
        for (auto* b : dlg->cmdSelect) {
            g.buttonTops << b->geometry().y();
            g.buttonLefts << b->geometry().x();
        }
        for (auto* l : dlg->lblSelect) g.labelLefts << l->geometry().x();
        g.square = dlg->shpSquare.at(0)->geometry();
        g.squareShown = dlg->shpSquare.at(0)->isVisible();
        g.heading = dlg->lblGroupings.at(0)->text();
        g.headingShown = dlg->lblGroupings.at(0)->isVisible();
        g.headingAt = dlg->lblGroupings.at(0)->geometry().topLeft();
        g.frame = dlg->frameSelect->geometry();
        g.instruct = dlg->lblInstruct->geometry();
        g.dialog = dlg->size();
        Key(dlg, Qt::Key_Escape);
    });
    lw::SelectOption("Pick one|&a first|&b second|&c third|&d fourth", nullptr, 0, QString(), 0,
                     "2\\3\\Later ones");
    using lw::TwipsToPx;
    // Rows 500 twips apart from 270; a group opens 330 lower, indents its buttons to 360 and
    // is followed by 210 more.
    EXPECT_EQ(g.buttonTops,
              (QList<int>{TwipsToPx(270), TwipsToPx(1100), TwipsToPx(1600), TwipsToPx(2310)}));
    EXPECT_EQ(g.buttonLefts,
              (QList<int>{TwipsToPx(180), TwipsToPx(360), TwipsToPx(360), TwipsToPx(180)}));
    EXPECT_EQ(g.labelLefts,
              (QList<int>{TwipsToPx(585), TwipsToPx(765), TwipsToPx(765), TwipsToPx(585)}));
    EXPECT_TRUE(g.squareShown);
    EXPECT_EQ(g.square.y(), TwipsToPx(770 + 90));
    EXPECT_EQ(g.square.x(), TwipsToPx(180));
    EXPECT_NEAR(g.square.height(), lw::TwipsToPxF(2100 - 770 - 90), 1);
    EXPECT_TRUE(g.headingShown);
    EXPECT_EQ(g.heading, "Later ones");
    EXPECT_EQ(g.headingAt, QPoint(TwipsToPx(270), TwipsToPx(770 - 15)));
    // Frame below the prompt, as tall as the rows; the dialog 640 taller and W + 800 wide.
    EXPECT_NEAR(g.frame.y(), g.instruct.bottom() + 1 + lw::TwipsToPxF(200), 1);
    EXPECT_NEAR(g.frame.height(), lw::TwipsToPxF(2810), 1);
    EXPECT_NEAR(g.dialog.height(), g.frame.y() + lw::TwipsToPxF(2810 + 640), 1);
    EXPECT_NEAR(g.dialog.width() - g.frame.width(), lw::TwipsToPxF(800 - 180), 1);
    // The indented labels of the group set the content width: their right edge + 300.
    EXPECT_NEAR(g.instruct.width(), g.square.width() + TwipsToPx(180), 1);
}

TEST_F(OptionPicker, MinimumWidthWidensTheContent) {
    int frameWidth = 0;
    PickerDriver driver([&](frmOptions* dlg) {
        frameWidth = dlg->frameSelect->width();
        Key(dlg, Qt::Key_Escape);
    });
    lw::SelectOption("Pick|&a", nullptr, 0, QString(), 0, QString(), nullptr, std::nullopt,
                     QString(), 0, 10000);
    EXPECT_NEAR(frameWidth, lw::TwipsToPxF(10000 + 180), 1);
}

TEST_F(OptionPicker, SuppressionCounterCountsThenOffersAndKeepsDoNotShowAgain) {
    const QString key = "CounterTestKey";
    auto stored = [&] { return lw::GetSetting("Tasklane", "QtyOfTimesMessaged", key); };
    for (int call = 1; call <= 3; ++call) {
        bool shownBox = false, ticked = true;
        PickerDriver driver([&](frmOptions* dlg) {
            shownBox = dlg->chkDoNotShowAgain->isVisible();
            ticked = dlg->chkDoNotShowAgain->isChecked();
            Key(dlg, Qt::Key_Y);
        });
        EXPECT_EQ(
            lw::SelectOption("Note|&Yes", nullptr, 0, QString(), 0, QString(), nullptr, 3.0, key),
            1);
        EXPECT_TRUE(shownBox);
        EXPECT_FALSE(ticked);
        EXPECT_EQ(stored(), QString::number(call));
    }
    // Fourth time: offered ticked; the user clears it, so nothing changes.
    PickerDriver untick([&](frmOptions* dlg) {
        EXPECT_TRUE(dlg->chkDoNotShowAgain->isChecked());
        QTest::mouseClick(dlg->chkDoNotShowAgain, Qt::LeftButton);
        Key(dlg, Qt::Key_Y);
    });
    EXPECT_EQ(lw::SelectOption("Note|&Yes", nullptr, 0, QString(), 0, QString(), nullptr, 3.0, key),
              1);
    EXPECT_EQ(stored(), "3");
    // Fifth: left ticked, so the question is suppressed from now on.
    PickerDriver keep([&](frmOptions* dlg) {
        EXPECT_TRUE(dlg->chkDoNotShowAgain->isChecked());
        Key(dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(lw::SelectOption("Note|&Yes", nullptr, 0, QString(), 0, QString(), nullptr, 3.0, key),
              0);
    EXPECT_EQ(stored(), "-1");
    PickerDriver never([&](frmOptions* dlg) { Key(dlg, Qt::Key_Y); });
    EXPECT_EQ(lw::SelectOption("Note|&Yes", nullptr, 0, QString(), 0, QString(), nullptr, 3.0, key),
              -1);
    QTest::qWait(50);
    EXPECT_FALSE(never.shown);
}

TEST_F(OptionPicker, DoNotShowAgainBoxKindsByLimit) {
    struct Case {
        double limit;
        bool boxShown;
        bool tickIt;
        QString storedAfter;
    } cases[] = {
        {0, true, false, ""},    // shown clear, nothing counted
        {-1, true, true, "-1"},  // password-protected box; the gate grants it here
        {-2, false, false, ""},  // no box
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString key = QString("KindKey%1").arg(n++);
        bool shownBox = false;
        PickerDriver driver([&](frmOptions* dlg) {
            shownBox = dlg->chkDoNotShowAgain->isVisible();
            if (c.tickIt) QTest::mouseClick(dlg->chkDoNotShowAgain, Qt::LeftButton);
            Key(dlg, Qt::Key_Y);
        });
        EXPECT_EQ(lw::SelectOption("Note|&Yes", nullptr, 0, QString(), 0, QString(), nullptr,
                                   c.limit, key),
                  1);
        EXPECT_EQ(shownBox, c.boxShown) << c.limit;
        EXPECT_EQ(lw::GetSetting("Tasklane", "QtyOfTimesMessaged", key), c.storedAfter) << c.limit;
    }
}

TEST_F(OptionPicker, NineteenOptionsWorkAndTwentyAreReportedAsAnError) {
    QString request = "Many";
    for (char c = 'a'; c < 'a' + 19; ++c) request += QString("|&%1 option").arg(QChar(c));
    int buttons = 0;
    PickerDriver nineteen([&](frmOptions* dlg) {
        buttons = static_cast<int>(dlg->cmdSelect.size());
        Key(dlg, Qt::Key_S);
    });
    EXPECT_EQ(lw::SelectOption(request), 19);
    EXPECT_EQ(buttons, 19);
    EXPECT_TRUE(script->shown.empty());

    // Twenty: reported by the layout, and the picker, though shown, lets the user out even
    // where Esc was disabled (there is nothing to pick).
    PickerDriver twenty([&](frmOptions* dlg) {
        buttons = static_cast<int>(dlg->cmdSelect.size());
        Key(dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(lw::SelectOption(request + "|&t option", nullptr, 0, QString(), -1), 0);
    EXPECT_FALSE(twenty.stillOpenAfterAction);
    EXPECT_EQ(buttons, 0);
    ASSERT_FALSE(script->shown.empty());
    EXPECT_TRUE(script->shown[0].text.contains("frmOptions.Request"))
        << script->shown[0].text.toStdString();
    EXPECT_TRUE(script->shown[0].text.contains(" at step 2"));
    EXPECT_TRUE(script->shown[0].text.contains("Subscript out of range"));
}

TEST_F(OptionPicker, BadGroupingsAndCounterWithoutKeyAreReportedErrors) {
    PickerDriver driver([&](frmOptions* dlg) { Key(dlg, Qt::Key_Escape); });
    lw::SelectOption("Pick|&a|&b", nullptr, 0, QString(), 0, "1\\x\\Bad");
    ASSERT_FALSE(script->shown.empty());
    EXPECT_TRUE(script->shown[0].text.contains("frmOptions.Request"));
    EXPECT_TRUE(script->shown[0].text.contains(" at step 3"));
    EXPECT_TRUE(script->shown[0].text.contains("Type mismatch"));

    script->shown.clear();
    PickerDriver unused([&](frmOptions* dlg) { Key(dlg, Qt::Key_A); });
    EXPECT_EQ(lw::SelectOption("Pick|&a", nullptr, 0, QString(), 0, QString(), nullptr, 2.0), 0);
    ASSERT_FALSE(script->shown.empty());
    EXPECT_TRUE(script->shown[0].text.contains("ModSharedItems.SelectOption"));
    EXPECT_TRUE(script->shown[0].text.contains(" at step 2"));
    QTest::qWait(20);
    EXPECT_FALSE(unused.shown);
}

TEST_F(OptionPicker, CentredOverTheOwnerOrTheFrame) {
    QWidget owner;
    owner.setGeometry(100, 80, 600, 400);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QPoint centre;
    PickerDriver overOwner([&](frmOptions* dlg) {
        centre = dlg->frameGeometry().center();
        Key(dlg, Qt::Key_Escape);
    });
    lw::SelectOption("Pick|&a", &owner);
    const QPoint ownerCentre = owner.mapToGlobal(QPoint(owner.width() / 2, owner.height() / 2));
    EXPECT_NEAR(centre.x(), ownerCentre.x(), 2);
    EXPECT_NEAR(centre.y(), ownerCentre.y(), 2);

    QPoint topLeft;
    QSize size;
    PickerDriver overFrame([&](frmOptions* dlg) {
        topLeft = dlg->pos();
        size = dlg->size();
        Key(dlg, Qt::Key_Escape);
    });
    lw::SelectOption("Pick|&a");
    EXPECT_NEAR(topLeft.x(), (15360 / 15 - size.width()) / 2.0, 1);
    EXPECT_NEAR(topLeft.y(), (11520 / 15 - size.height()) / 2.0, 1);
}

TEST_F(OptionPicker, HookAnswersWithoutShowingTheDialog) {
    QString seenText, seenTitle;
    lw::SetSelectOptionHook([&](const QString& strng, const QString& title) -> short {
        seenText = strng;
        seenTitle = title;
        return 2;
    });
    PickerDriver driver([&](frmOptions* dlg) { Key(dlg, Qt::Key_Escape); });
    EXPECT_EQ(lw::SelectOption("Q|&a|&b", nullptr, 0, "T"), 2);
    lw::SetSelectOptionHook({});
    QTest::qWait(20);
    EXPECT_FALSE(driver.shown);
    EXPECT_EQ(seenText, "Q|&a|&b");
    EXPECT_EQ(seenTitle, "T");
}

}  // namespace
