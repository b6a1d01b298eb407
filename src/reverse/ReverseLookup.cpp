#include "reverse/ReverseLookup.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <exception>
#include <new>

#include "catalogue/Records.h"
#include "catalogue/modLwInTl.h"
#include "lookup/LookupText.h"
#include "lookup/frmPartsLookup.h"
#include "platform/Prompt.h"
#include "reverse/frmReverseLookup.h"
#include "shared/ErrorReporter.h"
#include "shared/Twips.h"
#include "shared/ModSharedItems.h"

namespace lw {

const QString ReverseLookupTitle = QStringLiteral("REVERSE PARTS LOOKUP");
const QString ReverseLookupPrompt = QStringLiteral(
    "Please enter the part number on which you wish to search.  The system will find and "
    "display all models that use that part.\n\n(HINT: A better way to initiate this search, "
    "you when already have part numbers displayed, is to simply right-click on a displayed "
    "item.)");

namespace {

const QString ProcName = QStringLiteral("frmPartsLookup.DoReverseLookup");
const char* const LinkName = "lwReverseLookupLink";


// "###,###": group separators, and nothing at all for 0.
QString FormatThousands(std::int64_t n) { return n == 0 ? QString() : FormatCount(n); }

LwError ErrorOf(const std::exception& e) {
    if (auto* lw = dynamic_cast<const LwError*>(&e)) return *lw;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return LwError(7);
    return LwError(51, QString::fromLocal8Bit(e.what()));
}

// What ties one lookup window to its results window. A child of the lookup window, so it
// goes when that window goes.
class ReverseLookupLink : public QObject {
public:
    ReverseLookupLink(frmPartsLookup& lookup, HostChildWindow host)
        : QObject(&lookup), lookup_(&lookup), host_(std::move(host)) {
        setObjectName(QLatin1String(LinkName));
    }

    frmReverseLookup* Window() const { return form_; }

    bool Visible() const { return form_ && form_->isVisible(); }

    std::optional<std::int32_t> SelectedModel() const {
        if (!form_) return std::nullopt;
        return form_->SelectedModel();
    }

    void Raise() {
        if (!form_) return;
        if (QWidget* outer = Outer()) outer->raise();
    }

    void DoReverseLookup(const QString& TrgtPrtNmbr, const QString& TrgtDesc) {
        double step = 1;
        try {
            // 1: a lookup under way, or its results, give way to this one.
            if (form_) {
                form_->StopScan();
                if (form_->isVisible()) form_->CloseWindow();
                form_ = nullptr;
            }

            // 2: a fresh window, placed at the left over the middle of the lookup window.
            step = 2;
            auto* form = new frmReverseLookup();
            form_ = form;
            QMdiSubWindow* sub = host_ ? host_(form) : nullptr;
            if (!sub) form->setAttribute(Qt::WA_DeleteOnClose);
            Place();

            // 3: show it, and have the catalogue open.
            step = 3;
            QWidget* outer = Outer();
            outer->show();
            if (sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
            outer->raise();
            if (!OpenPartsLookupFiles()) return;

            // 4: what is searched.
            step = 4;
            form->SetHeading(
                QStringLiteral("Searching through ") + FormatThousands(ModelCount()) +
                QStringLiteral(" Models, will list any that reference a ") +
                TrimBlanks(TrgtPrtNmbr) + QStringLiteral(" ") + TrimBlanks(TrgtDesc));
            form->lblInform[1]->clear();

            step = 5;
            form->StartScan(Utf8ToCp1252(TrgtPrtNmbr.toStdString()), lookup_);
        } catch (const std::exception& e) {
            DoErrorMessage(ErrorOf(e), ProcName, step);
        }
    }

    // Command 4: the open results come forward; otherwise ask for a part number.
    void AskAndLookUp() {
        if (Visible()) {
            Raise();
            return;
        }
        const QString answer = InputBox(ReverseLookupPrompt, ReverseLookupTitle);
        if (!answer.isEmpty()) {
            DoReverseLookup(answer.leftJustified(static_cast<int>(PartNumberWidthChars),
                                                 QLatin1Char(' '), true),
                            QString());
            return;
        }
        if (lookup_) {
            lookup_->activateWindow();
            if (QWidget* focus = lookup_->focusWidget())
                focus->setFocus();
            else
                lookup_->txtModel->setFocus();
        }
    }

private:
    static constexpr int PartNumberWidthChars = 16;

    // The window as it stands in the frame: its sub-window when it has one.
    QWidget* Outer() const {
        if (!form_) return nullptr;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(form_->parentWidget())) return sub;
        return form_;
    }

    void Place() {
        QWidget* outer = Outer();
        if (!outer || !lookup_) return;
        QWidget* lookupOuter = lookup_;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(lookup_->parentWidget())) lookupOuter = sub;
        const double lookupTop = PxToTwips(lookupOuter->y());
        const double lookupHeight = PxToTwips(lookupOuter->height());
        double top = (lookupHeight - PxToTwips(outer->height())) / 2 - TwipsHeight(lookup_->txtModel);
        if (top < lookupTop) top = lookupTop + 45;
        outer->move(0, TwipsToPx(top));
    }

    QPointer<frmPartsLookup> lookup_;
    HostChildWindow host_;
    QPointer<frmReverseLookup> form_;
};

ReverseLookupLink* LinkOf(const frmPartsLookup& lookup) {
    return lookup.findChild<ReverseLookupLink*>(QLatin1String(LinkName),
                                                Qt::FindDirectChildrenOnly);
}

}  // namespace

void WireReverseLookup(frmPartsLookup& lookup, HostChildWindow hostChild) {
    delete LinkOf(lookup);
    auto* link = new ReverseLookupLink(lookup, std::move(hostChild));
    QPointer<ReverseLookupLink> guard(link);
    lookup.Hooks.DoReverseLookup = [guard](const QString& n, const QString& d) {
        if (guard) guard->DoReverseLookup(n, d);
    };
    lookup.Hooks.ReverseLookupVisible = [guard] { return guard && guard->Visible(); };
    lookup.Hooks.ReverseLookupSelectedModel = [guard]() -> std::optional<std::int32_t> {
        return guard ? guard->SelectedModel() : std::nullopt;
    };
    lookup.Hooks.RaiseReverseLookup = [guard] {
        if (guard) guard->Raise();
    };
    lookup.Hooks.Commands[4] = [guard] {
        if (guard) guard->AskAndLookUp();
    };
}

frmReverseLookup* ReverseLookupWindow(const frmPartsLookup& lookup) {
    ReverseLookupLink* link = LinkOf(lookup);
    return link ? link->Window() : nullptr;
}

void WaitForReverseLookup(const frmPartsLookup& lookup) {
    QPointer<frmReverseLookup> form = ReverseLookupWindow(lookup);
    while (form && form->Scanning()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace lw
