// The frame's print-screen watcher with the real clipboard: a screen-sized picture is offered
// for printing once, a smaller one never, and the picture comes out on a landscape page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "frame/MDILookwise.h"
#include "output/ProgramPrinter.h"
#include "output/ScreenPrintout.h"
#include "output/frmSetPrinter.h"
#include "platform/Settings.h"
#include "support/FixtureCatalogue.h"
#include "support/ModalDriver.h"
#include "support/PdfReading.h"
#include "support/PrivateCups.h"
#include "support/ProgramSandbox.h"
#include "support/ScriptedPrompt.h"

namespace {

using lw::test::M;
using lw::test::P;
using lwtest::ModalDriver;

// Builds a solid picture in one colour. The default red passes the colour test in the PDF check
// below, where red is above 150 and green and blue are below 80, so the printed picture can be
// told apart from the white page.
QImage Picture(int width, int height, QColor colour = QColor(200, 30, 30)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// True only while the clipboard offers an image. Text or an empty clipboard gives false, and that
// is how the tests see the watcher empty the clipboard after a question.
bool ClipboardHasPicture() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

// Whether a picture counts depends on its resolution as well as its pixels. At the same 3780 dots
// per metre, 1023 or 767 pixels is too few. Doubling the resolution needs doubled pixels: 2048 x
// 1536 counts and 2046 does not. At 2835 dots per metre even 800 x 600 is large enough.
TEST(ScreenImageSize, ScreenSizedMeansAtLeastA1024By768ScreenAt96Dpi) {
    struct Case {
        int width, height, dotsPerMetre;
        bool screen;
    };
    const Case cases[] = {
        {1024, 768, 3780, true},   // 96 dpi, as the clipboard delivers a screen
        {1280, 1024, 3780, true},
        {800, 600, 3780, false},
        {1023, 768, 3780, false},
        {1024, 767, 3780, false},
        {2048, 1536, 7559, true},  // a 192-dpi screen is as large on paper
        {2046, 1536, 7559, false},
        {800, 600, 2835, true},    // at 72 dpi 800 pixels measure more than 27093
    };
    // Each case runs one EXPECT, so the trace names the size and resolution of the case that
    // failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " @" << c.dotsPerMetre);
        QImage image = Picture(c.width, c.height);
        image.setDotsPerMeterX(c.dotsPerMetre);
        image.setDotsPerMeterY(c.dotsPerMetre);
        EXPECT_EQ(lw::IsScreenSizedImage(image), c.screen);
    }
    QImage screen = Picture(1024, 768);
    screen.setDotsPerMeterX(3780);
    screen.setDotsPerMeterY(3780);
    // At 3780 dots per metre, the smallest accepted case measures 27093 x 20320.
    EXPECT_EQ(lw::HimetricSize(screen), QSize(27093, 20320));
    // A null image has no size and never counts.
    EXPECT_FALSE(lw::IsScreenSizedImage(QImage()));
}

class PrintScreenWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        lwtest::UseCupsServer(QString());
        // Clears the saved printer preference, so each test starts from the destination and
        // orientation chosen on the next two lines.
        lw::DeleteSetting("Tasklane", "PrinterPrefs", "PrintForLookwise");
        lw::Printer().Select(lw::PdfFileDestination);
        // The test starts at orientation 1, so that the Okay test's later check for 2 shows that
        // printing the screen switched it.
        lw::Printer().SetOrientation(1);
        // An image left from an earlier run would be picked up by the watcher as soon as the frame
        // starts.
        QApplication::clipboard()->clear();
        ASSERT_TRUE(lw::test::WriteFixture(sandbox.ProgramDir(), {M("A100").Parts({"P1"})},
                                           {P("P1").Desc("PUMP")}, {"GE"}, {"Washer"}));
        // The frame is made only after the fixture is written, because Form_Load reads the
        // catalogue.
        frame = std::make_unique<lw::MDILookwise>();
        ASSERT_TRUE(frame->Form_Load());
        // Records every suggested PDF path and answers with the next queued path, or an empty
        // string when none is queued. A test that queues nothing can then check that no path was
        // asked for.
        lw::SetPdfPathChooser([this](const QString& suggested) {
            suggestions << suggested;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    void TearDown() override {
        // The chooser captures this fixture, so it is removed before the fixture goes away.
        lw::SetPdfPathChooser(nullptr);
        QApplication::clipboard()->clear();
        frame.reset();
    }

    lwtest::ProgramSandbox sandbox;
    lwtest::PromptScript script;
    std::unique_ptr<lw::MDILookwise> frame;
    QStringList answers, suggestions;
};

TEST_F(PrintScreenWatcherTest, AScreenPictureIsOfferedOnceAndCancelEmptiesTheClipboard) {
    // The watcher ticks every 500 ms. The 1600 ms wait inside the dialog therefore spans about
    // three ticks, and seen staying at 1 proves it does not ask again while the picture is still
    // on the clipboard.
    EXPECT_EQ(frame->Timer1->interval(), 500);
    EXPECT_TRUE(frame->Timer1->isActive());
    ModalDriver dialog(ModalDriver::Is<lw::frmSetPrinter>("Print Entire Screen"),
                       [](QWidget* d) {
                           QTest::qWait(1600);  // several ticks while the question is open
                           EXPECT_TRUE(ClipboardHasPicture());
                           QTest::mouseClick(static_cast<lw::frmSetPrinter*>(d)->cmdCancel, Qt::LeftButton);
                       },
                       true);
    QApplication::clipboard()->setImage(Picture(1024, 768));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.seen > 0; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ClipboardHasPicture(); }, 3000));
    // Another three ticks after the clipboard is emptied, to catch a late second question.
    QTest::qWait(1500);
    EXPECT_EQ(dialog.seen, 1) << "one picture, one question";
    // Cancelling never reaches the PDF path chooser.
    EXPECT_TRUE(suggestions.isEmpty());
    EXPECT_TRUE(script->shown.empty());
}

TEST_F(PrintScreenWatcherTest, ASmallerPictureIsNeverOffered) {
    ModalDriver dialog(ModalDriver::Is<lw::frmSetPrinter>(), [](QWidget* d) { d->close(); }, true);
    QApplication::clipboard()->setImage(Picture(800, 600));
    // Three ticks is enough time for the watcher to have acted if it were going to.
    QTest::qWait(1600);
    EXPECT_EQ(dialog.seen, 0);
    EXPECT_TRUE(ClipboardHasPicture()) << "the clipboard is left alone";
    QApplication::clipboard()->setText("WP8544771");
    QTest::qWait(700);
    EXPECT_EQ(dialog.seen, 0) << "text is no picture";
}

TEST_F(PrintScreenWatcherTest, OkayPrintsThePictureAcrossALandscapePageAndEmptiesTheClipboard) {
    QTemporaryDir out;
    // The chooser will return this path, so the print lands in the temporary folder.
    answers << out.filePath("screen.pdf");
    ModalDriver dialog(ModalDriver::Is<lw::frmSetPrinter>("Print Entire Screen"), [](QWidget* d) {
        // Return on the focused widget accepts the dialog, taking the Okay path.
        QTest::keyClick(lwtest::FocusIn(d), Qt::Key_Return);
    });
    QApplication::clipboard()->setImage(Picture(1024, 768));
    // The emptied clipboard marks the end of the print.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ClipboardHasPicture(); }, 5000));
    EXPECT_EQ(dialog.seen, 1);
    EXPECT_EQ(lw::Printer().Orientation(), 2);
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_EQ(QFileInfo(suggestions[0]).fileName(), "Entire Screen.pdf");

    const auto pages = lwtest::ReadPdfWords(out.filePath("screen.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GT(pages[0].width, pages[0].height) << "landscape";
    // The picture starts at the printable area's corner and ends 600 twips (30 points) short
    // of its right edge, its height in proportion.
    const QImage page = lwtest::RenderPdfPage(out.filePath("screen.pdf"), 1, 72);
    ASSERT_FALSE(page.isNull());
    auto isPicture = [&](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return c.red() > 150 && c.green() < 80 && c.blue() < 80;
    };
    int left = -1, right = -1, top = -1, bottom = -1;
    // The scan runs along a row a third of the way down the page and a column a third of the way
    // across, both of which fall inside the picture. The first and last red pixels found give its
    // edges.
    for (int x = 0; x < page.width(); ++x)
        if (isPicture(x, page.height() / 3)) {
            if (left < 0) left = x;
            right = x;
        }
    for (int y = 0; y < page.height(); ++y)
        if (isPicture(page.width() / 3, y)) {
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GE(left, 0);
    const QRectF printable = lw::Printer().Device().pageLayout().paintRect(QPageLayout::Point);
    EXPECT_NEAR(left, printable.left(), 1.5);
    EXPECT_NEAR(top, printable.top(), 1.5);
    const double width = right + 1 - left, height = bottom + 1 - top;
    EXPECT_NEAR(width / height, 1024.0 / 768.0, 0.01) << "not stretched";
    // 30 points is the 600 twips, at 20 twips a point. The 1.5 margins allow for rasterising at
    // the picture's edges.
    EXPECT_LE(left + width, printable.right() - 30 + 1.5);
    EXPECT_LE(top + height, printable.bottom() + 1.5);
    // As wide as the page allows, unless that would pass the bottom (A4 landscape).
    EXPECT_TRUE(std::abs(width - (printable.width() - 30)) <= 1.5 ||
                std::abs(height - printable.height()) <= 1.5)
        << width << " x " << height << " on " << printable.width() << " x " << printable.height();
    EXPECT_TRUE(script->shown.empty());
}

}  // namespace
