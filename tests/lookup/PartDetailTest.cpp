// The part detail box: its lines and height, the clipboard, opening upwards near the bottom,
// following a line and coming back.
#include <QClipboard>

#include "LookupHarness.h"

namespace lwtest {
namespace {

class PartDetailTest : public LookupTest {
protected:
    // The model's parts listed, model box focused.
    void ListModel(const char* typed) {
        Open();
        Type(w->txtModel, typed);
        Key(Qt::Key_Return);
    }
    // A click inside the detail box at a fraction of line n (from 1).
    void ClickDetailLine(int n, double fraction, Qt::MouseButton b = Qt::LeftButton,
                         Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const int y = static_cast<int>((n - 1 + fraction) * w->LnHght / lw::TwipsPerPixel);
        QTest::mouseClick(w->pctShowPart, b, mods, QPoint(60, y));
    }
};

TEST_F(PartDetailTest, PlainPartOpensAOneLineBoxAndGoesToTheClipboard) {
    ListModel("K");
    ClickRow(w->pctParts, 3);
    ASSERT_TRUE(w->pctShowPart->isVisible());
    EXPECT_DOUBLE_EQ(lw::TwipsTop(w->pctShowPart), 3.0 * w->LnHght - 30);
    EXPECT_DOUBLE_EQ(lw::TwipsHeight(w->pctShowPart), 45.0 + w->LnHght);
    EXPECT_EQ(RowTexts(w->pctShowPart, 0), QStringList({"WP500", "TIMER", "$80.00", "$50.00", "$65.00", "GE"}));
    EXPECT_EQ(LineCount(w->pctShowPart), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "WP500");
    EXPECT_EQ(w->txtPart->text(), "WP500");
    EXPECT_TRUE(w->txtPart->hasFocus());
    EXPECT_EQ(w->State().DetailLinePrtNmbr[1], QString("WP500").leftJustified(16));
    EXPECT_EQ(frame.LastTip(),
              "If wanting to view entire parts list, just use the PgUp and/or PgDn keys from your "
              "keyboard");
    // The list under the box stays the model's.
    EXPECT_EQ(RowTexts(w->pctParts, 0).value(0), "WP100");
}

TEST_F(PartDetailTest, SupersededPartShowsNoteSubsHeadingAndSubstitute) {
    ListModel("K");
    ClickRow(w->pctParts, 0);
    EXPECT_DOUBLE_EQ(lw::TwipsHeight(w->pctShowPart), 45.0 + 4 * w->LnHght);
    const auto first = w->pctShowPart->PrintedOnLine(0);
    EXPECT_EQ(first.back().text, "Whirlpool");
    EXPECT_EQ(first.back().color, QColor(255, 191, 255));
    const auto note = w->pctShowPart->PrintedOnLine(w->LnHght);
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(note[0].text, "Supersedes to WP101");
    EXPECT_EQ(note[0].x, 1500);
    const auto heading = w->pctShowPart->PrintedOnLine(2 * w->LnHght);
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0].text, "-------------------Subs--------------------");
    EXPECT_EQ(heading[0].x, 1300);
    EXPECT_EQ(RowTexts(w->pctShowPart, 3).value(0), "WP300");
    EXPECT_EQ(w->State().DetailLinePrtNmbr[2], "WP101");
    EXPECT_EQ(w->State().DetailLinePrtNmbr[3], "");
    EXPECT_EQ(w->State().DetailLinePrtNmbr[4], QString("WP300").leftJustified(16));
}

TEST_F(PartDetailTest, FourSubstitutesNearTheBottomOpenUpwards) {
    ListModel("LOW");
    ClickRow(w->pctParts, 9);
    const double L = w->LnHght;
    ASSERT_TRUE(w->pctShowPart->isVisible());
    EXPECT_DOUBLE_EQ(lw::TwipsHeight(w->pctShowPart), 45 + 6 * L);
    // Moved up by its height less one line, so that its last line lies on the picked row.
    EXPECT_DOUBLE_EQ(lw::TwipsTop(w->pctShowPart), 9 * L - 30 - (45 + 5 * L));
    EXPECT_LT(std::abs(lw::TwipsTop(w->pctShowPart) + 5 * L - 9 * L), L / 2);
    EXPECT_EQ(RowTexts(w->pctShowPart, 0).value(0), "WP400");
    EXPECT_EQ(RowTexts(w->pctShowPart, 1), QStringList({"-------------------Subs--------------------"}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RowTexts(w->pctShowPart, 2 + i).value(0), QString("S%1").arg(i + 1));
    EXPECT_EQ(w->pctShowPart->PrintedOnLine(0).back().color, QColor(0, 255, 0));
    // Ctrl+right-click on the box acts on the picked part, not on the row the box's top covers.
    ClickDetailLine(1, 0.5, Qt::RightButton, Qt::ControlModifier);
    ASSERT_EQ(reverse.size(), 1u);
    EXPECT_EQ(reverse[0].first, QString("WP400").leftJustified(16));
    // Up picks the row above the picked one.
    Key(Qt::Key_Up);
    EXPECT_EQ(RowTexts(w->pctShowPart, 0).value(0), "P09");
    EXPECT_DOUBLE_EQ(lw::TwipsTop(w->pctShowPart), 8 * L - 30);
}

TEST_F(PartDetailTest, FollowingTheNoteLineListsItsNumberAfterTheColonAndEscComesBack) {
    ListModel("K");
    ClickRow(w->pctParts, 1);  // WP200: "See GE:WB12X10", no make
    EXPECT_EQ(RowTexts(w->pctShowPart, 0).value(4), "MORE");
    EXPECT_EQ(w->State().DetailLinePrtNmbr[2], "WB12X10");
    ClickDetailLine(2, 0.5);
    EXPECT_EQ(RowTexts(w->pctParts, 0).value(0), "WB12X10");
    EXPECT_EQ(LineCount(w->pctParts), 1);
    EXPECT_EQ(w->txtPart->text(), "WB12X10");
    EXPECT_TRUE(w->State().JumpedFromDetail);
    EXPECT_EQ(w->State().PrtsShowMode, std::string("KDT100").append(20, ' '));
    EXPECT_TRUE(w->pctShowPart->isVisible());
    EXPECT_DOUBLE_EQ(lw::TwipsTop(w->pctShowPart), w->LnHght + 45.0);
    EXPECT_EQ(w->State().PartRowRecord[1], 0);  // the old list's rows are gone
    Key(Qt::Key_Escape);
    EXPECT_FALSE(w->pctShowPart->isVisible());
    EXPECT_EQ(RowTexts(w->pctParts, 0).value(0), "WP100");
    EXPECT_EQ(LineCount(w->pctParts), 4);
    EXPECT_TRUE(w->txtModel->hasFocus());
    EXPECT_FALSE(w->State().JumpedFromDetail);
}

// The list a part was picked from comes back on Esc whatever it was: a typed part list keeps
// what was typed, a page of the full list keeps its page.
TEST_F(PartDetailTest, EscAfterFollowingALineBringsBackATypedListOrAFullListPage) {
    Open();
    // A typed part list.
    w->txtPart->setFocus();
    Type(w->txtPart, "wp");
    const QStringList typedList = {RowTexts(w->pctParts, 0).value(0), RowTexts(w->pctParts, 2).value(0)};
    ASSERT_EQ(typedList, QStringList({"WP100", "WP200"}));
    ClickRow(w->pctParts, 2);  // WP200: "See GE:WB12X10"
    ASSERT_TRUE(w->pctShowPart->isVisible());
    ClickDetailLine(2, 0.5);
    ASSERT_EQ(RowTexts(w->pctParts, 0).value(0), "WB12X10");
    ClickDetailLine(2, 0.5);  // following again from the new listing changes nothing here
    Key(Qt::Key_Escape);
    EXPECT_FALSE(w->pctShowPart->isVisible());
    EXPECT_EQ(RowTexts(w->pctParts, 0).value(0), "WP100");
    EXPECT_EQ(RowTexts(w->pctParts, 2).value(0), "WP200");
    EXPECT_EQ(w->State().TypedPart, "WP");
    EXPECT_EQ(w->State().PrtsShowMode, "ItemTyped");

    // A page of the full parts list.
    w->txtPart->setFocus();
    Type(w->txtPart, "S");
    Key(Qt::Key_PageDown);
    ASSERT_EQ(w->State().PrtsShowMode, "FullList");
    const std::int32_t pageStart = w->State().PartRowRecord[0];
    QStringList page;
    for (int r = 0; r < Rows; ++r) page << RowTexts(w->pctParts, r).value(0);
    const int wp200 = static_cast<int>(page.indexOf("WP200"));
    ASSERT_GE(wp200, 0) << page.join(" ").toStdString();
    ClickRow(w->pctParts, wp200);
    ClickDetailLine(2, 0.5);
    ASSERT_EQ(RowTexts(w->pctParts, 0).value(0), "WB12X10");
    Key(Qt::Key_Escape);
    EXPECT_EQ(w->State().PartRowRecord[0], pageStart);
    QStringList again;
    for (int r = 0; r < Rows; ++r) again << RowTexts(w->pctParts, r).value(0);
    EXPECT_EQ(again, page);
    EXPECT_EQ(w->State().PrtsShowMode, "FullList");

}

TEST_F(PartDetailTest, TheLowestTenthOfALineFollowsTheNextLine) {
    struct Case { double fraction; const char* listed; };
    for (const Case c : {Case{0.3, "WP200"}, Case{0.95, "WB12X10"}}) {
        SCOPED_TRACE(c.fraction);
        ListModel("K");
        ClickRow(w->pctParts, 1);
        ClickDetailLine(1, c.fraction);
        EXPECT_EQ(RowTexts(w->pctParts, 0).value(0), c.listed);
        w.reset();
        lw::CloseCatalogue();
    }
}

TEST_F(PartDetailTest, UpFromTheFirstRowReturnsToThePartBoxWithTheTypedText) {
    Open();
    w->txtPart->setFocus();
    Type(w->txtPart, "wp");
    Key(Qt::Key_Down);
    ASSERT_TRUE(w->pctShowPart->isVisible());
    EXPECT_EQ(w->txtPart->text(), "WP100");
    Key(Qt::Key_Down);
    EXPECT_EQ(RowTexts(w->pctShowPart, 0).value(0), "WP101");
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_FALSE(w->pctShowPart->isVisible());
    EXPECT_EQ(w->txtPart->text(), "WP");
    EXPECT_TRUE(w->txtPart->hasFocus());
    EXPECT_EQ(w->txtPart->cursorPosition(), 2);
    // Typing on from a picked number searches with it.
    Key(Qt::Key_Down);
    Type(w->txtPart, "1");
    EXPECT_EQ(w->txtPart->text(), "WP1001");
    EXPECT_EQ(w->Caption(), "0 matches out of 51 parts listed");
    EXPECT_FALSE(w->pctShowPart->isVisible());
}

}  // namespace
}  // namespace lwtest
