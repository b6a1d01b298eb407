// Loading the window, typing in either box, and paging with PgUp and PgDn.
#include "LookupHarness.h"

namespace lwtest {
namespace {

const QString NoMatchCaption =
    "No matching items (HINT: check the TipSheet for ideas on how to improve your search)";

TEST_F(LookupTest, MissingNameListStopsLoadingWithItsMessage) {
    struct Case { const char* missing; bool typesRead; };
    for (const Case c : {Case{"Brands", false}, Case{"Types", true}}) {
        SCOPED_TRACE(c.missing);
        lw::test::FixtureDir d;
        ASSERT_TRUE(WriteStandardCatalogue(d.Path()));
        const QString path = QString::fromStdString(d.File(c.missing));
        QFile::remove(path);
        auto& v = lw::LookupValuesOf();
        v.BrandsPath = QString::fromStdString(d.File("Brands"));
        v.TypesPath = QString::fromStdString(d.File("Types"));
        PromptScript prompts;
        lw::frmPartsLookup win;
        int ended = 0;
        win.Hooks.EndProgram = [&] { ++ended; };
        EXPECT_FALSE(win.Form_Load());
        EXPECT_EQ(ended, 1);
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->shown[0].text,
                  "Missing the file '" + path +
                      "'.  This is required to run Lookwise.  Please take steps to correct.");
        EXPECT_EQ(prompts->shown[0].style, lw::vbOKOnly);
    }
}

TEST_F(LookupTest, LoadReadsNameListsAndPlacesTheDesignedControls) {
    Open();
    EXPECT_EQ(w->State().BrandNames.size(), 5u);  // slot 0, three names, spare slot
    EXPECT_EQ(w->State().BrandNames[2].substr(0, 2), "GE");
    EXPECT_EQ(w->State().BrandNames[0], std::string(24, ' '));
    EXPECT_EQ(w->State().TypeNames[0], std::string(16, ' '));
    EXPECT_DOUBLE_EQ(lw::TwipsWidth(w.get()), 12000);
    EXPECT_DOUBLE_EQ(lw::TwipsHeight(w.get()), 9000 - 15);
    EXPECT_DOUBLE_EQ(lw::TwipsLeft(w->txtPart), 6840);
    EXPECT_DOUBLE_EQ(lw::TwipsWidth(w->txtPart), 8550);
    EXPECT_DOUBLE_EQ(lw::TwipsLeft(w->pctShowWhere[1]), 12375);
    EXPECT_EQ(w->lblShowWhere[0]->text(), "To search on a model, type here");
    EXPECT_EQ(w->lblShowWhere[1]->text(), "To search on a part#, type here");
    EXPECT_FALSE(w->lblShowResults[0]->isVisible());
    EXPECT_FALSE(w->tbsInstrctn->isVisible());
    EXPECT_EQ(w->Timer1->interval(), 60000);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(w->pctShowPart->toolTip(),
              "Do a Ctrl/Right-Click on any part listing for ReverseModelLookup");
    EXPECT_EQ(w->Caption(), "Instant Lookup for Models and Parts");
    // Column positions from the pane widths.
    EXPECT_EQ(w->State().BrandTab, std::nearbyint(lw::TwipsWidth(w->pctModels) * 0.4));
    EXPECT_EQ(w->State().MakeTab, std::nearbyint(lw::TwipsWidth(w->pctParts) * 0.99));
}

TEST_F(LookupTest, TypedModelWithoutMatchSaysSo) {
    Open();
    Type(w->txtModel, "zz");
    EXPECT_EQ(w->txtModel->text(), "ZZ");
    EXPECT_EQ(w->Caption(), NoMatchCaption);
    EXPECT_EQ(w->lblShowResults[0]->text(), "No matching items");
    EXPECT_EQ(frame.LastTip(), "HINT: check the TipSheet for ideas on how to improve your search");
    EXPECT_TRUE(w->pctModels->Printed().empty());
    EXPECT_EQ(w->State().MdlsShowMode, "ItemTyped");
}

TEST_F(LookupTest, ExactlyRowQtyPlusOneMatchesAreAllDrawn) {
    Open();
    Type(w->txtModel, "ab");
    EXPECT_EQ(w->txtModel->text(), "AB");
    EXPECT_EQ(LineCount(w->pctModels), Rows + 1);
    EXPECT_EQ(RowTexts(w->pctModels, 0), QStringList({"AB001", "Whirlpool", "Washer", "F-1"}));
    EXPECT_EQ(RowTexts(w->pctModels, Rows), QStringList({"AB011", "Whirlpool", "Washer", "F-11"}));
    const auto row = w->pctModels->PrintedOnLine(0);
    EXPECT_EQ(row[0].x, 10);
    EXPECT_EQ(row[1].x, w->State().BrandTab);
    EXPECT_EQ(row[2].x, w->State().TypeTab);
    EXPECT_EQ(row[3].x, w->State().FicheTab);
    EXPECT_EQ(w->State().ModelRowRecord[0], 2);
    EXPECT_EQ(w->State().ModelRowRecord[Rows], 12);
    EXPECT_EQ(w->State().ModelRowRecord[Rows + 1], 0);
    EXPECT_EQ(w->Caption(), "11 matches out of 16 models listed");
    EXPECT_EQ(w->lblShowResults[0]->text(), "11 matches out of 16 models listed");
    EXPECT_TRUE(w->lblShowResults[0]->isVisible());
    EXPECT_EQ(frame.LastTip(),
              "To see the parts listing for any model, select it either with cursor keys or with "
              "your mouse");
    Type(w->txtModel, "0");
    EXPECT_EQ(w->Caption(), "11 matches out of 16 models listed");
    Type(w->txtModel, "0");
    EXPECT_EQ(w->Caption(), "9 matches out of 16 models listed");
    EXPECT_EQ(LineCount(w->pctModels), 9);
}

TEST_F(LookupTest, ResultCountIsReadWholeInItsStrip) {
    // Enough models that the count ("123,455 matches out of 123,456 models listed") is longer
    // than the designed strip can show.
    std::vector<std::string> keys;
    for (int i = 0; i < 123456; ++i) keys.push_back("M" + std::to_string(1000000 + i));
    ASSERT_TRUE(lw::test::WriteModelKeys(dir.Path(), keys));
    Open(false);
    QWidget* strip = w->pctShowWhere[0];
    const double designedRight = lw::TwipsLeft(strip) + lw::TwipsWidth(strip);
    const double designedWidth = lw::TwipsWidth(strip);
    Type(w->txtModel, "m");
    QLabel* label = w->lblShowResults[0];
    ASSERT_TRUE(label->isVisible());
    ASSERT_GT(label->fontMetrics().horizontalAdvance(label->text()), lw::TwipsToPx(designedWidth))
        << "the case needs a text longer than the designed strip";
    // The whole text fits; the strip grew leftwards and kept its right edge.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_DOUBLE_EQ(lw::TwipsLeft(strip) + lw::TwipsWidth(strip), designedRight);
    // Back to the hint: the designed width again.
    w->txtModel->clear();
    QApplication::processEvents();
    if (!label->isVisible()) {
        EXPECT_DOUBLE_EQ(lw::TwipsWidth(strip), designedWidth);
    }
}

TEST_F(LookupTest, DeletingTheModelTextClearsThePane) {
    Open();
    Type(w->txtModel, "AB");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    EXPECT_TRUE(w->pctModels->Printed().empty());
    EXPECT_EQ(w->Caption(), "Instant Lookup for Models and Parts");
    EXPECT_FALSE(w->lblShowResults[0]->isVisible());
    EXPECT_EQ(frame.LastTip(), "");
}

TEST_F(LookupTest, TypedPartWithoutMatchReportsZeroOfAllParts) {
    Open();
    w->txtPart->setFocus();
    Type(w->txtPart, "q");
    EXPECT_EQ(w->txtPart->text(), "Q");
    EXPECT_EQ(w->Caption(), "0 matches out of 51 parts listed");
    EXPECT_EQ(w->lblShowResults[1]->text(), "0 matches out of 51 listed");
    EXPECT_TRUE(w->lblShowResults[1]->isVisible());
    EXPECT_EQ(frame.LastTip(),
              "Hint: If wanting to view entire list, just use the PgUp and/or PgDn keys from your "
              "keyboard");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(w->Caption(), "Instant Lookup for Models and Parts");
    EXPECT_FALSE(w->lblShowResults[1]->isVisible());
}

TEST_F(LookupTest, PastedTextKeepsItsCase) {
    Open();
    w->txtModel->insert("ab");  // as a paste would
    EXPECT_EQ(w->txtModel->text(), "ab");
    EXPECT_EQ(w->Caption(), "11 matches out of 16 models listed");  // the key order ignores case
}

TEST_F(LookupTest, PagingModelsOverlapsOneRowAndCountsPages) {
    Open();
    Type(w->txtModel, "AB");
    // From typed results (slot RowQty filled) the full list starts below the visible rows.
    Key(Qt::Key_PageDown);
    EXPECT_EQ(w->State().MdlsShowMode, "FullList");
    EXPECT_EQ(w->State().ModelRowRecord[0], 12);
    EXPECT_EQ(RowTexts(w->pctModels, 0).value(0), "AB011");
    EXPECT_EQ(w->Caption(), "Instant Lookup for Models and Parts  (Models Page 2 out of 2 total)");
    EXPECT_EQ(w->lblShowResults[0]->text(), "(Models page 2 out of 2 total)");
    EXPECT_EQ(LineCount(w->pctModels), 5);  // records 12 to 16
    Key(Qt::Key_PageUp);
    EXPECT_EQ(w->State().ModelRowRecord[0], 2);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(w->State().ModelRowRecord[0], 1);
    EXPECT_EQ(RowTexts(w->pctModels, 0).value(0), "0FIRST");
    EXPECT_EQ(LineCount(w->pctModels), Rows);
    EXPECT_EQ(w->Caption(), "Instant Lookup for Models and Parts  (Models Page 1 out of 2 total)");
    // From a full page, the next page begins with this page's last row.
    Key(Qt::Key_PageDown);
    EXPECT_EQ(w->State().ModelRowRecord[0], 10);
    EXPECT_EQ(RowTexts(w->pctModels, 0).value(0), "AB009");
    EXPECT_EQ(w->Caption(), "Instant Lookup for Models and Parts  (Models Page 1 out of 2 total)");
}

TEST_F(LookupTest, PgUpInEmptyPanes) {
    Open();
    Key(Qt::Key_PageUp);  // model box: nothing to page from
    EXPECT_TRUE(w->pctModels->Printed().empty());
    EXPECT_EQ(w->State().MdlsShowMode, "");
    w->txtPart->setFocus();
    Key(Qt::Key_PageUp);  // part box: the first page of the whole file
    EXPECT_EQ(w->State().PrtsShowMode, "FullList");
    EXPECT_EQ(RowTexts(w->pctParts, 0).value(0), "00000");
    EXPECT_EQ(w->Caption(), "Instant Lookup for Models and Parts  (Parts Page 1 out of 6 total)");
    EXPECT_EQ(w->lblShowResults[1]->text(), "(Parts Page 1 out of 6 total)");
    Key(Qt::Key_PageDown);
    EXPECT_EQ(w->State().PartRowRecord[0], Rows);
}

TEST_F(LookupTest, RepaintOfAnEmptiedFullListPaneReadsNoRecord) {
    Open();
    Type(w->txtModel, "A");
    Key(Qt::Key_PageDown);
    ASSERT_EQ(w->State().MdlsShowMode, "FullList");
    Key(Qt::Key_Backspace);
    ASSERT_TRUE(w->pctModels->Printed().empty());
    w->Form_Paint();
    EXPECT_TRUE(w->pctModels->Printed().empty());
    EXPECT_EQ(w->Caption(), "Instant Lookup for Models and Parts");
}

TEST_F(LookupTest, FocusRecoloursTheBoxesAndClearsTheOtherSide) {
    Open();
    Type(w->txtModel, "AB");
    w->txtPart->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w->txtPart->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(w->txtModel->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_FALSE(w->lblShowResults[0]->isVisible());
    EXPECT_EQ(w->txtModel->text(), "AB");
    Type(w->txtPart, "WP");
    EXPECT_EQ(w->Caption(), "6 matches out of 51 parts listed");
    w->txtModel->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w->txtPart->text(), "");
    EXPECT_EQ(w->txtPart->palette().color(QPalette::Base), QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(w->txtModel->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_FALSE(w->lblShowResults[1]->isVisible());
}

TEST_F(LookupTest, ArrowsAcrossTheBoxes) {
    Open();
    Type(w->txtModel, "AB");
    Key(Qt::Key_Right);
    EXPECT_TRUE(w->txtPart->hasFocus());
    Key(Qt::Key_Left);
    EXPECT_TRUE(w->txtModel->hasFocus());
    EXPECT_EQ(w->txtModel->cursorPosition(), 2);
}

TEST_F(LookupTest, EveryKeyGoesToTheFrameFirst) {
    Open();
    Type(w->txtModel, "a");
    Key(Qt::Key_Escape);
    ASSERT_GE(frame.keys.size(), 2u);
    EXPECT_EQ(frame.keys[0].first, Qt::Key_A);
    EXPECT_EQ(frame.keys.back().first, Qt::Key_Escape);
}

}  // namespace
}  // namespace lwtest
