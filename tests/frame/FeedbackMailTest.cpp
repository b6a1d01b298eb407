// Feedback from the toolbar, through the program's own wiring and the real xdg-email to the
// mailto URL its documented hook receives.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>

#include "LwBuildSettings.h"
#include "frame/MDILookwise.h"
#include "lookup/frmPartsLookup.h"
#include "support/FixtureCatalogue.h"
#include "support/ProgramSandbox.h"
#include "support/ScriptedPrompt.h"

namespace {

using lw::test::M;
using lw::test::P;

TEST(FeedbackMail, TheToolbarButtonMailsTheModelThatWasNotFound) {
    const QString real = QStandardPaths::findExecutable("xdg-email", {"/usr/bin", "/bin"});
    if (real.isEmpty()) GTEST_SKIP() << "xdg-utils not installed";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString bin = tmp.path() + "/bin";
    QDir().mkpath(bin);
    const QString urlFile = tmp.path() + "/url";
    const auto script = [&](const QString& name, const QString& text) {
        QFile file(bin + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    script("xdg-email-hook.sh", "#!/bin/sh\nprintf '%s' \"$1\" > '" + urlFile + "'\n");
    script("xdg-mime", "#!/bin/sh\necho thunderbird.desktop\n");
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", (bin + ":" + QFileInfo(real).absolutePath() + ":/usr/bin:/bin").toLocal8Bit());

    lwtest::ProgramSandbox sandbox;
    ASSERT_TRUE(lw::test::WriteFixture(sandbox.ProgramDir(), {M("WTW5000").Parts({"P1"})},
                                       {P("P1").Desc("PUMP")}, {"GE"}, {"Washer"}));
    lwtest::PromptScript prompts;
    lw::MDILookwise frame;
    ASSERT_TRUE(frame.Form_Load());
    lw::frmPartsLookup* f = frame.PartsLookup();
    f->txtModel->setFocus();
    // A model number with a backslash and a quote, as people type them from a plate.
    QTest::keyClicks(f->txtModel, "wtw\\5000\"b");
    frame.cmdBarBttn[6]->click();
    qputenv("PATH", savedPath);

    QFile file(urlFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << prompts.Texts().join("\n").toStdString();
    const QUrl url(QString::fromUtf8(file.readAll()));
    EXPECT_EQ(url.path(), QString::fromUtf8(lwbuild::FeedbackEmail));
    const QUrlQuery q(url);
    EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded),
              "Notice Re Lookup Item That Was Wanted But Is Not Here");
    EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded),
              "Searching on Model Number WTW\\5000\"B, I was unable to find any matches.  Please add "
              "this model to the Lookwise database.  Thank you");
    EXPECT_TRUE(prompts.Texts().isEmpty()) << prompts.Texts().join("\n").toStdString();
}

}  // namespace
