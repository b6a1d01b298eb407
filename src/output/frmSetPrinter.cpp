#include "output/frmSetPrinter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <exception>

#include "lookup/LookupWindowShared.h"
#include "output/ProgramPrinter.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/ModSharedItems.h"
#include "shared/StartupContext.h"
#include "shared/Twips.h"
#include "shared/frmOptions.h"

namespace lw {

namespace {

// &H00C0E0FF&: the background of a ticked destination.
const QColor TickedBack(0xFF, 0xE0, 0xC0);

const QString PrefsApp = QStringLiteral("Tasklane");
const QString PrefsSection = QStringLiteral("PrinterPrefs");

AdjustForContextHandler& AdjustHandler() {
    static AdjustForContextHandler handler;
    return handler;
}

LwError AsError(const std::exception& e) {
    if (auto* lw = dynamic_cast<const LwError*>(&e)) return *lw;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return LwError(7);
    return LwError(51, QString::fromLocal8Bit(e.what()));
}

// A tick box's stored value: a number, 0 (or empty, or no number) clear, anything else ticked.
bool TickedValue(const QString& field) { return TrimBlanks(field).toDouble() != 0; }

void SetBack(QWidget* w, const QColor& color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

}  // namespace

void SetAdjustForContextX(AdjustForContextHandler handler) { AdjustHandler() = std::move(handler); }

QString GetPrinter(const QString& CallStrng, GetPrinterArgs& args) {
    frmSetPrinter dialog(QApplication::activeWindow());
    return dialog.GetPrinter(CallStrng, args);
}

QString GetPrinter(const QString& CallStrng, const QString& TitlePrompt) {
    GetPrinterArgs args;
    args.TitlePrompt = TitlePrompt;
    return GetPrinter(CallStrng, args);
}

frmSetPrinter::frmSetPrinter(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmSetPrinter"));
    setWindowTitle(QStringLiteral("Create Printout/Image/Data"));
    setModal(true);
    BuildControls();
}

frmSetPrinter::~frmSetPrinter() = default;

void frmSetPrinter::BuildControls() {
    setFixedSize(TwipsToPx(5745), TwipsToPx(5100));

    frameGeneral = new QGroupBox(this);
    frameGeneral->setObjectName(QStringLiteral("frameGeneral"));
    SetTwipsGeometry(frameGeneral, 135, 90, 5475, 3285);

    const QString captions[3] = {QStringLiteral("Send to Printer"), QStringLiteral("Send via Email"),
                                 QStringLiteral("Send to File")};
    for (int i = 0; i < 3; ++i) {
        frameActn[i] = new QGroupBox(captions[i], i == 2 ? static_cast<QWidget*>(this) : frameGeneral);
        frameActn[i]->setObjectName(QStringLiteral("frameActn%1").arg(i));
        chkWhthrActn[i] = new QCheckBox(frameActn[i]);
        chkWhthrActn[i]->setObjectName(QStringLiteral("chkWhthrActn%1").arg(i));
    }
    SetTwipsGeometry(frameActn[0], 180, 240, 5115, 1605);
    SetBack(frameActn[0], TickedBack);
    SetTwipsGeometry(chkWhthrActn[0], 4890, 90, 315, 225);
    chkWhthrActn[0]->setChecked(true);

    cboPrinters = new QComboBox(frameActn[0]);
    cboPrinters->setObjectName(QStringLiteral("cboPrinters"));
    SetTwipsGeometry(cboPrinters, 150, 390, 3675, 315);

    cmdSetup = new QPushButton(QStringLiteral("&Setup . . ."), frameActn[0]);
    cmdSetup->setObjectName(QStringLiteral("cmdSetup"));
    SetTwipsGeometry(cmdSetup, 4005, 375, 930, 330);

    lblQuantity = new QLabel(QStringLiteral("Copies"), frameActn[0]);
    lblQuantity->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetTwipsGeometry(lblQuantity, 3990, 840, 915, 195);

    txtQuantity = new QLineEdit(QStringLiteral("1"), frameActn[0]);
    txtQuantity->setObjectName(QStringLiteral("txtQuantity"));
    txtQuantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtQuantity->setFont(lookupwin::SansFont(12, true));
    SetTwipsGeometry(txtQuantity, 4140, 1065, 420, 420);
    txtQuantity->installEventFilter(this);

    UpDown1 = new QWidget(frameActn[0]);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    SetTwipsGeometry(UpDown1, 4560, 1080, 240, 405);
    auto* up = new QToolButton(UpDown1);
    up->setObjectName(QStringLiteral("UpDown1Up"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(UpDown1);
    down->setObjectName(QStringLiteral("UpDown1Down"));
    down->setArrowType(Qt::DownArrow);
    const int half = UpDown1->height() / 2;
    up->setGeometry(0, 0, UpDown1->width(), half);
    down->setGeometry(0, half, UpDown1->width(), UpDown1->height() - half);
    for (QToolButton* b : {up, down}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    connect(up, &QToolButton::clicked, this, [this] { StepCopies(1); });
    connect(down, &QToolButton::clicked, this, [this] { StepCopies(-1); });

    SetTwipsGeometry(frameActn[1], 180, 2010, 5115, 765);
    frameActn[1]->hide();
    SetTwipsGeometry(chkWhthrActn[1], 4920, 90, 255, 225);
    Label = new QLabel(QStringLiteral("Send to Recipient "), frameActn[1]);
    Label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    SetTwipsGeometry(Label, 90, 270, 1095, 405);
    txtEmail = new QLineEdit(frameActn[1]);
    txtEmail->setObjectName(QStringLiteral("txtEmail"));
    SetTwipsGeometry(txtEmail, 1320, 330, 3375, 285);

    auto* templ = new QCheckBox(frameGeneral);
    templ->setObjectName(QStringLiteral("chkOption0"));
    SetTwipsGeometry(templ, 210, 2940, 5085, 195);
    templ->hide();
    chkOption.push_back(templ);

    cmdAdjustPrinterReg =
        new QPushButton(QStringLiteral("Adjust Printer Margins / Printable Area"), frameGeneral);
    cmdAdjustPrinterReg->setObjectName(QStringLiteral("cmdAdjustPrinterReg"));
    SetTwipsGeometry(cmdAdjustPrinterReg, 210, 3030, 5115, 285);
    cmdAdjustPrinterReg->hide();

    SetTwipsGeometry(frameActn[2], 135, 3570, 5475, 765);
    frameActn[2]->hide();
    SetTwipsGeometry(chkWhthrActn[2], 5280, 90, 255, 225);
    txtToFile = new QLineEdit(frameActn[2]);
    txtToFile->setObjectName(QStringLiteral("txtToFile"));
    SetTwipsGeometry(txtToFile, 210, 330, 4035, 285);
    Command1 = new QPushButton(QStringLiteral("Browse"), frameActn[2]);
    Command1->setObjectName(QStringLiteral("Command1"));
    SetTwipsGeometry(Command1, 4260, 330, 915, 300);

    cmdOK = new QPushButton(QStringLiteral("Okay"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setFont(lookupwin::SansFont(12, false));
    cmdOK->setDefault(true);
    SetTwipsGeometry(cmdOK, 2895, 4515, 2700, 435);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setFont(lookupwin::SansFont(12, false));
    cmdCancel->setAutoDefault(false);
    SetTwipsGeometry(cmdCancel, 150, 4515, 2730, 435);

    // A destination ticked or cleared by the user or by restored preferences alike.
    for (int i = 0; i < 3; ++i)
        connect(chkWhthrActn[i], &QCheckBox::toggled, this, [this, i] { chkWhthrActn_Click(i); });
    connect(cboPrinters, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) cboPrinters_Click();
    });
    connect(cmdSetup, &QPushButton::clicked, this, [this] { cmdSetup_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdAdjustPrinterReg, &QPushButton::clicked, this, [this] {
        if (AdjustHandler()) AdjustHandler()(cmdAdjustPrinterReg->property("tag").toString());
    });
}

QString frmSetPrinter::GetPrinter(const QString& CallStrng, GetPrinterArgs& args) {
    QString result;
    double step = 1;
    try {
        context_ = CallStrng;
        if (args.TitlePrompt) setWindowTitle(*args.TitlePrompt);

        if (!args.IfToEmail) {
            SetTwipsHeight(frameGeneral,
                           TwipsTop(frameActn[0]) + TwipsHeight(frameActn[0]) + 240);
        } else {
            txtEmail->setText(*args.IfToEmail);
            frameActn[1]->show();
            SetTwipsHeight(frameGeneral,
                           TwipsHeight(frameActn[1]) + TwipsHeight(frameActn[0]) + 600);
        }

        for (size_t i = 0; i < args.chkOptn.size(); ++i) {
            const int before = optionCount_;
            MaybeAddOption(args.chkOptn[i]);
            if (optionCount_ > before) optionArgument_.push_back(i);
        }
        MaybeAddBttn(args.CntxtForExtraBttn);

        const double border = Ctx().DlgBrdrHght;
        double dialogHeight = 0;
        const double generalTop = TwipsTop(frameGeneral);
        const double generalHeight = TwipsHeight(frameGeneral);
        if (!args.IfToFile) {
            dialogHeight = border + generalHeight + TwipsHeight(cmdOK) + 5 * generalTop;
            SetTwipsTop(cmdOK, generalHeight + generalTop + 210);
        } else {
            SetTwipsTop(frameActn[2], 3 * generalTop + generalHeight);
            frameActn[2]->show();
            dialogHeight = border + generalHeight + TwipsHeight(frameActn[2]) +
                           TwipsHeight(cmdOK) + 7 * generalTop;
            SetTwipsTop(cmdOK, TwipsHeight(frameActn[2]) + TwipsTop(frameActn[2]) + 210);
            const qsizetype caret = args.IfToFile->indexOf(QLatin1Char('^'));
            fileInitial_ = caret < 0 ? *args.IfToFile : args.IfToFile->left(caret);
            fileFilter_ = caret < 0 ? QString() : args.IfToFile->mid(caret + 1);
            txtToFile->setText(fileInitial_);
        }
        SetTwipsTop(cmdCancel, TwipsTop(cmdOK));
        // The designed height counts the caption and borders; the window system adds those.
        setFixedSize(TwipsToPx(5745), TwipsToPx(dialogHeight - border));

        step = 2;
        {
            const QSignalBlocker quiet(cboPrinters);
            cboPrinters->clear();
            cboPrinters->addItems(InstalledPrinterNames());
            cboPrinters->setCurrentIndex(-1);
        }

        step = 3;
        GetPrefsFromRegistry(context_);

        step = 4;
        EnableOrNot(false);
        CenterFormOnFrame(this);
        exec();

        step = 5;
        if (abort_) {
            result = QStringLiteral("Abort");
        } else {
            SavePrefsToRegistry();
            if (chkWhthrActn[0]->isChecked()) result += QStringLiteral("Print");
            if (chkWhthrActn[1]->isChecked()) {
                result += QStringLiteral("Email");
                if (args.IfToEmail) args.IfToEmail = txtEmail->text();
            }
            if (chkWhthrActn[2]->isChecked()) {
                result += QStringLiteral("ToFile");
                if (args.IfToFile) args.IfToFile = txtToFile->text();
            }
            // Each answer goes back in the argument that asked for its option.
            for (size_t n = 1; n <= optionArgument_.size(); ++n)
                args.chkOptnTicked[optionArgument_[n - 1]] = chkOption[n]->isChecked();
        }
    } catch (const std::exception& e) {
        DoErrorMessage(AsError(e), QStringLiteral("frmSetPrinter.GetPrinter"), step);
    }
    hide();
    return result;
}

void frmSetPrinter::MaybeAddOption(const std::optional<QString>& StrngForOptn) {
    const bool noEmailFrame = TwipsTop(frameActn[0]) + TwipsHeight(frameActn[0]) + 400 >=
                              TwipsHeight(frameGeneral);
    QWidget* anchor = noEmailFrame ? frameActn[0] : frameActn[1];
    if (!StrngForOptn) return;

    const QString& arg = *StrngForOptn;
    const qsizetype bracket = arg.indexOf(QLatin1Char('['), 4);
    const QString caption = TrimBlanks(bracket < 0 ? arg : arg.left(bracket));
    const QString tag = TextInBrackets(arg);

    ++optionCount_;
    QCheckBox* templ = chkOption[0];
    auto* box = new QCheckBox(caption, frameGeneral);
    box->setObjectName(QStringLiteral("chkOption%1").arg(optionCount_));
    box->setProperty("tag", tag);
    const double height = TwipsHeight(templ);
    double top = 0;
    if (optionCount_ == 1) {
        top = TwipsHeight(anchor) + TwipsTop(anchor) + 255;
        SetTwipsHeight(frameGeneral, TwipsHeight(frameGeneral) + height + 270);
    } else {
        const QCheckBox* previous = chkOption.back();
        top = TwipsHeight(previous) + TwipsTop(previous) + 75;
        SetTwipsHeight(frameGeneral, TwipsHeight(frameGeneral) + height + 75);
    }
    SetTwipsGeometry(box, TwipsLeft(templ), top, TwipsWidth(templ), height);
    chkOption.push_back(box);
    const int index = optionCount_;
    connect(box, &QCheckBox::toggled, this, [this, index] { chkOption_Click(index); });
    box->show();
}

void frmSetPrinter::MaybeAddBttn(const std::optional<QString>& CntxtForBttn) {
    const bool noEmailFrame = TwipsTop(frameActn[0]) + TwipsHeight(frameActn[0]) + 400 >=
                              TwipsHeight(frameGeneral);
    QWidget* anchor = noEmailFrame ? frameActn[0] : frameActn[1];
    if (!CntxtForBttn) return;
    cmdAdjustPrinterReg->setProperty("tag", *CntxtForBttn);
    cmdAdjustPrinterReg->show();
    const double height = TwipsHeight(cmdAdjustPrinterReg);
    if (optionCount_ > 0) {
        const QCheckBox* last = chkOption.back();
        SetTwipsTop(cmdAdjustPrinterReg, TwipsHeight(last) + TwipsTop(last) + 75);
        SetTwipsHeight(frameGeneral, TwipsHeight(frameGeneral) + height + 75);
    } else {
        SetTwipsTop(cmdAdjustPrinterReg, TwipsHeight(anchor) + TwipsTop(anchor) + 255);
        SetTwipsHeight(frameGeneral, TwipsHeight(frameGeneral) + height + 270);
    }
}

void frmSetPrinter::chkOption_Click(int Index) {
    if (Index < 1 || Index >= static_cast<int>(chkOption.size())) return;
    QCheckBox* box = chkOption[static_cast<size_t>(Index)];
    if (!box->isChecked()) return;
    bool ok = false;
    const int other = box->property("tag").toString().trimmed().toInt(&ok);
    if (ok && other >= 1 && other < static_cast<int>(chkOption.size()) && other != Index)
        chkOption[static_cast<size_t>(other)]->setChecked(false);
}

void frmSetPrinter::GetPrefsFromRegistry(const QString& ContextName) {
    double step = 1;
    try {
        const QString value = GetSetting(PrefsApp, PrefsSection, ContextName);
        step = 2;
        if (!value.isEmpty()) {
            QStringList field(12);
            SplitLineToArray(QStringLiteral("|"), false, value, field);

            step = 3;
            txtQuantity->setText(field[0]);
            int index = -1;
            if (!field[2].isEmpty() && IsFoundInListControl(cboPrinters, field[2], index)) {
                cboPrinters->setCurrentIndex(index);
                Printer().Select(InstalledPrinterNames().value(PrinterIndex(cboPrinters->currentText())));
                try {
                    const short wanted = field[1] == QLatin1String("2") ? 2 : 1;
                    if (Printer().Orientation() != wanted) Printer().SetOrientation(wanted);
                } catch (...) {
                }
            }

            step = 4;
            for (int i = 0; i < 3; ++i) chkWhthrActn[i]->setChecked(TickedValue(field[3 + i]));
            if (!field[7].isEmpty()) txtToFile->setText(field[7]);

            step = 5;
            for (int n = 1; n <= optionCount_ && 7 + n < field.size(); ++n)
                chkOption[static_cast<size_t>(n)]->setChecked(TickedValue(field[7 + n]));
        }

        step = 6;
        if (cboPrinters->currentIndex() < 0 && cboPrinters->count() > 0) {
            const int current = cboPrinters->findText(Printer().DeviceName(), Qt::MatchExactly);
            cboPrinters->setCurrentIndex(current >= 0 ? current : 0);
        }
    } catch (const std::exception& e) {
        DoErrorMessage(AsError(e), QStringLiteral("frmsetprinter.GetPrefsFromRegistry"), step);
    }
}

void frmSetPrinter::SavePrefsToRegistry() {
    QStringList fields;
    fields << txtQuantity->text() << QString::number(Printer().Orientation())
           << cboPrinters->currentText();
    for (QCheckBox* box : chkWhthrActn) fields << (box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    fields << txtEmail->text() << txtToFile->text();
    for (int n = 1; n <= optionCount_; ++n)
        fields << (chkOption[static_cast<size_t>(n)]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    SaveSetting(PrefsApp, PrefsSection, context_, fields.join(QLatin1Char('|')));
}

int frmSetPrinter::PrinterIndex(const QString& PrinterName) const {
    const int i = static_cast<int>(InstalledPrinterNames().indexOf(PrinterName));
    return i < 0 ? 0 : i;
}

void frmSetPrinter::EnableOrNot(bool RefrainFromSetFocusToCmdOk) {
    const bool can = (!cboPrinters->currentText().isEmpty() && chkWhthrActn[0]->isChecked()) ||
                     chkWhthrActn[1]->isChecked() || chkWhthrActn[2]->isChecked();
    cmdOK->setEnabled(can);
    if (can && !RefrainFromSetFocusToCmdOk) cmdOK->setFocus();
}

void frmSetPrinter::SetFrameBack(int Index, bool ticked) {
    SetBack(frameActn[Index], ticked ? TickedBack : palette().color(QPalette::Button));
}

void frmSetPrinter::chkWhthrActn_Click(int Index) {
    if (chkWhthrActn[Index]->isChecked()) {
        cmdOK->setEnabled(true);
        switch (Index) {
        case 0: cmdOK->setFocus(); break;
        case 1: txtEmail->setFocus(); txtEmail->selectAll(); break;
        default: txtToFile->setFocus(); txtToFile->selectAll(); break;
        }
        SetFrameBack(Index, true);
    } else {
        EnableOrNot(false);
        SetFrameBack(Index, false);
    }
}

void frmSetPrinter::cboPrinters_Click() {
    pickedPrinter_ = cboPrinters->currentText();
    Printer().Select(InstalledPrinterNames().value(PrinterIndex(pickedPrinter_)));
    cmdOK->setFocus();
}

void frmSetPrinter::cmdSetup_Click() {
    if (!Printer().IsInstalled()) {
        MsgBox(QStringLiteral("OpenPrinter Failed!"), vbOKOnly);
        return;
    }
    QPageSetupDialog properties(&Printer().Device(), this);
    properties.setObjectName(QStringLiteral("PrinterProperties"));
    properties.setWindowTitle(Printer().DeviceName());
    properties.exec();
}

void frmSetPrinter::Command1_Click() {
    QFileDialog chooser(this, QString(), txtToFile->text().isEmpty() ? fileInitial_ : txtToFile->text());
    chooser.setObjectName(QStringLiteral("CmDialog1"));
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::AnyFile);
    if (!fileFilter_.isEmpty()) chooser.setNameFilter(fileFilter_);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    const QString chosen = chooser.selectedFiles().first();
    if (!chosen.isEmpty()) txtToFile->setText(chosen);
}

void frmSetPrinter::cmdOK_Click() {
    if (chkWhthrActn[2]->isChecked()) {
        const QString path = TrimBlanks(txtToFile->text());
        QString message;
        if (path.isEmpty())
            message = QStringLiteral("You've checked the option to 'Write Data to File,' but have "
                                     "not specified a 'save-to' location.");
        else if (!PathExists(ParentFolder(path)))
            message = QStringLiteral("The 'save-to' path you've specified is not valid.");
        else if (FileNameOfPath(path).isEmpty())
            message = QStringLiteral("You've not specified a valid 'save-to' FileName.");
        if (!message.isEmpty()) {
            const short answer = SelectOption(
                message + QStringLiteral("\n\nDo you want to:|&Provide a valid 'write-to' path; "
                                         "or|&Uncheck the 'Write Data to File' option"),
                this, 0, QStringLiteral("No Valid Save-To Path"));
            if (answer != 2) {
                txtToFile->setFocus();
                txtToFile->selectAll();
                return;
            }
            chkWhthrActn[2]->setChecked(false);
        }
    }
    try {
        if (chkWhthrActn[0]->isChecked()) {
            Printer().SetFont(PrinterFont(12));
            bool ok = false;
            const int copies = TrimBlanks(txtQuantity->text()).toInt(&ok);
            if (ok) Printer().SetCopies(copies);
        } else if (!chkWhthrActn[1]->isChecked() && !chkWhthrActn[2]->isChecked()) {
            abort_ = true;
        }
    } catch (...) {
    }
    hide();
    QCoreApplication::processEvents();
}

void frmSetPrinter::cmdCancel_Click() {
    abort_ = true;
    hide();
    QCoreApplication::processEvents();
}

void frmSetPrinter::reject() {
    // Esc and the title bar's close box cancel, storing nothing.
    abort_ = true;
    QDialog::reject();
}

void frmSetPrinter::closeEvent(QCloseEvent* event) {
    abort_ = true;
    QDialog::closeEvent(event);
}

void frmSetPrinter::StepCopies(int delta) {
    bool ok = false;
    const int now = TrimBlanks(txtQuantity->text()).toInt(&ok);
    const int next = std::clamp((ok ? now : 1) + delta, 1, 999);
    txtQuantity->setText(QString::number(next));
}

bool frmSetPrinter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtQuantity && event->type() == QEvent::FocusIn) {
        // After the box's own focus handling, which may place the cursor.
        QMetaObject::invokeMethod(txtQuantity, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lw
