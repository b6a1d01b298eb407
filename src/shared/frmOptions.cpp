#include "shared/frmOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <array>
#include <cmath>
#include <memory>

#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/ModLookwiseHooks.h"
#include "shared/Twips.h"
#include "shared/modWait.h"

namespace lw {

// ---- The frame as this layer sees it --------------------------------------------------------

FramePlacement& FramePlacementHooks() {
    static FramePlacement hooks;
    return hooks;
}

namespace {
QRect StandInFrameArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}
}  // namespace

int FrameWidthTwips() {
    if (FramePlacementHooks().FrameWdth) return FramePlacementHooks().FrameWdth();
    return static_cast<int>(std::lround(PxToTwips(StandInFrameArea().width())));
}

int FrameHeightTwips() {
    if (FramePlacementHooks().FrameHght) return FramePlacementHooks().FrameHght();
    return static_cast<int>(std::lround(PxToTwips(StandInFrameArea().height())));
}

void CenterFormOnFrame(QWidget* form, QWidget* parent, short extraTop) {
    if (FramePlacementHooks().CenterForm) {
        FramePlacementHooks().CenterForm(form, parent, extraTop);
        return;
    }
    // The frame's rules for a top-level form, with the stand-in frame at 0, 0.
    const double w = PxToTwips(form->width());
    const double h = PxToTwips(form->height());
    double left = 0;
    double top = 0;
    if (!parent) {
        left = (FrameWidthTwips() - w) / 2;
        top = (FrameHeightTwips() - h) / 2 + extraTop;
    } else if (parent->objectName() == QLatin1String("MDILookwise") ||
               parent->objectName() == QLatin1String("frmMDIMenu")) {
        const QScreen* screen =
            parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
        const QRect s = screen ? screen->geometry() : QRect(0, 0, 800, 600);
        left = (PxToTwips(s.width()) - w) / 2;
        top = (PxToTwips(s.height()) - h) / 2;
    } else {
        const QWidget* p = parent->window();
        const QPoint origin = p->mapToGlobal(QPoint(0, 0));
        left = (PxToTwips(p->width()) - w) / 2 + PxToTwips(origin.x());
        top = (PxToTwips(p->height()) - h) / 2 + PxToTwips(origin.y()) + extraTop;
    }
    form->move(TwipsToPx(left), TwipsToPx(top));
}

// ---- frmOptions -------------------------------------------------------------------------------

namespace {
constexpr int MaxSeparators = 21;  // table entries 0..20: at most 19 options
constexpr double ButtonSide = 330;
constexpr double DesignedLabelLeft = 585;

const QString DesignCaption = QStringLiteral("Take your pick:");
const QString SpecialEscapePrompt = QStringLiteral("How fast do you want it?");
const QString TagJustShow = QStringLiteral("JustShow");
const QString TagPasswordRequired = QStringLiteral("PasswordRequired");
const char* const TagProperty = "Tag";

QFont SansFont(double points, bool bold = false) {
    QFont f = QApplication::font();
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QString Displayed(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

// The label's own size (auto-size) in twips.
QSizeF AutoSizeTwips(QLabel* label) {
    label->adjustSize();
    const QSize s = label->sizeHint();
    return QSizeF(PxToTwips(s.width()), PxToTwips(s.height()));
}

// Whole number from a groupings field; a missing or non-numeric field is a type mismatch.
int OptionNumber(const QString& field) {
    bool ok = false;
    const double v = field.trimmed().toDouble(&ok);
    if (!ok) throw LwError(13);
    return static_cast<int>(std::nearbyint(v));
}

SelectOptionHook& Hook() {
    static SelectOptionHook hook;
    return hook;
}
}  // namespace

void SetSelectOptionHook(SelectOptionHook hook) {
    Hook() = std::move(hook);
}

frmOptions::frmOptions(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(DesignCaption);
    setFont(SansFont(12));

    lblInstruct = new QLabel(this);
    lblInstruct->setObjectName(QStringLiteral("lblInstruct"));
    lblInstruct->setWordWrap(true);
    lblInstruct->setTextFormat(Qt::PlainText);
    lblInstruct->setFont(SansFont(9.75));
    SetTwipsGeometry(lblInstruct, 270, 225, 3000, 300);

    frameSelect = new QFrame(this);
    frameSelect->setObjectName(QStringLiteral("frameSelect"));
    frameSelect->setFrameShape(QFrame::Box);
    frameSelect->setFrameShadow(QFrame::Sunken);
    SetTwipsGeometry(frameSelect, 250, 765, 3000, 1000);

    chkDoNotShowAgain = new QCheckBox(QStringLiteral("Do not show this again"), this);
    chkDoNotShowAgain->setObjectName(QStringLiteral("chkDoNotShowAgain"));
    chkDoNotShowAgain->setFont(SansFont(8.25));
    chkDoNotShowAgain->adjustSize();
    SetTwipsGeometry(chkDoNotShowAgain, 150, 2970, PxToTwips(chkDoNotShowAgain->width()),
                     PxToTwips(chkDoNotShowAgain->height()));
    chkDoNotShowAgain->hide();
    connect(chkDoNotShowAgain, &QCheckBox::clicked, this, &frmOptions::DoNotShowAgainClicked);

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &frmOptions::Timer1_Timer);

    // The form sees every key before its controls do.
    qApp->installEventFilter(this);
}

frmOptions::~frmOptions() {
    qApp->removeEventFilter(this);
}

void frmOptions::ResetControls() {
    Result = 0;
    requestUsable_ = false;
    for (auto* w : cmdSelect) delete w;
    for (auto* w : lblSelect) delete w;
    for (auto* w : shpSquare) delete w;
    for (auto* w : lblGroupings) delete w;
    cmdSelect.clear();
    lblSelect.clear();
    shpSquare.clear();
    lblGroupings.clear();
}

bool frmOptions::Request(const QString& Strng, const QString& Groupings) {
    double step = 1;
    try {
        ResetControls();
        std::array<bool, MaxSeparators> groupStart{};
        std::array<bool, MaxSeparators> groupEnd{};
        std::array<QString, MaxSeparators> headings{};
        std::array<int, MaxSeparators> separators{};

        step = 2;
        // Positions counted from 1; a "|" in the first place belongs to the prompt.
        int n = 0;
        for (int i = 1; i < Strng.size(); ++i) {
            if (Strng.at(i) != QLatin1Char('|')) continue;
            if (n + 1 >= MaxSeparators) throw LwError(9);
            separators[++n] = i + 1;
        }
        if (n + 1 >= MaxSeparators) throw LwError(9);
        separators[n + 1] = Strng.size() + 1;
        prompt_ = Strng.left(separators[1] - 1);

        step = 3;
        if (!Groupings.isEmpty()) {
            const QStringList items = Groupings.split(QLatin1Char('|'));
            if (items.size() >= MaxSeparators) throw LwError(9);
            for (int k = 1; k <= items.size(); ++k) {
                const QStringList fields = items[k - 1].split(QLatin1Char('\\'));
                const int first = OptionNumber(fields.value(0));
                const int last = OptionNumber(fields.value(1));
                if (first < 1 || first > MaxSeparators || last < 1 || last > MaxSeparators)
                    throw LwError(9);
                groupStart[first - 1] = true;
                groupEnd[last - 1] = true;
                headings[k] = fields.value(2);
                auto* square = new QFrame(frameSelect);
                square->setFrameShape(QFrame::Box);
                square->setFrameShadow(QFrame::Plain);
                square->hide();
                shpSquare.push_back(square);
                auto* heading = new QLabel(frameSelect);
                heading->setTextFormat(Qt::PlainText);
                heading->setAutoFillBackground(true);
                heading->hide();
                lblGroupings.push_back(heading);
            }
        }

        step = 4;
        const double frameWidth = FrameWidthTwips();
        int size = 12;
        for (int i = 0; i < n; ++i) {
            const int from = separators[i + 1] + 1;  // 1-based start of the option's text
            QString text = Strng.mid(from - 1, separators[i + 2] - from);
            auto* button = new QPushButton(frameSelect);
            button->setFocusPolicy(Qt::StrongFocus);
            button->hide();
            connect(button, &QPushButton::clicked, this, [this, i] { ReactToUserClick(i); });
            cmdSelect.push_back(button);
            auto* label = new QLabel(frameSelect);
            label->setTextFormat(Qt::PlainText);
            label->setFont(SansFont(size));
            label->hide();
            lblSelect.push_back(label);

            const int amp = text.indexOf(QLatin1Char('&'));
            if (amp >= 0) {
                const QString key = text.mid(amp + 1, 1);
                button->setText(key);
                if (!key.isEmpty() && key.at(0).isDigit()) {
                    text.remove(QLatin1Char('&') + key + QLatin1String(". "), Qt::CaseInsensitive);
                    text.remove(QLatin1Char('&'));
                } else {
                    // The buddy makes the label underline its hot key instead of showing "&";
                    // the keys themselves are taken by the form before any shortcut.
                    label->setBuddy(button);
                }
            }
            label->setText(Displayed(text));
            while (AutoSizeTwips(label).width() >= frameWidth / 3 && size >= 9) {
                size -= 2;
                label->setFont(SansFont(size));
            }
        }
        optionFontSize_ = size;
        const QFont optionFont = SansFont(size);
        for (auto* label : lblSelect) label->setFont(optionFont);
        setFont(optionFont);
        const double h = std::round(PxToTwips(QFontMetricsF(optionFont).height()));

        step = 5;
        double W = 0;
        double indent = 0;
        for (int i = 0; i < n; ++i) {
            if (groupStart[i]) indent = 300;
            const double right = DesignedLabelLeft + AutoSizeTwips(lblSelect[i]).width();
            if (right > W) W = right + indent;
            if (groupEnd[i]) indent = 0;
        }
        if (W < MinWdth) W = MinWdth;

        step = 6;
        lblInstruct->setText(Displayed(prompt_));
        double promptHeight;
        if (W > 0) {
            promptHeight = PxToTwips(lblInstruct->heightForWidth(TwipsToPx(W)));
            SetTwipsGeometry(lblInstruct, 270, 225, W, promptHeight);
        } else {
            const QSizeF s = AutoSizeTwips(lblInstruct);
            promptHeight = s.height();
            SetTwipsGeometry(lblInstruct, 270, 225, s.width(), promptHeight);
        }
        const double frameTop = 225 + promptHeight + 200;

        step = 7;
        double y = 270;
        double x = 180;
        double groupTop = 0;
        int g = 0;
        for (int i = 0; i < n; ++i) {
            if (groupStart[i]) {
                groupTop = y;
                y += 330;
                x = 360;
                ++g;
            }
            SetTwipsGeometry(cmdSelect[i], x, y, ButtonSide, ButtonSide);
            cmdSelect[i]->show();
            const QSizeF labelSize = AutoSizeTwips(lblSelect[i]);
            SetTwipsGeometry(lblSelect[i], x + 405, y + (ButtonSide - h) / 2, labelSize.width(),
                             labelSize.height());
            lblSelect[i]->show();
            y = y + 500;
            if (groupEnd[i] && g >= 1 && g <= static_cast<int>(shpSquare.size())) {
                SetTwipsGeometry(shpSquare[g - 1], 180, groupTop + 90, W - 180, y - groupTop - 90);
                shpSquare[g - 1]->show();
                if (!headings[g].isEmpty()) {
                    QLabel* heading = lblGroupings[g - 1];
                    heading->setText(headings[g]);
                    const QSizeF s = AutoSizeTwips(heading);
                    SetTwipsGeometry(heading, 270, groupTop - 15, s.width(), s.height());
                    heading->show();
                    heading->raise();
                }
                y += 210;
                x = 180;
            }
        }

        step = 8;
        SetTwipsGeometry(frameSelect, 250, frameTop, W + 180, y);
        double dialogHeight = frameTop + y + 640;
        const double dialogWidth = W + 800;
        if (!chkDoNotShowAgainTag.isEmpty()) {
            SetTwipsGeometry(chkDoNotShowAgain, 150, frameTop + y + 300,
                             TwipsWidth(chkDoNotShowAgain), TwipsHeight(chkDoNotShowAgain));
            dialogHeight += 450;
            chkDoNotShowAgain->show();
        }
        setFixedSize(TwipsToPx(dialogWidth), TwipsToPx(dialogHeight));
        requestUsable_ = n > 0;
        return true;
    } catch (const LwError& e) {
        DoErrorMessage(e, QStringLiteral("frmOptions.Request"), step);
        return false;
    }
}

void frmOptions::ReactToUserClick(int Index) {
    if (!isVisible()) return;
    DisableEscape = 0;
    Result = static_cast<short>(Index + 1);
    hide();
}

void frmOptions::Timer1_Timer() {
    oneSecondPassed_ = true;
}

bool frmOptions::EscapeAllowed() const {
    // A request that failed or holds no option leaves nothing to pick: never trap the user.
    return DisableEscape == 0 || !requestUsable_;
}

void frmOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        Form_Activate();
    }
}

void frmOptions::Form_Activate() {
    keyReleased_ = false;
    oneSecondPassed_ = false;
    Timer1.start();
    if (DefaultOption > 0 && DefaultOption < static_cast<int>(cmdSelect.size()))
        cmdSelect[DefaultOption]->setFocus(Qt::OtherFocusReason);
    if (QtyOfMultiBeep > 0) {
        QPointer<frmOptions> self(this);
        QTimer::singleShot(0, this, [self] {
            for (int i = 0; self && i < self->QtyOfMultiBeep; ++i) {
                QApplication::beep();
                SleepX(2);
            }
        });
    }
}

void frmOptions::DoNotShowAgainClicked(bool checked) {
    if (!checked || chkDoNotShowAgainTag != TagPasswordRequired) return;
    const QString why = QStringLiteral(
        "The underlying option box was designed into the system to help you maintain important "
        "elements of operational integrity.\n\nIf you terminate any further showing, you'll "
        "be defeating those purposes.\n\nPlease enter a password only if you're certain this "
        "is what's wanted.");
    if (!AccessCheck(0, why)) chkDoNotShowAgain->setChecked(false);
}

bool frmOptions::HandleKeyDown(QKeyEvent* key) {
    const int code = key->key();
    if (code == Qt::Key_Escape) {
        if (prompt_.compare(SpecialEscapePrompt, Qt::CaseInsensitive) == 0 &&
            key->modifiers() == Qt::ShiftModifier) {
            Result = 1000;
            DisableEscape = 0;
            hide();
        } else if (EscapeAllowed()) {
            hide();
        }
        return true;
    }
    if (code == Qt::Key_Alt) {
        if (keyReleased_ && oneSecondPassed_) {
            MsgBox(QStringLiteral(
                       "No need to use the Alt  in this SelectOptions form.  You may "
                       "keyboard-strike solely the letter indicated.  Alternatively, you move the "
                       "Windows focus to the desired item and keyboard-strike Enter, or click with "
                       "your mouse.\n\n(Hint: In most any Tasklane context, if there's a "
                       "single-letter/key shortcut for something, and if the Windows focus is NOT "
                       "in a text box, you may keyboard-strike just that letter (i.e., no Alt- "
                       "needed) to access the function.)"),
                   vbOKOnly, QStringLiteral("Operational Hint . . ."));
        }
        return true;
    }
    QString typed;
    if ((code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9))
        typed = QChar(code);
    else
        typed = key->text();
    if (typed.size() != 1 || typed.at(0).isSpace()) return false;
    for (int i = 0; i < static_cast<int>(cmdSelect.size()); ++i) {
        const QString caption = cmdSelect[i]->text();
        if (!caption.isEmpty() && caption.compare(typed, Qt::CaseInsensitive) == 0) {
            ReactToUserClick(i);
            return true;
        }
    }
    return false;
}

bool frmOptions::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // No shortcut acts in this form: the keys are the form's own.
            event->accept();
            return true;
        case QEvent::KeyPress:
            if (HandleKeyDown(static_cast<QKeyEvent*>(event))) return true;
            break;
        case QEvent::KeyRelease:
            keyReleased_ = true;
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            for (int i = 0; i < static_cast<int>(lblSelect.size()); ++i) {
                if (watched == lblSelect[i]) {
                    ReactToUserClick(i);
                    return true;
                }
            }
            if (watched == frameSelect) {
                // A band 30 twips taller above and below each button, across the frame.
                const double y = PxToTwips(mouse->position().y());
                for (int i = 0; i < static_cast<int>(cmdSelect.size()); ++i) {
                    const double top = TwipsTop(cmdSelect[i]);
                    if (top - 30 < y && y < top + TwipsHeight(cmdSelect[i]) + 30)
                        ReactToUserClick(i);
                }
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void frmOptions::reject() {
    if (EscapeAllowed()) QDialog::reject();
}

void frmOptions::closeEvent(QCloseEvent* event) {
    if (!EscapeAllowed()) {
        event->ignore();
        MsgBox(QStringLiteral("Sorry, you must select from the provided options."));
        return;
    }
    QDialog::closeEvent(event);
}

// ---- SelectOption ---------------------------------------------------------------------------

short SelectOption(const QString& Strng, QWidget* OwnerForm, short DefaultChoice,
                   const QString& TitleText, short DisableEscape, const QString& Groupings,
                   QObject* AnchorControl, std::optional<double> TimesToShow,
                   const QString& SettingKey, short QtyOfMultiBeep, short MinWdth) {
    Q_UNUSED(AnchorControl);
    if (Hook()) return Hook()(Strng, TitleText);

    const QString app = QStringLiteral("Tasklane");
    const QString section = QStringLiteral("QtyOfTimesMessaged");
    double step = 1;
    try {
        auto dlg = std::make_unique<frmOptions>(OwnerForm ? OwnerForm->window() : nullptr);

        step = 2;
        if (TimesToShow) {
            if (SettingKey.isEmpty()) throw LwError(5);
            bool ok = false;
            double c = GetSetting(app, section, SettingKey).trimmed().toDouble(&ok);
            if (!ok) c = 0;
            if (c == -1) return -1;
            const double limit = *TimesToShow;
            if (limit > 0) {
                dlg->chkDoNotShowAgainTag = TagJustShow;
                if (c < limit) {
                    SaveSetting(app, section, SettingKey, QString::number(c + 1, 'g', 15));
                } else {
                    dlg->chkDoNotShowAgain->setChecked(true);
                }
            } else if (limit == 0) {
                dlg->chkDoNotShowAgainTag = TagJustShow;
            } else if (limit == -1) {
                dlg->chkDoNotShowAgainTag = TagPasswordRequired;
            }
        }
        dlg->MinWdth = MinWdth;
        dlg->Request(Strng, Groupings);
        dlg->DefaultOption = DefaultChoice - 1;
        dlg->DisableEscape = DisableEscape;
        dlg->QtyOfMultiBeep = QtyOfMultiBeep;
        if (!TitleText.isEmpty()) dlg->setWindowTitle(TitleText);

        step = 3;
        CenterFormOnFrame(dlg.get(), OwnerForm, 0);

        step = 5;
        dlg->exec();

        step = 6;
        const short result = dlg->Result;
        if (dlg->isVisible()) dlg->hide();
        QCoreApplication::processEvents();
        if (!dlg->chkDoNotShowAgainTag.isEmpty() && dlg->chkDoNotShowAgain->isChecked())
            SaveSetting(app, section, SettingKey, QStringLiteral("-1"));
        return result;
    } catch (const LwError& e) {
        DoErrorMessage(e, QStringLiteral("ModSharedItems.SelectOption"), step);
        return 0;
    }
}

}  // namespace lw
