// Column placement on a picture box, the picture box's own record and measuring, and the
// small text routines of the lookup window.
#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QWidget>

#include "lookup/LookupText.h"
#include "shared/PictureBox.h"
#include "shared/Twips.h"

namespace {

struct FieldCase {
    const char* text;
    double x;
    const char* align;
    // Expected left edge as a function of the measured widths.
    enum Rule { StartsAt, EndsAt, CentredOn, CentredAcross, PointAt } rule;
    const char* measured;  // the part whose width the rule uses
};

class PrintFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(PrintFieldTest, PlacesTextByAlignment) {
    const FieldCase c = GetParam();
    lw::PictureBox box;
    lw::SetTwipsGeometry(&box, 0, 0, 9000, 3000);
    lw::PrintField(&box, QString::fromLatin1(c.text), c.x, QString::fromLatin1(c.align));
    ASSERT_EQ(box.Printed().size(), 1u);
    const double w = box.TextWidth(QString::fromLatin1(c.measured));
    double expected = 0;
    switch (c.rule) {
    case FieldCase::StartsAt: expected = c.x; break;
    case FieldCase::EndsAt: expected = c.x - w; break;
    case FieldCase::CentredOn: expected = c.x - w / 2; break;
    case FieldCase::CentredAcross: expected = (9000 - 1.1 * w) / 2; break;
    case FieldCase::PointAt: expected = c.x - w; break;
    }
    EXPECT_NEAR(box.Printed()[0].x, expected, 0.01) << c.text << " " << c.align;
    EXPECT_EQ(box.Printed()[0].text, QString::fromLatin1(c.text).trimmed());
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, PrintFieldTest,
    ::testing::Values(FieldCase{"ABC", 1200, "l", FieldCase::StartsAt, "ABC"},
                      FieldCase{"ABC", 1200, "", FieldCase::StartsAt, "ABC"},
                      FieldCase{"Whirlpool", 5000, "R", FieldCase::EndsAt, "Whirlpool"},
                      FieldCase{"  padded  ", 5000, "r", FieldCase::EndsAt, "padded"},
                      FieldCase{"Title", 1340, "C", FieldCase::CentredOn, "Title"},
                      FieldCase{"Title", 0, "c", FieldCase::CentredAcross, "Title"},
                      FieldCase{"12.50", 3000, "D", FieldCase::PointAt, "12."},
                      FieldCase{"125", 3000, "d", FieldCase::PointAt, "125"}));

TEST(PrintField, NullTextWritesNothingAndKeepsTheLine) {
    lw::PictureBox box;
    lw::SetTwipsGeometry(&box, 0, 0, 3000, 3000);
    box.SetCurrentX(700);
    lw::PrintField(&box, QString(), 100, "l", true);
    EXPECT_TRUE(box.Printed().empty());
    EXPECT_EQ(box.CurrentY(), 0);
    EXPECT_EQ(box.CurrentX(), 700);
    // An empty (not null) text still ends the line.
    lw::PrintField(&box, QString(""), 100, "l", true);
    EXPECT_EQ(box.CurrentY(), box.TextHeight("X"));
    EXPECT_EQ(box.CurrentX(), 0);
}

TEST(PictureBox, KeepsWhatWasDrawnUntilCls) {
    lw::PictureBox box;
    lw::SetTwipsGeometry(&box, 0, 0, 6000, 3000);
    box.SetBackColor(Qt::white);
    box.SetForeColor(Qt::red);
    box.Print("AB", false);
    box.SetForeColor(Qt::blue);
    box.Print("CD", true);
    box.Print("EF", true);
    ASSERT_EQ(box.Printed().size(), 3u);
    EXPECT_EQ(box.Printed()[1].x, box.TextWidth("AB"));
    EXPECT_EQ(box.Printed()[1].color, QColor(Qt::blue));
    EXPECT_EQ(box.Printed()[2].y, box.TextHeight("X"));
    EXPECT_EQ(box.CurrentY(), 2 * box.TextHeight("X"));
    // The kept drawing holds coloured pixels where the text went.
    const QImage img = box.Image().toImage();
    bool red = false;
    for (int x = 0; x < lw::TwipsToPx(box.TextWidth("AB")) && !red; ++x)
        for (int y = 0; y < lw::TwipsToPx(box.TextHeight("X")); ++y)
            if (img.pixelColor(x, y).red() > 200 && img.pixelColor(x, y).blue() < 100) red = true;
    EXPECT_TRUE(red);
    box.Cls();
    EXPECT_TRUE(box.Printed().empty());
    EXPECT_EQ(box.CurrentX(), 0);
    EXPECT_EQ(box.CurrentY(), 0);
    EXPECT_EQ(box.Image().toImage().pixelColor(2, 5), QColor(Qt::white));
}

TEST(PictureBox, DrawingARowAgainReplacesItInTheRecord) {
    lw::PictureBox box;
    lw::SetTwipsGeometry(&box, 0, 0, 6000, 3000);
    box.Print("ROW", true);
    box.SetCurrentY(0);
    box.Print("ROW", true);
    EXPECT_EQ(box.Printed().size(), 1u);
}

TEST(Twips, ExactTwipsReadBackAndEdgesRoundSeparately) {
    QWidget parent;
    QWidget child(&parent);
    lw::SetTwipsGeometry(&child, -15, 1125.4, 6810.75, 9210);
    EXPECT_DOUBLE_EQ(lw::TwipsLeft(&child), -15);
    EXPECT_DOUBLE_EQ(lw::TwipsTop(&child), 1125.4);
    EXPECT_DOUBLE_EQ(lw::TwipsWidth(&child), 6810.75);
    EXPECT_EQ(child.geometry().x(), -1);
    EXPECT_EQ(child.geometry().right() + 1, lw::TwipsToPx(-15 + 6810.75));
    lw::SetTwipsWidth(&child, 300);
    EXPECT_DOUBLE_EQ(lw::TwipsTop(&child), 1125.4);
    EXPECT_EQ(child.width(), 20);
}

TEST(LastWord, TrimsTheGivenTextAndReturnsItsLastWord) {
    struct Case { const char* in; const char* trimmed; const char* word; };
    for (const Case& c : {Case{"  Supersedes to WP101  ", "Supersedes to WP101", "WP101"},
                          Case{"WB12X10", "WB12X10", "WB12X10"},
                          Case{"See GE:WB12X10 ", "See GE:WB12X10", "GE:WB12X10"},
                          Case{"   ", "", ""}}) {
        QString text = c.in;
        EXPECT_EQ(lw::LastWord(text), QString(c.word)) << c.in;
        EXPECT_EQ(text, QString(c.trimmed));
    }
}

TEST(LookupText, CountsAndFittedTexts) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(lw::FormatCount(0), "0");
    EXPECT_EQ(lw::FormatCount(1234567), "1,234,567");
    EXPECT_EQ(lw::FitText(" AB\r\nC ", 6), "ABC   ");
    EXPECT_EQ(lw::FitText("ABCDEFGH", 4), "ABCD");
}

}  // namespace
