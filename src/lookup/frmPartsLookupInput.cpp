/*
 * Handles the lookup window's keys, mouse presses and command keys. The event filter watching the
 * window's controls sends each key press first through the window-wide Form_KeyDown, then through
 * the text box's own key handler, turns typed lowercase letters into capitals, and hands any key
 * still unhandled to the control exactly once. Mouse presses on the panes become row numbers by
 * dividing the twips position by LnHght and go to the model or part selection. Esc backs out one
 * layer at a time. Each handler runs through Trap, so a failed handler ends that event.
 */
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

#include "lookup/LookupWindowShared.h"

namespace lw {

using namespace lookupwin;

// Keys, mouse and commands

// A result text longer than its strip widens the strip to the left (its right edge stays at
// the end of the box), so the count is read whole; hidden, the strip has its designed width.
void frmPartsLookup::FitResultsStrip(int i) {
    // Designed widths in twips: index 0 is the models strip, index 1 the parts strip.
    static constexpr double Designed[2] = {3030, 2895};
    QWidget* strip = pctShowWhere[i];
    QLabel* label = lblShowResults[i];
    QLineEdit* box = i == 0 ? txtModel : txtPart;
    double width = Designed[i];
    if (label->isVisibleTo(this)) {
        // The text's width plus 12 px of padding, in twips, is held between the designed width and
        // the box width less 1500 twips. For example, with a box 6000 wide and text needing 4000:
        // clamp(4000, 3030, 4500) gives 4000.
        const double needed = PxToTwips(label->fontMetrics().horizontalAdvance(label->text()) + 12);
        width = std::clamp(needed, Designed[i], std::max(Designed[i], TwipsWidth(box) - 1500));
    }
    // An unchanged width returns early, so repeated Show and Hide events do not set the geometry
    // again.
    if (width == TwipsWidth(strip)) return;
    // The right edge stays fixed and the left edge moves, so the strip grows to the left.
    const double right = TwipsLeft(strip) + TwipsWidth(strip);
    SetTwipsGeometry(strip, right - width, TwipsTop(strip), width, TwipsHeight(strip));
    label->setGeometry(0, 0, strip->width(), strip->height());
}

bool frmPartsLookup::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 2; ++i) {
        // Showing or hiding a results label refits its strip; returning false lets the label still
        // handle the event.
        if (watched == lblShowResults[i] &&
            (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
            FitResultsStrip(i);
            return false;
        }
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A key that is being forwarded below passes through untouched.
        if (forwardingKey_) return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        // A key whose work failed has been reported; it goes no further.
        if (!Trap("Form_KeyDown", [&] { consumed = Form_KeyDown(ke->key(), ke->modifiers()); }))
            return true;
        // The text box's own handler runs only when the window-wide handling left the key alone.
        if (!consumed && watched == txtModel &&
            !Trap("txtModel_KeyDown", [&] { consumed = txtModel_KeyDown(ke->key()); }))
            return true;
        if (!consumed && watched == txtPart &&
            !Trap("txtPart_KeyDown", [&] { consumed = txtPart_KeyDown(ke->key()); }))
            return true;
        if (!consumed) {
            const int key = ke->key();
            // Neither Esc nor Enter reaches a control.
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) consumed = true;
        }
        if (!consumed && (watched == txtModel || watched == txtPart)) {
            const QString text = ke->text();
            // A single lowercase character without Ctrl or Alt is inserted as a capital, so typing
            // "a" puts "A" in the box.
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
        // Every key press that gets this far is eaten here, whether it was handled or forwarded,
        // so it never reaches the parents.
        return true;
    }
    case QEvent::KeyRelease:
        // Any key release clears CtrlHeld, not only the release of Ctrl.
        st_.CtrlHeld = false;
        return false;
    case QEvent::WindowDeactivate:
        // Ctrl released while another window (a question, a dialog) has the keys never
        // reaches us: a window that has lost the keys knows no key as held.
        st_.CtrlHeld = false;
        return false;
    case QEvent::FocusIn:
        if (watched == txtModel) Trap("txtModel_GotFocus", [this] { txtModel_GotFocus(); });
        else if (watched == txtPart) Trap("txtPart_GotFocus", [this] { txtPart_GotFocus(); });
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
    bool consumed = false;
    // Keys that reach the window itself get the same window-wide handling; after a failure the
    // default handling is skipped.
    if (!Trap("Form_KeyDown", [&] { consumed = Form_KeyDown(event->key(), event->modifiers()); }))
        return;
    if (!consumed) QWidget::keyPressEvent(event);
}

void frmPartsLookup::keyReleaseEvent(QKeyEvent* event) {
    st_.CtrlHeld = false;
    QWidget::keyReleaseEvent(event);
}

bool frmPartsLookup::Form_KeyDown(int key, Qt::KeyboardModifiers mods) {
    const int shift = ShiftBits(mods);
    // The frame's key hook sees every key first, before this switch decides anything.
    if (ParentForm) ParentForm->FrameKeyHook(key, shift, false);
    // Alt or Ctrl counts only when it is the sole modifier held: Alt+Shift gives 5 and runs no
    // command.
    const bool altAlone = shift == 4;
    const bool ctrlAlone = shift == 2;
    switch (key) {
    case Qt::Key_Backspace:
        // Returned as unhandled so the text box can still delete with it.
        return false;
    case Qt::Key_Control:
        // Stays set until the next key release or until the window is deactivated.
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
        // Both Alt+P and Ctrl+P run command 0.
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
    // Back-out order: tip sheet, then part detail, then part box focus, then the model band; only
    // then is the window left.
    if (tbsInstrctn->isVisibleTo(this)) {
        tbsInstrctn->hide();
        txtModel->setFocus();
        return;
    }
    if (pctShowPart->isVisibleTo(this)) {
        pctShowPart->hide();
        // After following a detail line, the parts pane is cleared before the list is shown again.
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
    // In the development folder Esc ends the program; anywhere else it minimizes the frame. An
    // empty DevelopmentFolder never matches.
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
    // With the part box focused and no detail showing, Up and Down stay with the text box.
    if (!pctShowPart->isVisibleTo(this) && txtPart->hasFocus()) return false;
    const double delta = down ? 1 : -1;
    if (pctShowPart->isVisibleTo(this)) {
        // The current row is the row top divided by LnHght, rounded, then moved by one. For
        // example, with top 2410 and LnHght 241, Down selects row 11.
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
    // Floor maps y from 0 to 240 (with LnHght 241) to row 0; a y above the pane gives a negative
    // row.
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
        // The record is looked up only for rows inside the table's 0..MaxRows slots.
        if (row >= 0 && row <= MaxRows) ReactToRightMouseButton(st_.PartRowRecord[row], shift);
    }
}

void frmPartsLookup::pctShowModel_MouseDown(Qt::MouseButton button) {
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    // Takes a point 60 twips inside the band and selects the row it lies on. For example, with top
    // 482: 542/241 is 2.25, giving row 2.
    const int row = static_cast<int>(std::floor((TwipsTop(pctShowModel) + 60) / LnHght));
    SelectListedModel(row, button == Qt::RightButton);
}

void frmPartsLookup::ReactToRightMouseButton(std::int32_t RcrdNmbr, int Shift) {
    // A record number of zero or less marks an empty slot; nothing happens when the lookup files
    // fail to open.
    if (RcrdNmbr <= 0) return;
    if (!OpenPartsLookupFiles()) return;
    ReadPart(RcrdNmbr);
    const PartRecord& p = CurPart();
    // A row whose link names no part (drawn with blanks and "------") is an empty row.
    if (TrimSpaces(Untrimmed(p.PrtNmbr)).empty()) return;
    // Holding Shift, Ctrl or Alt (bits 1, 2, 4) starts a reverse lookup with the stored number and
    // description decoded; a plain right-click only shows the message.
    if (Shift & 7) {
        DoReverseLookup(Dec(Untrimmed(p.PrtNmbr)), Dec(Untrimmed(p.PrtDesc)));
    } else {
        MsgBox(QStringLiteral("The InventoryCheck function is only available when you operate "
                              "Lookwise from within Tasklane.\r\n\r\n(Hint: If you wanted to "
                              "invoke a ReverseLookup, do a Ctrl/Right-Click instead.)"),
               vbOKOnly);
    }
}


}  // namespace lw
