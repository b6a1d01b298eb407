#include "lwsfx/SfxWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "lwsfx/SafeUnpack.h"

namespace lwsfx {

QString FilesText(int count) {
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

SfxWindow::SfxWindow(const QString& updateName, int fd, const SfxPayload& payload, QWidget* parent)
    : QDialog(parent), fd_(fd), payload_(payload) {
    setObjectName("SfxWindow");
    setWindowTitle(kSfxTitle);

    auto* intro = new QLabel(QStringLiteral("To unzip all files in '%1' to the folder below, "
                                            "press the Unzip button.")
                                 .arg(updateName),
                             this);
    intro->setWordWrap(true);

    auto* lblUnzipTo = new QLabel(QStringLiteral("Unzip &To folder:"), this);
    txtUnzipTo_ = new QLineEdit(this);
    txtUnzipTo_->setObjectName("txtUnzipTo");
    txtUnzipTo_->setText(QString::fromStdString(
        ExpandHome(payload.defaultFolder, QDir::homePath().toStdString())));
    txtUnzipTo_->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
    lblUnzipTo->setBuddy(txtUnzipTo_);

    cmdBrowse_ = new QPushButton(QStringLiteral("&Browse..."), this);
    cmdBrowse_->setObjectName("cmdBrowse");
    cmdBrowse_->setAutoDefault(false);
    cmdUnzip_ = new QPushButton(QStringLiteral("&Unzip"), this);
    cmdUnzip_->setObjectName("cmdUnzip");
    cmdClose_ = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose_->setObjectName("cmdClose");
    cmdUnzip_->setDefault(true);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setVisible(false);
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName("lblStatus");
    lblStatus_->setWordWrap(true);
    lblStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* grid = new QGridLayout(this);
    grid->addWidget(intro, 0, 0, 1, 3);
    grid->addWidget(lblUnzipTo, 1, 0, 1, 3);
    grid->addWidget(txtUnzipTo_, 2, 0, 1, 2);
    grid->addWidget(cmdBrowse_, 2, 2);
    grid->addWidget(progress_, 3, 0, 1, 3);
    grid->addWidget(lblStatus_, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdUnzip_);
    buttons->addWidget(cmdClose_);
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->setColumnStretch(0, 1);

    connect(cmdBrowse_, &QPushButton::clicked, this, &SfxWindow::Browse);
    connect(cmdUnzip_, &QPushButton::clicked, this, &SfxWindow::Unzip);
    connect(cmdClose_, &QPushButton::clicked, this, &SfxWindow::reject);

    cmdUnzip_->setFocus();
}

void SfxWindow::Browse() {
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Unzip To"),
                                                             txtUnzipTo_->text().trimmed());
    if (!chosen.isEmpty()) txtUnzipTo_->setText(chosen);
}

void SfxWindow::SetBusy(bool busy) {
    busy_ = busy;
    txtUnzipTo_->setEnabled(!busy);
    cmdBrowse_->setEnabled(!busy);
    cmdUnzip_->setEnabled(!busy && !unzipped_);
    cmdClose_->setEnabled(!busy);
}

void SfxWindow::Say(const QString& text, bool trouble) {
    lblStatus_->setStyleSheet(trouble ? QStringLiteral("color: #b00000;") : QString());
    lblStatus_->setText(text);
}

void SfxWindow::Unzip() {
    if (busy_ || unzipped_) return;
    const QString target = QString::fromStdString(
        ExpandHome(txtUnzipTo_->text().trimmed().toStdString(), QDir::homePath().toStdString()));
    if (target.isEmpty()) {
        Say(QStringLiteral("Please give the folder to unzip to."), true);
        return;
    }
    const QFileInfo info(target);
    if (info.exists() && !info.isDir()) {
        Say(QStringLiteral("'%1' is not a folder.  Please choose a folder to unzip to.").arg(target), true);
        return;
    }
    if (!info.exists() && !QDir().mkpath(target)) {
        Say(QStringLiteral("The folder '%1' cannot be made.  Please choose another.").arg(target), true);
        return;
    }

    SetBusy(true);
    Say(QStringLiteral("Unzipping . . ."), false);
    progress_->setValue(0);
    progress_->setVisible(true);
    QElapsedTimer slice;
    slice.start();
    // Window events run every few milliseconds, not per block, so the window stays live
    // without the unpack paying for the event loop on every write.
    const UnpackResult result = UnpackArchive(
        fd_, payload_.archiveOffset, payload_.archiveLength, QFile::encodeName(target).toStdString(),
        [&](std::uint64_t done, std::uint64_t total) {
            if (slice.elapsed() < 15) return;
            progress_->setValue(total ? static_cast<int>(done * 100 / total) : 100);
            QCoreApplication::processEvents();
            slice.restart();
        });
    progress_->setVisible(false);
    unzipped_ = result.Ok();
    SetBusy(false);

    if (result.Ok()) {
        Say(QStringLiteral("%1 unzipped successfully into '%2'; %3 replaced.")
                .arg(FilesText(result.filesWritten), target,
                     result.filesReplaced == 1 ? QStringLiteral("1 of them")
                                               : QStringLiteral("%1 of them").arg(result.filesReplaced)),
            false);
        cmdUnzip_->setDefault(false);
        cmdClose_->setDefault(true);
        cmdClose_->setFocus();
    } else {
        Say(QString::fromStdString(result.message), true);
    }
}

void SfxWindow::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void SfxWindow::reject() {
    if (busy_) return;
    done(unzipped_ ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace lwsfx
