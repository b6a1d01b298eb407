#include "reverse/frmReverseLookup.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <cmath>
#include <exception>
#include <new>

#include "catalogue/ReverseScan.h"
#include "catalogue/modLwInTl.h"
#include "lookup/frmPartsLookup.h"
#include "shared/ErrorReporter.h"
#include "shared/Twips.h"

namespace lw {

namespace {

const QString ProcName = QStringLiteral("frmPartsLookup.DoReverseLookup");
// Records handed to the engine at a time while a time slice lasts; small enough that the
// clock is read often, large enough that reading it costs nothing.
constexpr std::int32_t RecordsPerStep = 2048;

QFont SansFont(double points, bool italic = false) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(points);
    font.setItalic(italic);
    return font;
}

// "##": the whole number nearest, halves up; nothing at all below 0.5.
QString FormatPercent(double percent) {
    const double rounded = std::floor(percent + 0.5);
    if (rounded < 1) return QString();
    return QString::number(static_cast<qlonglong>(rounded));
}

LwError ErrorOf(const std::exception& e) {
    if (auto* lw = dynamic_cast<const LwError*>(&e)) return *lw;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return LwError(7);
    return LwError(51, QString::fromLocal8Bit(e.what()));
}

}  // namespace

ReverseLookupValues& ReverseLookupValuesOf() {
    static ReverseLookupValues values;
    return values;
}

void frmReverseLookup::SetHeading(const QString& text) {
    QLabel* heading = lblInform[0];
    // The row above the progress bar is free across the whole window, so a heading too long
    // for its designed width may take all of it before its font gets smaller.
    const double designed = 6855;
    const double wholeRow = FormWidthTwips - 2 * 45 - 90;
    QFont f = font();
    const double designedSize = f.pointSizeF();
    double width = designed;
    bool fits = false;
    for (double size = designedSize; size >= 6.5 && !fits; size -= 0.5) {
        f.setPointSizeF(size);
        const int advance = QFontMetrics(f).horizontalAdvance(text);
        if (advance <= TwipsToPx(designed)) {
            width = designed;
            fits = true;
        } else if (advance <= TwipsToPx(wholeRow)) {
            width = wholeRow;
            fits = true;
        }
    }
    SetTwipsWidth(heading, width);
    heading->setFont(f);
    heading->setText(fits ? text
                          : QFontMetrics(f).elidedText(text, Qt::ElideMiddle, heading->width()));
    heading->setToolTip(fits ? QString() : text);
}

frmReverseLookup::frmReverseLookup(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmReverseLookup"));
    setWindowTitle(QStringLiteral("Reverse Lookup"));
    setFont(SansFont(8.25));
    setFixedSize(TwipsToPx(FormWidthTwips), TwipsToPx(FormHeightTwips));

    for (int i = 0; i < 3; ++i) {
        lblInform[i] = new QLabel(this);
        lblInform[i]->setObjectName(QStringLiteral("lblInform%1").arg(i));
    }
    SetTwipsGeometry(lblInform[0], 45, 135, 6855, 240);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    SetTwipsGeometry(ProgressBar, 45, 360, 6810, 150);

    lstModels = new QListWidget(this);
    lstModels->setObjectName(QStringLiteral("lstModels"));
    lstModels->setSelectionMode(QAbstractItemView::SingleSelection);
    lstModels->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    lstModels->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstModels->setUniformItemSizes(true);
    lstModels->setSpacing(0);
    lstModels->setContextMenuPolicy(Qt::NoContextMenu);
    SetTwipsGeometry(lstModels, 45, 495, 6810, 4380);
    FitListFont();
    lstModels->installEventFilter(this);
    lstModels->viewport()->installEventFilter(this);

    lblInform[1]->setFont(SansFont(12));
    lblInform[1]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblInform[1]->setWordWrap(true);
    SetTwipsGeometry(lblInform[1], 6930, 360, 1005, 1590);

    lblInform[2]->setFont(SansFont(9.75, true));
    lblInform[2]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblInform[2]->setWordWrap(true);
    lblInform[2]->setText(
        QStringLiteral("Click on any item to show/print its own full listing of parts"));
    SetTwipsGeometry(lblInform[2], 6930, 2475, 1005, 1680);
    lblInform[2]->hide();

    cmdCancel = new QPushButton(QStringLiteral("Cancel/Exit"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    SetTwipsGeometry(cmdCancel, 6930, 4635, 1005, 510);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { CloseWindow(); });

    sliceTimer_.setSingleShot(true);
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this, [this] { ScanSlice(); });
}

frmReverseLookup::~frmReverseLookup() = default;

void frmReverseLookup::FitListFont() {
    // A fixed-pitch 12-point font, smaller only when the desktop's fixed font would not show a
    // whole 51-character line beside the list's scroll bar; rows stay 240 twips whatever the
    // font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const double room = TwipsToPxF(6810) - 2.0 * lstModels->frameWidth() -
                        lstModels->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                        lstModels) -
                        4.0;
    for (double points = 12; points >= 6; points -= 0.5) {
        font.setPointSizeF(points);
        if (QFontMetricsF(font).horizontalAdvance(QString(ReverseLineWidth, QLatin1Char('M'))) <=
            room)
            break;
    }
    lstModels->setFont(font);
}

void frmReverseLookup::StartScan(const std::string& TrgtPrtNmbr, frmPartsLookup* lookup) {
    StopScan();
    lookup_ = lookup;
    lstModels->clear();
    matchCount_ = 0;
    completed_ = false;
    ProgressBar->setValue(0);
    lblInform[1]->clear();
    lblInform[2]->hide();
    cmdCancel->setText(QStringLiteral("Cancel/Exit"));
    if (lookup) {
        brandNames_ = lookup->State().BrandNames;
        typeNames_ = lookup->State().TypeNames;
    }
    try {
        scan_ = std::make_unique<ReverseScan>(TrgtPrtNmbr);
    } catch (const std::exception& e) {
        DoErrorMessage(ErrorOf(e), ProcName, 5);
        emit ScanEnded();
        return;
    }
    modelsAtStart_ = ModelsData();
    scanning_ = true;
    sliceTimer_.start();
}

void frmReverseLookup::StopScan() {
    sliceTimer_.stop();
    const bool wasScanning = scanning_;
    scanning_ = false;
    scan_.reset();
    if (wasScanning) emit ScanEnded();
}

void frmReverseLookup::ScanSlice() {
    if (!scanning_ || !scan_) return;
    // The user closed this window, or the lookup window went away: stop here, show nothing.
    if (!isVisible() || !lookup_ || !lookup_->isVisible()) {
        StopScan();
        return;
    }
    double step = 5.1;
    try {
        // The catalogue was closed or replaced under the scan: what is left cannot be read.
        if (!CatalogueIsOpen() || ModelsData() != modelsAtStart_ ||
            ModelCount() != scan_->Total())
            throw LwError(52);

        step = 5.2;
        const ReverseLookupValues& values = ReverseLookupValuesOf();
        std::vector<std::int32_t> matches;
        if (values.SliceRecords > 0) {
            matches = scan_->Step(values.SliceRecords);
        } else {
            QElapsedTimer clock;
            clock.start();
            do {
                std::vector<std::int32_t> more = scan_->Step(RecordsPerStep);
                matches.insert(matches.end(), more.begin(), more.end());
            } while (!scan_->Done() && clock.elapsed() < values.SliceMilliseconds);
        }

        step = 5.3;
        if (!matches.empty()) {
            ModelRecord model;
            const QSize rowSize(lstModels->viewport()->width(), TwipsToPx(ListRowTwips));
            for (const std::int32_t n : matches) {
                PeekModel(n, model);
                const std::string line = ReverseResultLine(model, brandNames_, typeNames_);
                auto* item = new QListWidgetItem(QString::fromStdString(Cp1252ToUtf8(line)));
                item->setData(Qt::UserRole, static_cast<int>(n));
                item->setSizeHint(rowSize);
                lstModels->addItem(item);
            }
            matchCount_ += static_cast<std::int32_t>(matches.size());
            lblInform[2]->show();
        }

        step = 5.4;
        const double percent = scan_->Percent();
        ProgressBar->setValue(static_cast<int>(std::floor(percent)));
        if (matchCount_ > 1) ShowRunningCount(percent);
        const bool done = scan_->Done();
        QPointer<frmReverseLookup> self(this);
        emit SliceDone(scan_->RecordsDone());
        // Whoever listened may have closed this window or started another lookup.
        if (!self || !scanning_ || !scan_) return;

        if (done) {
            FinishScan();
            return;
        }
        sliceTimer_.start();
    } catch (const std::exception& e) {
        // Lines already listed stay; the scan ends here.
        StopScan();
        DoErrorMessage(ErrorOf(e), ProcName, step);
    }
}

void frmReverseLookup::ShowRunningCount(double percent) {
    SetCountText(QStringLiteral("At ") + FormatPercent(percent) + QStringLiteral(" %,\n") +
                 QString::number(matchCount_) + QStringLiteral(" matches found"));
}

void frmReverseLookup::SetCountText(const QString& text) {
    if (text == lblInform[1]->text()) return;
    // 12 points, or less when the desktop's font would cut a word of the narrow label.
    QFont font = lblInform[1]->font();
    const QStringList words = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (double points = 12; points >= 6; points -= 0.5) {
        font.setPointSizeF(points);
        const QFontMetricsF metrics(font);
        bool fits = true;
        for (const QString& word : words)
            fits = fits && metrics.horizontalAdvance(word) <= lblInform[1]->width();
        if (fits) break;
    }
    lblInform[1]->setFont(font);
    lblInform[1]->setText(text);
}

void frmReverseLookup::FinishScan() {
    sliceTimer_.stop();
    scanning_ = false;
    completed_ = true;
    scan_.reset();
    ProgressBar->setValue(100);
    SetCountText(QString::number(matchCount_) + QStringLiteral(" matches found, search complete"));
    cmdCancel->setText(QStringLiteral("Exit"));
    emit ScanEnded();
}

std::optional<std::int32_t> frmReverseLookup::SelectedModel() const {
    const QList<QListWidgetItem*> selected = lstModels->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    return selected.first()->data(Qt::UserRole).toInt();
}

void frmReverseLookup::CloseWindow() {
    StopScan();
    // Hosted in an MDI sub-window, the sub-window is what the user sees as the window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void frmReverseLookup::keyPressEvent(QKeyEvent* event) {
    // The button answers Esc wherever the focus is in the window (the list passes it on).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmReverseLookup::closeEvent(QCloseEvent* event) {
    StopScan();
    lstModels->clear();
    QWidget::closeEvent(event);
}

bool frmReverseLookup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstModels->viewport()) {
        // Only a mouse event is read as one: the viewport sees every kind of event.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The right button picks its row by the list's own row arithmetic on release.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
            break;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            lstModels_MouseUp(mouse->button(), PxToTwips(mouse->position().y()));
            return mouse->button() == Qt::RightButton;
        }
        default:
            break;
        }
    } else if (watched == lstModels && event->type() == QEvent::KeyRelease) {
        lstModels_KeyUp(static_cast<QKeyEvent*>(event)->key());
    }
    return QWidget::eventFilter(watched, event);
}

void frmReverseLookup::lstModels_MouseUp(Qt::MouseButton button, double yTwips) {
    try {
        if (button == Qt::RightButton) {
            const QModelIndex first = lstModels->indexAt(QPoint(1, 1));
            const int top = first.isValid() ? first.row() : 0;
            const int index = top + RowAt(yTwips);
            if (index < 0 || index >= lstModels->count()) return;
            lstModels->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
            const std::int32_t rec = lstModels->item(index)->data(Qt::UserRole).toInt();
            if (lookup_) lookup_->PrintPartsForModel(rec);
            return;
        }
        if (auto rec = SelectedModel(); rec && lookup_) lookup_->ShowPartsForModel(*rec);
    } catch (const std::exception& e) {
        // Reported, and the window stays as it was.
        DoErrorMessage(ToLwError(e), QStringLiteral("frmReverseLookup.lstModels_MouseUp"));
    }
}

void frmReverseLookup::lstModels_KeyUp(int key) {
    if (key != Qt::Key_Left && key != Qt::Key_Up && key != Qt::Key_Right && key != Qt::Key_Down)
        return;
    try {
        if (auto rec = SelectedModel(); rec && lookup_) lookup_->ShowPartsForModel(*rec);
    } catch (const std::exception& e) {
        DoErrorMessage(ToLwError(e), QStringLiteral("frmReverseLookup.lstModels_KeyUp"));
    }
}

}  // namespace lw
