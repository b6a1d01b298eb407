#include "frame/UpdateWiring.h"

#include <QMdiSubWindow>
#include <QPointer>

#include "frame/MDILookwise.h"
#include "lookup/frmPartsLookup.h"
#include "update/UpdateCommands.h"
#include "update/UpdateLink.h"
#include "update/WebLogin.h"

namespace lw {

void WireUpdating(MDILookwise& frame, frmPartsLookup& lookup) {
    QPointer<frmPartsLookup> w(&lookup);
    QPointer<MDILookwise> f(&frame);
    lookup.Hooks.Commands[3] = [] { ShowAboutWindow(true); };
    lookup.Hooks.Commands[5] = [] { ManageUpdate(); };
    lookup.Hooks.UpdateCredentialsStored = [] { return UpdateCredentialsStored(); };
    lookup.Hooks.Timer1_Timer = [] { Timer1_Timer(); };
    lookup.Hooks.SetPriceRevisionDate = [] { SetPriceRevisionDate(); };

    UpdateLink& link = Link();
    link.SetReminderTimer = [w](bool on) {
        if (!w) return;
        if (on)
            w->Timer1->start();
        else
            w->Timer1->stop();
    };
    link.ReminderTimerOn = [w] { return w && w->Timer1->isActive(); };
    link.SetUserUpdateBasis = [w] {
        if (w) w->SetUserUpdateBasis();
    };
    link.CtrlHeld = [w] { return w && w->CtrlHeld(); };
    link.PressUpdateButton = [w] {
        if (w) w->cmdBarBttn[5]->click();
    };
    link.LookupShowing = [w] { return w && w->isVisible(); };
    link.FocusModelBox = [w] {
        if (w && w->isVisible()) w->txtModel->setFocus();
    };
    link.RedrawLookup = [w] {
        if (!w || !w->isVisible()) return;
        // Drawn afresh, not over the old rows: a column now hidden must not linger.
        w->pctModels->Cls();
        w->pctParts->Cls();
        w->Form_Paint();
    };
    link.HostChild = [f](QWidget* form) -> QMdiSubWindow* { return f ? f->AddChild(form) : nullptr; };
    link.LookupGeometry = [f]() -> QRect {
        if (!f || !f->LookupSubWindow()) return QRect();
        return f->LookupSubWindow()->geometry();
    };
}

}  // namespace lw
