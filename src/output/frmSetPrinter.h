// The output destination dialog: where output goes before anything is printed. Up to three
// destinations, each in its own frame with a tick box (a printer with its setup and copies,
// an e-mail recipient, a file), up to four extra tick-box options and one extra button, the
// last settings remembered per calling context. GetPrinter is the one way to ask.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lw {

// The optional arguments of GetPrinter and what comes back in them; a missing one is nullopt.
struct GetPrinterArgs {
    std::optional<QString> TitlePrompt;
    // Offers the e-mail destination with this address; with "Email" returned, the address as
    // finally typed.
    std::optional<QString> IfToEmail;
    // Offers the file destination: the initial path, "^", the chooser's filter. With "ToFile"
    // returned, the path as finally typed.
    std::optional<QString> IfToFile;
    // Extra tick-box options ("Include prices [2]": caption, and the option it clears).
    std::array<std::optional<QString>, 4> chkOptn;
    // On return, for each option that was added: whether it was ticked.
    std::array<std::optional<bool>, 4> chkOptnTicked;
    // Shows the extra button for this context.
    std::optional<QString> CntxtForExtraBttn;
};

// "Abort" when the user cancelled or closed the dialog (or ticked nothing); otherwise "Print",
// "Email" and "ToFile", in that order, for each destination ticked. Empty when an error
// stopped it before the dialog closed (the error has been reported).
QString GetPrinter(const QString& CallStrng, GetPrinterArgs& args);
QString GetPrinter(const QString& CallStrng, const QString& TitlePrompt);

// The printer-margin adjustment of a hosting application, behind the extra button. This
// program has none (the button never shows here); an unset handler does nothing.
using AdjustForContextHandler = std::function<void(const QString& context)>;
void SetAdjustForContextX(AdjustForContextHandler handler);

class frmSetPrinter : public QDialog {
    Q_OBJECT
public:
    explicit frmSetPrinter(QWidget* parent = nullptr);
    ~frmSetPrinter() override;

    QString GetPrinter(const QString& CallStrng, GetPrinterArgs& args);
    void MaybeAddOption(const std::optional<QString>& StrngForOptn);
    void MaybeAddBttn(const std::optional<QString>& CntxtForBttn);
    void GetPrefsFromRegistry(const QString& ContextName);
    void SavePrefsToRegistry();
    // Position of the destination named exactly PrinterName among the installed ones; 0 when
    // there is none.
    int PrinterIndex(const QString& PrinterName) const;
    void EnableOrNot(bool RefrainFromSetFocusToCmdOk);

    // Controls, as designed.
    QGroupBox* frameGeneral = nullptr;
    std::array<QGroupBox*, 3> frameActn{};
    std::array<QCheckBox*, 3> chkWhthrActn{};
    QComboBox* cboPrinters = nullptr;
    QPushButton* cmdSetup = nullptr;
    QLabel* lblQuantity = nullptr;
    QLineEdit* txtQuantity = nullptr;
    QWidget* UpDown1 = nullptr;
    QLabel* Label = nullptr;
    QLineEdit* txtEmail = nullptr;
    std::vector<QCheckBox*> chkOption;  // [0] is the hidden template
    QPushButton* cmdAdjustPrinterReg = nullptr;
    QLineEdit* txtToFile = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The context, as the dialog was asked (the key of the stored preferences).
    QString Context() const { return context_; }
    bool Aborted() const { return abort_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void chkWhthrActn_Click(int Index);
    void chkOption_Click(int Index);
    void cboPrinters_Click();
    void cmdSetup_Click();
    void Command1_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void SetFrameBack(int Index, bool ticked);
    void StepCopies(int delta);

    QString context_;
    bool abort_ = false;
    int optionCount_ = 0;
    std::vector<size_t> optionArgument_;  // for option n (from 1), the argument it came from
    QString pickedPrinter_;
    QString fileFilter_;
    QString fileInitial_;
};

}  // namespace lw
