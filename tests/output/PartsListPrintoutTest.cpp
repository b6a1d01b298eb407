// The printed parts list: laid out apart from any printer (what goes where on the page), and
// printed as the user prints it, from the lookup window of the real program to a PDF file
// that is read back with poppler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "catalogue/NameLists.h"
#include "catalogue/modLwInTl.h"
#include "frame/MDILookwise.h"
#include "lookup/ColumnStops.h"
#include "lookup/frmPartsLookup.h"
#include "output/PageSurface.h"
#include "output/PartsListPrintout.h"
#include "output/ProgramPrinter.h"
#include "output/frmSetPrinter.h"
#include "platform/Settings.h"
#include "reverse/ReverseLookup.h"
#include "reverse/frmReverseLookup.h"
#include "shared/Twips.h"
#include "shared/UpdateValues.h"
#include "support/FixtureCatalogue.h"
#include "support/ModalDriver.h"
#include "support/PdfReading.h"
#include "support/PrivateCups.h"
#include "support/ProgramSandbox.h"
#include "support/ScriptedPrompt.h"

// Checks the printed parts list in two ways. The first fixture draws a model's list into a
// PageSurface and inspects each recorded text's position, point size, colour and page. The second
// drives the real main window: it selects a model, answers the destination dialog through
// ModalDriver and answers the PDF chooser from a queue. It then reads the written file back as
// words and as a rendered image. Both fixtures load the catalogue from WriteCatalogue, so part
// numbers P01–P38 and the model names are shared expectations, and PrintTo makes gtest show
// QString values as quoted text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using lw::test::M;
using lw::test::P;
using lwtest::ModalDriver;

// Full green with no red or blue, the colour expected for a make that carries added information.
const QColor Green(0, 255, 0);

// The model most tests print: 38 parts, among them every kind of make and price.
//   P05 note (green make), P07 no brand + note (green MORE), P08 no brand (nothing),
//   P09 third price, P10 zero prices, P11 substitutes (green make).
bool WriteCatalogue(const std::string& dir) {
    // Parts are stored in the order pushed, so the FILLER part numbered 00000 comes before the 38
    // numbered ones.
    std::vector<lw::PartInput> parts;
    parts.push_back(P("00000").Desc("FILLER"));
    std::vector<std::string> links;
    for (int i = 1; i <= 38; ++i) {
        // Zero-padded to two digits, so i = 7 gives "P07"; every numbered part is three characters
        // long, which the page-break test relies on when it counts part numbers.
        const std::string n = QString("P%1").arg(i, 2, 10, QChar('0')).toStdString();
        links.push_back(n);
        // Cost is 10 + i and list is 20 + i, so P01 costs $11.00 and lists at $21.00, the amounts
        // its printed line is expected to show.
        P p = P(n).Desc("PART " + std::to_string(i)).Brand("Whirlpool").Cost(10 + i).List(20 + i);
        if (i == 5) p.Note("Supersedes to P06");
        // Brand("") replaces the Whirlpool set just above, leaving P07 with a note but no brand.
        if (i == 7) p.Brand("").Note("See also WB12X10");
        if (i == 8) p.Brand("");
        if (i == 9) p.Third(65);
        // Both prices of P10 are zero, so the tests can check that zero still prints as an amount.
        if (i == 10) p.Cost(0).List(0);
        if (i == 11) p.Subs({"P12"});
        parts.push_back(p);
    }
    // WB12X10 is not in links, so it is absent from WTW5000; it is named by P07's note and is a
    // part of KDT100.
    parts.push_back(P("WB12X10").Desc("BELT").Brand("GE").Cost(4).List(7));
    // A backslash and accented letters, to carry non-ASCII text through the catalogue encoding to
    // the page and the file name.
    parts.push_back(P("X\\1").Desc("PIÈCE ÉTRANGE").Brand("Müller").Cost(1.5).List(2.25));
    // Five models. WTW5000 has all 38 numbered parts and NOPARTS has none. The accented model has
    // X\1 and P01, and KDT100 has WB12X10 and P01. The last two lists are the brand and type name
    // tables.
    return lw::test::WriteFixture(
        dir,
        {M("0FIRST"), M("WTW5000").Brand("Whirlpool").Type("Washer").Fiche("F-38").Parts(links),
         M("NOPARTS").Brand("GE").Type("Dryer").Fiche("N-0"),
         M("ÉCO\\500/1").Brand("Müller").Type("Lave-linge").Fiche("É-1").Parts({"X\\1", "P01"}),
         M("KDT100").Brand("GE").Type("Dryer").Fiche("K-1").Parts({"WB12X10", "P01"})},
        parts, {"Whirlpool", "GE", "Müller"}, {"Washer", "Dryer", "Lave-linge"});
}

// The number is converted to CP1252 before the search; the record of the first match is returned,
// or 0 when FindModels reports no match.
std::int32_t ModelRecordOf(const std::string& number) {
    std::int32_t last = 0, first = 0, count = 0;
    lw::FindModels(lw::Utf8ToCp1252(number), last, first, count);
    return count > 0 ? first : 0;
}

// --- The page laid out, no printer -------------------------------------------------------

class PartsListLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A US English default locale fixes the currency format, so amounts print as "$21.00".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(WriteCatalogue(dir.Path()));
        lw::test::UseCatalogue(dir.Path());
        ASSERT_TRUE(lw::OpenPartsLookupFiles());
        look.BrandNames = *lw::LoadBrandNames(dir.File("Brands"));
        look.TypeNames = *lw::LoadTypeNames(dir.File("Types"));
        // Slot 0 of both name tables is overwritten with blanks of the slot's full width.
        look.BrandNames[0] = std::string(lw::BrandSlotWidth, ' ');
        look.TypeNames[0] = std::string(lw::TypeSlotWidth, ' ');
        // The stops the lookup screen computes for a width of 8565 twips; later checks compare
        // printed positions with these stops.
        look.Stops = lw::PartsColumnStopsFor(8565);
    }
    void TearDown() override { lw::CloseCatalogue(); }

    // A letter page in portrait less half-inch margins, twips.
    lw::PageSurface Page() const { return lw::PageSurface(8 * 1440, 10 * 1440); }
    // Finds the first printed text equal to text and returns everything printed on that line of
    // that page, or an empty list when no text matches.
    std::vector<lw::PageText> LineWith(const lw::PageSurface& page, const QString& text) const {
        for (const auto& t : page.Printed())
            if (t.text == text) return page.PrintedOnLine(t.y, t.page);
        return {};
    }
    // Keeps the texts in the order the line lists them, so whole lines can be compared as lists.
    static QStringList Texts(const std::vector<lw::PageText>& line) {
        QStringList out;
        for (const auto& t : line) out << t.text;
        return out;
    }

    // Owns the folder the catalogue is written to and opened from.
    lw::test::FixtureDir dir;
    lw::PartsListLook look;
};

TEST_F(PartsListLayoutTest, HeadingThenOnePartPerLineInTheScreensColumns) {
    lw::PageSurface page = Page();
    lw::DrawPartsList(page, ModelRecordOf("WTW5000"), look);
    EXPECT_EQ(page.PageCount(), 1) << "38 parts fit one page";

    const auto& all = page.Printed();
    ASSERT_FALSE(all.empty());
    const lw::PageText& heading = all.front();
    EXPECT_EQ(heading.text, "PartsList for Whirlpool Washer Model WTW5000  (Microfiche # F-38)");
    EXPECT_EQ(heading.x, 0);
    EXPECT_EQ(heading.points, 15);
    // A separate page at size 15 measures one heading line; the heading's top equals that height,
    // so one empty line stands above it.
    lw::PageSurface probe = Page();
    probe.SetFontSize(15);
    const double line15 = probe.TextHeight("X");
    EXPECT_NEAR(heading.y, line15, 0.01) << "an empty line comes first";

    // One line per part, in the model's order, each below the one before, at size 10.
    std::vector<double> tops;
    for (int i = 1; i <= 38; ++i) {
        const QString number = QString("P%1").arg(i, 2, 10, QChar('0'));
        const auto line = LineWith(page, number);
        ASSERT_FALSE(line.empty()) << number.toStdString();
        tops.push_back(line.front().y);
        for (const auto& t : line) EXPECT_EQ(t.points, 10);
    }
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    EXPECT_EQ(std::adjacent_find(tops.begin(), tops.end()), tops.end()) << "no two parts share a line";
    // Heading line plus one empty line at heading size: the first part's top is two 15-point lines
    // below the heading's top.
    EXPECT_NEAR(tops.front(), heading.y + 2 * line15, 0.01) << "an empty line after the heading";

    // P01: number ends at its stop, description starts at its stop, prices and make end at
    // theirs.
    const auto p1 = LineWith(page, "P01");
    ASSERT_EQ(Texts(p1), (QStringList{"P01", "PART 1", "$21.00", "$11.00", "Whirlpool"}));
    const lw::PartsColumnStops& s = look.Stops;
    // Numbers and amounts end at their stop and the description starts at its stop; half a twip of
    // tolerance.
    EXPECT_NEAR(p1[0].x + p1[0].width, s.PrtNmbrTab, 0.5);
    EXPECT_NEAR(p1[1].x, s.DescTab, 0.5);
    EXPECT_NEAR(p1[2].x + p1[2].width, s.ListTab, 0.5);
    EXPECT_NEAR(p1[3].x + p1[3].width, s.CostTab, 0.5);
    EXPECT_NEAR(p1[4].x + p1[4].width, s.MakeTab, 0.5);
    // P01 has neither note nor substitutes, so its make stays black.
    EXPECT_EQ(p1[4].color, QColor(Qt::black));
}

TEST_F(PartsListLayoutTest, MakesInGreenForAddedInformationAndMoreWithoutABrand) {
    lw::PageSurface page = Page();
    lw::DrawPartsList(page, ModelRecordOf("WTW5000"), look);
    struct Case {
        const char* part;
        const char* make;  // nullptr: nothing in the make column
        QColor color;
    };
    const Case cases[] = {
        {"P05", "Whirlpool", Green},  // a supersession note is added information too
        {"P07", "MORE", Green},
        {"P08", nullptr, Qt::black},
        {"P11", "Whirlpool", Green},
        {"P12", "Whirlpool", Qt::black},
    };
    // Only the last text of each line is checked as the make column; the prices before it must
    // stay black.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const auto line = LineWith(page, c.part);
        ASSERT_FALSE(line.empty());
        const lw::PageText& last = line.back();
        if (!c.make) {
            // With no make printed, the last text is a price, and it must end more than a twip
            // short of the make stop.
            EXPECT_LT(last.x + last.width, look.Stops.MakeTab - 1) << last.text.toStdString();
            continue;
        }
        EXPECT_EQ(last.text, c.make);
        EXPECT_NEAR(last.x + last.width, look.Stops.MakeTab, 0.5);
        EXPECT_EQ(last.color, c.color);
        // The colour never spills onto the prices of the line.
        for (size_t i = 0; i + 1 < line.size(); ++i) EXPECT_EQ(line[i].color, QColor(Qt::black));
    }
}

// Each of the four hide combinations is drawn on a fresh page. The third price appears only on
// P09, and P10's zero prices still print as "$0.00".
TEST_F(PartsListLayoutTest, PricesFollowTheHiddenColumnsAndZeroPrintsAsAnAmount) {
    struct Case {
        bool hideList, hideCost;
        QStringList p09, p10;
    };
    const Case cases[] = {
        {false, false, {"P09", "PART 9", "$29.00", "$19.00", "$65.00", "Whirlpool"},
         {"P10", "PART 10", "$0.00", "$0.00", "Whirlpool"}},
        {true, false, {"P09", "PART 9", "$19.00", "Whirlpool"}, {"P10", "PART 10", "$0.00", "Whirlpool"}},
        {false, true, {"P09", "PART 9", "$29.00", "Whirlpool"}, {"P10", "PART 10", "$0.00", "Whirlpool"}},
        {true, true, {"P09", "PART 9", "Whirlpool"}, {"P10", "PART 10", "Whirlpool"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hide list " << c.hideList << ", hide cost " << c.hideCost);
        look.HideListFlag = c.hideList;
        look.HideCostFlag = c.hideCost;
        lw::PageSurface page = Page();
        lw::DrawPartsList(page, ModelRecordOf("WTW5000"), look);
        EXPECT_EQ(Texts(LineWith(page, "P09")), c.p09);
        EXPECT_EQ(Texts(LineWith(page, "P10")), c.p10);
        if (!c.hideCost) {
            const auto line = LineWith(page, "P09");
            // Number and description take indexes 0 and 1; the cost follows the list at 3, or
            // moves to 2 when the list is hidden.
            const auto& cost = line[c.hideList ? 2 : 3];
            EXPECT_NEAR(cost.x + cost.width, look.Stops.CostTab, 0.5) << "the cost keeps its column";
        }
    }
}

TEST_F(PartsListLayoutTest, AModelWithoutPartsPrintsItsHeadingAlone) {
    lw::PageSurface page = Page();
    lw::DrawPartsList(page, ModelRecordOf("NOPARTS"), look);
    // Exactly one text, the heading; no part line and no empty-line text follow it.
    ASSERT_EQ(page.Printed().size(), 1u);
    EXPECT_EQ(page.Printed()[0].text, "PartsList for GE Dryer Model NOPARTS  (Microfiche # N-0)");
}

TEST_F(PartsListLayoutTest, ColumnsOfAScreenWiderThanThePageCloseUpToFitIt) {
    // The page is 8 × 1440 = 11520 twips wide, so f ≈ 11520 / 19800 ≈ 0.58, and each stop is
    // expected at its value times f within 1.5 twips.
    look.Stops = lw::PartsColumnStopsFor(20000);  // a make column at 19800 twips
    lw::PageSurface page = Page();
    lw::DrawPartsList(page, ModelRecordOf("WTW5000"), look);
    const auto line = LineWith(page, "P01");
    ASSERT_EQ(line.size(), 5u);
    const double f = page.ScaleWidth() / look.Stops.MakeTab;
    EXPECT_LE(line.back().x + line.back().width, page.ScaleWidth());
    EXPECT_NEAR(line.back().x + line.back().width, page.ScaleWidth(), 1.5);
    EXPECT_NEAR(line[0].x + line[0].width, look.Stops.PrtNmbrTab * f, 1.5);
    EXPECT_NEAR(line[1].x, look.Stops.DescTab * f, 1.5);
}

TEST_F(PartsListLayoutTest, AHeadingWiderThanThePageIsSetSmallerNotCutOff) {
    // A 4-inch page is 5760 twips wide, too narrow for the 15-point heading.
    lw::PageSurface page(4 * 1440, 10 * 1440);
    lw::DrawPartsList(page, ModelRecordOf("WTW5000"), look);
    const lw::PageText& heading = page.Printed().front();
    ASSERT_TRUE(heading.text.startsWith("PartsList for"));
    EXPECT_LT(heading.points, 15);
    EXPECT_GE(heading.points, 8);
    EXPECT_LE(heading.x + heading.width, page.ScaleWidth());
    // The heading must fill at least 95% of the width, so it is reduced only as far as needed.
    EXPECT_GT(heading.x + heading.width, page.ScaleWidth() * 0.95) << "no smaller than it must be";
    // The part lines keep their size.
    for (size_t i = 1; i < page.Printed().size(); ++i) EXPECT_EQ(page.Printed()[i].points, 10);
}

TEST_F(PartsListLayoutTest, TextBeyondTheBottomGoesOnANewPage) {
    // 3000 twips of height holds only a few lines, which forces page breaks.
    lw::PageSurface page(8 * 1440, 3000);  // room for a heading and a few lines
    lw::DrawPartsList(page, ModelRecordOf("WTW5000"), look);
    EXPECT_GT(page.PageCount(), 1);
    // Every text's bottom stays within the page height plus one twip.
    for (const auto& t : page.Printed()) EXPECT_LE(t.y + page.TextHeight(t.text), 3000 + 1);
    int parts = 0;
    // Three characters starting with P match only the part numbers; "PART n" and the heading are
    // longer.
    for (const auto& t : page.Printed())
        if (t.text.size() == 3 && t.text.startsWith('P')) ++parts;
    EXPECT_EQ(parts, 38) << "nothing is lost at a page end";
}

// --- Printed from the program to the PDF file ----------------------------------------------

class PrintPartsListTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        lwtest::UseCupsServer(QString());
        // The stored printer preference is deleted and the PDF file destination is selected, so
        // every test starts from the same printer state.
        lw::DeleteSetting("Tasklane", "PrinterPrefs", "PrintForLookwise");
        lw::Printer().Select(lw::PdfFileDestination);
        lw::Printer().SetOrientation(1);
        ASSERT_TRUE(WriteCatalogue(sandbox.ProgramDir()));
        frame = std::make_unique<lw::MDILookwise>();
        ASSERT_TRUE(frame->Form_Load());
        w = frame->PartsLookup();
        // Each suggested path is recorded and the next queued answer is returned; an empty QString
        // once the queue is exhausted, which the tests use as a cancelled chooser.
        lw::SetPdfPathChooser([this](const QString& suggested) {
            suggestions << suggested;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    void TearDown() override {
        // The chooser is unset before the frame is destroyed, so no later call reaches this
        // fixture's lambda.
        lw::SetPdfPathChooser(nullptr);
        frame.reset();
    }

    // Typing the number and pressing Enter selects the model; the model pane must then be visible.
    void SelectModel(const QString& typed) {
        w->txtModel->setFocus();
        QTest::keyClicks(w->txtModel, typed);
        QTest::keyClick(w->txtModel, Qt::Key_Return);
        ASSERT_TRUE(w->pctShowModel->isVisible());
    }
    // Runs print, answering the destination dialog with Enter; false when it did not appear.
    bool PrintWithOkay(const std::function<void()>& print) {
        // Watches for a frmSetPrinter titled "Print parts for model" and presses Enter in its
        // focused widget; seen counts how often it appeared.
        ModalDriver dialog(ModalDriver::Is<lw::frmSetPrinter>("Print parts for model"),
                           [](QWidget* d) { QTest::keyClick(lwtest::FocusIn(d), Qt::Key_Return); });
        print();
        return dialog.seen == 1;
    }
    QString Target(const QString& name) const { return out.filePath(name); }
    // Hidden is included so that temporary files whose names start with a dot are counted as
    // leftovers too.
    QStringList LeftoversIn(const QString& folder) const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }
    // The words of line `part` (its part number) on the page.
    static std::vector<lwtest::PdfWord> Line(const lwtest::PdfPage& page, const QString& part) {
        // Returns an empty line when the part number is not on the page.
        const lwtest::PdfWord* w = page.Find(part);
        return w ? page.LineOf(*w) : std::vector<lwtest::PdfWord>{};
    }

    lwtest::ProgramSandbox sandbox;
    // Records the prompts shown, so tests can check that no message appeared.
    lwtest::PromptScript script;
    std::unique_ptr<lw::MDILookwise> frame;
    lw::frmPartsLookup* w = nullptr;
    // The folder that receives the printed PDFs; queued answers point into it.
    QTemporaryDir out;
    QStringList answers;
    QStringList suggestions;
};

TEST_F(PrintPartsListTest, CtrlPPrintsTheSelectedModelsThirtyEightPartsOnOnePage) {
    SelectModel("WTW5000");
    answers << Target("parts list.pdf");
    ASSERT_TRUE(PrintWithOkay([&] { QTest::keyClick(w->txtModel, Qt::Key_P, Qt::ControlModifier); }));
    ASSERT_EQ(suggestions.size(), 1);
    // The chooser's suggestion is named after the selected model.
    EXPECT_EQ(QFileInfo(suggestions[0]).fileName(), "WTW5000.pdf") << "named after the model";
    EXPECT_TRUE(script->shown.empty());
    // Exactly one file is left in the folder, so no temporary file remains beside the PDF.
    EXPECT_EQ(LeftoversIn(out.path()), QStringList{"parts list.pdf"});

    QString error;
    const auto pages = lwtest::ReadPdfWords(Target("parts list.pdf"), &error);
    ASSERT_EQ(pages.size(), 1u) << error.toStdString();
    const lwtest::PdfPage& page = pages[0];
    const lwtest::PdfWord* partsList = page.Find("PartsList");
    ASSERT_NE(partsList, nullptr);
    QStringList heading;
    for (const auto& word : page.LineOf(*partsList)) heading << word.text;
    EXPECT_EQ(heading.join(' '), "PartsList for Whirlpool Washer Model WTW5000 (Microfiche # F-38)");

    // Positions in points from the printable area's corner, where the heading starts.
    const double x0 = partsList->box.left();
    const auto& st = w->State();
    double previousTop = partsList->box.bottom();
    for (int i = 1; i <= 38; ++i) {
        const QString number = QString("P%1").arg(i, 2, 10, QChar('0'));
        SCOPED_TRACE(number.toStdString());
        const auto line = Line(page, number);
        ASSERT_GE(line.size(), 3u);
        // Box tops grow down the page, so each part's top must be greater than the one before.
        EXPECT_GT(line[0].box.top(), previousTop) << "parts in the model's order";
        previousTop = line[0].box.top();
        EXPECT_EQ(line[0].text, number);
        EXPECT_NEAR(line[0].box.right(), x0 + st.PrtNmbrTab / 20, 0.6);
        EXPECT_EQ(line[1].text, "PART");
        EXPECT_NEAR(line[1].box.left(), x0 + st.DescTab / 20, 0.6);
    }
    const auto p9 = Line(page, "P09");
    // "PART 9" reads back as two words, so P09 gives seven: number, PART, 9, list, cost, third
    // price, make.
    ASSERT_EQ(p9.size(), 7u);
    EXPECT_EQ(p9[3].text, "$29.00");
    EXPECT_NEAR(p9[3].box.right(), x0 + st.ListTab / 20, 0.6);
    EXPECT_EQ(p9[4].text, "$19.00");
    EXPECT_NEAR(p9[4].box.right(), x0 + st.CostTab / 20, 0.6);
    EXPECT_EQ(p9[5].text, "$65.00");
    EXPECT_NEAR(p9[5].box.right(), x0 + st.ThirdTab / 20, 0.6);
    EXPECT_EQ(p9[6].text, "Whirlpool");
    EXPECT_NEAR(p9[6].box.right(), x0 + st.MakeTab / 20, 0.6);
    const auto p10 = Line(page, "P10");
    ASSERT_EQ(p10.size(), 6u);
    EXPECT_EQ(p10[3].text, "$0.00");
    EXPECT_EQ(p10[4].text, "$0.00");

    // Rendered: the MORE of P07 is green, the make of P06 is not.
    const QImage image = lwtest::RenderPdfPage(Target("parts list.pdf"), 1, 144);
    ASSERT_FALSE(image.isNull());
    auto greenIn = [&](const QRectF& pts) {
        int n = 0;
        for (int y = int(pts.top() * 2); y < int(pts.bottom() * 2); ++y)
            for (int x = int(pts.left() * 2); x < int(pts.right() * 2); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as green when green is above 180 and red and blue are both below
                // 120.
                if (c.green() > 180 && c.red() < 120 && c.blue() < 120) ++n;
            }
        return n;
    };
    const auto p7 = Line(page, "P07");
    ASSERT_EQ(p7.back().text, "MORE");
    EXPECT_GT(greenIn(p7.back().box), 10);
    // P06 has no note or substitutes, so no pixel of its make may be green.
    EXPECT_EQ(greenIn(Line(page, "P06").back().box), 0);
}

TEST_F(PrintPartsListTest, TheToolbarAltPAndCtrlPPrintShiftPAndCtrlAltPDoNot) {
    struct Case {
        const char* name;
        std::function<void()> press;
        bool asks;
    };
    // The first three ways must open the destination dialog; Ctrl-Alt-P and Shift-P must not. Each
    // dialog is cancelled with Escape.
    const Case cases[] = {
        {"toolbar button", [this] { frame->cmdBarBttn[0]->click(); }, true},
        {"Alt-P", [this] { QTest::keyClick(w->txtModel, Qt::Key_P, Qt::AltModifier); }, true},
        {"Ctrl-P", [this] { QTest::keyClick(w->txtModel, Qt::Key_P, Qt::ControlModifier); }, true},
        {"Ctrl-Alt-P", [this] {
             QTest::keyClick(w->txtModel, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
         }, false},
        {"Shift-P", [this] { QTest::keyClick(w->txtModel, Qt::Key_P, Qt::ShiftModifier); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The field is cleared so that each case types KDT100 into an empty field.
        w->txtModel->clear();
        SelectModel("KDT100");
        ModalDriver dialog(ModalDriver::Is<lw::frmSetPrinter>("Print parts for model"),
                           [](QWidget* d) { QTest::keyClick(lwtest::FocusIn(d), Qt::Key_Escape); });
        c.press();
        EXPECT_EQ(dialog.seen, c.asks ? 1 : 0);
    }
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(PrintPartsListTest, HiddenPricesLeaveThePrintedLineWithoutThem) {
    // The hide flag is set in the shared values before the model is selected and printed.
    lw::UpdateValuesOf().HideListFlag = true;
    SelectModel("WTW5000");
    answers << Target("hidden.pdf");
    ASSERT_TRUE(PrintWithOkay([&] { QTest::keyClick(w->txtModel, Qt::Key_P, Qt::AltModifier); }));
    const auto pages = lwtest::ReadPdfWords(Target("hidden.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const auto p9 = Line(pages[0], "P09");
    QStringList texts;
    for (const auto& word : p9) texts << word.text;
    EXPECT_EQ(texts, (QStringList{"P09", "PART", "9", "$19.00", "Whirlpool"}));
    // With the list price hidden, the cost is word 3 and still ends at the cost stop.
    EXPECT_NEAR(p9[3].box.right(), pages[0].Find("PartsList")->box.left() + w->State().CostTab / 20, 0.6);
}

TEST_F(PrintPartsListTest, NoModelToPrintSaysSoWithoutAskingForADestination) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // Either no model was ever chosen, or only reverse lookup results are on screen; the model
    // pane is hidden in both cases.
    const Case cases[] = {
        {"nothing selected", [] {}},
        {"only the reverse lookup's results showing",
         [this] {
             // Waits before and after the lookup, so no earlier or running lookup can change what
             // is visible.
             lw::WaitForReverseLookup(*w);
             w->DoReverseLookup(QString("P01").leftJustified(16), QString());
             lw::WaitForReverseLookup(*w);
             ASSERT_TRUE(w->Hooks.ReverseLookupVisible());
             w->txtModel->setFocus();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        ASSERT_FALSE(w->pctShowModel->isVisible());
        script->shown.clear();
        // RunCommand(0) is the command these tests use to print. No dialog, no chooser call, no
        // file: only the one message.
        const bool asked = PrintWithOkay([&] { w->RunCommand(0); });
        EXPECT_FALSE(asked);
        ASSERT_EQ(script->shown.size(), 1u);
        EXPECT_EQ(script->shown[0].text, "No model selected");
        EXPECT_EQ(script->shown[0].title, "Lookwise");
        EXPECT_TRUE(suggestions.isEmpty());
        EXPECT_TRUE(LeftoversIn(out.path()).isEmpty());
    }
    // Leaves the prompt record empty after the expected messages.
    script->shown.clear();
}

TEST_F(PrintPartsListTest, RightClickOnAModelSelectsAndPrintsIt) {
    w->txtModel->setFocus();
    QTest::keyClicks(w->txtModel, "KDT");
    answers << Target("kdt.pdf");
    // Half a line height converted to pixels gives the vertical middle of the first row in the
    // model list.
    const int y = lw::TwipsToPx(w->LnHght / 2.0);
    ASSERT_TRUE(PrintWithOkay([&] { QTest::mouseClick(w->pctModels, Qt::RightButton, {}, QPoint(30, y)); }));
    EXPECT_TRUE(w->pctShowModel->isVisible());
    const auto pages = lwtest::ReadPdfWords(Target("kdt.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].Find("KDT100"), nullptr);
    EXPECT_NE(pages[0].Find("WB12X10"), nullptr);
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(PrintPartsListTest, RightClickOnAReverseLookupResultPrintsThatModel) {
    // Part number padded to 16 characters and description to 20; only KDT100 contains WB12X10.
    w->DoReverseLookup(QString("WB12X10").leftJustified(16), QString("BELT").leftJustified(20));
    lw::WaitForReverseLookup(*w);
    lw::frmReverseLookup* results = lw::ReverseLookupWindow(*w);
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->lstModels->count(), 1);
    answers << Target("reverse.pdf");
    const QRect row = results->lstModels->visualItemRect(results->lstModels->item(0));
    ASSERT_TRUE(PrintWithOkay([&] {
        QTest::mouseClick(results->lstModels->viewport(), Qt::RightButton, {}, row.center());
    }));
    const auto pages = lwtest::ReadPdfWords(Target("reverse.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    QStringList heading;
    for (const auto& word : pages[0].LineOf(*pages[0].Find("PartsList"))) heading << word.text;
    EXPECT_EQ(heading.join(' '), "PartsList for GE Dryer Model KDT100 (Microfiche # K-1)");
    EXPECT_TRUE(script->shown.empty());
}

// Backslash and slash become hyphens in the suggested name, so "ÉCO\500/1" gives "ÉCO-500-1.pdf".
// The closing parenthesis stays attached to "É-1)".
TEST_F(PrintPartsListTest, NonAsciiAndBackslashesReachThePageAndAFileNameThatNamesNoFolder) {
    SelectModel(QString::fromUtf8("ÉCO"));
    answers << Target("eco.pdf");
    ASSERT_TRUE(PrintWithOkay([&] { w->RunCommand(0); }));
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_EQ(QFileInfo(suggestions[0]).fileName(), QString::fromUtf8("ÉCO-500-1.pdf"));
    const auto pages = lwtest::ReadPdfWords(Target("eco.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const QStringList words = pages[0].Texts();
    for (const char* expected : {"Müller", "Lave-linge", "ÉCO\\500/1", "É-1)", "X\\1", "PIÈCE", "ÉTRANGE"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(expected))) << expected << " in " << words.join(' ').toStdString();
}

TEST_F(PrintPartsListTest, AnUnusablePdfPathIsExplainedAndAskedAgain) {
    SelectModel("KDT100");
    QTemporaryDir other;
    struct Bad {
        QString path;
        QString reason;
    };
    // Each bad path gets one message containing its reason; the /proc case has an empty reason, so
    // only the fixed start and end of that message are checked.
    const std::vector<Bad> bad = {
        {out.path(), "That is a folder, not a file name."},
        {out.path() + "/missing/list.pdf", "does not exist."},
        {"/proc/lookwise-list.pdf", ""},  // a folder nobody can write into
        {out.path() + "/" + QString(300, 'x') + ".pdf", "The file name is too long."},
    };
    // Four bad answers are queued before one good path in a different folder, so the chooser is
    // called five times.
    for (const Bad& b : bad) answers << b.path;
    answers << other.filePath("good.pdf");
    ASSERT_TRUE(PrintWithOkay([&] { w->RunCommand(0); }));
    ASSERT_EQ(script->shown.size(), bad.size());
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(bad[i].path.left(80).toStdString());
        EXPECT_TRUE(script->shown[i].text.startsWith("The PDF file cannot be written as '"));
        EXPECT_TRUE(script->shown[i].text.contains(bad[i].reason));
        EXPECT_TRUE(script->shown[i].text.endsWith("Please choose another name or folder."));
        if (i > 0) {
            // Each retry's suggestion is the path that has just been refused.
            EXPECT_EQ(suggestions[i], bad[i - 1].path) << "the chooser offers the last try again";
        }
    }
    script->shown.clear();
    EXPECT_TRUE(LeftoversIn(out.path()).isEmpty()) << "nothing written where it could not go";
    EXPECT_EQ(LeftoversIn(other.path()), QStringList{"good.pdf"}) << "no temporary file left";
    EXPECT_EQ(lwtest::ReadPdfWords(other.filePath("good.pdf")).size(), 1u);
}

TEST_F(PrintPartsListTest, CancellingTheFileChooserPrintsNothingAndSaysNothing) {
    SelectModel("KDT100");
    // With no queued answer the chooser returns an empty path, which counts as cancelling.
    ASSERT_TRUE(PrintWithOkay([&] { w->RunCommand(0); }));  // no answer: the chooser is cancelled
    EXPECT_EQ(suggestions.size(), 1);
    EXPECT_TRUE(script->shown.empty());
    // No file with ".lookwise-" in its name remains in the suggested folder.
    EXPECT_TRUE(LeftoversIn(QFileInfo(suggestions[0]).absolutePath()).filter(".lookwise-").isEmpty());
}

TEST_F(PrintPartsListTest, CancellingTheDestinationDialogPrintsNothing) {
    SelectModel("KDT100");
    // Is<> without a title matches any frmSetPrinter; Escape cancels it before the chooser is
    // reached.
    ModalDriver dialog(ModalDriver::Is<lw::frmSetPrinter>(),
                       [](QWidget* d) { QTest::keyClick(lwtest::FocusIn(d), Qt::Key_Escape); });
    w->RunCommand(0);
    EXPECT_EQ(dialog.seen, 1);
    EXPECT_TRUE(suggestions.isEmpty());
    EXPECT_TRUE(script->shown.empty());
}

}  // namespace
