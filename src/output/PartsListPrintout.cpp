/*
 * Builds and prints the parts list of one model. PartsListLookOf copies from the lookup window
 * what drawing needs; PartsListHeading reads the model record to build the title; DrawPartsList
 * reads each linked part record and places its fields in the pane's columns through PrintField.
 * PrintPartsForModel picks the record, asks for a destination, opens the catalogue files and wraps
 * the drawing in a PrintJob, and WirePrinting attaches it to the window's hooks.
 */
#include "output/PartsListPrintout.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <exception>

#include "catalogue/NameLists.h"
#include "catalogue/Records.h"
#include "catalogue/modLwInTl.h"
#include "lookup/LookupWindowShared.h"
#include "lookup/frmPartsLookup.h"
#include "output/ProgramPrinter.h"
#include "output/frmSetPrinter.h"
#include "platform/Prompt.h"
#include "shared/DrawingSurface.h"
#include "shared/ErrorReporter.h"
#include "shared/Twips.h"
#include "shared/UpdateValues.h"

namespace lw {

namespace {

// Colour 10 of the 16-colour palette, and colour 0.
const QColor BrightGreen(0, 255, 0);
const QColor Black(0, 0, 0);

QString NameText(const std::vector<std::string>& names, int index) {
    const std::string* name = NameAt(names, index);
    // An index that NameAt does not resolve yields an empty string instead of failing.
    return name ? lookupwin::Dec(TrimSpaces(*name)) : QString();
}

// Printed prices are amounts whatever their size; the screen shows small ones otherwise.
QString Money(Currency amount) { return QLocale().toCurrencyString(amount.ToDouble()); }

// Only the size changes; the family and style of the surface's font stay.
void SetFontSize(DrawingSurface& page, double points) {
    QFont f = page.Font();
    f.setPointSizeF(points);
    page.SetFont(f);
}

}  // namespace

PartsListLook PartsListLookOf(const frmPartsLookup& lookup) {
    PartsListLook look;
    look.BrandNames = lookup.State().BrandNames;
    look.TypeNames = lookup.State().TypeNames;
    look.Stops = PartsColumnStopsFor(TwipsWidth(lookup.pctParts));
    look.HideListFlag = UpdateValuesOf().HideListFlag;
    look.HideCostFlag = UpdateValuesOf().HideCostFlag;
    return look;
}

QString PartsListHeading(std::int32_t rec, const PartsListLook& look) {
    ReadModel(rec);
    const ModelRecord& m = CurModel();
    return QStringLiteral("PartsList for ") + NameText(look.BrandNames, m.BrandIndx) +
           QStringLiteral(" ") + NameText(look.TypeNames, m.TypeIndx) + QStringLiteral(" Model ") +
           lookupwin::Dec(Trimmed(m.MdlNmbr)) + QStringLiteral("  (Microfiche # ") +
           lookupwin::Dec(Trimmed(m.FicheRef)) + QStringLiteral(")");
}

void DrawPartsList(DrawingSurface& page, std::int32_t rec, const PartsListLook& look) {
    // The columns stand where the screen has them. A screen wider than the page would put the
    // right-hand columns past its edge, so then they all close up in proportion.
    PartsColumnStops s = look.Stops;
    // The MakeTab > 0 test keeps the divisor positive. Example: MakeTab 16000 on a 12000-twip page
    // gives f = 0.75, so a stop at 6000 moves to 4500 and MakeTab to 12000.
    if (s.MakeTab > page.ScaleWidth() && s.MakeTab > 0) {
        const double f = page.ScaleWidth() / s.MakeTab;
        for (double* stop : {&s.PrtNmbrTab, &s.DescTab, &s.ListTab, &s.CostTab, &s.ThirdTab, &s.MakeTab})
            *stop = std::floor(*stop * f);
    }

    SetFontSize(page, 15);
    // A blank line at heading size comes before the heading.
    page.EndLine();
    const QString heading = PartsListHeading(rec, look);
    // A heading wider than the page (long names, a wide font) is set smaller rather than cut
    // off at the edge.
    const double width = page.TextWidth(heading);
    if (width > page.ScaleWidth() && width > 0)
        SetFontSize(page, std::floor(15 * page.ScaleWidth() / width * 4) / 4);
    page.SetCurrentX(0);
    page.Print(heading, true);
    // Back to 15 before the blank line, so the gap under the heading is the same whether or not
    // the heading was shrunk.
    SetFontSize(page, 15);
    page.EndLine();
    SetFontSize(page, 10);

    // PartsListHeading has just read this model, so CurModel holds it here.
    const ModelRecord model = CurModel();
    const QString r = QStringLiteral("r");
    for (int k = 1; k <= MaxPartsPerModel; ++k) {
        const std::int32_t link = model.PrtRcrdNmbr[k - 1];
        // Links are packed from the first slot; the first zero ends the list, so nothing after a
        // gap is printed.
        if (link == 0) break;
        ReadPart(link);
        const PartRecord& p = CurPart();
        PrintField(&page, lookupwin::Dec(Trimmed(p.PrtNmbr)), s.PrtNmbrTab, r);
        PrintField(&page, lookupwin::Dec(Trimmed(p.PrtDesc)), s.DescTab, QStringLiteral("l"));
        if (!look.HideListFlag) PrintField(&page, Money(p.ListPrice), s.ListTab, r);
        if (!look.HideCostFlag) PrintField(&page, Money(p.CostPrice), s.CostTab, r);
        // The third price shows only when it is nonzero and neither list nor cost prices are
        // hidden.
        if (p.ThirdPrice.raw != 0 && !look.HideListFlag && !look.HideCostFlag)
            PrintField(&page, Money(p.ThirdPrice), s.ThirdTab, r);
        QString make = NameText(look.BrandNames, p.BrandIndx);
        // A substitute record or a non-blank note marks the part; its make is then drawn green,
        // and "MORE" stands in for a missing make.
        const bool addedInfo = p.SubRcrdNmbr[0] != 0 || !Trimmed(p.Note).empty();
        if (addedInfo) {
            page.SetForeColor(BrightGreen);
            if (make.isEmpty()) make = QStringLiteral("MORE");
        }
        PrintField(&page, make, s.MakeTab, r);
        // Reset on every line so the green never carries to the next part.
        page.SetForeColor(Black);
        page.EndLine();
    }
}

void PrintPartsForModel(frmPartsLookup& lookup, std::int32_t RcrdNmbrPrvded) {
    const bool band = lookup.pctShowModel->isVisibleTo(&lookup);
    const bool results = lookup.Hooks.ReverseLookupVisible && lookup.Hooks.ReverseLookupVisible();
    std::int32_t rec = RcrdNmbrPrvded;
    if (rec == 0 && band) {
        const int row = lookup.State().SelectedModelRow;
        // The row is checked against the table bounds before it is used as an index.
        if (row >= 0 && row <= MaxRows) rec = lookup.State().ModelRowRecord[static_cast<size_t>(row)];
    }
    // With no model under the band and no record given, an open results window names no
    // model either: nothing to print, said before the destination is asked.
    if ((!band && !results) || rec <= 0) {
        MsgBox(QStringLiteral("No model selected"), vbOKOnly);
        return;
    }
    if (GetPrinter(QStringLiteral("PrintForLookwise"), QStringLiteral("Print parts for model")) ==
        QLatin1String("Abort"))
        return;
    if (!OpenPartsLookupFiles()) return;

    // Taken after the destination dialog, which may have changed the lookup window's settings.
    const PartsListLook look = PartsListLookOf(lookup);
    ReadModel(rec);
    const QString model = lookupwin::Dec(Trimmed(CurModel().MdlNmbr));
    PrintJob job;
    // A cancelled or unavailable start returns quietly; the job was never active, so its
    // destructor has nothing to send.
    if (job.Begin(QStringLiteral("PartsList for ") + model,
                  SafeFileName(model) + QStringLiteral(".pdf")) != PrintJob::Start::Started)
        return;
    // An exception from drawing skips End, and the job's destructor then throws the document away.
    DrawPartsList(job.Page(), rec, look);
    job.End();
}

void WirePrinting(frmPartsLookup& lookup) {
    frmPartsLookup* w = &lookup;
    // No handler here: errors go to whoever runs the command.
    lookup.Hooks.Commands[0] = [w] { PrintPartsForModel(*w, 0); };
    lookup.Hooks.PrintPartsForModel = [w](std::int32_t rec) {
        try {
            PrintPartsForModel(*w, rec);
        } catch (const std::exception& e) {
            DoErrorMessage(lookupwin::AsLwError(e), QStringLiteral("frmPartsLookup.PrintPartsForModel"));
        }
    };
}

}  // namespace lw
