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

#include "LwBuildSettings.h"
#include "catalogue/NameLists.h"
#include "catalogue/Records.h"
#include "catalogue/modLwInTl.h"
#include "lookup/ColumnStops.h"
#include "lookup/LookupText.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/PictureBox.h"
#include "shared/Twips.h"
#include "shared/UpdateValues.h"

#include "lookup/LookupWindowShared.h"

namespace lw {

using namespace lookupwin;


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
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (Hooks.Timer1_Timer) Hooks.Timer1_Timer();
    });

    BuildTipSheet();

    connect(txtModel, &QLineEdit::textChanged, this,
            [this] { Trap("txtModel_Change", [this] { txtModel_Change(); }); });
    connect(txtPart, &QLineEdit::textChanged, this,
            [this] { Trap("txtPart_Change", [this] { txtPart_Change(); }); });
    connect(pctModels, &PictureBox::MouseDown, this, [this](Qt::MouseButton b, int, double, double y) {
        Trap("pctModels_MouseDown", [&] { pctModels_MouseDown(b, y); });
    });
    connect(pctModels, &PictureBox::FocusGained, this, [this] { txtModel->setFocus(); });
    connect(pctParts, &PictureBox::MouseDown, this,
            [this](Qt::MouseButton b, int shift, double, double y) {
                Trap("pctParts_MouseDown", [&] { pctParts_MouseDown(b, shift, y); });
            });
    connect(pctShowModel, &PictureBox::MouseDown, this, [this](Qt::MouseButton b, int, double, double) {
        Trap("pctShowModel_MouseDown", [&] { pctShowModel_MouseDown(b); });
    });
    connect(pctShowModel, &PictureBox::FocusLost, this, [this] { pctParts->Cls(); });
    connect(pctShowPart, &PictureBox::MouseDown, this,
            [this](Qt::MouseButton b, int shift, double, double y) {
                Trap("pctShowPart_MouseDown", [&] { pctShowPart_MouseDown(b, shift, y); });
            });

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

bool frmPartsLookup::Trap(const char* name, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        DoErrorMessage(AsLwError(e), QStringLiteral("frmPartsLookup.") + QLatin1String(name));
        return false;
    }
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
        UpdateValues& u = UpdateValuesOf();
        u.HideListFlag = flag(QStringLiteral("HideList"));
        u.HideCostFlag = flag(QStringLiteral("HideCost"));
        u.PriceSourceName = GetSetting(QStringLiteral("Lookwise"), QStringLiteral("Main"),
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
            if (ParentForm) ParentForm->FrameKeyHook(MinimiseFrameCode, 0, true);
            setWindowState(windowState() & ~Qt::WindowMinimized);
        }
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow() && loaded_) {
        Form_Activate();
    }
}

void frmPartsLookup::SetTabPositions() {
    const ModelsColumnStops m = ModelsColumnStopsFor(TwipsWidth(pctModels));
    const PartsColumnStops p = PartsColumnStopsFor(TwipsWidth(pctParts));
    st_.BrandTab = m.BrandTab;
    st_.TypeTab = m.TypeTab;
    st_.FicheTab = m.FicheTab;
    st_.PrtNmbrTab = p.PrtNmbrTab;
    st_.DescTab = p.DescTab;
    st_.ListTab = p.ListTab;
    st_.CostTab = p.CostTab;
    st_.ThirdTab = p.ThirdTab;
    st_.MakeTab = p.MakeTab;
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
        else if (n == 6)
            SendFeedback();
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

FeedbackMail frmPartsLookup::ComposeFeedback() const {
    // The model box goes in as typed; only the tests of it are trimmed.
    const QString model = txtModel->text();
    const bool modelTyped = !TrimSpaces(Enc(model)).empty();
    if (modelTyped && st_.ModelRowRecord[0] == 0)
        return {QStringLiteral("Notice Re Lookup Item That Was Wanted But Is Not Here"),
                QStringLiteral("Searching on Model Number ") + model +
                    QStringLiteral(", I was unable to find any matches.  Please add this model "
                                   "to the Lookwise database.  Thank you")};
    if (pctShowModel->isVisibleTo(this) && modelTyped)
        return {QStringLiteral("Notice Re Lookup Item With Deficient Parts Listings"),
                QStringLiteral("Looking for parts under Model Number ") + model +
                    QStringLiteral(", I was unable to find some parts I wanted.  In particular I "
                                   "wanted and thought I should be able to find . . . ")};
    return {QStringLiteral("General Lookwise Feedback"), QStringLiteral("Hi:\r\n\r\nI'm . . . ")};
}

void frmPartsLookup::SendFeedback() {
    const FeedbackMail mail = ComposeFeedback();
    QString sendTo = QString::fromUtf8(lwbuild::FeedbackEmail);
    // The user sees and edits the mail in the mail program before it goes.
    if (Hooks.TakeEmailRequest) Hooks.TakeEmailRequest(sendTo, mail.Subject, mail.MessageText, true);
}

// ---------------------------------------------------------------------------------------
// Update values

void frmPartsLookup::SetUserUpdateBasis() {
    UpdateValues& u = UpdateValuesOf();
    u.UserUpdateBasis = Hooks.UpdateCredentialsStored ? Hooks.UpdateCredentialsStored() : false;
    if (u.UserUpdateBasis)
        Timer1->start();
    else
        Timer1->stop();
}

void frmPartsLookup::SetPriceRevisionDate() {
    if (Hooks.SetPriceRevisionDate) Hooks.SetPriceRevisionDate();
}

void frmPartsLookup::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

}  // namespace lw
