// Stands in for the user at modal prompts: records every box shown (title, text, style) and
// answers from a script. An unscripted box answers its default (OK / the cancel button /
// an empty input), so a test sees every box that appeared, expected or not.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "platform/Prompt.h"

namespace lwtest {

struct ShownBox {
    bool isInput = false;
    QString title;
    QString text;
    int style = 0;
    QString defaultText;
};

class ScriptedPrompt : public lw::IPrompt {
public:
    int MsgBox(const QString& text, int style, const QString& title) override;
    QString InputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;

    std::deque<int> answers;        // for message boxes, in order
    // Runs while a message box is "open" (after it is recorded, before it answers): what the
    // program would do meanwhile, such as a timer firing.
    std::function<void()> whileShown;
    std::deque<QString> inputs;     // for input boxes, in order
    std::vector<ShownBox> shown;
};

// Installs a ScriptedPrompt for the life of the object and restores the previous prompt.
class PromptScript {
public:
    PromptScript();
    ~PromptScript();
    ScriptedPrompt& operator*() { return *prompt_; }
    ScriptedPrompt* operator->() { return prompt_; }
    QStringList Texts() const;
    QStringList Titles() const;

private:
    ScriptedPrompt* prompt_;
    std::unique_ptr<lw::IPrompt> previous_;
};

}  // namespace lwtest
