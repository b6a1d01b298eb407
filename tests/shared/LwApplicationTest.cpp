// The application object's last guard: a failure that escapes an event handler is reported
// under the form, control and event it escaped from, and the program goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "shared/ErrorReporter.h"
#include "shared/LwApplication.h"
#include "shared/LwError.h"
#include "support/ScriptedPrompt.h"

namespace {

// A control whose handlers fail without trapping it: a click fails with a classic error, a
// key with any other exception.
class FailingBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override {
        ++clicks;
        throw lw::LwError(53, QString(), "Models");
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F) throw std::runtime_error("bad state");
        QLineEdit::keyPressEvent(e);
    }
};

TEST(LastGuard, AnEscapedFailureIsReportedAndTheProgramGoesOn) {
    ASSERT_NE(dynamic_cast<lw::LwApplication*>(QCoreApplication::instance()), nullptr)
        << "tests run under the program's own application object";
    lw::ReporterState() = lw::ErrorReporterState{};
    QWidget form;
    form.setObjectName("frmSample");
    auto* box = new FailingBox(&form);
    box->setObjectName("txtSample");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    lwtest::PromptScript prompts;
    // Qt's own event code is built without exception cleanup, so an exception crossing it leaves
    // that event's copies behind (a few hundred bytes). That is why every handler traps its own
    // failures and the guard is the last resort; the leak checker is told about the events that
    // fail here, and only those.
    auto failing = [](auto&& event) {
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler qtFramesLeakOnAnException;
#endif
        event();
    };
    failing([&] { QTest::mouseClick(box, Qt::LeftButton); });
    failing([&] { QTest::keyClick(box, Qt::Key_F); });
    ASSERT_EQ(prompts->shown.size(), 2u);
    EXPECT_TRUE(prompts->shown[0].text.contains("Type 53 (File not found - Models)"))
        << prompts->shown[0].text.toStdString();
    EXPECT_TRUE(prompts->shown[0].text.contains(
        "while in the frmSample.txtSample_MouseButtonPress procedure."));
    EXPECT_TRUE(prompts->shown[1].text.contains("Type 51 (bad state)"))
        << prompts->shown[1].text.toStdString();
    EXPECT_TRUE(prompts->shown[1].text.contains("frmSample.txtSample_KeyPress"));
    EXPECT_FALSE(lw::ReporterState().Busy);

    // Nothing ended: the same control takes the next events as usual.
    QTest::keyClicks(box, "WD");
    EXPECT_EQ(box->text(), "WD");
    failing([&] { QTest::mouseClick(box, Qt::LeftButton); });
    EXPECT_EQ(box->clicks, 2);
}

TEST(LastGuard, NamesTheFormControlAndEvent) {
    QWidget form;
    form.setObjectName("MDILookwise");
    QWidget plain(&form);
    QEvent resize(QEvent::Resize);
    EXPECT_EQ(lw::EscapedEventName(&form, &resize), "MDILookwise.Form_Resize");
    EXPECT_EQ(lw::EscapedEventName(&plain, &resize), "MDILookwise.QWidget_Resize");
    QObject loose;
    EXPECT_EQ(lw::EscapedEventName(&loose, &resize), "Lookwise.QObject_Resize");
}

}  // namespace
