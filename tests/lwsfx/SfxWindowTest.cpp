// The self-extractor's window, driven with keys as a user drives it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "LwBuildSettings.h"
#include "lwsfx/SfxPayload.h"
#include "lwsfx/SfxWindow.h"
#include "signature/UpdateSignature.h"
#include "support/UpdateFixtures.h"

using lwtest::ReadAll;
using lwtest::TarEntry;
using lwtest::WriteAll;

namespace {

// Drives the self-extractor window with keystrokes and mouse clicks against a freshly built,
// signed update that holds two files. Open builds the update in a temporary folder, verifies its
// signature on an open descriptor and reads the payload from that same descriptor. The window is
// then built from that descriptor and the payload, so the descriptor stays open for the whole test
// and TearDown closes it. Show makes the window active so that a child can hold focus, and Press
// sends each key to whichever widget has focus, as a user's keystroke would go.
class SfxWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Signing needs the minisign program and the development secret key, so without either the
        // test is skipped rather than failed.
        if (!lwtest::HaveProgram("minisign")) GTEST_SKIP() << "minisign is not installed";
        if (lwtest::DevSecretKey().isEmpty()) GTEST_SKIP() << lwtest::kNoDevKey;
        // The target folder's name holds a space, so every path built from it checks that spaces
        // survive.
        target = dir.filePath("Look wise");
        ASSERT_TRUE(QDir().mkpath(target));
    }
    void TearDown() override {
        // fd stays -1 until Open runs, so a skipped or failed setup closes nothing.
        if (fd >= 0) ::close(fd);
    }

    // Opens an update as the self-extractor opens itself.
    lwsfx::SfxPayload Open(const QString& defaultFolder) {
        const QString update = dir.filePath("LwUpdate.Exe");
        EXPECT_TRUE(lwtest::MakeSfx(lwtest::MakeTar({{"Models", TarEntry::File, "new models"},
                                                      {"Parts", TarEntry::File, "new parts"}}),
                                    defaultFolder, lwtest::DevSecretKey(), update));
        // The signature check and the payload read share this one descriptor, and the payload is
        // read with the content length that the verdict reports.
        fd = ::open(QFile::encodeName(update).constData(), O_RDONLY | O_CLOEXEC);
        const lwsig::Verdict v = lwsig::VerifyFile(fd, lwbuild::SigningPublicKey);
        EXPECT_TRUE(v.Ok()) << v.reason;
        lwsfx::SfxPayload payload;
        std::string error;
        EXPECT_TRUE(lwsfx::ReadSfxPayload(fd, v.contentLength, payload, error)) << error;
        return payload;
    }

    static void Press(QWidget& window, Qt::Key key) {
        // Falls back to the window itself when no widget has focus yet.
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(to, key);
    }

    static void Show(QWidget& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        w.activateWindow();
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    QString target;
    int fd = -1;
};

TEST_F(SfxWindowTest, EnterUnpacksIntoTheMakersFolderAndEnterAgainCloses) {
    // A file that the update also holds is written first, so the status line can count exactly one
    // replacement among the 2 files.
    ASSERT_TRUE(WriteAll(target + "/Models", "old models"));
    const lwsfx::SfxPayload payload = Open(target);
    lwsfx::SfxWindow w("LwUpdate.Exe", fd, payload);
    Show(w);
    auto* box = w.findChild<QLineEdit*>("txtUnzipTo");
    auto* status = w.findChild<QLabel*>("lblStatus");
    ASSERT_TRUE(box && status);
    EXPECT_EQ(w.windowTitle(), "Lookwise Self-Extractor");
    EXPECT_EQ(box->text(), target);

    Press(w, Qt::Key_Return);
    EXPECT_EQ(ReadAll(target + "/Models"), "new models");
    EXPECT_EQ(ReadAll(target + "/Parts"), "new parts");
    EXPECT_EQ(status->text(),
              QString("2 files unzipped successfully into '%1'; 1 of them replaced.").arg(target));
    EXPECT_TRUE(w.isVisible());
    // After a successful unzip the unzip button is disabled, and the second Return then closes the
    // window with Accepted instead of unpacking again.
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdUnzip")->isEnabled());

    Press(w, Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.Unzipped());
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(SfxWindowTest, TheHomeDefaultIsShownWholeAndABadFolderIsToldWithoutClosing) {
    const lwsfx::SfxPayload payload = Open("~/Lookwise");
    lwsfx::SfxWindow w("LwUpdate.Exe", fd, payload);
    Show(w);
    auto* box = w.findChild<QLineEdit*>("txtUnzipTo");
    auto* status = w.findChild<QLabel*>("lblStatus");
    // A default folder that starts with ~ is shown expanded to the home path.
    EXPECT_EQ(box->text(), QDir::homePath() + "/Lookwise");

    const QString file = dir.filePath("a file");
    ASSERT_TRUE(WriteAll(file, "x"));
    // A plain file given as the target is refused: the status names it, the file keeps its
    // content, and the window stays open with nothing unzipped.
    box->setText(file);
    Press(w, Qt::Key_Return);
    EXPECT_EQ(status->text(), QString("'%1' is not a folder.  Please choose a folder to unzip to.").arg(file));
    EXPECT_EQ(ReadAll(file), "x");
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Unzipped());

    // The user corrects the folder in the box and presses Enter there.
    box->setFocus();
    box->setText(target);
    Press(w, Qt::Key_Return);
    EXPECT_TRUE(w.Unzipped());
    EXPECT_EQ(ReadAll(target + "/Models"), "new models");
}

TEST_F(SfxWindowTest, CloseWithoutUnzippingWritesNothing) {
    const lwsfx::SfxPayload payload = Open(target);
    lwsfx::SfxWindow w("LwUpdate.Exe", fd, payload);
    Show(w);
    // Closing before any unzip leaves the target folder empty and Unzipped false.
    QTest::mouseClick(w.findChild<QPushButton*>("cmdClose"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Unzipped());
    EXPECT_TRUE(QDir(target).isEmpty());
}

}  // namespace
