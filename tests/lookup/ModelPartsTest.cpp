// Selecting a model: the band, the model's parts list and the part row's columns and colours.
#include "LookupHarness.h"

namespace lwtest {
namespace {

const QColor Purple(255, 191, 255);
const QColor Green(0, 255, 0);
const QColor White(255, 255, 255);

TEST_F(LookupTest, EnterSelectsTheFirstModelUnderABand) {
    Open();
    Type(w->txtModel, "k");
    Key(Qt::Key_Return);
    EXPECT_TRUE(w->pctShowModel->isVisible());
    EXPECT_DOUBLE_EQ(lw::TwipsTop(w->pctShowModel), -30);
    EXPECT_DOUBLE_EQ(lw::TwipsHeight(w->pctShowModel), w->LnHght + 30);
    EXPECT_EQ(RowTexts(w->pctShowModel, 0), QStringList({"KDT100", "GE", "Dryer", "K-1"}));
    EXPECT_EQ(w->State().PrtsShowMode, std::string("KDT100").append(20, ' '));
    EXPECT_EQ(LineCount(w->pctParts), 4);
    EXPECT_EQ(frame.LastTip(),
              "Please note that where a part's brand is rendered in green, you can click on that "
              "item for more info");
}

TEST_F(LookupTest, PartRowsPlaceAndColourTheirColumns) {
    Open();
    Type(w->txtModel, "K");
    Key(Qt::Key_Down);
    struct Row { QStringList texts; QColor make; };
    const std::vector<Row> rows = {
        {{"WP100", "PUMP", "$39.95", "$21.50", "Whirlpool"}, Purple},  // supersedes, and has a sub
        {{"WP200", "BELT", "$6.50", "$3.00", "MORE"}, Green},          // note, no make
        {{"WP300", "KNOB", "------", "------", "Frigidaire"}, White},   // prices below 0.05
        {{"WP500", "TIMER", "$80.00", "$50.00", "$65.00", "GE"}, White},
    };
    const auto& st = w->State();
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(RowTexts(w->pctParts, r), rows[r].texts);
        const auto line = w->pctParts->PrintedOnLine(r * w->LnHght);
        const auto& number = line.front();
        EXPECT_NEAR(number.x + number.width, st.PrtNmbrTab, 0.01);
        EXPECT_EQ(line[1].x, st.DescTab);
        EXPECT_NEAR(line[2].x + line[2].width, st.ListTab, 0.01);
        EXPECT_NEAR(line[3].x + line[3].width, st.CostTab, 0.01);
        const auto& make = line.back();
        EXPECT_NEAR(make.x + make.width, st.MakeTab, 0.01);
        EXPECT_EQ(make.color, rows[r].make);
        EXPECT_EQ(number.color, White);
    }
    const auto third = w->pctParts->PrintedOnLine(3 * w->LnHght)[4];
    EXPECT_NEAR(third.x + third.width, st.ThirdTab, 0.01);
}

TEST_F(LookupTest, PriceSettingsChangeThePriceColumns) {
    struct Case {
        const char* hideList; const char* hideCost; const char* source;
        QStringList wp300; QStringList wp500;
    };
    const std::vector<Case> cases = {
        {"0", "0", "Reliable Appliance Parts", {"WP300", "KNOB", "call", "call", "Frigidaire"},
         {"WP500", "TIMER", "$80.00", "$50.00", "$65.00", "GE"}},
        {"1", "0", nullptr, {"WP300", "KNOB", "------", "Frigidaire"},
         {"WP500", "TIMER", "$50.00", "GE"}},
        {"2", "0", nullptr, {"WP300", "KNOB", "------", "------", "Frigidaire"},
         {"WP500", "TIMER", "$80.00", "$50.00", "$65.00", "GE"}},
        {"0", "1", nullptr, {"WP300", "KNOB", "------", "Frigidaire"},
         {"WP500", "TIMER", "$80.00", "GE"}},
    };
    ASSERT_TRUE(WriteStandardCatalogue(dir.Path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hideList) + c.hideCost);
        lw::SaveSetting("Lookwise", "Main", "HideList", c.hideList);
        lw::SaveSetting("Lookwise", "Main", "HideCost", c.hideCost);
        if (c.source)
            lw::SaveSetting("Lookwise", "Main", "DstrbtrPriceSource", c.source);
        else
            lw::DeleteSetting("Lookwise", "Main", "DstrbtrPriceSource");
        Open(false);
        Type(w->txtModel, "K");
        Key(Qt::Key_Return);
        EXPECT_EQ(RowTexts(w->pctParts, 2), c.wp300);
        EXPECT_EQ(RowTexts(w->pctParts, 3), c.wp500);
        w.reset();
    }
}

TEST_F(LookupTest, ModelWithThirtyEightPartsDrawsThemAllBelowFewerRows) {
    Open();
    Type(w->txtModel, "WTW");
    Key(Qt::Key_Return);
    EXPECT_EQ(LineCount(w->pctParts), 38);
    EXPECT_EQ(RowTexts(w->pctParts, 37).value(0), "P38");
    EXPECT_GT(37 * w->LnHght, lw::TwipsHeight(w->pctParts));  // drawn, but out of sight
    for (int i = 0; i < 38; ++i) EXPECT_NE(w->State().PartRowRecord[i], 0) << i;
    EXPECT_EQ(w->State().PartRowRecord[38], 0);
    // Only the visible rows can be picked.
    w->SelectListedPart(12);
    EXPECT_FALSE(w->pctShowPart->isVisible());
    // PgDn from a model's list pages the whole file from the model's last visible slot.
    w->txtPart->setFocus();
    Key(Qt::Key_PageDown);
    EXPECT_EQ(w->State().PrtsShowMode, "FullList");
    EXPECT_EQ(RowTexts(w->pctParts, 0).value(0), "P11");
    EXPECT_FALSE(w->pctShowModel->isVisible());
}

TEST_F(LookupTest, ModelWithoutPartsSaysSorryAndOffersNothing) {
    Open();
    Type(w->txtModel, "NOP");
    Key(Qt::Key_Return);
    EXPECT_EQ(RowTexts(w->pctParts, 0), QStringList({"Sorry, we've not yet listed any parts for this model"}));
    EXPECT_TRUE(RowTexts(w->pctParts, 1).isEmpty());
    EXPECT_EQ(RowTexts(w->pctParts, 2), QStringList({"(HINT: Sometimes our data providers have hurried in with a"}));
    EXPECT_EQ(RowTexts(w->pctParts, 4), QStringList({"Unless the model is so old as to be obsolete, they'll plan to come "}));
    EXPECT_EQ(RowTexts(w->pctParts, 5), QStringList({"back later and fill-in with a parts listing.  Look for it in a future update)"}));
    EXPECT_EQ(w->pctParts->PrintedOnLine(0)[0].x, 0);
    EXPECT_EQ(w->State().PartRowRecord[0], 0);
    ClickRow(w->pctParts, 0);
    EXPECT_FALSE(w->pctShowPart->isVisible());
}

TEST_F(LookupTest, ArrowsMoveTheBandAndUpFromTheTopUnselects) {
    Open();
    Type(w->txtModel, "AB");
    Key(Qt::Key_Return);
    Key(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(lw::TwipsTop(w->pctShowModel), w->LnHght - 30);
    EXPECT_EQ(RowTexts(w->pctShowModel, 0).value(0), "AB002");
    EXPECT_EQ(w->State().SelectedModelRow, 1);
    Key(Qt::Key_Up);
    EXPECT_EQ(RowTexts(w->pctShowModel, 0).value(0), "AB001");
    Key(Qt::Key_Up);
    EXPECT_FALSE(w->pctShowModel->isVisible());
    EXPECT_EQ(w->State().PrtsShowMode, "");
    EXPECT_TRUE(w->txtModel->hasFocus());
    EXPECT_TRUE(w->pctParts->Printed().empty());
}

TEST_F(LookupTest, StepPastTheLastRowKeepsTheSelectedModel) {
    Open();
    Type(w->txtModel, "AB");  // fills slot RowQty with the partly visible row
    w->SelectListedModel(Rows - 1, false);
    Key(Qt::Key_Down);  // row RowQty is not on the page: nothing changes
    EXPECT_EQ(w->State().SelectedModelRow, Rows - 1);
    w->Form_Paint();
    EXPECT_EQ(RowTexts(w->pctShowModel, 0).value(0), "AB010");
    EXPECT_EQ(w->State().PrtsShowMode, std::string("AB010").append(21, ' '));
}

TEST_F(LookupTest, ClicksOnModelsSelectAndRightClickPrints) {
    Open();
    std::vector<int> printed;
    w->Hooks.PrintPartsForModel = [&](std::int32_t r) { printed.push_back(r); };
    Type(w->txtModel, "AB");
    ClickRow(w->pctModels, 3);
    EXPECT_EQ(RowTexts(w->pctShowModel, 0).value(0), "AB004");
    EXPECT_TRUE(printed.empty());
    ClickRow(w->pctModels, 5, Qt::RightButton);
    EXPECT_EQ(RowTexts(w->pctShowModel, 0).value(0), "AB006");
    EXPECT_EQ(printed, std::vector<int>{0});
    // A click on the band selects the model under it again, and the band stays on it.
    QTest::mouseClick(w->pctShowModel, Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
    EXPECT_DOUBLE_EQ(lw::TwipsTop(w->pctShowModel), 5.0 * w->LnHght - 30);
    EXPECT_EQ(w->State().SelectedModelRow, 5);
}

TEST_F(LookupTest, TypingAPartHidesTheBandAndListsTheParts) {
    Open();
    Type(w->txtModel, "K");
    Key(Qt::Key_Return);
    w->txtPart->setFocus();
    Type(w->txtPart, "S");
    EXPECT_FALSE(w->pctShowModel->isVisible());
    EXPECT_EQ(LineCount(w->pctParts), 4);
    EXPECT_EQ(w->State().PrtsShowMode, "ItemTyped");
    EXPECT_EQ(w->Caption(), "4 matches out of 51 parts listed");
}

}  // namespace
}  // namespace lwtest
