// The one way the program asks the user something modal: message boxes and the one-line
// input box. The program uses QtPrompt; tests install a scripted prompt that records what
// was shown and answers from a script.
#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace lw {

// Message box styles and answers, numbered as the classic message box numbers them so that
// callers can combine buttons and an icon in one value.
enum MsgStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};
enum MsgAnswer : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

inline constexpr int ButtonsOf(int style) { return style & 7; }
inline constexpr int IconOf(int style) { return style & 0x70; }

class IPrompt {
public:
    virtual ~IPrompt() = default;
    // Shows text under title with the buttons and icon of style; returns the answer.
    virtual int MsgBox(const QString& text, int style, const QString& title) = 0;
    // One-line input box pre-filled with defaultText. Cancel answers an empty text, as the
    // classic input box does.
    virtual QString InputBox(const QString& prompt, const QString& title,
                             const QString& defaultText) = 0;
};

// The prompt in force; QtPrompt unless a test replaced it.
IPrompt& Prompt();
// Installs p (nullptr restores the real prompt). Returns the previous one.
std::unique_ptr<IPrompt> SetPrompt(std::unique_ptr<IPrompt> p);

// The application title used when a box has no title of its own.
inline const QString AppTitle = QStringLiteral("Lookwise");

// Convenience: MsgBox with the application title when title is empty.
int MsgBox(const QString& text, int style = vbOKOnly, const QString& title = QString());
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString());

class QtPrompt : public IPrompt {
public:
    int MsgBox(const QString& text, int style, const QString& title) override;
    QString InputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
};

}  // namespace lw
