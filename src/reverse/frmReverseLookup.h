// The reverse lookup's results window: every model that uses one part, listed while the scan
// runs, with a progress bar and a running count. The scan goes in slices on a zero-delay
// timer, so the window (and the rest of the program) stays usable and closing the window
// stops it between two slices. Each window runs one scan; a new lookup makes a new window.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace lw {

class ReverseScan;
class frmPartsLookup;

// How the scan is cut into slices. Tests set a fixed number of records per slice so that a
// scan takes a known number of slices.
struct ReverseLookupValues {
    int SliceMilliseconds = 15;      // work per slice before events run again
    std::int32_t SliceRecords = 0;   // when above 0: exactly this many records per slice
};
ReverseLookupValues& ReverseLookupValuesOf();

class frmReverseLookup : public QWidget {
    Q_OBJECT
public:
    static constexpr int FormWidthTwips = 7980;
    static constexpr int FormHeightTwips = 5205;
    static constexpr int ListRowTwips = 240;

    explicit frmReverseLookup(QWidget* parent = nullptr);
    ~frmReverseLookup() override;

    QLabel* lblInform[3] = {};
    QProgressBar* ProgressBar = nullptr;
    QListWidget* lstModels = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Starts scanning the open catalogue for TrgtPrtNmbr (Windows-1252 bytes, 16 as stored)
    // on behalf of lookup, whose name lists make the result lines and whose parts pane the
    // results feed. The heading must already be set.
    void StartScan(const std::string& TrgtPrtNmbr, frmPartsLookup* lookup);
    // Shows the heading (what is searched) whole: the font steps down to 6.5 points until it
    // fits its line; past that the middle is elided and the whole text is the tool tip.
    void SetHeading(const QString& text);
    // Stops the scan where it is; nothing more is listed or counted.
    void StopScan();
    bool Scanning() const { return scanning_; }
    // Whether the last scan went through every record.
    bool Completed() const { return completed_; }
    std::int32_t MatchCount() const { return matchCount_; }

    // The Models record number of the selected line, nullopt when none is selected.
    std::optional<std::int32_t> SelectedModel() const;
    // Closes the window (its MDI sub-window when it has one).
    void CloseWindow();

    // Twips rows of the list under a pointer y twips below the list's top.
    static int RowAt(double yTwips) { return static_cast<int>((yTwips + 15) / ListRowTwips); }

signals:
    // After every slice of the scan, with the records done so far.
    void SliceDone(std::int32_t recordsDone);
    // When the scan ends for any reason (complete, stopped, failed).
    void ScanEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ScanSlice();
    void FinishScan();
    void ShowRunningCount(double percent);
    void SetCountText(const QString& text);
    void lstModels_MouseUp(Qt::MouseButton button, double yTwips);
    void lstModels_KeyUp(int key);
    void FitListFont();

    std::unique_ptr<ReverseScan> scan_;
    QPointer<frmPartsLookup> lookup_;
    std::vector<std::string> brandNames_;
    std::vector<std::string> typeNames_;
    const unsigned char* modelsAtStart_ = nullptr;
    QTimer sliceTimer_;
    std::int32_t matchCount_ = 0;
    bool scanning_ = false;
    bool completed_ = false;
};

}  // namespace lw
