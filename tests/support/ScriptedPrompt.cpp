/*
 * Scripts modal prompts for tests. ScriptedPrompt records each message or input box in shown, then
 * answers from its queues, falling back to a default when they run out. PromptScript installs one
 * through lw::SetPrompt and puts the previous prompt back when it is destroyed.
 */
#include "support/ScriptedPrompt.h"

namespace lwtest {

int ScriptedPrompt::MsgBox(const QString& text, int style, const QString& title) {
    shown.push_back({false, title, text, style, {}});
    // Runs after the box is recorded, so whileShown already sees it in shown.
    if (whileShown) whileShown();
    if (!answers.empty()) {
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    // Unscripted answer: the cancel button where the style has one, No for Yes/No, Abort for
    // Abort/Retry/Ignore, otherwise OK.
    switch (lw::ButtonsOf(style)) {
        case lw::vbOKCancel:
        case lw::vbYesNoCancel:
        case lw::vbRetryCancel: return lw::vbCancel;
        case lw::vbYesNo: return lw::vbNo;
        case lw::vbAbortRetryIgnore: return lw::vbAbort;
        default: return lw::vbOK;
    }
}

QString ScriptedPrompt::InputBox(const QString& prompt, const QString& title,
                                 const QString& defaultText) {
    shown.push_back({true, title, prompt, 0, defaultText});
    if (inputs.empty()) return QString();
    QString a = inputs.front();
    inputs.pop_front();
    return a;
}

PromptScript::PromptScript() {
    auto p = std::make_unique<ScriptedPrompt>();
    // The raw pointer is kept before ownership moves into SetPrompt, and it stays valid while the
    // prompt is installed.
    prompt_ = p.get();
    previous_ = lw::SetPrompt(std::move(p));
}

PromptScript::~PromptScript() { lw::SetPrompt(std::move(previous_)); }

QStringList PromptScript::Texts() const {
    QStringList out;
    for (const auto& b : prompt_->shown) out << b.text;
    return out;
}

QStringList PromptScript::Titles() const {
    QStringList out;
    for (const auto& b : prompt_->shown) out << b.title;
    return out;
}

}  // namespace lwtest
