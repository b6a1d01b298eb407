/*
 * Builds the About window with fixed twips geometry, fills it from the build settings, the startup
 * context and the saved settings, and writes the user's choices back when it closes. The password
 * box is filled later, from ReadPassword's callback. At unload, passwordEdited_, passwordLoaded_
 * and passwordAsLoaded_ decide whether SavePassword runs at all. Every close goes through
 * closeEvent to Form_Unload, which acts once and then emits Unloaded. Escape anywhere in the
 * window closes its MDI sub-window, or the window itself.
 */
#include "update/frmAboutLW.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPointer>

#include "LwBuildSettings.h"
#include "shared/ErrorReporter.h"
#include "shared/StartupContext.h"
#include "shared/DesktopFont.h"
#include "shared/Twips.h"
#include "shared/UpdateValues.h"
#include "update/ClassicDates.h"
#include "update/UpdateLink.h"
#include "update/UpdateSettings.h"
#include "update/WebLogin.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this global function, which the
// constructor calls to register the resource holding the icon.
static void InitUpdateResources() { Q_INIT_RESOURCE(update); }

namespace lw {

namespace {

const QString kCaption = QStringLiteral("About Lookwise");

// A label's font stepped down until its one line fits its width (the designed sizes were
// laid out for a narrower bitmap font).
void FitOneLine(QLabel* label, double smallest) {
    QFont font = label->font();
    // Uses the label's current width, so the geometry must be set first. It steps down 0.25 point
    // at a time and stops at or below smallest. For example, 9.75 with smallest 6.5 takes at most
    // 13 steps, and a text that still does not fit stays at that size.
    while (font.pointSizeF() > smallest &&
           QFontMetrics(font).horizontalAdvance(label->text()) > label->width()) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    label->setFont(font);
}

QLabel* NewLabel(QWidget* parent, const QString& name, const QString& text = QString()) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // Plain text, so a path or a setting value is never read as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// "mm/dd/yy h:nn am/pm", in English whatever the desktop's language.
QString CreatedStamp(const QDateTime& t) {
    const QTime time = t.time();
    // 12-hour clock: hour 0 shows as 12 am, 12 as 12 pm, 13 as 1 pm.
    int hour = time.hour() % 12;
    if (hour == 0) hour = 12;
    // QLocale::c() keeps the date in this form on any desktop, and the minute is padded, so 9:05
    // am.
    return QLocale::c().toString(t.date(), QStringLiteral("MM/dd/yy")) +
           QStringLiteral(" %1:%2 %3")
               .arg(hour)
               .arg(time.minute(), 2, 10, QLatin1Char('0'))
               .arg(time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

bool SettingIsOne(const QString& key) {
    bool ok = false;
    // A missing key reads "0". The text is parsed as a number and rounded, so "1", " 1 " and "1.2"
    // count, while "true" and "" do not.
    const double v = settings::Main(key, QStringLiteral("0")).trimmed().toDouble(&ok);
    return ok && qRound(v) == 1;
}

}  // namespace

QPoint frmAboutLW::LoadPlacement(int frameWidth, int frameHeight, int width, int height) {
    // Centres the window in the frame. Odd differences round toward zero, and a window larger than
    // the frame gets a negative position.
    return QPoint((frameWidth - width) / 2, (frameHeight - height) / 2);
}

frmAboutLW::frmAboutLW(QWidget* parent) : QWidget(parent) {
    InitUpdateResources();
    setObjectName(QStringLiteral("frmAboutLW"));
    // The window is deleted when it closes, so the password callback must check that it still
    // exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kCaption);
    MakeFixedSingleWindow(this, FormWidthTwips, FormHeightTwips);
    setFont(DesktopSansFont(8.25, false));

    lblTitle = NewLabel(this, QStringLiteral("lblTitle"));
    lblTitle->setFont(DesktopSansFont(12, true));
    QPalette grey = lblTitle->palette();
    grey.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    lblTitle->setPalette(grey);
    SetTwipsGeometry(lblTitle, 225, 180, 5130, 285);

    lblMakerID = NewLabel(this, QStringLiteral("lblMakerID"));
    lblMakerID->setFont(DesktopSansFont(9.75, false));
    lblMakerID->setWordWrap(true);
    lblMakerID->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    SetTwipsGeometry(lblMakerID, 225, 810, 4065, 1590);

    picIcon = NewLabel(this, QStringLiteral("picIcon"));
    SetTwipsGeometry(picIcon, 4590, 810, 585, 570);

    lblCrtnDt = NewLabel(this, QStringLiteral("lblCrtnDt"));
    lblCrtnDt->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblCrtnDt->setWordWrap(true);
    SetTwipsGeometry(lblCrtnDt, 5445, 90, 2310, 420);

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);
    Line1->setLineWidth(2);
    QPalette linePal = Line1->palette();
    linePal.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    Line1->setPalette(linePal);
    // Two twips wide or thirty high, centred on y 630 and running from x 225 to 7695.
    SetTwipsGeometry(Line1, 225, 630 - 15, 7695 - 225, 30);

    Frame[0] = new QGroupBox(this);
    Frame[0]->setObjectName(QStringLiteral("Frame0"));
    SetTwipsGeometry(Frame[0], 6075, 720, 1635, 645);
    const QString hideText[2] = {QStringLiteral("Hide List$"), QStringLiteral("Hide Cost$")};
    for (int i = 0; i < 2; ++i) {
        chkHidePrices[i] = new QCheckBox(hideText[i], Frame[0]);
        chkHidePrices[i]->setObjectName(QStringLiteral("chkHidePrices%1").arg(i));
        // Each check box sits 270 twips below the one before.
        SetTwipsGeometry(chkHidePrices[i], 150, 75 + 270.0 * i, 1410, 240);
    }

    Frame[1] = new QGroupBox(QStringLiteral("Settings to Enable Auto-Updates"), this);
    Frame[1]->setObjectName(QStringLiteral("Frame1"));
    SetTwipsGeometry(Frame[1], 4590, 1575, 3120, 1905);
    lblUserName = NewLabel(Frame[1], QStringLiteral("lblUserName"),
                           QStringLiteral("UserName (KelBrook website logon)"));
    SetTwipsGeometry(lblUserName, 105, 240, 2910, 195);
    txtUserName = new QLineEdit(Frame[1]);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    SetTwipsGeometry(txtUserName, 105, 435, 2910, 300);
    lblPassword = NewLabel(Frame[1], QStringLiteral("lblPassword"), QStringLiteral("Password (for same)"));
    SetTwipsGeometry(lblPassword, 105, 780, 2910, 195);
    txtPassword = new QLineEdit(Frame[1]);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);  // one "*" (or bullet) for each character
    SetTwipsGeometry(txtPassword, 105, 975, 2910, 300);
    lblSelectSystem = NewLabel(Frame[1], QStringLiteral("lblSelectSystem"),
                               QStringLiteral("Source for weekly direct pricing (if any)"));
    SetTwipsGeometry(lblSelectSystem, 105, 1320, 2910, 195);
    cboSelectSystem = new QComboBox(Frame[1]);
    cboSelectSystem->setObjectName(QStringLiteral("cboSelectSystem"));
    // Editable, so a saved source outside the list still shows; NoInsert keeps typed text out of
    // the items.
    cboSelectSystem->setEditable(true);
    cboSelectSystem->setInsertPolicy(QComboBox::NoInsert);
    SetTwipsGeometry(cboSelectSystem, 105, 1515, 2910, 315);
    // Fitted after their geometry, so their widths are known.
    for (QLabel* l : {lblUserName, lblPassword, lblSelectSystem}) FitOneLine(l, 6.5);

    Label0 = NewLabel(this, QStringLiteral("Label0"), QStringLiteral("Status of underlying data files:"));
    Label0->setFont(DesktopSansFont(9.75, true));
    SetTwipsGeometry(Label0, 225, 2640, 3750, 240);
    FitOneLine(Label0, 7);

    lblClientID = NewLabel(this, QStringLiteral("lblClientID"));
    lblClientID->setFont(DesktopSansFont(9.75, false));
    lblClientID->setFrameShape(QFrame::Box);
    lblClientID->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblClientID->setWordWrap(true);
    SetTwipsGeometry(lblClientID, 225, 2910, 3795, 555);

    // The window sees every key before its controls (Esc closes it from anywhere in it).
    installEventFilter(this);
    // Only the children that exist at this point get the filter.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->window() == this) w->installEventFilter(this);  // not the combo box's list
    // textEdited fires only for the user's edits, not for setText in the keyring callback, so the
    // flag marks typing alone.
    connect(txtPassword, &QLineEdit::textEdited, this, [this] { passwordEdited_ = true; });

    // Runs last, after every control exists.
    Form_Load();
}

frmAboutLW::~frmAboutLW() = default;

void frmAboutLW::Form_Load() {
    double step = 1;
    try {
        lblTitle->setText(QStringLiteral("Lookwise for Windows, Version ") + QLatin1Char(' ') +
                          QStringLiteral("%1.%2.%3")
                              .arg(lwbuild::VersionMajor)
                              .arg(lwbuild::VersionMinor)
                              .arg(lwbuild::VersionRevision));
        // Fitted after its text is set, down to 9 points at most.
        FitOneLine(lblTitle, 9);
        lblMakerID->setText(QStringList{QString::fromUtf8(lwbuild::MakerLegalNotice),
                                        QString::fromUtf8(lwbuild::MakerTradingName),
                                        QString::fromUtf8(lwbuild::MakerPostalAddress),
                                        QStringLiteral("Tel %1   Fax %2")
                                            .arg(QString::fromUtf8(lwbuild::MakerPhone),
                                                 QString::fromUtf8(lwbuild::MakerFax)),
                                        QString::fromUtf8(lwbuild::MakerWebHost)}
                                .join(QLatin1Char('\n')));
        // The pixmap is at most 36 by 36, and smaller if the label is.
        picIcon->setPixmap(QIcon(QStringLiteral(":/update/icons/lookwise.svg"))
                               .pixmap(picIcon->size().boundedTo(QSize(36, 36))));
        picIcon->setAlignment(Qt::AlignCenter);

        step = 2;
        // The program file as the context names it; a program run from elsewhere (a
        // development build) shows its own executable's time.
        const StartupContext& c = Ctx();
        QFileInfo program(c.PrgrmPath);
        // The running executable stands in when the context's path is empty or not a file.
        if (c.PrgrmPath.isEmpty() || !program.isFile())
            program = QFileInfo(QCoreApplication::applicationFilePath());
        // The context's path is shown whenever it is set, even when the time shown comes from the
        // executable.
        const QString path = c.PrgrmPath.isEmpty() ? program.absoluteFilePath() : c.PrgrmPath;
        // A long path is shortened in its middle so the "created" line stays in view; the
        // whole path is the label's tip.
        const QString lower = path.toLower();
        const QString shown =
            lblCrtnDt->fontMetrics().elidedText(lower, Qt::ElideMiddle, lblCrtnDt->width() - 4);
        lblCrtnDt->setText(shown + QLatin1Char('\n') + QStringLiteral("created ") +
                           CreatedStamp(program.lastModified()));
        lblCrtnDt->setToolTip(lower);
        lblClientID->setText(QStringLiteral("Created by Kelbrook ") + ShortDate(c.DataDate) +
                             QLatin1Char('.'));

        step = 3;
        // Both fixed choices come first; setEditText then shows the saved text, even one outside
        // them.
        cboSelectSystem->addItem(settings::NoSource);
        cboSelectSystem->addItem(settings::ReliableSource);
        chkHidePrices[0]->setChecked(SettingIsOne(settings::HideList));
        chkHidePrices[1]->setChecked(SettingIsOne(settings::HideCost));
        txtUserName->setText(settings::Main(settings::UserName));
        cboSelectSystem->setEditText(settings::Main(settings::DstrbtrPriceSource, settings::NoSource));

        step = 4;
        // The password comes from the keyring when it answers; the window does not wait.
        QPointer<frmAboutLW> self(this);
        ReadPassword([self](const std::optional<QString>& password) {
            // Nothing is filled in when the window is gone or unloaded, when the user has already
            // typed, or when the keyring failed (nullopt).
            if (!self || self->unloaded_ || self->passwordEdited_ || !password) return;
            self->txtPassword->setText(*password);
            // Kept so that unload can tell a changed box from an untouched one.
            self->passwordAsLoaded_ = *password;
            self->passwordLoaded_ = true;
        });
    } catch (const std::exception& e) {
        // Any exception that is not an LwError is reported as error 51 with its message.
        const auto* lwe = dynamic_cast<const LwError*>(&e);
        DoErrorMessage(lwe ? *lwe : LwError(51, QString::fromLocal8Bit(e.what())),
                       QStringLiteral("frmAboutLW.Form_Load"), step);
    }
}

void frmAboutLW::Form_Unload() {
    // Form_Unload acts once, however many close events arrive.
    if (unloaded_) return;
    unloaded_ = true;
    double step = 1;
    try {
        UpdateValues& u = UpdateValuesOf();
        // The flags take effect in UpdateValues at once and are saved as "1" or "0".
        u.HideListFlag = chkHidePrices[0]->isChecked();
        u.HideCostFlag = chkHidePrices[1]->isChecked();
        step = 2;
        settings::SaveMain(settings::HideList, chkHidePrices[0]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        settings::SaveMain(settings::HideCost, chkHidePrices[1]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        settings::SaveMain(settings::UserName, txtUserName->text());
        step = 3;
        // A password the window never learnt (the keyring had not answered) is left as it is
        // stored rather than replaced by the empty box.
        if (passwordEdited_ || (passwordLoaded_ && txtPassword->text() != passwordAsLoaded_))
            SavePassword(txtPassword->text());
        else if (passwordLoaded_ && !txtPassword->text().isEmpty() && !settings::Main(settings::Password).isEmpty())
            SavePassword(txtPassword->text());  // an old clear password moves to the keyring
        step = 4;
        settings::SaveMain(settings::DstrbtrPriceSource, cboSelectSystem->currentText());
        step = 5;
        // Calls the lookup window's SetUserUpdateBasis only when the frame has set that link
        // entry.
        if (Link().SetUserUpdateBasis) Link().SetUserUpdateBasis();
    } catch (const std::exception& e) {
        const auto* lwe = dynamic_cast<const LwError*>(&e);
        DoErrorMessage(lwe ? *lwe : LwError(51, QString::fromLocal8Bit(e.what())),
                       QStringLiteral("frmAboutLW.Form_Unload"), step);
    }
    // Emitted even after an error was reported.
    emit Unloaded();
}

void frmAboutLW::CloseWindow() {
    // Hosted in an MDI sub-window, the sub-window is what the user sees as the window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void frmAboutLW::closeEvent(QCloseEvent* e) {
    Form_Unload();
    e->accept();
    QWidget::closeEvent(e);
}

bool frmAboutLW::eventFilter(QObject* watched, QEvent* e) {
    // Escape is consumed and closes the window; every other event passes on.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        CloseWindow();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace lw
