/*
 * Draws the lookup window's model and part lists onto drawing surfaces and handles typing, paging
 * keys, row picks and the part detail box. The shared state st_ maps each screen slot to a record
 * number (ModelRowRecord, PartRowRecord) and remembers how each pane was filled (MdlsShowMode,
 * PrtsShowMode, TypedModel, TypedPart), so a pane can be replayed after an overlay closes.
 * ReadModel and ReadPart load the record that CurModel and CurPart then return, so every draw
 * follows a read, and code that reads another part reads the old one back afterwards. Typed text
 * runs FindModels or FindParts and fills the slots. Picking a slot reads the record numbers back
 * out of them. The detail box keeps a part number for each of its lines, so a click on a line can
 * list that number.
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
#include "shared/UpdateValues.h"

#include "lookup/LookupWindowShared.h"

namespace lw {

using namespace lookupwin;

// ---------------------------------------------------------------------------------------
// Row drawing

void frmPartsLookup::PrintModelText(DrawingSurface* Cntrl) {
    // Every column comes from the model just loaded by ReadModel. The model number starts at a
    // fixed position, and the other columns use the tab stops held in st_.
    const ModelRecord& m = CurModel();
    PrintField(Cntrl, Dec(Trimmed(m.MdlNmbr)), 10, QStringLiteral("l"));
    // A column whose name index lies outside its list is skipped.
    if (const std::string* b = NameAt(st_.BrandNames, m.BrandIndx))
        PrintField(Cntrl, Dec(TrimSpaces(*b)), st_.BrandTab, QStringLiteral("l"));
    if (const std::string* t = NameAt(st_.TypeNames, m.TypeIndx))
        PrintField(Cntrl, Dec(TrimSpaces(*t)), st_.TypeTab, QStringLiteral("l"));
    // The fiche reference is the last column, so this call alone ends the row.
    PrintField(Cntrl, Dec(Trimmed(m.FicheRef)), st_.FicheTab, QStringLiteral("l"), true);
}

// Draws one part row from the part loaded by ReadPart. Hidden price columns are left out. The make
// column's colour marks a superseded part (purple) or one with added information (green), and that
// coloured cell is what the user clicks for more.
void frmPartsLookup::PrintPartsText(DrawingSurface* Cntrl, bool WhthrToEndLn) {
    const PartRecord& p = CurPart();
    const UpdateValues& v = UpdateValuesOf();
    // When a price source is named, a missing price reads "call"; when the source is "None" it
    // reads as dashes.
    const QString placeholder =
        v.PriceSourceName != QLatin1String("None") ? QStringLiteral("call") : QStringLiteral("------");
    const QLocale locale;
    auto price = [&](Currency c) {
        // Any raw amount under 500, zero included, shows the placeholder instead of a figure.
        return c.raw < 500 ? placeholder : locale.toCurrencyString(c.ToDouble());
    };
    const QString r = QStringLiteral("r");
    PrintField(Cntrl, Dec(Trimmed(p.PrtNmbr)), st_.PrtNmbrTab, r);
    PrintField(Cntrl, Dec(Trimmed(p.PrtDesc)), st_.DescTab, QStringLiteral("l"));
    // Each hide flag drops its own column.
    if (!v.HideListFlag) PrintField(Cntrl, price(p.ListPrice), st_.ListTab, r);
    if (!v.HideCostFlag) PrintField(Cntrl, price(p.CostPrice), st_.CostTab, r);
    // Copied out of the packed record first: a member call on the field in place would run
    // on a misaligned object.
    const Currency third = p.ThirdPrice;
    // The third price is drawn only when it is nonzero and both the list and cost columns are
    // visible.
    if (third.raw != 0 && !v.HideListFlag && !v.HideCostFlag)
        PrintField(Cntrl, locale.toCurrencyString(third.ToDouble()), st_.ThirdTab, r);

    QString make = BrandName(p.BrandIndx);
    // A make outside the Brands list shows blank, yet still ends the row: a row that did not
    // end would have the next part drawn over it.
    if (make.isNull()) make = QStringLiteral("");
    const std::string_view note = Untrimmed(p.Note);
    // The prefix has 14 characters. The superseded colour takes priority over green, even when the
    // part also has substitutes or other note text.
    if (note.substr(0, 14) == "Supersedes to ") {
        Cntrl->SetForeColor(SupersededPurple);
        PrintField(Cntrl, make, st_.MakeTab, r, WhthrToEndLn);
        // The colour is set back to white so the fields drawn after this one are not tinted.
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

// Builds a fixed-width line: the part number fitted to 16 characters, the description to 42, then
// the brand as stored, or BrandSlotWidth spaces when the index is outside the list. Reading
// OldRcrdNmbr at the end leaves the caller's current part as it was.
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
    // If the files cannot be opened, the pane is left cleared and the caption unchanged.
    if (!OpenPartsLookupFiles()) return;

    std::int32_t Last = 0, First = 0, Count = 0;
    // FindModels fills First, Last and Count for the prefix match.
    FindModels(Enc(st_.TypedModel), Last, First, Count);
    if (Count > 0) {
        // With more matches than a page, drawing runs from First to First + RowQty: First 5 and
        // RowQty 20 give records 5..25. Otherwise it runs to Last. The slot bound stops the loop
        // at MaxRows + 1 rows either way.
        const std::int32_t lastToDraw = Count > RowQty ? First + RowQty : Last;
        int slot = 0;
        for (std::int32_t r = First; r <= lastToDraw && slot <= MaxRows; ++r, ++slot) {
            ReadModel(r);
            PrintModelText(pctModels);
            st_.ModelRowRecord[slot] = r;
        }
    }
    // ItemTyped tells SlctApprprtMdlsPgForShow to rerun this search rather than redraw a page.
    st_.MdlsShowMode = ItemTyped;
    if (Count == 0) {
        SetCaption(QStringLiteral(
            "No matching items (HINT: check the TipSheet for ideas on how to improve your search)"));
        lblShowResults[0]->setText(QStringLiteral("No matching items"));
        FitResultsStrip(0);
        Tip(NoMatchTip);
    } else {
        // The total shown is ModelCount() - 1, the same listed count that the page arithmetic in
        // ShowMdlsPage uses.
        const QString text = FormatCount(Count) + QStringLiteral(" matches out of ") +
                             FormatCount(ModelCount() - 1) + QStringLiteral(" models listed");
        SetCaption(text);
        lblShowResults[0]->setText(text);
        FitResultsStrip(0);
        Tip(QStringLiteral(
            "To see the parts listing for any model, select it either with cursor keys or with "
            "your mouse"));
        // The count strip shows only while the model box has focus, because txtPart_GotFocus hides
        // it.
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
    // Rows are drawn the same way as in ShowModelsForTypedString, one part row per slot.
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
    // The search above still runs and draws for empty text; only the caption and strip are reset
    // here.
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

// Asking for the page that already starts the pane redraws it in place. Any other start clears the
// pane, the slot map and the current selection first.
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
    // Stops at the last listed record or after RowQty records. For example, with listed 95 and
    // RowQty 20, start 81 ends at 95 and start 41 ends at 60.
    const std::int32_t lastRec = StrtRcrd + RowQty > listed ? listed : StrtRcrd + RowQty - 1;
    int slot = 0;
    for (std::int32_t r = StrtRcrd; r <= lastRec && slot <= MaxRows; ++r, ++slot) {
        ReadModel(r);
        PrintModelText(pctModels);
        st_.ModelRowRecord[slot] = r;
    }
    // The page number is rounded up from the start record, in 64 bits so the sums cannot overflow.
    // Start 41 with RowQty 20 gives (60)/20 = 3, and 95 listed gives 114/20 = 5 pages.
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
    // FullList makes a replay call ShowMdlsPage with the remembered first slot.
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
        // Closing the model band here also redraws the models pane in its remembered mode.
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
    // Uses the same end and page arithmetic as ShowMdlsPage, over PartCount() - 1 listed parts.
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

// Replays the models pane from its remembered mode and slots.
void frmPartsLookup::SlctApprprtMdlsPgForShow() {
    if (st_.MdlsShowMode == ItemTyped)
        ShowModelsForTypedString();
    else
        ShowMdlsPage(st_.ModelRowRecord[0]);
}

void frmPartsLookup::SlctApprprtPrtsPgForShow() {
    if (st_.JumpedFromDetail) {
        // The pane shows a followed number's listing: the remembered mode means the list the
        // part was picked from, typed text and page as they were.
        st_.TypedPart = typedPartBeforeJump_;
        st_.PartRowRecord = partRowsBeforeJump_;
    }
    // Cleared so that the next jump from the detail box saves the list as it is now.
    st_.JumpedFromDetail = false;
    // The mode is FullList, ItemTyped, a model number set by ShowPartsForModel, or empty when
    // nothing is listed. A model number relists the parts of the selected model row or of the
    // reverse lookup's pick.
    if (st_.PrtsShowMode == FullList)
        ShowPrtsPage(st_.PartRowRecord[0]);
    else if (st_.PrtsShowMode == ItemTyped)
        ShowPartsForTypedString();
    else if (!st_.PrtsShowMode.empty())
        ShowPartsForModel(0);
}

// The parts pane is kept when the part box has text, because that text's listing is still valid.
// The slot map and mode are cleared either way, so no part row stays pickable.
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
    // Only a real change of text clears the models and any selection.
    if (text != st_.TypedModel) {
        pctModels->Cls();
        st_.ModelRowRecord.fill(0);
        UnselectItem();
    }
    // Blank or all-space text does not search, and TypedModel keeps the last real text.
    if (TrimSpaces(Enc(text)).empty()) {
        SetCaption(PlainCaption);
        lblShowResults[0]->hide();
        Tip(QString());
    } else {
        st_.TypedModel = text;
        ShowModelsForTypedString();
    }
}

// Every change reruns the part search, empty text included. ShowPartsForTypedString then shows the
// plain caption.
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
    // Entering the model box empties the part box. If a detail box was open, the parts pane is
    // replayed without it.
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

// Returns true when the key is used up here. Right at the end of the text moves to the part box.
// Down or Enter picks the first model row unless a model band is already shown.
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

// The mirror of txtModel_KeyDown: Left at position 0 moves to the model box with the cursor at its
// end. Down or Enter picks the first part row unless a detail box is open.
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
    // Finds the last filled slot, scanning down from min(RowQty, MaxRows).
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
            // PgDn starts the next page at the last record shown, so that record repeats at the
            // top. With rows 41..60 the next page starts at 60.
            ShowMdlsPage(highest(mr));
        }
    } else if (txtPart->hasFocus()) {
        if (!down) {
            // PgUp always pages the parts pane. With nothing shown, pr[0] is 0, so it opens the
            // full list at record 1.
            ShowPrtsPage(pr[0] > RowQty ? pr[0] - RowQty : 1);
        } else if (!st_.PrtsShowMode.empty() && pr[0] != 0) {
            // PgDn needs something listed, in any mode.
            ShowPrtsPage(highest(pr));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Parts list of a model

void frmPartsLookup::SelectListedModel(int ListNmbr, bool ToPrinter) {
    // A negative row drops the selection, replays the models pane and returns focus to the model
    // box.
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
    // The band is placed over the picked row, 30 twips above the row's top.
    SetTwipsTop(pctShowModel, static_cast<double>(LnHght) * ListNmbr - 30);

    pctShowPart->hide();
    pctShowModel->show();
    // The models pane is replayed before the parts are listed for the stored row, and printing,
    // when asked for, follows the listing.
    SlctApprprtMdlsPgForShow();
    ShowPartsForModel(0);
    if (ToPrinter) PrintPartsForModel(0);
    Tip(QStringLiteral(
        "Please note that where a part's brand is rendered in green, you can click on that item "
        "for more info"));
}

// The model comes from one of three sources, in order of priority: a record number given by the
// caller, else the reverse lookup's selection while that window is visible (0 there means none,
// and nothing is drawn), else the model under the remembered row.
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

    // PrtsShowMode holds the model number already listed; the same model is redrawn in place.
    if (st_.PrtsShowMode != mdl) {
        st_.PartRowRecord.fill(0);
        pctParts->Cls();
    } else {
        pctParts->SetCurrentX(0);
        pctParts->SetCurrentY(0);
    }
    QCoreApplication::processEvents();
    // Events handled above may have drawn into the pane, so drawing restarts from the top.
    if (pctParts->CurrentY() != 0) {
        pctParts->SetCurrentX(0);
        pctParts->SetCurrentY(0);
    }

    // Links are read in order until the first zero. Link i fills slot i - 1, and a zero first link
    // shows the notice instead.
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
    // Being neither FullList nor ItemTyped, the mode makes a replay call ShowPartsForModel(0).
    st_.PrtsShowMode = mdl;
    // Drawing here may have covered the reverse lookup window, so it is raised again.
    if (Hooks.ReverseLookupVisible && Hooks.ReverseLookupVisible() && Hooks.RaiseReverseLookup)
        Hooks.RaiseReverseLookup();
}

// ---------------------------------------------------------------------------------------
// Part detail

void frmPartsLookup::SelectListedPart(int ListNmbr) {
    // A negative row closes the box, replays the list and puts the typed text back only when the
    // list came from typing.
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
    // The box keeps only what is drawn inside it: while it is drawn it must hold all seven
    // lines it can show, which at large fonts is more than the customary 2000 twips.
    const double drawingHeight = std::max(2000.0, 45.0 + 7.0 * LnHght);
    SetTwipsGeometry(pctShowPart, TwipsLeft(pctShowPart), top, TwipsWidth(pctShowPart),
                     drawingHeight);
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
    // Only the text after the first colon is kept, so "ABC:123" becomes "123".
    if (const qsizetype colon = st_.DetailLinePrtNmbr[k].indexOf(QLatin1Char(':')); colon >= 0)
        st_.DetailLinePrtNmbr[k] = st_.DetailLinePrtNmbr[k].mid(colon + 1);

    // Without a note the row stays open, and the empty note field drawn next ends it, so the lines
    // still count from 1.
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

    // Sized to k lines plus a 45-twip margin.
    const double height = 45.0 + k * LnHght;
    double boxTop = top;
    // For example, top 3000 and height 1000 in a 3500-twip pane shift the box up by 1000 - LnHght.
    if (boxTop + height > TwipsHeight(pctParts)) {
        // Near the bottom the box opens upwards, its last line on the picked row.
        detailUpShift_ = height - LnHght;
        boxTop -= detailUpShift_;
    }
    SetTwipsGeometry(pctShowPart, TwipsLeft(pctShowPart), boxTop, TwipsWidth(pctShowPart), height);
    pctShowPart->show();
    pctShowPart->raise();

    const QString number = Dec(Trimmed(part.PrtNmbr));
    // The picked part number goes to the clipboard and the part box, without triggering a new
    // search.
    QGuiApplication::clipboard()->setText(number);
    SetTextQuietly(txtPart, number);
    txtPart->setFocus();
    txtPart->end(false);
    SlctApprprtPrtsPgForShow();
    Tip(QStringLiteral(
        "If wanting to view entire parts list, just use the PgUp and/or PgDn keys from your "
        "keyboard"));
}

// Right-click acts on the picked list row. Left-click lists the part number of the clicked line.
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
    // Moving the box down also clears the shift, so DetailRowTop equals the new top.
    if (TwipsTop(pctShowPart) < LnHght + 45) {
        SetTwipsTop(pctShowPart, LnHght + 45);
        detailUpShift_ = 0;
    }
    // Lines outside 0..9 list an empty text.
    const QString target = (n >= 0 && n <= 9) ? st_.DetailLinePrtNmbr[n] : QString();
    const std::string remembered = st_.PrtsShowMode;
    // Saved only on the first jump, so a chain of jumps still returns to the list the part was
    // picked from.
    if (!st_.JumpedFromDetail) {
        typedPartBeforeJump_ = st_.TypedPart;
        partRowsBeforeJump_ = st_.PartRowRecord;
    }
    pctParts->Cls();
    // The new listing may be shorter than the old one; no stale row may stay pickable.
    st_.PartRowRecord.fill(0);
    st_.TypedPart = target;
    ShowPartsForTypedString();
    // The mode is restored over the ItemTyped set by the search, keeping the meaning given in
    // SlctApprprtPrtsPgForShow.
    st_.PrtsShowMode = remembered;
    SetTextQuietly(txtPart, target);
    st_.JumpedFromDetail = true;
}

// The top of the picked row's band, whichever way the box opened.
double frmPartsLookup::DetailRowTop() const { return TwipsTop(pctShowPart) + detailUpShift_; }

// ---------------------------------------------------------------------------------------

}  // namespace lw
