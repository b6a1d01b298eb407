// The real message and input boxes show their text as written: a file name, a typed text or a
// server's answer that looks like markup is drawn letter for letter, never as formatting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "platform/Prompt.h"

namespace {

const QString kText = QStringLiteral(
    "Cannot open C:\\new\\<b>Models</b> & \"<i>Parts</i>\" <img src=\"x.png\"> ü — 42 < 7 > 3");

// The label a shown dialog draws the text in.
QLabel* LabelShowing(QWidget* dialog, const QString& text) {
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->isVisible() && l->text() == text) return l;
    return nullptr;
}

// What the label draws for its text read in the given format (then put back as it was).
QImage DrawnAs(QLabel& label, Qt::TextFormat format) {
    const Qt::TextFormat was = label.textFormat();
    label.setTextFormat(format);
    const QImage drawn = label.grab().toImage();
    label.setTextFormat(was);
    return drawn;
}

struct Seen {
    bool found = false;
    bool drawnAsWritten = false;
    bool markupWouldDiffer = false;
};

// While the next dialog is open: compares its label's pixels with the text drawn plain and
// drawn as markup, then closes it.
void LookAtTheNextDialog(Seen& seen) {
    QTimer::singleShot(50, [&seen] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            LookAtTheNextDialog(seen);
            return;
        }
        if (QLabel* label = LabelShowing(dialog, kText)) {
            seen.found = true;
            const QImage shown = label->grab().toImage();
            seen.drawnAsWritten = shown == DrawnAs(*label, Qt::PlainText);
            seen.markupWouldDiffer = shown != DrawnAs(*label, Qt::RichText);
        }
        if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
    });
}

TEST(PromptText, MessageBoxDrawsMarkupLikeTextLetterForLetter) {
    lw::QtPrompt prompt;
    Seen seen;
    LookAtTheNextDialog(seen);
    prompt.MsgBox(kText, lw::vbOKOnly | lw::vbCritical, "Lookwise");
    ASSERT_TRUE(seen.found) << "no label showing the message";
    EXPECT_TRUE(seen.drawnAsWritten);
    EXPECT_TRUE(seen.markupWouldDiffer) << "drawn as markup";
}

TEST(PromptText, InputBoxDrawsItsQuestionLetterForLetter) {
    lw::QtPrompt prompt;
    Seen seen;
    LookAtTheNextDialog(seen);
    EXPECT_EQ(prompt.InputBox(kText, "Lookwise", "typed"), QString()) << "cancelled: no answer";
    ASSERT_TRUE(seen.found) << "no label showing the question";
    EXPECT_TRUE(seen.drawnAsWritten);
    EXPECT_TRUE(seen.markupWouldDiffer) << "drawn as markup";
}

TEST(PromptText, InputBoxStillAnswersWithWhatWasTyped) {
    lw::QtPrompt prompt;
    QTimer::singleShot(50, [] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->textValue(), "WTW\\5000 \"ü\"");
        dialog->setTextValue(dialog->textValue() + " <b>");
        dialog->accept();
    });
    EXPECT_EQ(prompt.InputBox("Model?", "Lookwise", "WTW\\5000 \"ü\""), "WTW\\5000 \"ü\" <b>");
}

}  // namespace
