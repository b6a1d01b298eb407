#include "faultcodes/frmFaultCodes.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTreeWidget>

#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/ModSharedItems.h"
#include "shared/DesktopFont.h"
#include "shared/Twips.h"

namespace lw {

namespace {

const QString kCaption = QStringLiteral("Fault Codes Concordance");
const QString kPrompt = QStringLiteral("Find and select the Fault Code of interest from here");
const QString kMeansCaption = QStringLiteral("What it means . . . ");
const QString kActionCaption = QStringLiteral("Recommended Action . . . ");
const QString kDisclaimer = QStringLiteral(
    "Cautionary note:\n\n"
    "While the information here is believed to be accurate, Kelbrook Computing makes no "
    "warranties in such regard, either express or implied.  Any users who employ this "
    "information must do so at their own risk.  Caution is advised regardless, for even "
    "assuming that all the information here accurately reflects the manufacturers' own service "
    "literature, experienced technicians know that the recommended actions in such guides "
    "should be taken with a healthy 'grain of salt,' and used for the hints they provide -- not "
    "as a substitute for one's own diagnostic or deductive intelligence.");

// Where a tree node keeps its "i|j|k" tag.
constexpr int TagRole = Qt::UserRole;

// The note was laid out for a narrow bitmap font; wider desktop fonts are stepped down until
// the whole note fits its box.
void FitLabelFont(QLabel* label, double points, double smallest) {
    for (double pt = points; pt >= smallest; pt -= 0.25) {
        QFont font = label->font();
        font.setPointSizeF(pt);
        label->setFont(font);
        if (label->heightForWidth(label->width()) <= label->height()) return;
    }
}

int Val(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

frmFaultCodes::frmFaultCodes(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kCaption);
    MakeFixedSingleWindow(this, FormWidthTwips, FormHeightTwips);
    setFont(DesktopSansFont(8, false));

    Label1 = new QLabel(kPrompt, this);
    SetTwipsGeometry(Label1, 90, 90, 4425, 285);

    tvSelect = new QTreeWidget(this);
    tvSelect->setObjectName(QStringLiteral("tvSelect"));
    tvSelect->setColumnCount(1);
    tvSelect->setHeaderHidden(true);
    tvSelect->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvSelect->header()->setStretchLastSection(false);
    SetTwipsGeometry(tvSelect, 90, 360, 4470, 5370);

    lblDisclaimer = new QLabel(kDisclaimer, this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblDisclaimer->setWordWrap(true);
    SetTwipsGeometry(lblDisclaimer, 5670, 855, 2445, 4155);

    // The detail panel covers the note once a code has been picked.
    pctShow = new QWidget(this);
    pctShow->setObjectName(QStringLiteral("pctShow"));
    pctShow->setAutoFillBackground(true);  // opaque, so the note does not show through
    SetTwipsGeometry(pctShow, 4680, 90, 4515, 6090);

    const QColor darkRed(0x80, 0x00, 0x00);
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    const std::array<QString, 2> captions{kMeansCaption, kActionCaption};
    const std::array<QRect, 2> frames{QRect(135, 225, 4290, 2220), QRect(135, 2745, 4290, 2895)};
    const std::array<QRect, 2> boxes{QRect(270, 315, 3885, 1770), QRect(270, 495, 3885, 2265)};
    for (int n = 0; n < 2; ++n) {
        Frame1[n] = new QGroupBox(captions[n], pctShow);
        Frame1[n]->setObjectName(QStringLiteral("Frame1_%1").arg(n));
        SetTwipsGeometry(Frame1[n], frames[n].x(), frames[n].y(), frames[n].width(),
                         frames[n].height());

        auto* box = new QPlainTextEdit(Frame1[n]);
        box->setObjectName(QStringLiteral("txtShow_%1").arg(n));
        box->setFrameShape(QFrame::NoFrame);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box->setFont(DesktopSansFont(9.75, true));
        QPalette pal = box->palette();
        pal.setColor(QPalette::Base, buttonFace);
        pal.setColor(QPalette::Text, darkRed);
        box->setPalette(pal);
        SetTwipsGeometry(box, boxes[n].x(), boxes[n].y(), boxes[n].width(), boxes[n].height());
        txtShow[n] = box;
    }

    connect(tvSelect, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node, int) { tvSelect_NodeClick(node); });
    // Enter on a node acts as a click, so the tree also works from the keyboard.
    connect(tvSelect, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* node, int) { tvSelect_NodeClick(node); });

    // Esc closes the window wherever the focus is inside it.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, &frmFaultCodes::CloseWindow);

    Form_Load();
}

frmFaultCodes::~frmFaultCodes() = default;

void frmFaultCodes::Form_Load() {
    double step = 1;
    try {
        pctShow->hide();
        lblDisclaimer->setText(kDisclaimer);
        FitNoteFont();
        step = 2;
        table_ = LoadFaultCodeTable();
        step = 3;
        BuildTree();
    } catch (const FaultCodeFormatError& e) {
        table_.reset();
        tvSelect->clear();
        DoErrorMessage(
            LwError(5, QString::fromStdString(e.what()), QStringLiteral("frmFaultCodes")),
            QStringLiteral("frmFaultCodes.Form_Load"), step);
    }
}

void frmFaultCodes::FitNoteFont() {
    FitLabelFont(lblDisclaimer, 8, 6);
}

void frmFaultCodes::BuildTree() {
    tvSelect->clear();
    QFont bold = tvSelect->font();
    bold.setBold(true);
    const FaultCodeTable& t = *table_;
    for (int i = 0; i < FaultBrandSlots && !t.brands[i].isEmpty(); ++i) {
        auto* brandNode = new QTreeWidgetItem(tvSelect, QStringList{t.brands[i]});
        brandNode->setFont(0, bold);
        for (int j = 0; j < FaultHeadingSlots && !t.headings[i][j].isEmpty(); ++j) {
            auto* headingNode = new QTreeWidgetItem(brandNode, QStringList{t.headings[i][j]});
            for (int k = 0; k < FaultEntrySlots && !t.entries[i][j][k].isEmpty(); ++k) {
                auto* codeNode = new QTreeWidgetItem(
                    headingNode, QStringList{NthField(t.entries[i][j][k], QStringLiteral("|"), 1)});
                codeNode->setFont(0, bold);
                codeNode->setData(0, TagRole, QStringLiteral("%1|%2|%3").arg(i).arg(j).arg(k));
            }
        }
        brandNode->setExpanded(true);
    }
}

void frmFaultCodes::tvSelect_NodeClick(QTreeWidgetItem* node) {
    if (!node || node->childCount() > 0 || !table_) return;  // a brand or a heading
    const QString tag = node->data(0, TagRole).toString();
    if (tag.isEmpty()) return;
    const QString bar = QStringLiteral("|");
    const int i = Val(NthField(tag, bar, 1));
    const int j = Val(NthField(tag, bar, 2));
    const int k = Val(NthField(tag, bar, 3));
    if (i < 0 || i >= FaultBrandSlots || j < 0 || j >= FaultHeadingSlots || k < 0 ||
        k >= FaultEntrySlots)
        return;
    const QString& entry = table_->entries[i][j][k];
    // The text boxes keep paragraphs on "\n"; the table holds CR LF.
    auto lines = [](QString s) { return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    txtShow[0]->setPlainText(lines(NthField(entry, bar, 2)));
    txtShow[1]->setPlainText(lines(NthField(entry, bar, 3)));
    pctShow->show();
    pctShow->raise();
}

void frmFaultCodes::CloseWindow() {
    // Hosted in an MDI sub-window, the sub-window is what the user sees as the window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

QPoint frmFaultCodes::PlacementFor(const QRect& lookupWindow, int windowWidth, int windowHeight,
                                   int modelBoxHeight) {
    const int left = lookupWindow.left() + (lookupWindow.width() - windowWidth) / 2;
    int top = lookupWindow.top() + (lookupWindow.height() - windowHeight) / 2 - modelBoxHeight;
    if (top < lookupWindow.top()) top = lookupWindow.top() + 45;
    return QPoint(left, top);
}

}  // namespace lw
