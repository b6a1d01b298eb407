// The fault codes concordance window: a tree of brands, headings and codes; picking a code
// shows what it means and the recommended action. The table is filled afresh each time the
// window is created, and closing the window discards it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <array>
#include <memory>

#include "faultcodes/FaultCodeTable.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace lw {

class frmFaultCodes : public QWidget {
    Q_OBJECT
public:
    static constexpr int FormWidthTwips = 9195;
    static constexpr int FormHeightTwips = 5820;

    explicit frmFaultCodes(QWidget* parent = nullptr);
    ~frmFaultCodes() override;

    // Where the window goes when the lookup window opens it, all values in twips and in the
    // coordinates the lookup window's rectangle is given in (the MDI client area): centred
    // horizontally on the lookup window; its top at the lookup window's top plus (lookup
    // height - window height) / 2 - the model box height, but when that lies above the lookup
    // window's top, 45 twips below that top instead.
    static QPoint PlacementFor(const QRect& lookupWindow, int windowWidth, int windowHeight,
                               int modelBoxHeight);

    // The table the window was filled from (null if the data could not be read).
    const FaultCodeTable* Table() const { return table_.get(); }

    QLabel* Label1 = nullptr;
    QTreeWidget* tvSelect = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QWidget* pctShow = nullptr;
    std::array<QGroupBox*, 2> Frame1{};
    std::array<QPlainTextEdit*, 2> txtShow{};

private:
    void Form_Load();
    void BuildTree();
    void FitNoteFont();
    void tvSelect_NodeClick(QTreeWidgetItem* node);
    void CloseWindow();

    std::unique_ptr<FaultCodeTable> table_;
};

}  // namespace lw
