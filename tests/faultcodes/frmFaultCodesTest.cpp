// The fault codes window driven as the user drives it: clicks on tree nodes, Esc.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "faultcodes/frmFaultCodes.h"

namespace lw {
namespace {

const QString kDisclaimerStart = QStringLiteral(
    "Cautionary note:\n\nWhile the information here is believed to be accurate, Kelbrook "
    "Computing makes no warranties in such regard, either express or implied.");

class FaultCodesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = new frmFaultCodes;
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_));
    }
    void TearDown() override { delete form_.data(); }

    QTreeWidgetItem* Brand(const QString& name) {
        const auto found = form_->tvSelect->findItems(name, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << name.toStdString();
        return found.value(0);
    }
    QTreeWidgetItem* Heading(const QString& brand, const QString& heading) {
        QTreeWidgetItem* b = Brand(brand);
        for (int j = 0; b && j < b->childCount(); ++j)
            if (b->child(j)->text(0) == heading) return b->child(j);
        ADD_FAILURE() << "no heading " << heading.toStdString();
        return nullptr;
    }
    // Clicks the node where the user sees it, opening its heading first if need be.
    void Click(QTreeWidgetItem* node) {
        ASSERT_NE(node, nullptr);
        if (node->parent()) node->parent()->setExpanded(true);
        form_->tvSelect->scrollToItem(node);
        QApplication::processEvents();
        const QRect r = form_->tvSelect->visualItemRect(node);
        ASSERT_TRUE(r.isValid());
        // Long headings make rows wider than the view: click on the start of the text.
        const QPoint at(r.left() + 8, r.center().y());
        ASSERT_TRUE(form_->tvSelect->viewport()->rect().contains(at));
        QTest::mouseClick(form_->tvSelect->viewport(), Qt::LeftButton, {}, at);
    }
    QString Meaning() const { return form_->txtShow[0]->toPlainText(); }
    QString Action() const { return form_->txtShow[1]->toPlainText(); }

    QPointer<frmFaultCodes> form_;
};

TEST_F(FaultCodesWindow, OpensWithCaptionSizeAndControlsInPlace) {
    EXPECT_EQ(form_->windowTitle(), "Fault Codes Concordance");
    EXPECT_EQ(form_->size(), QSize(613, 388));
    EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
    EXPECT_FALSE(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form_->Label1->text(), "Find and select the Fault Code of interest from here");

    struct Place {
        QWidget* w;
        QRect px;
    };
    const Place places[] = {
        {form_->Label1, QRect(6, 6, 295, 19)},
        {form_->tvSelect, QRect(6, 24, 298, 358)},
        {form_->lblDisclaimer, QRect(378, 57, 163, 277)},
        {form_->pctShow, QRect(312, 6, 301, 406)},
        {form_->Frame1[0], QRect(9, 15, 286, 148)},
        {form_->txtShow[0], QRect(18, 21, 259, 118)},
        {form_->Frame1[1], QRect(9, 183, 286, 193)},
        {form_->txtShow[1], QRect(18, 33, 259, 151)},
    };
    for (const Place& p : places)
        EXPECT_EQ(p.w->geometry(), p.px) << p.w->objectName().toStdString();

    EXPECT_EQ(form_->Frame1[0]->title(), "What it means . . . ");
    EXPECT_EQ(form_->Frame1[1]->title(), "Recommended Action . . . ");
    for (QPlainTextEdit* box : form_->txtShow) {
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(0x80, 0, 0));
        EXPECT_EQ(box->palette().color(QPalette::Base),
                  QApplication::palette().color(QPalette::Button));
        EXPECT_TRUE(box->font().bold());
        EXPECT_DOUBLE_EQ(box->font().pointSizeF(), 9.75);
        EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(box->frameShape(), QFrame::NoFrame);
    }
}

TEST_F(FaultCodesWindow, TreeHoldsEveryBrandHeadingAndCode) {
    QTreeWidget* tv = form_->tvSelect;
    ASSERT_EQ(tv->topLevelItemCount(), 21);
    EXPECT_EQ(tv->topLevelItem(0)->text(0), "ADMIRAL");
    EXPECT_EQ(tv->topLevelItem(20)->text(0), "WHIRLPOOL");
    int headings = 0, codes = 0;
    for (int i = 0; i < tv->topLevelItemCount(); ++i) {
        QTreeWidgetItem* b = tv->topLevelItem(i);
        EXPECT_TRUE(b->isExpanded());
        EXPECT_TRUE(b->font(0).bold());
        for (int j = 0; j < b->childCount(); ++j, ++headings) {
            QTreeWidgetItem* h = b->child(j);
            EXPECT_FALSE(h->isExpanded());
            EXPECT_FALSE(h->font(0).bold());
            for (int k = 0; k < h->childCount(); ++k, ++codes) {
                EXPECT_TRUE(h->child(k)->font(0).bold());
                EXPECT_EQ(h->child(k)->childCount(), 0);
                EXPECT_EQ(h->child(k)->data(0, Qt::UserRole).toString(),
                          QStringLiteral("%1|%2|%3").arg(i).arg(j).arg(k));
            }
        }
    }
    EXPECT_EQ(headings, 55);
    EXPECT_EQ(codes, 453);

    QTreeWidgetItem* gemini = Heading("MAYTAG", "Gemini Range/Oven");
    ASSERT_NE(gemini, nullptr);
    EXPECT_EQ(gemini->childCount(), 26);
    EXPECT_EQ(Brand("ASKO")->child(1)->child(2)->text(0), "F3");
    EXPECT_EQ(Brand("GE")->child(4)->child(2)->data(0, Qt::UserRole).toString(), "6|4|2");
}

TEST_F(FaultCodesWindow, NoteShowsUntilACodeIsPicked) {
    EXPECT_TRUE(form_->lblDisclaimer->isVisible());
    EXPECT_TRUE(form_->lblDisclaimer->text().startsWith(kDisclaimerStart));
    EXPECT_TRUE(form_->lblDisclaimer->text().endsWith(
        "not as a substitute for one's own diagnostic or deductive intelligence."));
    EXPECT_FALSE(form_->pctShow->isVisible());

    // Brands and headings show nothing.
    Click(Brand("ASKO"));
    Click(Heading("ASKO", "Dryer"));
    EXPECT_FALSE(form_->pctShow->isVisible());
    EXPECT_TRUE(Meaning().isEmpty());

    Click(Heading("ASKO", "Dryer")->child(2));
    ASSERT_TRUE(form_->pctShow->isVisible());
    // The panel lies over the note.
    EXPECT_TRUE(form_->pctShow->geometry().contains(form_->lblDisclaimer->geometry()));
    const QWidget* top = form_->childAt(form_->lblDisclaimer->geometry().center());
    EXPECT_TRUE(top == form_->pctShow || form_->pctShow->isAncestorOf(top));
    EXPECT_EQ(Meaning(), "Thermistor fault");
    // A line break in the entry is a new line in the box.
    EXPECT_EQ(Action(), "Check for:\nOpen thermistor\nBad wiring to thermistor");
    EXPECT_EQ(form_->txtShow[1]->document()->blockCount(), 3);
}

// Whether the band between the two frames, over the note, shows anything but plain background.
bool NoteBandHasInk(QWidget* form, const QRect& note) {
    const QImage img = form->grab().toImage();
    const qreal dpr = img.devicePixelRatio();
    const QRect band(note.left(), 172, note.width(), 14);
    const QRgb first = img.pixel(QPoint(band.left(), band.top()) * dpr);
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (img.pixel(QPoint(x, y) * dpr) != first) return true;
    return false;
}

TEST_F(FaultCodesWindow, NoteFitsItsBoxAndIsHiddenOnceACodeIsShown) {
    QLabel* note = form_->lblDisclaimer;
    EXPECT_LE(note->heightForWidth(note->width()), note->height());
    // The note's text runs through the band between the frames until the panel covers it.
    EXPECT_TRUE(NoteBandHasInk(form_, note->geometry()));
    Click(Heading("GE", "Dishwasher")->child(0));
    ASSERT_TRUE(form_->pctShow->isVisible());
    EXPECT_FALSE(NoteBandHasInk(form_, note->geometry()));
}

TEST_F(FaultCodesWindow, BrandOrHeadingClickKeepsTheShownCode) {
    Click(Heading("ASKO", "Dishwasher")->child(4));
    EXPECT_EQ(Meaning(), "Asko DW faults may vary by model");
    const QString action = Action();

    Click(Brand("DACOR"));
    Click(Heading("GE", "Microwave"));
    EXPECT_TRUE(form_->pctShow->isVisible());
    EXPECT_EQ(Meaning(), "Asko DW faults may vary by model");
    EXPECT_EQ(Action(), action);
}

TEST_F(FaultCodesWindow, PickedCodesShowTheirOwnEntry) {
    struct Pick {
        const char* brand;
        const char* heading;
        int index;
        const char* code;
        const char* meaning;
        const char* actionStart;
    };
    const Pick picks[] = {
        {"ADMIRAL", "Range/Oven", 0, "F1", "Defective touch pad or membrane",
         "Replace touch pad or clock assembly (also called the ERC) (usually the touch pad)"},
        {"SEARS/KENMORE", "Range/Oven", 0, "INFO",
         "Please note that Sears does not manufacture its own appliances",
         "For the fault codes applicable to any Sears-branded machine"},
        {"MAYTAG", "Gemini Range/Oven", 25, "INFO", "Cooling fan",
         "The cooling fan protects the control"},
        {"WHIRLPOOL", "Duet and Duet HT", 13, "Added Note",
         "Duet and Duet HT show codes differently", "Duet models show the code with a slash"},
    };
    for (const Pick& p : picks) {
        QTreeWidgetItem* node = Heading(p.brand, p.heading)->child(p.index);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(0), p.code);
        Click(node);
        EXPECT_EQ(Meaning(), p.meaning) << p.brand;
        EXPECT_TRUE(Action().startsWith(p.actionStart)) << Action().toStdString();
    }
}

TEST_F(FaultCodesWindow, MaytagGeminiLastCodeIsTheTwentySixthEntry) {
    QTreeWidgetItem* last = Heading("MAYTAG", "Gemini Range/Oven")->child(25);
    Click(last);
    const QString entry = form_->Table()->entries[13][0][25];
    EXPECT_EQ(Meaning(), entry.section(QLatin1Char('|'), 1, 1));
    EXPECT_EQ(Action(), entry.section(QLatin1Char('|'), 2, 2).replace("\r\n", "\n"));
}

TEST_F(FaultCodesWindow, LongActionScrollsVertically) {
    // Admiral's second F1 lists a six-step procedure.
    Click(Heading("ADMIRAL", "Range/Oven")->child(1));
    QApplication::processEvents();
    EXPECT_GT(form_->txtShow[1]->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(form_->txtShow[1]->horizontalScrollBar()->isVisible());
}

TEST_F(FaultCodesWindow, EscWithTreeFocusClosesAndDiscards) {
    form_->tvSelect->setFocus();
    QTest::keyClick(form_->tvSelect, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form_.isNull());
}

TEST(FaultCodesInMdi, EscClosesTheHostingSubWindow) {
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    auto* form = new frmFaultCodes;
    QPointer<QMdiSubWindow> sub = area.addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QTest::keyClick(form->tvSelect, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST(FaultCodesWindowEachOpening, StartsAgainWithTheNoteAndAClosedPanel) {
    auto* first = new frmFaultCodes;
    first->show();
    first->pctShow->show();
    first->close();
    frmFaultCodes second;
    second.show();
    EXPECT_FALSE(second.pctShow->isVisible());
    EXPECT_TRUE(second.lblDisclaimer->isVisible());
    EXPECT_EQ(second.tvSelect->topLevelItemCount(), 21);
}

struct PlacementCase {
    QRect lookup;  // twips
    int width, height, modelBox;
    QPoint expected;
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, FollowsTheOpeningRule) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(frmFaultCodes::PlacementFor(c.lookup, c.width, c.height, c.modelBox), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        // A tall lookup window: centred, raised by the model box height.
        PlacementCase{QRect(0, 0, 15000, 11000), 9195, 5820, 405, QPoint(2902, 2185)},
        // Too short: the top would lie above the lookup window, so it sits 45 twips below it.
        PlacementCase{QRect(0, 0, 12000, 6000), 9195, 5820, 405, QPoint(1402, 45)},
        // Exactly at the lookup window's top is allowed.
        PlacementCase{QRect(0, 0, 12000, 6630), 9195, 5820, 405, QPoint(1402, 0)},
        // A lookup window away from the corner: measured from its own left and top.
        PlacementCase{QRect(600, 300, 15000, 11000), 9195, 5820, 405, QPoint(3502, 2485)},
        PlacementCase{QRect(600, 300, 12000, 6000), 9195, 5820, 405, QPoint(2002, 345)}));

}  // namespace
}  // namespace lw
