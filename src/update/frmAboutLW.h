// The About window: the program's version, where it lies and when it was built, the date of
// the catalogue data, and the only place where the user enters the web-site login, chooses the
// source of distributor prices and hides list or cost prices. Closing it, by any way, saves
// every field.
#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace lw {

class frmAboutLW : public QWidget {
    Q_OBJECT
public:
    static constexpr int FormWidthTwips = 7920;
    static constexpr int FormHeightTwips = 4890;

    explicit frmAboutLW(QWidget* parent = nullptr);
    ~frmAboutLW() override;

    QLabel* lblTitle = nullptr;
    QLabel* lblMakerID = nullptr;
    QLabel* picIcon = nullptr;
    QLabel* lblCrtnDt = nullptr;
    QFrame* Line1 = nullptr;
    QGroupBox* Frame[2] = {};
    QCheckBox* chkHidePrices[2] = {};
    QLabel* lblUserName = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLabel* lblSelectSystem = nullptr;
    QComboBox* cboSelectSystem = nullptr;
    QLabel* Label0 = nullptr;
    QLabel* lblClientID = nullptr;

    // Where the window goes on load: centred on the frame (twips, frame coordinates).
    static QPoint LoadPlacement(int frameWidth, int frameHeight, int width, int height);

    // Closes the window (its sub-window when hosted by the frame).
    void CloseWindow();

    // Whether the stored password has been read into the password box (or the user typed one).
    bool PasswordKnown() const { return passwordLoaded_ || passwordEdited_; }

signals:
    // The window has saved its fields and is going away.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Form_Load();
    void Form_Unload();

    bool unloaded_ = false;
    bool passwordLoaded_ = false;
    bool passwordEdited_ = false;
    QString passwordAsLoaded_;
};

}  // namespace lw
