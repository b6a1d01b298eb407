// Windows that the toolbar opens inside the frame.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "catalogue/modLwInTl.h"
#include "faultcodes/frmFaultCodes.h"
#include "frame/MDILookwise.h"
#include "frame/ModLookwise.h"
#include "frame/ProgramHooks.h"
#include "lookup/frmPartsLookup.h"
#include "platform/SystemFolders.h"
#include "shared/Twips.h"
#include "support/FixtureCatalogue.h"
#include "support/ProgramSandbox.h"
#include "support/ScriptedPrompt.h"

namespace {

using lw::test::M;
using lw::test::P;

class ChildWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lw::test::WriteFixture(sandbox.ProgramDir(), {M("A100").Parts({"P1"})},
                                           {P("P1").Desc("PUMP")}, {"GE"}, {"Washer"}));
        ASSERT_TRUE(frame.Form_Load());
    }
    QList<QMdiSubWindow*> FaultCodeWindows() {
        QList<QMdiSubWindow*> out;
        for (QMdiSubWindow* s : frame.MdiArea()->subWindowList())
            if (qobject_cast<lw::frmFaultCodes*>(s->widget())) out << s;
        return out;
    }

    lwtest::ProgramSandbox sandbox;
    lwtest::PromptScript script;
    lw::MDILookwise frame;
};

TEST_F(ChildWindowsTest, FaultCodesButtonOpensOneWindowCentredOverTheLookupWindow) {
    const QRect lookupBefore = frame.LookupSubWindow()->geometry();
    frame.cmdBarBttn[1]->click();
    QList<QMdiSubWindow*> open = FaultCodeWindows();
    ASSERT_EQ(open.size(), 1);
    QMdiSubWindow* sub = open[0];
    EXPECT_TRUE(sub->isVisible());
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_EQ(frame.LookupSubWindow()->geometry(), lookupBefore) << "the lookup window keeps its place";
    EXPECT_EQ(sub->windowTitle(), "Fault Codes Concordance");
    const QRect lookup = frame.LookupSubWindow()->geometry();
    EXPECT_NEAR(sub->geometry().center().x(), lookup.center().x(), 2);
    EXPECT_GE(sub->y(), lookup.y() + 3) << "never above the lookup window's top + 45 twips";

    // A second press brings the same window forward rather than opening another.
    frame.cmdBarBttn[1]->click();
    EXPECT_EQ(FaultCodeWindows().size(), 1);

    // Esc in its tree closes it; the next press opens a fresh one.
    auto* form = qobject_cast<lw::frmFaultCodes*>(sub->widget());
    QTest::keyClick(form->tvSelect, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(FaultCodeWindows().isEmpty());
}

TEST_F(ChildWindowsTest, AltFInTheLookupWindowOpensTheFaultCodes) {
    frame.PartsLookup()->txtModel->setFocus();
    QTest::keyClick(frame.PartsLookup()->txtModel, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(FaultCodeWindows().size(), 1);
}

}  // namespace
