// Feedback from the toolbar, through the program's own wiring and the real xdg-email to the
// mailto URL its documented hook receives.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>

#include "LwBuildSettings.h"
#include "frame/MDILookwise.h"
#include "lookup/frmPartsLookup.h"
#include "support/FixtureCatalogue.h"
#include "support/ProgramSandbox.h"
#include "support/RecordingMailProgram.h"
#include "support/ScriptedPrompt.h"

namespace {

using lw::test::M;
using lw::test::P;

TEST(FeedbackMail, TheToolbarButtonMailsTheModelThatWasNotFound) {
    lwtest::RecordingMailProgram mail;
    if (!mail.Ready()) GTEST_SKIP() << "xdg-utils not installed";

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

    const QUrl url = mail.HandedUrl();
    ASSERT_FALSE(url.isEmpty()) << prompts.Texts().join("\n").toStdString();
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
