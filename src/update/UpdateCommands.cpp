/*
 * Carries out the lookup window's update commands. The reminder tick gathers settings, context and
 * clock into ReminderFacts, asks the prompts that ReminderRules produces through MsgBox, and runs
 * each accepted action through InternetUpdater or a Link hook. Each Link hook is tested before it
 * is called, so an unset hook just skips its step. Exceptions become LwError and go to
 * DoErrorMessage instead of propagating. The About window is held in one static QPointer, and a
 * new one is made only after the old one has been destroyed.
 */
#include "update/UpdateCommands.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <exception>

#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shared/ErrorReporter.h"
#include "shared/LwError.h"
#include "shared/StartupContext.h"
#include "shared/Twips.h"
#include "shared/UpdateValues.h"
#include "update/ClassicDates.h"
#include "update/ReminderRules.h"
#include "update/UpdateLink.h"
#include "update/UpdateSettings.h"
#include "update/UpdateSites.h"
#include "update/frmAboutLW.h"
#include "update/frmInternetUpdater.h"

namespace lw {

namespace {

// An LwError keeps its own number; an allocation failure becomes 7, and any other exception
// becomes 51 with its what() text.
LwError AsLwError(const std::exception& e) {
    if (auto* lwe = dynamic_cast<const LwError*>(&e)) return *lwe;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return LwError(7);
    return LwError(51, QString::fromLocal8Bit(e.what()));
}

QPointer<frmAboutLW>& OpenAbout() {
    static QPointer<frmAboutLW> form;
    return form;
}

// Asks one of the tick's questions; true on OK.
bool Ask(const ReminderPrompt& p) {
    return MsgBox(p.text, vbOKCancel, p.title) == vbOK;
}

// Every action other than RevisePrices presses the update button, if the lookup window supplied
// that hook.
void Act(ReminderAction action) {
    if (action == ReminderAction::RevisePrices)
        InternetUpdater().RevisePricesPerDistributorFile();
    else if (Link().PressUpdateButton)
        Link().PressUpdateButton();
}

}  // namespace

void SetPriceRevisionDate() {
    const QString& path = Ctx().DstrbtrPrcPath;
    const QFileInfo info(path);
    UpdateValues& u = UpdateValuesOf();
    // Written as m/d/yy: a file last modified on 3/5/2026 gives 3/5/26.
    if (!path.isEmpty() && info.exists())
        u.PriceRevisionDate = MdyyDate(info.lastModified().date());
    else
        u.PriceRevisionDate = QStringLiteral("[no file present]");
}

void Timer1_Timer() {
    // The tick's questions are modal and the timer keeps running under them: a tick while
    // one of them is open must not stack another.
    static bool running = false;
    if (running) return;
    running = true;
    // Clears running on every exit, the early returns and a caught throw alike.
    struct Done {
        ~Done() { running = false; }
    } done;
    try {
        UpdateValues& u = UpdateValuesOf();
        // With no update basis the tick stops its own timer and asks nothing.
        if (!u.UserUpdateBasis) {
            if (Link().SetReminderTimer) Link().SetReminderTimer(false);
            return;
        }
        SetPriceRevisionDate();
        ReminderFacts f;
        f.PriceRevisionDate = u.PriceRevisionDate;
        f.DateOfLastReminder = settings::Main(settings::DateOfLastReminder, QStringLiteral("n/a"));
        // With the 1/1/00 default, any price file dated after 1/1/2000 counts as unapplied.
        f.DtOfPrcRvsnsFlLstInsrtd = settings::Main(settings::DtOfPrcRvsnsFlLstInsrtd, QStringLiteral("1/1/00"));
        f.DataDate = Ctx().DataDate;
        f.PricePath = Ctx().DstrbtrPrcPath;
        f.Now = Now();
        f.MakerHost = MakerHostName();
        f.DistributorHost = DistributorHostName();
        f.PriceSourceName = u.PriceSourceName;

        // Both prompts are judged from the same facts before either is asked, so acting on the
        // first cannot withdraw the second.
        const auto unapplied = UnappliedPriceFilePrompt(f);
        const auto oldData = OldDataPrompt(f);
        if (unapplied && Ask(*unapplied)) Act(unapplied->onOk);
        if (oldData && Ask(*oldData)) Act(oldData->onOk);

        // A revision just run may have read the price source afresh.
        f.PriceSourceName = u.PriceSourceName;
        const PriceReminder price = PriceReminderFor(f);
        if (!price.due) return;
        // The reminder date moves on before the question is asked, so a Cancel still waits two day
        // boundaries before the next reminder.
        settings::SaveMain(settings::DateOfLastReminder, GeneralDate(Now()));
        if (price.prompt && Ask(*price.prompt)) Act(price.prompt->onOk);
    } catch (const std::exception& e) {
        DoErrorMessage(AsLwError(e), QStringLiteral("frmPartsLookup.Timer1_Timer"));
    }
}

void ManageUpdate() {
    try {
        if (Link().CtrlHeld && Link().CtrlHeld())
            InternetUpdater().RevisePricesPerDistributorFile();
        else
            InternetUpdater().ManageUpdateRequestLW();
    } catch (const std::exception& e) {
        DoErrorMessage(AsLwError(e), QStringLiteral("frmPartsLookup.ManageUpdate"), 3);
    }
}

frmAboutLW* AboutWindow() { return OpenAbout(); }

frmAboutLW* ShowAboutWindow(bool overLookup) {
    QPointer<frmAboutLW>& open = OpenAbout();
    // The initial position from LoadPlacement is applied only when the window is created,
    // converting between pixels and twips; later calls move it only when overLookup asks.
    if (!open) {
        open = new frmAboutLW();
        QObject::connect(open, &frmAboutLW::Unloaded, [] {
            if (Link().RedrawLookup) Link().RedrawLookup();
        });
        QWidget* placed = open;
        if (Link().HostChild) {
            // When the host puts the form in an MDI sub-window, that frame is the widget that is
            // measured and moved.
            if (QMdiSubWindow* sub = Link().HostChild(open)) placed = sub;
        }
        const StartupContext& c = Ctx();
        const QPoint at = frmAboutLW::LoadPlacement(
            c.FrameWdth, c.FrameHght, static_cast<int>(PxToTwips(placed->width())),
            static_cast<int>(PxToTwips(placed->height())));
        placed->move(TwipsToPx(at.x()), TwipsToPx(at.y()));
    }
    QWidget* placed = open;
    // On later calls the sub-window frame is found again through the form's parent widget.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) placed = sub;
    if (overLookup && Link().LookupGeometry) {
        const QRect lookup = Link().LookupGeometry();
        // Centres over the lookup window: a 400-wide window over a lookup at x 100 with width 800
        // lands at 100 + (800 - 400) / 2 = 300.
        placed->move(lookup.x() + (lookup.width() - placed->width()) / 2,
                     lookup.y() + (lookup.height() - placed->height()) / 2);
    }
    placed->show();
    placed->raise();
    // A sub-window is activated inside its MDI area; a top-level window is activated with
    // activateWindow.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(placed)) {
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    } else {
        placed->activateWindow();
    }
    return open;
}

}  // namespace lw
