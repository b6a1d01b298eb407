// The self-extractor's one window: the folder to unzip to (the maker's default filled in),
// Browse, Unzip (the default button, so Enter unpacks) and Close. After unpacking it says how
// many files it wrote and replaced, and Close becomes the default, so a second Enter closes.
#pragma once

#include <QDialog>
#include <QString>

#include "lwsfx/SfxPayload.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace lwsfx {

inline const QString kSfxTitle = QStringLiteral("Lookwise Self-Extractor");

class SfxWindow : public QDialog {
    Q_OBJECT
public:
    // fd stays the caller's; it must stay open while the window lives.
    SfxWindow(const QString& updateName, int fd, const SfxPayload& payload,
              QWidget* parent = nullptr);

    // True once an unpack has finished completely.
    bool Unzipped() const { return unzipped_; }

    // Unpacks into the folder in the box, as the Unzip button does.
    void Unzip();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Browse();
    void SetBusy(bool busy);
    void Say(const QString& text, bool trouble);

    int fd_;
    SfxPayload payload_;
    bool busy_ = false;
    bool unzipped_ = false;
    QLineEdit* txtUnzipTo_;
    QPushButton* cmdBrowse_;
    QPushButton* cmdUnzip_;
    QPushButton* cmdClose_;
    QProgressBar* progress_;
    QLabel* lblStatus_;
};

// "1 file" / "3 files".
QString FilesText(int count);

}  // namespace lwsfx
