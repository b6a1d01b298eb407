#include "frame/MDILookwise.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "LwBuildSettings.h"
#include "catalogue/MappedFile.h"
#include "catalogue/modLwInTl.h"
#include "catalogue/PriceRevision.h"
#include "frame/ModLookwise.h"
#include "frame/UpdateWiring.h"
#include "faultcodes/frmFaultCodes.h"
#include "lookup/frmPartsLookup.h"
#include "mail/frmEmailer.h"
#include "output/PartsListPrintout.h"
#include "reverse/ReverseLookup.h"
#include "platform/Prompt.h"
#include "platform/SystemFolders.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/ModSharedItems.h"
#include "shared/Twips.h"

// The toolbar icons live in this static library's resources, which need registering.
static void InitFrameResources() { Q_INIT_RESOURCE(frame); }

namespace lw {

namespace {
MDILookwise*& CurrentFrame() {
    static MDILookwise* frame = nullptr;
    return frame;
}

std::function<void(int)>& Ender() {
    static std::function<void(int)> ender = [](int code) { std::exit(code); };
    return ender;
}

// Every way of ending the program (Exit, the error reporter, the lookup window) ends here.
void InstallEnder() {
    SetEndProgramHook([] { Ender()(0); });
}

const QString kTerminate = QStringLiteral(
    "Lookwise cannot run properly until this problem is corrected, so will now terminate "
    "itself.");

struct ToolbarButton {
    int index;
    int left;  // twips
    const char* icon;
    const char* tip;
};

// Left to right as they sit on the toolbar; the index is the command each carries.
const ToolbarButton kButtons[] = {
    {0, 180, ":/frame/icons/print.svg",
     "Print (may also press Ctrl-P, Alt-P, or right-click on a displayed model -- Also, "
     "PrntScrn will print entire image)"},
    {1, 870, ":/frame/icons/faultcodes.svg", "Fault Codes Concordance (may also press Alt-F)"},
    {4, 1560, ":/frame/icons/reverse.svg",
     "Reverse Lookup (may also press Alt-R, or just Rt-clck on displayed part)"},
    {5, 2250, ":/frame/icons/update.svg", "Update Data Set"},
    {6, 2940, ":/frame/icons/mail.svg",
     "Email Feedback to Kelbrook (in particular, may be used to inform us about items Not "
     "Found; note that the system will attempt to detect the circumstances and partially "
     "compose your email accordingly)"},
    {2, 3630, ":/frame/icons/tips.svg", "Tip Sheet (may also press F1)"},
    {3, 4320, ":/frame/icons/about.svg", "About Lookwise (may also press Alt-I)"},
    {7, 5010, ":/frame/icons/exit.svg", "Exit Program (may also press Alt-F4)"},
};

constexpr int kToolbarHeight = 630;  // twips

// The first ordinary file of a folder: 1 found, 0 none (empty or absent), -1 the look failed
// (errorText then holds the system's words).
int FirstOrdinaryFile(const QString& folder, QString& errorText) {
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = opendir(native.constData());
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR) return 0;
        errorText = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    int found = 0;
    while (dirent* e = readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name == "." || name == "..") continue;
        if (QFileInfo(QDir(folder).filePath(name)).isFile()) {
            found = 1;
            break;
        }
    }
    closedir(dir);
    return found;
}
}  // namespace

MDILookwise* Frame() { return CurrentFrame(); }

void MDILookwise::SetProgramEnder(std::function<void(int)> ender) {
    Ender() = ender ? std::move(ender) : [](int code) { std::exit(code); };
    InstallEnder();
}

void MDILookwise::EndProgram(int code) { Ender()(code); }

MDILookwise::MDILookwise() {
    InitFrameResources();
    CurrentFrame() = this;
    InstallEnder();
    setObjectName("MDILookwise");
    setWindowTitle(frameCaption_);
    resize(TwipsToPx(11880), TwipsToPx(8595));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbarArea_ = new QWidget(central);
    toolbarArea_->setObjectName("toolbar");
    toolbarArea_->setFixedHeight(TwipsToPx(kToolbarHeight));
    layout->addWidget(toolbarArea_);
    mdiArea_ = new QMdiArea(central);
    mdiArea_->setBackground(palette().brush(QPalette::Dark));
    // Other windows open over the lookup window and keep their own size.
    mdiArea_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    // The fitting sizes the lookup window for this area; all that can reach past it is the
    // blank margin below the panes, which is no reason for scroll bars.
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(mdiArea_, 1);
    setCentralWidget(central);
    BuildToolbar();
    StartPrintScreenWatcher();
}

MDILookwise::~MDILookwise() {
    if (CurrentFrame() == this) CurrentFrame() = nullptr;
}

void MDILookwise::BuildToolbar() {
    for (const auto& b : kButtons) {
        auto* button = new QToolButton(toolbarArea_);
        button->setObjectName(QStringLiteral("cmdBarBttn%1").arg(b.index));
        button->setIcon(QIcon(QString::fromLatin1(b.icon)));
        button->setIconSize(QSize(TwipsToPx(555) - 10, TwipsToPx(510) - 8));
        button->setToolTip(QString::fromUtf8(b.tip));
        button->setAutoRaise(false);
        SetTwipsGeometry(button, b.left, 45, 555, 510);
        button->setEnabled(b.index == 3);  // About works before start-up finishes
        const int index = b.index;
        connect(button, &QToolButton::clicked, this, [this, index] { ToolbarClick(index); });
        cmdBarBttn[static_cast<size_t>(b.index)] = button;
    }
    pctTip = new QWidget(toolbarArea_);
    pctTip->setObjectName("pctTip");
    SetTwipsGeometry(pctTip, 5715, 90, 3705, 420);
    lblTip = new QLabel(pctTip);
    lblTip->setObjectName("lblTip");
    lblTip->setAlignment(Qt::AlignCenter);
    SetTwipsGeometry(lblTip, 90, 0, 3525, 420);
}

void MDILookwise::ToolbarClick(int index) {
    if (index == 7) {
        EndProgram(0);  // Exit ends at once, whatever is running
        return;
    }
    if (lookup_) lookup_->cmdBarBttn[index]->click();
}

QMdiSubWindow* MDILookwise::AddChild(QWidget* form) {
    QMdiSubWindow* sub = mdiArea_->addSubWindow(
        form, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    sub->setWindowIcon(QIcon(":/frame/icons/tips.svg"));
    sub->adjustSize();
    sub->setFixedSize(sub->sizeHint());
    return sub;
}

void MDILookwise::ShowFaultCodes() {
    // One window at a time: a second request brings the open one forward.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
        if (qobject_cast<frmFaultCodes*>(sub->widget())) {
            mdiArea_->setActiveSubWindow(sub);
            sub->raise();
            return;
        }
    }
    auto* form = new frmFaultCodes();
    QMdiSubWindow* sub = AddChild(form);
    const QRect lookupTwips(static_cast<int>(PxToTwips(lookupSub_->x())),
                            static_cast<int>(PxToTwips(lookupSub_->y())),
                            static_cast<int>(PxToTwips(lookupSub_->width())),
                            static_cast<int>(PxToTwips(lookupSub_->height())));
    const QPoint at = frmFaultCodes::PlacementFor(
        lookupTwips, static_cast<int>(PxToTwips(sub->width())),
        static_cast<int>(PxToTwips(sub->height())),
        static_cast<int>(TwipsHeight(lookup_->txtModel)));
    sub->move(TwipsToPx(at.x()), TwipsToPx(at.y()));
    sub->show();
    mdiArea_->setActiveSubWindow(sub);
    sub->raise();
}

void MDILookwise::ShowTip(const QString& text) {
    lblTip->setText(text);
    // A hint longer than the designed area widens it (never narrower than designed), kept
    // centred and clear of the Exit button as the fitting places it.
    const double needed = PxToTwips(lblTip->fontMetrics().horizontalAdvance(text)) + 240;
    const double width = std::max(3705.0, needed);
    if (width != TwipsWidth(pctTip)) {
        SetTwipsWidth(pctTip, width);
        SetTwipsWidth(lblTip, width - 180);
        PlaceTipArea();
    }
}

void MDILookwise::PlaceTipArea() {
    double tipLeft = (Ctx().FrameWdth - TwipsWidth(pctTip)) / 2;
    const short exitRight =
        static_cast<short>(TwipsLeft(cmdBarBttn[7]) + TwipsWidth(cmdBarBttn[7]));
    if (tipLeft < exitRight + 300) tipLeft = exitRight + 300;
    SetTwipsLeft(pctTip, tipLeft);
}

void MDILookwise::FrameKeyHook(int KeyCode, int /*Shift*/, bool OwnCode) {
    if (OwnCode && KeyCode == MinimiseFrameCode) showMinimized();
}

frmPartsLookup* MDILookwise::PartsLookup() {
    if (!lookup_) {
        lookup_ = new frmPartsLookup();
        lookup_->ParentForm = this;
        lookup_->Hooks.EndProgram = [] { EndProgram(0); };
        lookup_->Hooks.Commands[1] = [this] { ShowFaultCodes(); };
        lookup_->Hooks.TakeEmailRequest = [](QString& to, const QString& subject,
                                             const QString& text, bool show) {
            return TakeEmailRequest(to, subject, text, show);
        };
        WireReverseLookup(*lookup_, [this](QWidget* form) { return AddChild(form); });
        WirePrinting(*lookup_);
        WireUpdating(*this, *lookup_);
        lookupSub_ = mdiArea_->addSubWindow(lookup_, Qt::FramelessWindowHint);
        lookupSub_->setObjectName("frmPartsLookupSub");
        connect(lookup_, &QWidget::windowTitleChanged, this, [this] { UpdateTitle(); });
        lookup_->Form_Load();
    }
    return lookup_;
}

void MDILookwise::UpdateTitle() {
    if (lookup_ && lookup_->isVisible())
        setWindowTitle(frameCaption_ + " - [" + lookup_->windowTitle() + "]");
    else
        setWindowTitle(frameCaption_);
}

void MDILookwise::Terminate(const QString& message, int icon) {
    MsgBox(message, vbOKOnly | icon);
    MsgBox(kTerminate, vbOKOnly, QStringLiteral("Sorry"));
    hide();
}

bool MDILookwise::Form_Load() {
    StartupContext& c = Ctx();
    double step = 0;
    try {
        // Step 0.5: metrics, the maximised frame, the operative folder.
        step = 0.5;
        c.DlgBrdrHght = WindowMetricsDlgBrdrHght(this);
        move(0, 0);
        // Without a window manager a maximise request is not carried out: take the screen's
        // working area ourselves first, so the frame fills it either way.
        if (const QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen())
            setGeometry(scr->availableGeometry());
        showMaximized();
        QCoreApplication::processEvents();
        c.FrameWdth = static_cast<int>(std::lround(PxToTwips(width())));
        c.FrameHght = static_cast<int>(std::lround(PxToTwips(height())));
        lblTip->clear();
        c.OprtvAppPath = OperativeFolderFor(ExecutableFolder());

        QString lookError;
        switch (FirstOrdinaryFile(c.OprtvAppPath, lookError)) {
            case 0:
                Terminate("There's something wrong with the setup.  We're showing a OprtvAppPath of '" +
                              c.OprtvAppPath +
                              "', yet nothing appears to be there.  Please contact Kelbrook for "
                              "assistance in correcting",
                          0);
                return false;
            case -1:
                Terminate("There's something wrong with the setup.  On simply attempting to look "
                          "into the OprtvAppPath of '" +
                              c.OprtvAppPath + "', the system triggered a '" + lookError +
                              "' error.  Please inform Kelbrook",
                          0);
                return false;
            default: break;
        }

        step = 1;
        SetContextPaths(c.OprtvAppPath);
        SharedPaths() = SharedProgramPaths{c.OprtvAppPath, c.PrgrmPath, QString()};
        SetCataloguePaths(c.ModelsPath.toStdString(), c.PartsPath.toStdString());

        step = 2;
        bool missing = false;
        for (QString* path : {&c.BrandsPath, &c.TypesPath, &c.PartsPath, &c.ModelsPath}) {
            const QString found = FindFileNoCase(c.OprtvAppPath, QFileInfo(*path).fileName());
            if (found.isEmpty())
                missing = true;
            else
                *path = found;
        }
        if (missing) {
            Terminate(QStringLiteral("You're missing one or more of the underlying data files.  "
                                     "Please contact Kelbrook for assistance in correcting (%1, %2).")
                          .arg(QString::fromUtf8(lwbuild::MakerWebHost),
                               QString::fromUtf8(lwbuild::MakerPhone)),
                      vbExclamation);
            return false;
        }
        // A FIFO, device or socket at a catalogue name would hang the first read of it.
        for (const QString* path : {&c.BrandsPath, &c.TypesPath, &c.PartsPath, &c.ModelsPath}) {
            FileProblem problem;
            const int fd = OpenRegularFile(QFile::encodeName(*path).toStdString(), problem);
            if (fd >= 0) {
                ::close(fd);
                continue;
            }
            if (!problem.NotRegular) continue;  // other failures are told when the file is read
            Terminate(QStringLiteral("One of the underlying data files is not an ordinary file: '%1' %2.  "
                                     "Please contact Kelbrook for assistance in correcting (%3, %4).")
                          .arg(*path, QString::fromStdString(problem.Reason),
                               QString::fromUtf8(lwbuild::MakerWebHost),
                               QString::fromUtf8(lwbuild::MakerPhone)),
                      vbExclamation);
            return false;
        }
        SetCataloguePaths(c.ModelsPath.toStdString(), c.PartsPath.toStdString());
        // What a price revision killed part-way left beside Parts.
        RemoveStaleRevisionFiles(c.PartsPath.toStdString());
        {
            LookupValues& v = LookupValuesOf();
            v.OprtvAppPath = c.OprtvAppPath;
            v.BrandsPath = c.BrandsPath;
            v.TypesPath = c.TypesPath;
            v.DstrbtrPrcPath = c.DstrbtrPrcPath;
            v.ProgramFolder = ExecutableFolder();
            v.DevelopmentFolder = QString::fromUtf8(lwbuild::DevFolder);
        }

        step = 2.1;
        DoSizing();

        step = 12;
        // Day precision: the time of day is dropped, as the "m/d/yy" round trip did.
        c.DataDate = QFileInfo(c.ModelsPath).lastModified().date();
        PartsLookup()->SetPriceRevisionDate();

        step = 13;
        if (QFileInfo(c.PartsPath).lastModified().date().toString("MM/dd/yy") == "10/07/00")
            frameCaption_ = QStringLiteral("Lookwise (demo version, limited data)");
        lookupSub_->show();
        lookup_->show();
        lookup_->activateWindow();
        for (int i : {0, 1, 2, 4, 5, 6, 7}) cmdBarBttn[static_cast<size_t>(i)]->setEnabled(true);
        StartupDone = true;
        wasNormal_ = !isMaximized() && !isFullScreen() && !isMinimized();
        UpdateTitle();

        step = 14;
        c.WinSysPath = ComponentsFolder() + "/";
        SharedPaths() = SharedProgramPaths{c.OprtvAppPath, c.PrgrmPath, c.WinSysPath};

        step = 14.2;
        if (!CheckComponent(QStringLiteral("MSMAPI32.OCX"),
                            QStringLiteral(
                                "This version of Lookwise can send KelBrook emails regarding any "
                                "errors that may arise.  However, for this feature to work, it "
                                "requires a new, underlying Windows support file (called "
                                "'MSMAPI32.OCX').  That file should have been installed with the "
                                "same update that installed this version of Lookwise, and should "
                                "now be found at '%1', from whence the system would copy it to "
                                "your Windows System folder.  However, the file is not there.  "
                                "Please contact Kelbrook for assistance.")))
            return true;

        step = 14.3;
        CheckComponent(QStringLiteral("Keysta32.OCX"),
                       QStringLiteral(
                           "This version of Lookwise can automatically set your capslock as "
                           "needed for specific instances.  However, for this feature to work, "
                           "it requires a new, underlying Windows support file (called "
                           "'Keysta32.OCX').  That file should have been installed with the same "
                           "update that installed this version of Lookwise, and should now be "
                           "found at '%1', from whence the system would copy it to your Windows "
                           "System folder.  However, the file is not there.  Please contact "
                           "Kelbrook for assistance."));
        return true;
    } catch (const LwError& e) {
        Terminate(QStringLiteral("Encountered error # %1 (%2) while at step %3 in the "
                                 "MDILookwise.MDIForm_Load procedure.  Please inform Kelbrook so "
                                 "they may take steps to correct.")
                      .arg(e.Number())
                      .arg(e.Description(), StepText(step)),
                  0);
    } catch (const std::bad_alloc&) {
        Terminate(QStringLiteral("Encountered error # 7 (%1) while at step %2 in the "
                                 "MDILookwise.MDIForm_Load procedure.  Please inform Kelbrook so "
                                 "they may take steps to correct.")
                      .arg(ClassicErrorText(7), StepText(step)),
                  0);
    }
    return false;
}

// True when the component is in place (already there or copied); false after telling the
// user it is in neither folder. A failed copy is an error of start-up.
bool MDILookwise::CheckComponent(const QString& name, const QString& messageAfterPath) {
    const StartupContext& c = Ctx();
    if (!FindFileNoCase(c.WinSysPath, name).isEmpty()) return true;
    const QString source = FindFileNoCase(c.OprtvAppPath, name);
    if (source.isEmpty()) {
        MsgBox(messageAfterPath.arg(c.OprtvAppPath + name));
        return false;
    }
    const QString target = c.WinSysPath + name;
    QFile::remove(target + ".part");
    QFile in(source);
    if (!QFile::copy(source, target + ".part") || !QFile::rename(target + ".part", target)) {
        QFile::remove(target + ".part");
        QFileInfo dir(c.WinSysPath);
        throw LwError(dir.isWritable() ? 75 : 70, QString(), QStringLiteral("MDILookwise"));
    }
    QCoreApplication::processEvents();
    return true;
}

void MDILookwise::closeEvent(QCloseEvent* e) {
    // Closing always proceeds: the child windows go with the frame and the program ends.
    e->accept();
    if (lookup_) lookup_->close();
    QMainWindow::closeEvent(e);
}

void MDILookwise::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    FrameResized();
}

void MDILookwise::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) FrameResized();
}

// A maximise or restore arrives as a state change and a resize, a drag as many resizes: the
// fitting runs once for what they add up to.
void MDILookwise::FrameResized() {
    if (!StartupDone || resizePending_) return;
    resizePending_ = true;
    QTimer::singleShot(0, this, [this] {
        resizePending_ = false;
        MDIForm_Resize();
    });
}

void MDILookwise::MDIForm_Resize() {
    StartupContext& c = Ctx();
    sizingStep_ = 0;
    try {
        const bool normal = !isMinimized() && !isMaximized() && !isFullScreen();
        if (isMinimized()) {
            // sizes stay as they were
        } else if (!normal) {
            c.FrameWdth = static_cast<int>(std::lround(PxToTwips(width())));
            c.FrameHght = static_cast<int>(std::lround(PxToTwips(height())));
        } else {
            c.FrameWdth = 12000;
            c.FrameHght = 9000;
            // Restored, the frame takes the size the lookup window is then fitted to, so the
            // window is neither cut off nor lost in a frame left at the screen's size. Only on
            // the way into the restored state: a frame the user drags stays as dragged.
            const QSize designed(TwipsToPx(c.FrameWdth), TwipsToPx(c.FrameHght));
            if (!wasNormal_ && size() != designed) {
                wasNormal_ = true;
                resize(designed);  // its resize comes back here and fits
                return;
            }
        }
        if (!isMinimized()) wasNormal_ = normal;
        DoSizing();
    } catch (const std::exception& e) {
        DoErrorMessage(ToLwError(e), QStringLiteral("MDILookwise.DoSizing"), sizingStep_);
    }
}

void CenterForm(QWidget* form, QWidget* parent, short extraTop) {
    const StartupContext& c = Ctx();
    const bool formIsMdiChild = qobject_cast<QMdiSubWindow*>(form->parentWidget()) != nullptr;
    QWidget* placed = formIsMdiChild ? form->parentWidget() : form;
    const double w = PxToTwips(placed->width());
    const double h = PxToTwips(placed->height());
    double left = 0;
    double top = 0;
    if (!parent) {
        double originLeft = 0, originTop = 0, reserve = 0;
        if (formIsMdiChild) {
            reserve = 1040;
        } else {
            for (QWidget* tl : QApplication::topLevelWidgets()) {
                if (tl->objectName() == "frmStartup") {
                    originLeft = static_cast<short>(PxToTwips(tl->x()));
                    originTop = static_cast<short>(PxToTwips(tl->y()));
                    break;
                }
            }
        }
        left = (c.FrameWdth - w) / 2 + originLeft;
        top = (c.FrameHght - reserve - h) / 2 + originTop + extraTop;
    } else if ((parent->objectName() == "MDILookwise" || parent->objectName() == "frmMDIMenu") &&
               !formIsMdiChild) {
        const QRect screen = (parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())
                                 ->geometry();
        left = (PxToTwips(screen.width()) - w) / 2;
        top = (PxToTwips(screen.height()) - h) / 2;
    } else {
        const bool parentIsMdiChild =
            qobject_cast<QMdiSubWindow*>(parent->parentWidget()) != nullptr;
        QWidget* parentPlaced = parentIsMdiChild ? parent->parentWidget() : parent;
        const double reserve = (!formIsMdiChild && parentIsMdiChild) ? 1040 : 0;
        left = (PxToTwips(parentPlaced->width()) - w) / 2 + PxToTwips(parentPlaced->x());
        top = (PxToTwips(parentPlaced->height()) - h) / 2 + PxToTwips(parentPlaced->y()) +
              reserve + extraTop;
    }
    placed->move(TwipsToPx(left), TwipsToPx(top));
}

}  // namespace lw

namespace lw {

namespace {
// Rounds to the nearest whole number, halves to even, as the classic integer conversion did.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

int MDILookwise::SlctFontSize() const {
    const double p = Ctx().FrameWdth / 15.0;
    if (p >= 1600) return 14;
    if (p >= 1152) return 12;
    if (p >= 960) return 10;
    if (p > 640) return 8;
    return static_cast<int>(TwipsWidth(lookup_->pctModels) / 667.3);
}

void MDILookwise::DoSizing() {
    const StartupContext& c = Ctx();
    {
        LookupValues& v = LookupValuesOf();
        v.FrameWdth = c.FrameWdth;
        v.FrameHght = c.FrameHght;
    }
    frmPartsLookup* f = PartsLookup();
    sizingStep_ = 1;
    // 1-2: what the panes may take, and the window's width.
    // A 16-bit number of twips; a screen taller than that could hold is held at its limit
    // rather than wrapped round to a negative height.
    const short available = static_cast<short>(std::clamp(c.FrameHght - 1400, -32768, 32767));
    sizingStep_ = 2;
    const double lookupWidth = c.FrameWdth - 60;
    PlaceLookupWindow(15, 0, lookupWidth, TwipsHeight(f));

    // 3-4: models take a little less than half; parts the rest.
    sizingStep_ = 3;
    const double modelsWidth = (lookupWidth - 180) / 2.3 + 60;
    const double partsWidth = lookupWidth - modelsWidth - 75;
    SetTwipsWidth(f->pctModels, modelsWidth);
    SetTwipsWidth(f->pctParts, partsWidth);
    SetTwipsLeft(f->pctParts, modelsWidth);
    SetTwipsWidth(f->txtModel, modelsWidth);
    SetTwipsLeft(f->txtModel, -15);
    SetTwipsLeft(f->pctModels, TwipsLeft(f->txtModel));
    SetTwipsWidth(f->txtPart, partsWidth);
    SetTwipsLeft(f->txtPart, TwipsLeft(f->pctParts));
    SetTwipsWidth(f->pctShowModel, modelsWidth);
    SetTwipsWidth(f->pctShowPart, partsWidth);

    // 5: the "type here" hints sit at the right end of their boxes.
    SetTwipsLeft(f->pctShowWhere[0],
                 TwipsWidth(f->txtModel) - TwipsWidth(f->pctShowWhere[0]) - 30);
    SetTwipsLeft(f->pctShowWhere[1], TwipsWidth(f->txtPart) + TwipsLeft(f->txtPart) -
                                         TwipsWidth(f->pctShowWhere[1]) - 30);

    // 6: the tip area stays centred but clear of the Exit button.
    sizingStep_ = 6;
    PlaceTipArea();

    // 7-8: fonts by screen width; empty panes.
    sizingStep_ = 7;
    const int s = SlctFontSize();
    f->pctModels->SetFontSize(s);
    f->pctParts->SetFontSize(s);
    f->pctShowModel->SetFontSize(s);
    f->pctShowPart->SetFontSize(s);
    for (QLineEdit* box : {f->txtModel, f->txtPart}) {
        QFont font = box->font();
        font.setPointSizeF(s + 2);
        box->setFont(font);
    }
    f->pctModels->Cls();
    f->pctParts->Cls();
    f->pctShowModel->hide();
    f->pctShowPart->hide();

    // 9: the row probe: how many lines of this font fit the available height.
    sizingStep_ = 9;
    int written = 0;
    bool passed = false;
    for (int i = 1; i <= 50; ++i) {
        f->pctModels->Print(QStringLiteral("HEY"), true);
        ++written;
        if (f->pctModels->CurrentY() > available) {
            passed = true;
            break;
        }
    }
    f->RowQty = passed ? written - 1 : 50;
    f->LnHght = RoundHalfEven(f->pctModels->CurrentY() / written);
    f->pctModels->Cls();

    // 10: each box as low as its font allows.
    sizingStep_ = 10;
    for (QLineEdit* box : {f->txtModel, f->txtPart}) {
        SetTwipsTop(box, 0);
        SetTwipsHeight(box, 2000);
        SetTwipsHeight(box, std::max(15.0, PxToTwips(box->minimumSizeHint().height())));
    }

    // 11-14: panes of RowQty rows; the window around them; the bands; the hints centred.
    sizingStep_ = 11;
    const double paneHeight = f->LnHght / 2.5 + static_cast<double>(f->LnHght) * f->RowQty;
    SetTwipsTop(f->pctModels, TwipsHeight(f->txtModel) + 15);
    SetTwipsHeight(f->pctModels, paneHeight);
    SetTwipsTop(f->pctParts, TwipsHeight(f->txtPart) + 15);
    SetTwipsHeight(f->pctParts, TwipsHeight(f->pctModels));
    sizingStep_ = 12;
    PlaceLookupWindow(15, 0, lookupWidth,
                      TwipsHeight(f->txtModel) + TwipsHeight(f->pctModels) + 540);
    SetTwipsHeight(f->pctShowModel, (TwipsHeight(f->pctModels) - 90) / 40 + 45);
    SetTwipsHeight(f->pctShowPart, (TwipsHeight(f->pctParts) - 90) / 40 + 45);
    SetTwipsTop(f->pctShowWhere[0],
                (TwipsHeight(f->txtModel) - TwipsHeight(f->pctShowWhere[0])) / 2);
    SetTwipsTop(f->pctShowWhere[1],
                (TwipsHeight(f->txtPart) - TwipsHeight(f->pctShowWhere[1])) / 2);

    // 15-16
    sizingStep_ = 15;
    if (f->RowQty < 38 && !reminderUnusable_) {
        try {
            ScreenReminder();
        } catch (const LwError& e) {
            // A counter that cannot be read or kept must not cost the user the program or the
            // fitting: it is reported once, and the reminders stop for this session.
            reminderUnusable_ = true;
            DoErrorMessage(e, QStringLiteral("MDILookwise.DoSizing"), 15, QString(), QString(),
                           false, false, QStringLiteral("ScrnMsgCnt"));
        }
    }
    sizingStep_ = 16;
    f->ParentForm = this;
    if (f->isVisible()) {
        f->SetTabPositions();
        f->Form_Paint();
    }
}

// The lookup window, placed and sized in twips inside the frame's window area. It is hosted
// by a frameless child window, which takes exactly that place.
void MDILookwise::PlaceLookupWindow(double left, double top, double width, double height) {
    frmPartsLookup* f = PartsLookup();
    SetTwipsGeometry(f, left, top, width, height);
    if (!lookupSub_) return;
    if (lookupSub_->isMaximized()) lookupSub_->showNormal();
    lookupSub_->setGeometry(f->geometry());
    f->setGeometry(lookupSub_->contentsRect());
}

void MDILookwise::ScreenReminder() {
    const StartupContext& c = Ctx();
    const int rows = lookup_->RowQty;
    int counter = 0;
    const QFileInfo info(c.ScrnMsgCntPath);
    if (info.exists()) {
        // Only an ordinary file is read: a folder or a pipe of that name is an error, never a
        // wait. A count is a few digits; more than that is no count.
        if (!info.isFile()) throw LwError(75, QString(), c.ScrnMsgCntPath);
        QFile file(c.ScrnMsgCntPath);
        if (!file.open(QIODevice::ReadOnly)) throw ErrorFromFile(file, c.ScrnMsgCntPath);
        const QByteArray text = file.read(64);
        if (file.error() != QFileDevice::NoError) throw ErrorFromFile(file, c.ScrnMsgCntPath);
        bool ok = false;
        counter = QString::fromLatin1(text).trimmed().toInt(&ok);
        if (!ok) throw LwError(13, QString(), c.ScrnMsgCntPath);  // no number: type mismatch
    }
    const int n = counter + 1;
    const QString title = n < 5 ? QStringLiteral("Screen Setting Issues (%1 of 5 reminders)").arg(n)
                                : QStringLiteral("Screen Setting Issues (Last Reminder)");
    if (n >= 6) return;
    // The advice is for a maximised frame that a taskbar or panel keeps from the screen's
    // full height: the working area is shorter than the screen, and so is the frame with its
    // title bar and borders. (Its inside is always shorter than the screen under a window
    // manager, taskbar or not.)
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const bool taskbar = screen && isMaximized() &&
                         screen->availableGeometry().height() < screen->geometry().height() &&
                         frameGeometry().height() < screen->geometry().height();
    if (taskbar)
        MsgBox(QStringLiteral(
                   "On checking for useable screen area, it appears the available vertical space "
                   "is less than it could be.  This is probably because your Windows Taskbar is "
                   "needlessly consuming a portion of the screen space.  May we suggest you "
                   "change this.  To do so, please follow these steps:\n\n1.  Right-click in any "
                   "empty area on the Windows TaskBar;\n2.  In the little menu-list which then "
                   "appears, select 'Properties';\n3.  Under the 'Taskbar Options' tab, check "
                   "these options:\n\n          'Always on Top'; and\n          'Auto-Hide;'\n\n4."
                   "  Finally, click on 'Okay.'\n\nWith these settings, you'll find the Taskbar "
                   "disappears, below the bottom of the screen, when not needed.  When you want "
                   "to use it, simply drag your mouse pointer to the bottom of the screen and "
                   "you'll see it pops up for you.  This way you have best of both worlds: easy "
                   "Taskbar access when needed, and full-screen use otherwise."),
               vbOKOnly, title);
    MsgBox(QStringLiteral(
               "Please note that in this Windows configuration, you may occasionally be unable to "
               "view all the parts as listed for a given model.  The underlying data allows as "
               "many 38 such listings, and in this configuration there's space to display only "
               "%1.  Though this will seldom have an impact (most models list fewer than 38 parts "
               "anyway), just be aware that for those few models that actually fill-out the "
               "list, you won't be able to see the last %2 items.\n\nIn potential solution, may "
               "we suggest that you%3 reset your Windows 'screen resolution' to a higher value.")
               .arg(rows)
               .arg(38 - rows)
               .arg(taskbar ? QStringLiteral(" either get the Windows Taskbar out of the way (as "
                                             "previously suggested), and/or that you")
                            : QString()),
           vbOKOnly, title);
    // Replaced whole where the folder allows, so a crash never leaves half a count.
    QSaveFile out(c.ScrnMsgCntPath);
    out.setDirectWriteFallback(true);
    const QByteArray line = QByteArray::number(n) + "\r\n";
    if (!out.open(QIODevice::WriteOnly) || out.write(line) != line.size() || !out.commit())
        throw ErrorFromFile(out, c.ScrnMsgCntPath);
}

}  // namespace lw
