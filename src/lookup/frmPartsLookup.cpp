#include "lookup/frmPartsLookup.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "catalogue/NameLists.h"
#include "catalogue/Records.h"
#include "catalogue/modLwInTl.h"
#include "lookup/LookupText.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/PictureBox.h"
#include "shared/Twips.h"

namespace lw {

namespace {

// Classic colour values are &HBBGGRR; these are the ones the window uses, as red, green, blue.
const QColor DarkGrey(0x40, 0x40, 0x40);     // &H404040
const QColor LightGrey(0xC0, 0xC0, 0xC0);    // &HC0C0C0
const QColor BandGrey(0xE0, 0xE0, 0xE0);     // &HE0E0E0
const QColor SupersededPurple(255, 191, 255);
const QColor AddedInfoGreen(0, 255, 0);

const char* const ItemTyped = "ItemTyped";
const char* const FullList = "FullList";

const QString NoMatchTip =
    QStringLiteral("HINT: check the TipSheet for ideas on how to improve your search");

// Whole twips, halves to even, as the classic conversions round.
double RoundEven(double v) { return std::nearbyint(v); }
int RoundEvenInt(double v) { return static_cast<int>(std::nearbyint(v)); }

QString Dec(std::string_view bytes) { return QString::fromStdString(Cp1252ToUtf8(bytes)); }
std::string Enc(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

QFont SansFont(double points, bool bold) {
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void SetBoxColours(QLineEdit* box, const QColor& back, const QColor& fore) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Text, fore);
    box->setPalette(pal);
}

void SetStripColour(QWidget* strip, const QColor& back) {
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, back);
    strip->setPalette(pal);
}

void SetLabelFore(QLabel* label, const QColor& fore) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, fore);
    label->setPalette(pal);
}

// A stored label text: each item on its own line; a doubled ampersand shows as one.
QString TipText(const QStringList& items, const QString& joiner = QStringLiteral("\r\n")) {
    QString s = items.join(joiner);
    s.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return s;
}

// Failures of the routines the events start: the classic error number where one is known.
LwError AsLwError(const std::exception& e) {
    if (auto* lw = dynamic_cast<const LwError*>(&e)) return *lw;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return LwError(7);
    return LwError(51, QString::fromLocal8Bit(e.what()));
}

}  // namespace

frmPartsLookup::frmPartsLookup(QWidget* parent) : QWidget(parent) {
    setWindowTitle(PlainCaption);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    BuildControls();
}

frmPartsLookup::~frmPartsLookup() = default;

// ---------------------------------------------------------------------------------------
// Controls

void frmPartsLookup::BuildControls() {
    SetTwipsGeometry(this, 0, 0, 15420, 10350);

    txtModel = new QLineEdit(this);
    txtModel->setObjectName(QStringLiteral("txtModel"));
    txtModel->setFont(SansFont(12, true));
    SetTwipsGeometry(txtModel, 0, 675, 6810, 420);
    SetBoxColours(txtModel, Qt::white, Qt::black);

    txtPart = new QLineEdit(this);
    txtPart->setObjectName(QStringLiteral("txtPart"));
    txtPart->setFont(SansFont(12, true));
    SetTwipsGeometry(txtPart, 6840, 675, 8550, 420);
    SetBoxColours(txtPart, DarkGrey, Qt::white);

    const QString whereText[2] = {QStringLiteral("To search on a model, type here"),
                                  QStringLiteral("To search on a part#, type here")};
    const double stripGeom[2][4] = {{3735, 735, 3030, 285}, {12375, 735, 2895, 285}};
    for (int i = 0; i < 2; ++i) {
        auto* strip = new QWidget(this);
        strip->setObjectName(QStringLiteral("pctShowWhere%1").arg(i));
        strip->setAutoFillBackground(true);
        SetStripColour(strip, i == 0 ? QColor(Qt::white) : DarkGrey);
        SetTwipsGeometry(strip, stripGeom[i][0], stripGeom[i][1], stripGeom[i][2], stripGeom[i][3]);
        pctShowWhere[i] = strip;

        imgPointer[i] = new QLabel(QStringLiteral("\u261E"), strip);  // a pointing hand
        imgPointer[i]->setFont(SansFont(9, false));
        imgPointer[i]->setGeometry(0, 0, 18, strip->height());
        SetLabelFore(imgPointer[i], i == 0 ? QColor(Qt::black) : QColor(Qt::white));

        lblShowWhere[i] = new QLabel(whereText[i], strip);
        lblShowWhere[i]->setFont(SansFont(8, false));
        lblShowWhere[i]->setGeometry(20, 0, strip->width() - 20, strip->height());
        lblShowWhere[i]->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        SetLabelFore(lblShowWhere[i], i == 0 ? QColor(Qt::black) : QColor(Qt::white));

        lblShowResults[i] = new QLabel(strip);
        lblShowResults[i]->setObjectName(QStringLiteral("lblShowResults%1").arg(i));
        lblShowResults[i]->setFont(SansFont(7.5, false));
        lblShowResults[i]->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
        lblShowResults[i]->setAutoFillBackground(true);
        QPalette pal = lblShowResults[i]->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        lblShowResults[i]->setPalette(pal);
        lblShowResults[i]->setGeometry(0, 0, strip->width(), strip->height());
        lblShowResults[i]->hide();
        lblShowResults[i]->installEventFilter(this);
        strip->installEventFilter(this);
        for (auto* child : strip->findChildren<QWidget*>()) child->installEventFilter(this);
    }

    pctModels = new PictureBox(this);
    pctModels->setObjectName(QStringLiteral("pctModels"));
    pctModels->SetFont(SansFont(9.75, false));
    SetTwipsGeometry(pctModels, 0, 1125, 6810, 9210);
    pctModels->SetBackColor(Qt::white);
    pctModels->SetForeColor(Qt::black);

    pctShowModel = new PictureBox(pctModels);
    pctShowModel->setObjectName(QStringLiteral("pctShowModel"));
    pctShowModel->SetFont(SansFont(9.75, false));
    SetTwipsGeometry(pctShowModel, -30, 630, 7395, 285);
    pctShowModel->SetBackColor(BandGrey);
    pctShowModel->SetForeColor(Qt::black);
    pctShowModel->hide();

    pctParts = new PictureBox(this);
    pctParts->setObjectName(QStringLiteral("pctParts"));
    pctParts->SetFont(SansFont(9.75, false));
    SetTwipsGeometry(pctParts, 6840, 1125, 8565, 9210);
    pctParts->SetBackColor(DarkGrey);
    pctParts->SetForeColor(Qt::white);

    pctShowPart = new PictureBox(pctParts);
    pctShowPart->setObjectName(QStringLiteral("pctShowPart"));
    pctShowPart->SetFont(SansFont(9.75, false));
    pctShowPart->setFocusPolicy(Qt::NoFocus);
    SetTwipsGeometry(pctShowPart, -15, 315, 8565, 375);
    pctShowPart->SetBackColor(Qt::black);
    pctShowPart->SetForeColor(Qt::white);
    pctShowPart->hide();

    for (int i = 0; i < 7; ++i) {
        cmdBarBttn[i] = new QPushButton(this);
        cmdBarBttn[i]->setObjectName(QStringLiteral("cmdBarBttn%1").arg(i));
        SetTwipsGeometry(cmdBarBttn[i], 555.0 * i, 90, 555, 540);
        cmdBarBttn[i]->setFocusPolicy(Qt::NoFocus);
        cmdBarBttn[i]->hide();
        connect(cmdBarBttn[i], &QPushButton::clicked, this, [this, i] { RunCommand(i); });
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(60000);

    BuildTipSheet();

    connect(txtModel, &QLineEdit::textChanged, this, [this] { txtModel_Change(); });
    connect(txtPart, &QLineEdit::textChanged, this, [this] { txtPart_Change(); });
    connect(pctModels, &PictureBox::MouseDown, this,
            [this](Qt::MouseButton b, int, double, double y) { pctModels_MouseDown(b, y); });
    connect(pctModels, &PictureBox::FocusGained, this, [this] { txtModel->setFocus(); });
    connect(pctParts, &PictureBox::MouseDown, this,
            [this](Qt::MouseButton b, int shift, double, double y) { pctParts_MouseDown(b, shift, y); });
    connect(pctShowModel, &PictureBox::MouseDown, this,
            [this](Qt::MouseButton b, int, double, double) { pctShowModel_MouseDown(b); });
    connect(pctShowModel, &PictureBox::FocusLost, this, [this] { pctParts->Cls(); });
    connect(pctShowPart, &PictureBox::MouseDown, this,
            [this](Qt::MouseButton b, int shift, double, double y) { pctShowPart_MouseDown(b, shift, y); });

    for (QWidget* w : {static_cast<QWidget*>(txtModel), static_cast<QWidget*>(txtPart),
                       static_cast<QWidget*>(pctModels), static_cast<QWidget*>(pctParts),
                       static_cast<QWidget*>(pctShowModel), static_cast<QWidget*>(pctShowPart)})
        w->installEventFilter(this);
    tbsInstrctn->installEventFilter(this);
    for (auto* child : tbsInstrctn->findChildren<QWidget*>()) child->installEventFilter(this);

    // The hints lie over the search boxes; the tip sheet over everything.
    pctShowWhere[0]->raise();
    pctShowWhere[1]->raise();
    tbsInstrctn->raise();
}

void frmPartsLookup::BuildTipSheet() {
    tbsInstrctn = new QTabWidget(this);
    tbsInstrctn->setObjectName(QStringLiteral("tbsInstrctn"));
    SetTwipsGeometry(tbsInstrctn, 3000, 2520, 10185, 6405);
    tbsInstrctn->hide();

    auto label = [](const QString& text) {
        auto* l = new QLabel(text);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        return l;
    };
    for (int i = 0; i < 11; ++i) lblTips[i] = label(QString());
    lblTips[1]->setText(QStringLiteral("for Sears"));
    lblTips[3]->setText(QStringLiteral("for Wards"));
    lblTips[6]->setText(QStringLiteral(
        "Within the main form, the left side is for models and right side for parts.  Use the "
        "textbox at top of either side to type in your target (i.e., if searching by model, "
        "type in the box at left; if by part number, type in the box at right).  Continue "
        "typing until you see the desired item display.  If you've typed until it's top in the "
        "list, you can select by hitting Enter.  Or, for any other item in the list, you can "
        "select by moving down with your arrow keys, or by clicking with your mouse.  Once any "
        "items are displayed on either side, you may peruse up or down in the full list with "
        "PgUp and PgDn."));
    lblTips[4]->setText(QStringLiteral(
        "When ready to leave this TipSheet (or to back- out of anything else in Lookwise), just "
        "hit Esc on your keyboard.  When you do this from the program itself, it will reduce to "
        "your taskbar, waiting for your next use."));
    lblTips[8]->setText(QStringLiteral(
        "In regard to the parts listings, you'll notice the makes are sometimes rendered in "
        "colors.  Purple means the number that you're seeing supersedes to a newer one.  Green "
        "means there's added info of some other character (such as cross references, or subs, "
        "for example).  In either case, just click on the listing to see the added info (and "
        "click on any cross-referenced item to hyperlink to its own direct listing)."));
    lblTips[9]->setText(QStringLiteral(
        "This program is best viewed with a screen resolution of at least 800 x 600.  With any "
        "lower setting, text is less legible and may not fit within the margins."));
    lblTips[10]->setText(QStringLiteral(
        "To print any model's list of parts, right-click on the model reference or, with a "
        "model's parts information displayed, press Alt-P from your keyboard or click on the "
        "Print button.  If instead you wish to print the entire screen image, press the "
        "PrintScrn button on your keyboard."));
    Label1 = label(QStringLiteral(
        "Since part numbers are often somewhat longish, we realize that to merely SEE the "
        "numbers here is not quite so helpful as it would be to automatically transfer the "
        "number to a needed place.  We've made that easy too.  When you see a part number "
        "listing here that you want to use elsewhere (within any Windows application) just "
        "click on it with your mouse.  Lookwise will instantly place the number into your "
        "Windows Clipboard.  If you don't know what that is, it's an unseen space that can "
        "temporarily hold any item of text or graphics.  The trick is simple.  After thus "
        "clicking on the wanted part, go to any other place (within a Windows application) "
        "where you may want the number inserted.  Now, just press Ctrl-V.  This is the Windows "
        "'Insert' command, and causes whatever is in the clipboard (in this case that part "
        "number) to insert into whatever text- enabeled position you might be in.  "));
    Label2 = label(QStringLiteral(
        "Updates to the Lookwise data come to you as downloads from our web site.  When the "
        "program prompts you that an update is ready, just let it proceed and it will fetch "
        "and install the newest listings for you.  We also have more functions planned for "
        "future versions.  And in case you're not aware, we offer a service-management "
        "product called Tasklane, with which Lookwise can be integrated (so that a part you "
        "find here can go straight into your Tasklane work)."));
    Label3 = label(QStringLiteral(
        "While this system directly locates only fast-moving parts (and lacks pictures), take "
        "a look next to each model listing.  There you'll see an instantly-available reference "
        "to the applicable microfiche -- which in itself can save you much time and "
        "aggravation."));

    auto group = [](const QString& title, QWidget* content) {
        auto* g = new QGroupBox(title);
        auto* l = new QVBoxLayout(g);
        l->addWidget(content);
        return g;
    };
    auto page = [this](const QString& caption) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* inner = new QWidget;
        auto* l = new QVBoxLayout(inner);
        scroll->setWidget(inner);
        tbsInstrctn->addTab(scroll, caption);
        return l;
    };

    QVBoxLayout* t0 = page(QStringLiteral("General Instructions"));
    for (int i : {6, 4, 8, 9, 10}) t0->addWidget(lblTips[i]);
    t0->addStretch();

    QVBoxLayout* t1 = page(QStringLiteral("If a model doesn't come up"));
    t1->addWidget(group(QStringLiteral("Regarding Maytag Lookups:"), lblTips[7]));
    t1->addWidget(group(QStringLiteral("Regarding Miscelaneous Others:"), lblTips[5]));
    t1->addStretch();

    QVBoxLayout* t2 = page(QStringLiteral("Interpreting Model Prefixes"));
    auto* prefixes = new QWidget;
    auto* grid = new QGridLayout(prefixes);
    grid->addWidget(lblTips[1], 0, 0);
    grid->addWidget(lblTips[3], 0, 1);
    grid->addWidget(lblTips[0], 1, 0);
    grid->addWidget(lblTips[2], 1, 1);
    t2->addWidget(group(QStringLiteral(
        "Often you can figure who the real mfr is, based on model prefix, as follows:"), prefixes));
    t2->addStretch();

    QVBoxLayout* t3 = page(QStringLiteral("Other Info"));
    t3->addWidget(group(QStringLiteral("How to capture a part number for use elsewhere"), Label1));
    t3->addWidget(group(QStringLiteral("Still More . . ."), Label2));
    t3->addWidget(group(QStringLiteral("Don't forget the microfiche references"), Label3));
    t3->addStretch();
}

// ---------------------------------------------------------------------------------------
// Small helpers

void frmPartsLookup::SetCaption(const QString& caption) {
    if (windowTitle() == caption) return;
    setWindowTitle(caption);
    emit CaptionChanged(caption);
}

void frmPartsLookup::Tip(const QString& text) {
    if (ParentForm) ParentForm->ShowTip(text);
}

void frmPartsLookup::SetTextQuietly(QLineEdit* box, const QString& text) {
    st_.IgnoreTextChange = true;
    box->setText(text);
    st_.IgnoreTextChange = false;
}

QString frmPartsLookup::BrandName(int index, bool* ok) const {
    const std::string* name = NameAt(st_.BrandNames, index);
    if (ok) *ok = name != nullptr;
    return name ? Dec(TrimSpaces(*name)) : QString();
}

// ---------------------------------------------------------------------------------------
// Life cycle

bool frmPartsLookup::Form_Load() {
    double step = 1;
    try {
        LookupValues& v = LookupValuesOf();
        RowQty = 38;
        SetTwipsGeometry(this, 0, 0, v.FrameWdth, v.FrameHght - 15);
        LnHght = RoundEvenInt((TwipsHeight(pctModels) - 60) / 38.0);

        step = 2;
        auto missing = [](const QString& path) {
            MsgBox(QStringLiteral("Missing the file '") + path +
                       QStringLiteral("'.  This is required to run Lookwise.  Please take steps "
                                      "to correct."),
                   vbOKOnly);
        };
        auto endProgram = [this] {
            if (Hooks.EndProgram)
                Hooks.EndProgram();
            else
                QCoreApplication::exit(0);
        };
        if (!QFileInfo(v.BrandsPath).isFile()) {
            missing(v.BrandsPath);
            endProgram();
            return false;
        }
        auto brands = LoadBrandNames(QFile::encodeName(v.BrandsPath).toStdString());
        if (!brands) throw LwError(53, QString(), v.BrandsPath);

        step = 3;
        if (!QFileInfo(v.TypesPath).isFile()) {
            missing(v.TypesPath);
            endProgram();
            return false;
        }
        auto types = LoadTypeNames(QFile::encodeName(v.TypesPath).toStdString());
        if (!types) throw LwError(53, QString(), v.TypesPath);

        step = 4;
        st_.BrandNames = std::move(*brands);
        st_.TypeNames = std::move(*types);
        st_.BrandNames[0] = std::string(BrandSlotWidth, ' ');
        st_.TypeNames[0] = std::string(TypeSlotWidth, ' ');
        lblTips[0]->setText(TipText(
            {QStringLiteral("Amana: 596"), QStringLiteral("D&&M: 587"),
             QStringLiteral("Caloric: 174, 960"), QStringLiteral("Fedders: 484"),
             QStringLiteral("GE: 362, 363, 484"), QStringLiteral("Gibson: 253"),
             QStringLiteral("Jennair: 629"), QStringLiteral("Kelvinator: 417, 622, 628"),
             QStringLiteral("Litton: 747"), QStringLiteral("Maycor: 925"),
             QStringLiteral("Roper: 103, 155, 647, 835, 911"), QStringLiteral("Speed Queen: 651"),
             QStringLiteral("Tappan: 791"), QStringLiteral("Toshiba: 562"),
             QStringLiteral("WCI: 417, 790"), QStringLiteral("Whirlpool: 106, 110, 198, 562, 665")}));
        lblTips[2]->setText(TipText(
            {QStringLiteral("Admiral: HMG"), QStringLiteral("Caloric: CG"),
             QStringLiteral("Franklin: FFT"), QStringLiteral("Frigidaire: UFO"),
             QStringLiteral("Norge: LNC"), QStringLiteral("Revco: LRW"),
             QStringLiteral("Speed Queen: USM"), QStringLiteral("Westinghouse: UAN, UCO, VWE")}));
        lblTips[5]->setText(TipText(
            {QStringLiteral("GE model prefixes are typically WWA=Wa, DDE/DDG=Dr, TBF/TBX/TFF=Re, "
                            "GSD=Dw && GSC=Cmpctr"),
             QStringLiteral("Hotpoint's are WLW=Wa, DLL/DLB=Dr, CTA/CTF/CSF/SSD=Re && HC=Cmpctr"),
             QStringLiteral("Tappan's are 11-, 12-, 41-, 61-, 72-, etc."),
             QStringLiteral("For JCPennys, try 861. or 863.")},
            QStringLiteral("\r\n\r\n")));
        lblTips[7]->setText(QStringLiteral(
            "Many older models were preceded with a letter to indicate color.  When doing a "
            "lookup on these, you must omit that color-designating letter. In other words, type "
            "only 'A606' or 'DG407' -- rather than 'KA606' or WDG407 (where 'K' designated "
            "'Harvest Gold' and 'W' designated white)"));

        step = 6;
        auto flag = [](const QString& key) {
            const QString text = GetSetting(QStringLiteral("Lookwise"), QStringLiteral("Main"), key,
                                            QStringLiteral("0"));
            bool ok = false;
            const double n = text.trimmed().toDouble(&ok);
            if (!ok) throw LwError(13, QStringLiteral("Type mismatch"));
            return std::nearbyint(n) == 1;
        };
        v.HideListFlag = flag(QStringLiteral("HideList"));
        v.HideCostFlag = flag(QStringLiteral("HideCost"));
        v.PriceSourceName = GetSetting(QStringLiteral("Lookwise"), QStringLiteral("Main"),
                                       QStringLiteral("DstrbtrPriceSource"), QStringLiteral("None"));

        step = 7;
        pctShowPart->setToolTip(
            QStringLiteral("Do a Ctrl/Right-Click on any part listing for ReverseModelLookup"));
        SetUserUpdateBasis();
        loaded_ = true;
        return true;
    } catch (const std::exception& e) {
        DoErrorMessage(AsLwError(e), QStringLiteral("frmPartsLookup.Form_Load"), step);
        return false;
    }
}

void frmPartsLookup::Form_Activate() {
    try {
        SetTabPositions();
        SetTwipsHeight(pctShowModel, LnHght + 30);
        if (LookupValuesOf().FrameWdth >= 15360) {
            for (PictureBox* p : {pctModels, pctParts, pctShowModel, pctShowPart}) p->SetFontBold(true);
        }
    } catch (const std::exception& e) {
        DoErrorMessage(AsLwError(e), QStringLiteral("frmPartsLookup.Form_Activate"));
    }
}

void frmPartsLookup::Form_Paint() {
    if (!st_.MdlsShowMode.empty()) SlctApprprtMdlsPgForShow();
    if (!st_.PrtsShowMode.empty()) SlctApprprtPrtsPgForShow();
}

void frmPartsLookup::Form_Unload() { CloseCatalogue(); }

void frmPartsLookup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Form_Activate();
}

void frmPartsLookup::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Minimising the lookup window minimises the frame instead.
        if (windowState() & Qt::WindowMinimized) {
            if (ParentForm) ParentForm->FrameKeyHook(500, 0);
            setWindowState(windowState() & ~Qt::WindowMinimized);
        }
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow() && loaded_) {
        Form_Activate();
    }
}

void frmPartsLookup::SetTabPositions() {
    const double m = TwipsWidth(pctModels);
    const double p = TwipsWidth(pctParts);
    st_.BrandTab = RoundEven(m * 0.4);
    st_.TypeTab = RoundEven(m * 0.6);
    st_.FicheTab = RoundEven(m * 0.8);
    st_.PrtNmbrTab = RoundEven(p * 0.21);
    st_.DescTab = RoundEven(p * 0.23);
    st_.ListTab = RoundEven(p * 0.62);
    st_.CostTab = RoundEven(p * 0.74);
    st_.ThirdTab = RoundEven(p * 0.87);
    st_.MakeTab = RoundEven(p * 0.99);
}

// ---------------------------------------------------------------------------------------
// Row drawing

void frmPartsLookup::PrintModelText(DrawingSurface* Cntrl) {
    const ModelRecord& m = CurModel();
    PrintField(Cntrl, Dec(Trimmed(m.MdlNmbr)), 10, QStringLiteral("l"));
    // A column whose name index lies outside its list is skipped.
    if (const std::string* b = NameAt(st_.BrandNames, m.BrandIndx))
        PrintField(Cntrl, Dec(TrimSpaces(*b)), st_.BrandTab, QStringLiteral("l"));
    if (const std::string* t = NameAt(st_.TypeNames, m.TypeIndx))
        PrintField(Cntrl, Dec(TrimSpaces(*t)), st_.TypeTab, QStringLiteral("l"));
    PrintField(Cntrl, Dec(Trimmed(m.FicheRef)), st_.FicheTab, QStringLiteral("l"), true);
}

void frmPartsLookup::PrintPartsText(DrawingSurface* Cntrl, bool WhthrToEndLn) {
    const PartRecord& p = CurPart();
    const LookupValues& v = LookupValuesOf();
    const QString placeholder =
        v.PriceSourceName != QLatin1String("None") ? QStringLiteral("call") : QStringLiteral("------");
    const QLocale locale;
    auto price = [&](Currency c) {
        return c.raw < 500 ? placeholder : locale.toCurrencyString(c.ToDouble());
    };
    const QString r = QStringLiteral("r");
    PrintField(Cntrl, Dec(Trimmed(p.PrtNmbr)), st_.PrtNmbrTab, r);
    PrintField(Cntrl, Dec(Trimmed(p.PrtDesc)), st_.DescTab, QStringLiteral("l"));
    if (!v.HideListFlag) PrintField(Cntrl, price(p.ListPrice), st_.ListTab, r);
    if (!v.HideCostFlag) PrintField(Cntrl, price(p.CostPrice), st_.CostTab, r);
    if (p.ThirdPrice.raw != 0 && !v.HideListFlag && !v.HideCostFlag)
        PrintField(Cntrl, locale.toCurrencyString(p.ThirdPrice.ToDouble()), st_.ThirdTab, r);

    QString make = BrandName(p.BrandIndx);
    const std::string_view note = Untrimmed(p.Note);
    if (note.substr(0, 14) == "Supersedes to ") {
        Cntrl->SetForeColor(SupersededPurple);
        PrintField(Cntrl, make, st_.MakeTab, r, WhthrToEndLn);
        Cntrl->SetForeColor(Qt::white);
    } else if (p.SubRcrdNmbr[0] != 0 || !TrimSpaces(note).empty()) {
        Cntrl->SetForeColor(AddedInfoGreen);
        if (make.isEmpty()) make = QStringLiteral("MORE");
        PrintField(Cntrl, make, st_.MakeTab, r, WhthrToEndLn);
        Cntrl->SetForeColor(Qt::white);
    } else {
        PrintField(Cntrl, make, st_.MakeTab, r, WhthrToEndLn);
    }
}

QString frmPartsLookup::PrtsTxtFrmRcrdNmbr(std::int32_t RcrdNmbr, std::int32_t OldRcrdNmbr) {
    ReadPart(RcrdNmbr);
    const PartRecord& p = CurPart();
    const std::string* brand = NameAt(st_.BrandNames, p.BrandIndx);
    QString text = FitText(Dec(Untrimmed(p.PrtNmbr)), 16) + FitText(Dec(Untrimmed(p.PrtDesc)), 42) +
                   (brand ? Dec(*brand) : QString(BrandSlotWidth, QLatin1Char(' ')));
    ReadPart(OldRcrdNmbr);
    return text;
}

// ---------------------------------------------------------------------------------------
// Typed search and paging

void frmPartsLookup::ShowModelsForTypedString() {
    pctModels->SetCurrentX(0);
    pctModels->SetCurrentY(0);
    QCoreApplication::processEvents();
    // A keystroke handled meanwhile drew from the top too; draw over it, not below it.
    pctModels->SetCurrentX(0);
    pctModels->SetCurrentY(0);
    if (!OpenPartsLookupFiles()) return;

    std::int32_t Last = 0, First = 0, Count = 0;
    FindModels(Enc(st_.TypedModel), Last, First, Count);
    if (Count > 0) {
        const std::int32_t lastToDraw = Count > RowQty ? First + RowQty : Last;
        int slot = 0;
        for (std::int32_t r = First; r <= lastToDraw && slot <= MaxRows; ++r, ++slot) {
            ReadModel(r);
            PrintModelText(pctModels);
            st_.ModelRowRecord[slot] = r;
        }
    }
    st_.MdlsShowMode = ItemTyped;
    if (Count == 0) {
        SetCaption(QStringLiteral(
            "No matching items (HINT: check the TipSheet for ideas on how to improve your search)"));
        lblShowResults[0]->setText(QStringLiteral("No matching items"));
        FitResultsStrip(0);
        Tip(NoMatchTip);
    } else {
        const QString text = FormatCount(Count) + QStringLiteral(" matches out of ") +
                             FormatCount(ModelCount() - 1) + QStringLiteral(" models listed");
        SetCaption(text);
        lblShowResults[0]->setText(text);
        FitResultsStrip(0);
        Tip(QStringLiteral(
            "To see the parts listing for any model, select it either with cursor keys or with "
            "your mouse"));
        if (txtModel->hasFocus()) lblShowResults[0]->show();
    }
}

void frmPartsLookup::ShowPartsForTypedString() {
    pctParts->SetCurrentX(0);
    pctParts->SetCurrentY(0);
    QCoreApplication::processEvents();
    pctParts->SetCurrentX(0);
    pctParts->SetCurrentY(0);
    if (!OpenPartsLookupFiles()) return;

    std::int32_t Last = 0, First = 0, Count = 0;
    FindParts(Enc(st_.TypedPart), Last, First, Count);
    if (Count > 0) {
        const std::int32_t lastToDraw = Count > RowQty ? First + RowQty : Last;
        int slot = 0;
        for (std::int32_t r = First; r <= lastToDraw && slot <= MaxRows; ++r, ++slot) {
            ReadPart(r);
            PrintPartsText(pctParts, true);
            st_.PartRowRecord[slot] = r;
        }
    }
    st_.PrtsShowMode = ItemTyped;
    if (txtPart->text().isEmpty()) {
        SetCaption(PlainCaption);
        lblShowResults[1]->hide();
        Tip(QString());
    } else {
        const QString counts = FormatCount(Count) + QStringLiteral(" matches out of ") +
                               FormatCount(PartCount() - 1);
        SetCaption(counts + QStringLiteral(" parts listed"));
        lblShowResults[1]->setText(counts + QStringLiteral(" listed"));
        FitResultsStrip(1);
        lblShowResults[1]->show();
        Tip(QStringLiteral(
            "Hint: If wanting to view entire list, just use the PgUp and/or PgDn keys from your "
            "keyboard"));
    }
}

void frmPartsLookup::ShowMdlsPage(std::int32_t StrtRcrd) {
    if (StrtRcrd == st_.ModelRowRecord[0]) {
        pctModels->SetCurrentX(0);
        pctModels->SetCurrentY(0);
    } else {
        st_.ModelRowRecord.fill(0);
        pctModels->Cls();
        UnselectItem();
    }
    // A pane emptied while it showed a page asks for record 0, which is no record: the pane
    // stays empty.
    if (StrtRcrd < 1) return;
    QCoreApplication::processEvents();
    pctModels->SetCurrentX(0);
    pctModels->SetCurrentY(0);
    if (!OpenPartsLookupFiles()) return;

    const std::int32_t listed = ModelCount() - 1;
    const std::int32_t lastRec = StrtRcrd + RowQty > listed ? listed : StrtRcrd + RowQty - 1;
    int slot = 0;
    for (std::int32_t r = StrtRcrd; r <= lastRec && slot <= MaxRows; ++r, ++slot) {
        ReadModel(r);
        PrintModelText(pctModels);
        st_.ModelRowRecord[slot] = r;
    }
    const std::int64_t page = std::max<std::int64_t>(1, (StrtRcrd + RowQty - 1) / RowQty);
    const std::int64_t pages = std::max<std::int64_t>(1, (listed + RowQty - 1) / RowQty);
    SetCaption(QStringLiteral("Instant Lookup for Models and Parts  (Models Page ") +
               FormatCount(page) + QStringLiteral(" out of ") + FormatCount(pages) +
               QStringLiteral(" total)"));
    lblShowResults[0]->setText(QStringLiteral("(Models page ") + FormatCount(page) +
                               QStringLiteral(" out of ") + FormatCount(pages) +
                               QStringLiteral(" total)"));
    FitResultsStrip(0);
    lblShowResults[0]->show();
    Tip(QString());
    st_.MdlsShowMode = FullList;
}

void frmPartsLookup::ShowPrtsPage(std::int32_t StrtRcrd) {
    if (StrtRcrd == st_.PartRowRecord[0]) {
        pctParts->SetCurrentX(0);
        pctParts->SetCurrentY(0);
    } else {
        st_.PartRowRecord.fill(0);
        pctParts->Cls();
        pctShowPart->hide();
        if (pctShowModel->isVisibleTo(this)) {
            pctShowModel->hide();
            SlctApprprtMdlsPgForShow();
        }
    }
    if (StrtRcrd < 1) return;
    QCoreApplication::processEvents();
    pctParts->SetCurrentX(0);
    pctParts->SetCurrentY(0);
    if (!OpenPartsLookupFiles()) return;

    const std::int32_t listed = PartCount() - 1;
    const std::int32_t lastRec = StrtRcrd + RowQty > listed ? listed : StrtRcrd + RowQty - 1;
    int slot = 0;
    for (std::int32_t r = StrtRcrd; r <= lastRec && slot <= MaxRows; ++r, ++slot) {
        ReadPart(r);
        PrintPartsText(pctParts, true);
        st_.PartRowRecord[slot] = r;
    }
    const std::int64_t page = std::max<std::int64_t>(1, (StrtRcrd + RowQty - 1) / RowQty);
    const std::int64_t pages = std::max<std::int64_t>(1, (listed + RowQty - 1) / RowQty);
    SetCaption(QStringLiteral("Instant Lookup for Models and Parts  (Parts Page ") +
               FormatCount(page) + QStringLiteral(" out of ") + FormatCount(pages) +
               QStringLiteral(" total)"));
    lblShowResults[1]->setText(QStringLiteral("(Parts Page ") + FormatCount(page) +
                               QStringLiteral(" out of ") + FormatCount(pages) +
                               QStringLiteral(" total)"));
    FitResultsStrip(1);
    lblShowResults[1]->show();
    Tip(QString());
    st_.PrtsShowMode = FullList;
}

void frmPartsLookup::SlctApprprtMdlsPgForShow() {
    if (st_.MdlsShowMode == ItemTyped)
        ShowModelsForTypedString();
    else
        ShowMdlsPage(st_.ModelRowRecord[0]);
}

void frmPartsLookup::SlctApprprtPrtsPgForShow() {
    st_.JumpedFromDetail = false;
    if (st_.PrtsShowMode == FullList)
        ShowPrtsPage(st_.PartRowRecord[0]);
    else if (st_.PrtsShowMode == ItemTyped)
        ShowPartsForTypedString();
    else if (!st_.PrtsShowMode.empty())
        ShowPartsForModel(0);
}

void frmPartsLookup::UnselectItem() {
    if (txtPart->text().isEmpty()) pctParts->Cls();
    pctShowPart->hide();
    pctShowModel->hide();
    st_.PartRowRecord.fill(0);
    st_.PrtsShowMode.clear();
}

void frmPartsLookup::txtModel_Change() {
    if (st_.IgnoreTextChange) return;
    const QString text = txtModel->text();
    if (text != st_.TypedModel) {
        pctModels->Cls();
        st_.ModelRowRecord.fill(0);
        UnselectItem();
    }
    if (TrimSpaces(Enc(text)).empty()) {
        SetCaption(PlainCaption);
        lblShowResults[0]->hide();
        Tip(QString());
    } else {
        st_.TypedModel = text;
        ShowModelsForTypedString();
    }
}

void frmPartsLookup::txtPart_Change() {
    if (st_.IgnoreTextChange) return;
    const QString text = txtPart->text();
    if (text != st_.TypedPart) {
        pctParts->Cls();
        st_.PartRowRecord.fill(0);
    }
    pctShowPart->hide();
    if (pctShowModel->isVisibleTo(this)) {
        pctShowModel->hide();
        SlctApprprtMdlsPgForShow();
    }
    st_.TypedPart = text;
    ShowPartsForTypedString();
}

void frmPartsLookup::txtModel_GotFocus() {
    SetBoxColours(txtModel, Qt::white, Qt::black);
    SetStripColour(pctShowWhere[0], Qt::white);
    SetBoxColours(txtPart, DarkGrey, Qt::white);
    SetStripColour(pctShowWhere[1], DarkGrey);
    SetLabelFore(lblShowWhere[1], Qt::white);
    SetLabelFore(imgPointer[1], Qt::white);
    SetTextQuietly(txtPart, QString());
    if (pctShowPart->isVisibleTo(this)) {
        pctShowPart->hide();
        QCoreApplication::processEvents();
        SlctApprprtPrtsPgForShow();
    }
    lblShowResults[1]->hide();
    Tip(QString());
}

void frmPartsLookup::txtPart_GotFocus() {
    SetBoxColours(txtPart, Qt::white, Qt::black);
    SetStripColour(pctShowWhere[1], Qt::white);
    SetLabelFore(lblShowWhere[1], Qt::black);
    SetLabelFore(imgPointer[1], Qt::black);
    SetBoxColours(txtModel, LightGrey, Qt::black);
    SetStripColour(pctShowWhere[0], LightGrey);
    lblShowResults[0]->hide();
    Tip(QString());
}

bool frmPartsLookup::txtModel_KeyDown(int key) {
    if (key == Qt::Key_Right && txtModel->cursorPosition() == txtModel->text().size()) {
        txtPart->setFocus();
        return true;
    }
    if ((key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        !pctShowModel->isVisibleTo(this)) {
        SelectListedModel(0, false);
        return true;
    }
    return false;
}

bool frmPartsLookup::txtPart_KeyDown(int key) {
    if (key == Qt::Key_Left && txtPart->cursorPosition() == 0) {
        txtModel->setFocus();
        txtModel->end(false);
        return true;
    }
    if ((key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        !pctShowPart->isVisibleTo(this)) {
        SelectListedPart(0);
        return true;
    }
    return false;
}

void frmPartsLookup::PageKey(bool down) {
    auto& mr = st_.ModelRowRecord;
    auto& pr = st_.PartRowRecord;
    auto highest = [this](const std::array<std::int32_t, MaxRows + 1>& rows) {
        for (int i = std::min(RowQty, MaxRows); i >= 0; --i)
            if (rows[i] != 0) return rows[i];
        return 0;
    };
    if (txtModel->hasFocus()) {
        if (!down) {
            if (mr[0] > RowQty)
                ShowMdlsPage(mr[0] - RowQty);
            else if (mr[0] != 0)
                ShowMdlsPage(1);
        } else if (mr[0] != 0) {
            ShowMdlsPage(highest(mr));
        }
    } else if (txtPart->hasFocus()) {
        if (!down) {
            ShowPrtsPage(pr[0] > RowQty ? pr[0] - RowQty : 1);
        } else if (!st_.PrtsShowMode.empty() && pr[0] != 0) {
            ShowPrtsPage(highest(pr));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Parts list of a model

void frmPartsLookup::SelectListedModel(int ListNmbr, bool ToPrinter) {
    if (ListNmbr < 0) {
        st_.SelectedModelRow = ListNmbr;
        UnselectItem();
        SlctApprprtMdlsPgForShow();
        txtModel->setFocus();
        return;
    }
    // A row beyond the page or without a model changes nothing, the remembered row included,
    // so a later redisplay lists the model under the band and not another.
    if (ListNmbr > RowQty - 1 || ListNmbr > MaxRows || st_.ModelRowRecord[ListNmbr] == 0) return;
    st_.SelectedModelRow = ListNmbr;

    pctShowModel->hide();
    pctShowModel->Cls();
    if (!txtPart->text().isEmpty()) txtPart->setText(QString());

    if (!OpenPartsLookupFiles()) return;
    ReadModel(st_.ModelRowRecord[ListNmbr]);
    PrintModelText(pctShowModel);
    SetTwipsTop(pctShowModel, static_cast<double>(LnHght) * ListNmbr - 30);

    pctShowPart->hide();
    pctShowModel->show();
    SlctApprprtMdlsPgForShow();
    ShowPartsForModel(0);
    if (ToPrinter) PrintPartsForModel(0);
    Tip(QStringLiteral(
        "Please note that where a part's brand is rendered in green, you can click on that item "
        "for more info"));
}

void frmPartsLookup::ShowPartsForModel(std::int32_t RcrdNmbrPrvded) {
    std::int32_t rec = 0;
    bool fromReverse = false;
    if (RcrdNmbrPrvded != 0) {
        rec = RcrdNmbrPrvded;
    } else {
        if (Hooks.ReverseLookupVisible && Hooks.ReverseLookupSelectedModel &&
            Hooks.ReverseLookupVisible()) {
            if (auto sel = Hooks.ReverseLookupSelectedModel()) {
                if (*sel == 0) return;
                rec = *sel;
                fromReverse = true;
            }
        }
        if (!fromReverse) {
            const int row = st_.SelectedModelRow;
            if (row < 0 || row > MaxRows || st_.ModelRowRecord[row] == 0) return;
            rec = st_.ModelRowRecord[row];
        }
    }
    if (!OpenPartsLookupFiles()) return;
    ReadModel(rec);
    const ModelRecord model = CurModel();
    const std::string mdl(Untrimmed(model.MdlNmbr));

    if (st_.PrtsShowMode != mdl) {
        st_.PartRowRecord.fill(0);
        pctParts->Cls();
    } else {
        pctParts->SetCurrentX(0);
        pctParts->SetCurrentY(0);
    }
    QCoreApplication::processEvents();
    if (pctParts->CurrentY() != 0) {
        pctParts->SetCurrentX(0);
        pctParts->SetCurrentY(0);
    }

    for (int i = 1; i <= MaxPartsPerModel; ++i) {
        const std::int32_t v = model.PrtRcrdNmbr[i - 1];
        if (v == 0) {
            if (i == 1) {
                pctParts->SetCurrentX(0);
                for (const char* line :
                     {"Sorry, we've not yet listed any parts for this model", "",
                      "(HINT: Sometimes our data providers have hurried in with a",
                      "model number so that at least a microfiche reference is provided.",
                      "Unless the model is so old as to be obsolete, they'll plan to come ",
                      "back later and fill-in with a parts listing.  Look for it in a future "
                      "update)"})
                    pctParts->Print(QString::fromLatin1(line), true);
            }
            break;
        }
        ReadPart(v);
        PrintPartsText(pctParts, true);
        st_.PartRowRecord[i - 1] = v;
    }
    st_.PrtsShowMode = mdl;
    if (Hooks.ReverseLookupVisible && Hooks.ReverseLookupVisible() && Hooks.RaiseReverseLookup)
        Hooks.RaiseReverseLookup();
}

// ---------------------------------------------------------------------------------------
// Part detail

void frmPartsLookup::SelectListedPart(int ListNmbr) {
    if (ListNmbr < 0) {
        pctShowPart->hide();
        SlctApprprtPrtsPgForShow();
        SetTextQuietly(txtPart, st_.PrtsShowMode == ItemTyped ? st_.TypedPart : QString());
        txtPart->setFocus();
        txtPart->end(false);
        return;
    }
    if (ListNmbr > RowQty - 1 || ListNmbr > MaxRows || st_.PartRowRecord[ListNmbr] == 0) return;

    for (auto& s : st_.DetailLinePrtNmbr) s.clear();
    pctShowPart->hide();
    pctShowPart->Cls();
    const double top = static_cast<double>(LnHght) * ListNmbr - 30;
    SetTwipsGeometry(pctShowPart, TwipsLeft(pctShowPart), top, TwipsWidth(pctShowPart), 2000);
    detailUpShift_ = 0;

    int k = 1;
    if (!OpenPartsLookupFiles()) return;
    const std::int32_t R = st_.PartRowRecord[ListNmbr];
    ReadPart(R);
    const PartRecord part = CurPart();
    st_.DetailLinePrtNmbr[1] = Dec(Untrimmed(part.PrtNmbr));
    QString note = Dec(Untrimmed(part.Note));
    const bool hasNote = !TrimSpaces(Untrimmed(part.Note)).empty();
    if (hasNote) {
        k = 2;
        st_.DetailLinePrtNmbr[2] = LastWord(note);
    }
    if (const qsizetype colon = st_.DetailLinePrtNmbr[k].indexOf(QLatin1Char(':')); colon >= 0)
        st_.DetailLinePrtNmbr[k] = st_.DetailLinePrtNmbr[k].mid(colon + 1);

    PrintPartsText(pctShowPart, hasNote);
    PrintField(pctShowPart, Dec(Trimmed(part.Note)), 1500, QStringLiteral("l"), true);
    if (part.SubRcrdNmbr[0] != 0) {
        PrintField(pctShowPart, QStringLiteral("-------------------Subs--------------------"), 1300,
                   QStringLiteral("l"), true);
        ++k;
    }
    for (std::int32_t sub : part.SubRcrdNmbr) {
        if (sub == 0) continue;
        ReadPart(sub);
        st_.DetailLinePrtNmbr[k + 1] = Dec(Untrimmed(CurPart().PrtNmbr));
        PrintPartsText(pctShowPart, true);
        ReadPart(R);
        ++k;
    }

    const double height = 45.0 + k * LnHght;
    double boxTop = top;
    if (boxTop + height > TwipsHeight(pctParts)) {
        // Near the bottom the box opens upwards, its last line on the picked row.
        detailUpShift_ = height - LnHght;
        boxTop -= detailUpShift_;
    }
    SetTwipsGeometry(pctShowPart, TwipsLeft(pctShowPart), boxTop, TwipsWidth(pctShowPart), height);
    pctShowPart->show();
    pctShowPart->raise();

    const QString number = Dec(Trimmed(part.PrtNmbr));
    QGuiApplication::clipboard()->setText(number);
    SetTextQuietly(txtPart, number);
    txtPart->setFocus();
    txtPart->end(false);
    SlctApprprtPrtsPgForShow();
    Tip(QStringLiteral(
        "If wanting to view entire parts list, just use the PgUp and/or PgDn keys from your "
        "keyboard"));
}

void frmPartsLookup::pctShowPart_MouseDown(Qt::MouseButton button, int shift, double y) {
    HideTipSheet();
    if (button == Qt::RightButton) {
        // The box's own tool tip offers Ctrl/Right-Click, so the modifiers count here too.
        const int row = static_cast<int>(std::floor((DetailRowTop() + 30) / LnHght));
        if (row >= 0 && row <= MaxRows) ReactToRightMouseButton(st_.PartRowRecord[row], shift);
        return;
    }
    if (button != Qt::LeftButton) return;
    // Following a line: list that line's part number, keeping the box open over it.
    const int n = RoundEvenInt(y / LnHght + 0.6);
    if (TwipsTop(pctShowPart) < LnHght + 45) {
        SetTwipsTop(pctShowPart, LnHght + 45);
        detailUpShift_ = 0;
    }
    const QString target = (n >= 0 && n <= 9) ? st_.DetailLinePrtNmbr[n] : QString();
    const std::string remembered = st_.PrtsShowMode;
    pctParts->Cls();
    // The new listing may be shorter than the old one; no stale row may stay pickable.
    st_.PartRowRecord.fill(0);
    st_.TypedPart = target;
    ShowPartsForTypedString();
    st_.PrtsShowMode = remembered;
    SetTextQuietly(txtPart, target);
    st_.JumpedFromDetail = true;
}

double frmPartsLookup::DetailRowTop() const { return TwipsTop(pctShowPart) + detailUpShift_; }

// ---------------------------------------------------------------------------------------
// Keys, mouse and commands

// A result text longer than its strip widens the strip to the left (its right edge stays at
// the end of the box), so the count is read whole; hidden, the strip has its designed width.
void frmPartsLookup::FitResultsStrip(int i) {
    static constexpr double Designed[2] = {3030, 2895};
    QWidget* strip = pctShowWhere[i];
    QLabel* label = lblShowResults[i];
    QLineEdit* box = i == 0 ? txtModel : txtPart;
    double width = Designed[i];
    if (label->isVisibleTo(this)) {
        const double needed = PxToTwips(label->fontMetrics().horizontalAdvance(label->text()) + 12);
        width = std::clamp(needed, Designed[i], std::max(Designed[i], TwipsWidth(box) - 1500));
    }
    if (width == TwipsWidth(strip)) return;
    const double right = TwipsLeft(strip) + TwipsWidth(strip);
    SetTwipsGeometry(strip, right - width, TwipsTop(strip), width, TwipsHeight(strip));
    label->setGeometry(0, 0, strip->width(), strip->height());
}

bool frmPartsLookup::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 2; ++i) {
        if (watched == lblShowResults[i] &&
            (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
            FitResultsStrip(i);
            return false;
        }
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (forwardingKey_) return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        bool consumed = Form_KeyDown(ke->key(), ke->modifiers());
        if (!consumed && watched == txtModel) consumed = txtModel_KeyDown(ke->key());
        if (!consumed && watched == txtPart) consumed = txtPart_KeyDown(ke->key());
        if (!consumed) {
            const int key = ke->key();
            // Neither Esc nor Enter reaches a control.
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) consumed = true;
        }
        if (!consumed && (watched == txtModel || watched == txtPart)) {
            const QString text = ke->text();
            if (text.size() == 1 && text[0].isLower() &&
                !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                static_cast<QLineEdit*>(watched)->insert(text.toUpper());
                consumed = true;
            }
        }
        if (!consumed) {
            // The control handles the key itself; it must not travel on to the parents, which
            // have already seen it.
            forwardingKey_ = true;
            watched->event(event);
            forwardingKey_ = false;
        }
        return true;
    }
    case QEvent::KeyRelease:
        st_.CtrlHeld = false;
        return false;
    case QEvent::FocusIn:
        if (watched == txtModel) txtModel_GotFocus();
        else if (watched == txtPart) txtPart_GotFocus();
        return false;
    case QEvent::MouseButtonPress:
        if (watched == txtModel || watched == txtPart) {
            HideTipSheet();
        } else if (watched == pctShowWhere[0] || watched->parent() == pctShowWhere[0]) {
            HideTipSheet();
            txtModel->setFocus();
            return true;
        } else if (watched == pctShowWhere[1] || watched->parent() == pctShowWhere[1]) {
            HideTipSheet();
            txtPart->setFocus();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void frmPartsLookup::keyPressEvent(QKeyEvent* event) {
    if (!Form_KeyDown(event->key(), event->modifiers())) QWidget::keyPressEvent(event);
}

void frmPartsLookup::keyReleaseEvent(QKeyEvent* event) {
    st_.CtrlHeld = false;
    QWidget::keyReleaseEvent(event);
}

bool frmPartsLookup::Form_KeyDown(int key, Qt::KeyboardModifiers mods) {
    const int shift = ShiftBits(mods);
    if (ParentForm) ParentForm->FrameKeyHook(key, shift);
    const bool altAlone = shift == 4;
    const bool ctrlAlone = shift == 2;
    switch (key) {
    case Qt::Key_Backspace:
        return false;
    case Qt::Key_Control:
        st_.CtrlHeld = true;
        return false;
    case Qt::Key_Escape:
        BackOut();
        return true;
    case Qt::Key_PageUp:
        PageKey(false);
        return true;
    case Qt::Key_PageDown:
        PageKey(true);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return Step(key == Qt::Key_Down);
    case Qt::Key_P:
        if (altAlone || ctrlAlone) {
            RunCommand(0);
            return true;
        }
        return false;
    case Qt::Key_F:
        if (altAlone) {
            RunCommand(1);
            return true;
        }
        return false;
    case Qt::Key_F1:
        if (shift == 0) {
            RunCommand(2);
            return true;
        }
        return false;
    case Qt::Key_I:
        if (altAlone) {
            RunCommand(3);
            return true;
        }
        return false;
    case Qt::Key_R:
        if (altAlone) {
            RunCommand(4);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void frmPartsLookup::BackOut() {
    if (tbsInstrctn->isVisibleTo(this)) {
        tbsInstrctn->hide();
        txtModel->setFocus();
        return;
    }
    if (pctShowPart->isVisibleTo(this)) {
        pctShowPart->hide();
        if (st_.JumpedFromDetail) pctParts->Cls();
        SlctApprprtPrtsPgForShow();
        txtModel->setFocus();
        return;
    }
    if (txtPart->hasFocus()) {
        txtModel->setFocus();
        return;
    }
    if (pctShowModel->isVisibleTo(this)) {
        UnselectItem();
        SlctApprprtMdlsPgForShow();
        return;
    }
    const LookupValues& values = LookupValuesOf();
    if (!values.DevelopmentFolder.isEmpty() && values.ProgramFolder == values.DevelopmentFolder) {
        if (Hooks.EndProgram)
            Hooks.EndProgram();
        else
            QCoreApplication::exit(0);
    } else if (ParentForm && ParentForm->FrameWindow()) {
        ParentForm->FrameWindow()->showMinimized();
    }
}

bool frmPartsLookup::Step(bool down) {
    if (!pctShowPart->isVisibleTo(this) && txtPart->hasFocus()) return false;
    const double delta = down ? 1 : -1;
    if (pctShowPart->isVisibleTo(this)) {
        SelectListedPart(RoundEvenInt(DetailRowTop() / LnHght + delta));
        return true;
    }
    if (pctShowModel->isVisibleTo(this)) {
        SelectListedModel(RoundEvenInt(TwipsTop(pctShowModel) / LnHght + delta), false);
        return true;
    }
    return false;
}

void frmPartsLookup::HideTipSheet() { tbsInstrctn->hide(); }

int frmPartsLookup::RowAt(double y) const {
    return static_cast<int>(std::floor(y / LnHght));
}

void frmPartsLookup::pctModels_MouseDown(Qt::MouseButton button, double y) {
    HideTipSheet();
    const int row = RowAt(y);
    if (button == Qt::LeftButton)
        SelectListedModel(row, false);
    else if (button == Qt::RightButton)
        SelectListedModel(row, true);
}

void frmPartsLookup::pctParts_MouseDown(Qt::MouseButton button, int shift, double y) {
    HideTipSheet();
    const int row = RowAt(y);
    if (button == Qt::LeftButton) {
        SelectListedPart(row);
    } else if (button == Qt::RightButton) {
        if (row >= 0 && row <= MaxRows) ReactToRightMouseButton(st_.PartRowRecord[row], shift);
    }
}

void frmPartsLookup::pctShowModel_MouseDown(Qt::MouseButton button) {
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    const int row = static_cast<int>(std::floor((TwipsTop(pctShowModel) + 60) / LnHght));
    SelectListedModel(row, button == Qt::RightButton);
}

void frmPartsLookup::ReactToRightMouseButton(std::int32_t RcrdNmbr, int Shift) {
    if (RcrdNmbr <= 0) return;
    if (!OpenPartsLookupFiles()) return;
    ReadPart(RcrdNmbr);
    const PartRecord& p = CurPart();
    if (Shift & 7) {
        DoReverseLookup(Dec(Untrimmed(p.PrtNmbr)), Dec(Untrimmed(p.PrtDesc)));
    } else {
        MsgBox(QStringLiteral("The InventoryCheck function is only available when you operate "
                              "Lookwise from within Tasklane.\r\n\r\n(Hint: If you wanted to "
                              "invoke a ReverseLookup, do a Ctrl/Right-Click instead.)"),
               vbOKOnly);
    }
}

void frmPartsLookup::DoReverseLookup(const QString& TrgtPrtNmbr, const QString& TrgtDesc) {
    if (Hooks.DoReverseLookup) Hooks.DoReverseLookup(TrgtPrtNmbr, TrgtDesc);
}

void frmPartsLookup::PrintPartsForModel(std::int32_t RcrdNmbrPrvded) {
    if (Hooks.PrintPartsForModel) Hooks.PrintPartsForModel(RcrdNmbrPrvded);
}

void frmPartsLookup::RunCommand(int n) {
    if (n < 0 || n > 6) return;
    try {
        if (Hooks.Commands[n])
            Hooks.Commands[n]();
        else if (n == 2)
            ShowTipSheet();
    } catch (const std::exception& e) {
        const double step = (n >= 1 && n <= 4) ? n : 0;
        DoErrorMessage(AsLwError(e), QStringLiteral("frmPartsLookup.CmdBarBttn_Click"), step);
    }
}

void frmPartsLookup::ShowTipSheet() {
    const double left = (TwipsWidth(this) - TwipsWidth(tbsInstrctn)) / 2;
    const double top =
        (TwipsHeight(this) - TwipsHeight(txtModel) - TwipsHeight(tbsInstrctn)) / 2;
    SetTwipsGeometry(tbsInstrctn, left, top, TwipsWidth(tbsInstrctn), TwipsHeight(tbsInstrctn));
    tbsInstrctn->show();
    tbsInstrctn->raise();
    tbsInstrctn->setCurrentIndex(0);
    tbsInstrctn->setFocus();
}

// ---------------------------------------------------------------------------------------
// Update values

void frmPartsLookup::SetUserUpdateBasis() {
    LookupValues& v = LookupValuesOf();
    v.UserUpdateBasis = Hooks.UpdateCredentialsStored ? Hooks.UpdateCredentialsStored() : false;
    if (v.UserUpdateBasis)
        Timer1->start();
    else
        Timer1->stop();
}

void frmPartsLookup::SetPriceRevisionDate() {
    LookupValues& v = LookupValuesOf();
    const QFileInfo info(v.DstrbtrPrcPath);
    if (!v.DstrbtrPrcPath.isEmpty() && info.isFile())
        v.PriceRevisionDate = info.lastModified().date().toString(QStringLiteral("M/d/yy"));
    else
        v.PriceRevisionDate = QStringLiteral("[no file present]");
}

void frmPartsLookup::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

}  // namespace lw
