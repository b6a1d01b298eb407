// The option picker: one modal question with a prompt and up to 19 choices, each a small
// square button carrying its hot key with the choice's text beside it. SelectOption is the
// one way the program asks a question with choices.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace lw {

// What shared windows need of the frame: its size in twips and its centring routine. The
// frame installs these at start-up (this layer cannot reach the frame); until then the
// primary screen's available area stands in for the frame, placed at 0, 0.
struct FramePlacement {
    std::function<int()> FrameWdth;
    std::function<int()> FrameHght;
    std::function<void(QWidget* form, QWidget* parent, short extraTop)> CenterForm;
};
FramePlacement& FramePlacementHooks();
int FrameWidthTwips();
int FrameHeightTwips();
// The frame's CenterForm when installed, else the same rules against the stand-in frame.
void CenterFormOnFrame(QWidget* form, QWidget* parent = nullptr, short extraTop = 0);

class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget* parent = nullptr);
    ~frmOptions() override;

    // Builds and lays out the dialog for one request; may be called again on the same dialog.
    // Returns false when it failed (the failure has been reported; the layout stays as far as
    // it got).
    bool Request(const QString& Strng, const QString& Groupings = QString());
    // The single path by which a choice is made; ignored while the dialog is not visible.
    void ReactToUserClick(int Index);
    // Timer1's tick: one second has passed since the dialog appeared.
    void Timer1_Timer();

    short Result = 0;          // chosen option from 1; 1000 for the special escape
    int DefaultOption = 0;     // button index that gets the focus; <= 0 none
    short DisableEscape = 0;   // -1: Esc does nothing and closing is refused
    short QtyOfMultiBeep = 0;  // beeps when the dialog appears
    short MinWdth = 0;         // minimum content width, twips

    // Controls, as designed; the arrays hold one element per option or group.
    QLabel* lblInstruct = nullptr;
    QFrame* frameSelect = nullptr;
    std::vector<QPushButton*> cmdSelect;
    std::vector<QLabel*> lblSelect;
    std::vector<QFrame*> shpSquare;     // [k - 1] is rectangle k
    std::vector<QLabel*> lblGroupings;  // [k - 1] is heading k
    QCheckBox* chkDoNotShowAgain = nullptr;
    QString chkDoNotShowAgainTag;  // "JustShow", "PasswordRequired" or empty (box not shown)
    QTimer Timer1;

    // The shared font size that the option labels ended with (12, 10 or 8).
    int OptionFontSize() const { return optionFontSize_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ResetControls();
    bool HandleKeyDown(QKeyEvent* key);
    void Form_Activate();
    void DoNotShowAgainClicked(bool checked);
    bool EscapeAllowed() const;

    QString prompt_;
    bool keyReleased_ = false;
    bool oneSecondPassed_ = false;
    bool activated_ = false;
    bool requestUsable_ = false;
    int optionFontSize_ = 12;
};

// Asks the question in Strng ("prompt|&Yes|&No") and returns the chosen option number from 1;
// 0 when dismissed or when the dialog failed; -1 when the question was suppressed earlier
// through "Do not show this again"; 1000 for Shift+Esc on "How fast do you want it?".
// AnchorControl is accepted for the classic argument order and not used.
short SelectOption(const QString& Strng, QWidget* OwnerForm = nullptr, short DefaultChoice = 0,
                   const QString& TitleText = QString(), short DisableEscape = 0,
                   const QString& Groupings = QString(), QObject* AnchorControl = nullptr,
                   std::optional<double> TimesToShow = std::nullopt,
                   const QString& SettingKey = QString(), short QtyOfMultiBeep = 0,
                   short MinWdth = 0);

// When set, SelectOption answers through the hook instead of showing the dialog (tests of
// the callers use it). An empty hook restores the dialog.
using SelectOptionHook = std::function<short(const QString& strng, const QString& title)>;
void SetSelectOptionHook(SelectOptionHook hook);

}  // namespace lw
