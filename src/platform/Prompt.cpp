#include "platform/Prompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <vector>

namespace lw {

namespace {
std::unique_ptr<IPrompt>& Current() {
    static std::unique_ptr<IPrompt> current = std::make_unique<QtPrompt>();
    return current;
}

QWidget* ActiveOwner() { return QApplication::activeWindow(); }
}  // namespace

IPrompt& Prompt() { return *Current(); }

std::unique_ptr<IPrompt> SetPrompt(std::unique_ptr<IPrompt> p) {
    if (!p) p = std::make_unique<QtPrompt>();
    std::swap(p, Current());
    return p;
}

int MsgBox(const QString& text, int style, const QString& title) {
    return Prompt().MsgBox(text, style, title.isEmpty() ? AppTitle : title);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    return Prompt().InputBox(prompt, title.isEmpty() ? AppTitle : title, defaultText);
}

int QtPrompt::MsgBox(const QString& text, int style, const QString& title) {
    QMessageBox box(ActiveOwner());
    box.setWindowTitle(title);
    // Messages carry file names, typed text and a server's words: shown as written, never
    // read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (IconOf(style)) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    struct Button {
        QMessageBox::StandardButton qt;
        int answer;
    };
    std::vector<Button> buttons;
    switch (ButtonsOf(style)) {
        case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
        case vbAbortRetryIgnore:
            buttons = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
            break;
        case vbYesNoCancel:
            buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
            break;
        case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
        case vbRetryCancel: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
        default: buttons = {{QMessageBox::Ok, vbOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const auto& b : buttons) set |= b.qt;
    box.setStandardButtons(set);
    const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& b : buttons)
        if (b.qt == clicked) return b.answer;
    // Closed with Esc or the title-bar button: the box's cancel answer, else its only button.
    const int buttonsOnly = ButtonsOf(style);
    if (buttonsOnly == vbYesNo) return vbNo;
    if (buttonsOnly == vbOKOnly) return vbOK;
    return vbCancel;
}

QString QtPrompt::InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    QInputDialog dialog(ActiveOwner());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

}  // namespace lw
